// Replacing a file in one step: the new contents go into a hidden temporary file beside it, reach
// the disk, and only a complete file is renamed over the old one, so a crash, a full disk, a size
// limit or a cancel never leaves half a file under the file's name. Every file the program writes
// whole (its own settings, tree files and history, editor saves, split pieces) goes this way.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_copy.hpp"
#include "platform/os_error.hpp"

namespace platform {

// The file that writing path really changes: the target of a symbolic link (also of a dangling
// one, so that the link stays a link), else path.
std::string WrittenPath(const std::string& path);

// Whether a commit waits until the data is on the disk (the program's own files, editor saves) or
// leaves that to the system (split pieces and rebuilt files, which go at the speed of the disk).
enum class Flush { OnCommit, BySystem };

// A replacement of a file under construction. Open creates the temporary file in the directory of
// the file path leads to (through a symbolic link, which stays) with the permission bits and,
// where allowed, the owner and extended attributes of an existing file; Write appends; Commit
// makes the data durable (as flush says) and renames it over the file. A name that holds no
// regular file (a FIFO, a device, a directory) is never replaced. Destroying or aborting an
// uncommitted replacement removes the temporary file and leaves the file as it was.
class FileReplacement {
  public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    [[nodiscard]] OsError Open(const std::string& path, Flush flush = Flush::OnCommit);
    // The same through a temporary file of a fixed name (a stale one is replaced).
    [[nodiscard]] OsError OpenThrough(const std::string& temporary, const std::string& path);
    // False once any write failed; Commit then fails with that write's error.
    [[nodiscard]] bool Write(std::string_view data);
    // The open temporary file, for writers that stream into it by themselves.
    const FileDescriptor& File() const { return file_; }
    [[nodiscard]] OsError Commit();
    // Writes data and commits: a replacement whose whole content is at hand.
    [[nodiscard]] OsError Commit(std::string_view data);
    void Abort();

  private:
    OsError Prepare(const std::string& path, Flush flush);
    OsError TakeOver();

    FileDescriptor file_;
    OsError error_ = OsError::NoError;
    Flush flush_ = Flush::OnCommit;
    std::string target_;
    std::string temporary_;
};

// Writes data as the new contents of path through a FileReplacement. Returns 0, or the OsError
// code of the failing step (3 path not found, 5 access denied, 19 write-protected volume, 112 disk
// full or size limit, 206 name too long, …).
[[nodiscard]] int WriteFileAtomic(const std::string& path, std::string_view data);

}  // namespace platform
