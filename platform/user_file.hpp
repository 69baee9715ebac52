// Reading and replacing a user's file as the editor does it: the whole file read from a regular
// file only, and a replacement (a FileReplacement, atomic_file.hpp) that takes the file's place
// only once it is complete, so a full disk or a size limit never harms the original.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/atomic_file.hpp"
#include "platform/os_error.hpp"

namespace platform {

// Results of ReadUserFile beyond the OsError codes.
enum class ReadResult : int {
    Ok = 0,
    Missing = 1,
    OpenFailed = 2,
    NotRegular = 3,
    ReadFailed = 4,
    Cancelled = 5
};

// Reads the whole regular file at path into data. keepGoing, when given, is asked between blocks
// and ends the read with Cancelled when it returns false. A FIFO, socket, device or directory is
// never read (NotRegular); a missing file is Missing, any other failure to open OpenFailed, a
// failing read ReadFailed (data then holds what was read).
ReadResult ReadUserFile(const std::string& path, std::string& data,
                        const std::function<bool()>& keepGoing = {});

// True when path exists (following links).
bool FileExists(const std::string& path);
// True when an existing file may not be written: it carries no write permission for anyone, or
// the caller's access is refused (a read-only volume, another owner).
bool IsReadOnlyFile(const std::string& path);

// Makes backup hold the present content of path: a second name for the same file when the file
// system allows it (the original is then replaced, not rewritten, so the backup keeps the old
// content with its bits), else a copy. An old file of the backup name is replaced.
[[nodiscard]] OsError BackupFile(const std::string& path, const std::string& backup);

// Writes data into the file named temporary, makes it durable and renames it over path, so that
// path always holds a whole file. On failure the temporary file is removed and path is untouched.
[[nodiscard]] OsError ReplaceThrough(const std::string& temporary, const std::string& path,
                                     std::string_view data);

}  // namespace platform
