// Deleting: one file (a read-only file only with "Delete also readonly files"), a directory tree
// with every entry in it, or every subdirectory tree below a directory. Walks never follow a
// symbolic link (the link itself is deleted) and never enter another mounted file system.
#pragma once

#include <string_view>

namespace fileops {

inline constexpr int kOptionDeleteReadOnly = 14;

// The counters of the running tree delete.
struct DeleteCounters {
    int files = 0;
    int directories = 0;
    bool stop = false;  // a confirmed cancel
};
DeleteCounters& DeleteState();

// Deletes a file, link, FIFO or socket; a failure shows "\nError : File %s not deleted !" with
// shownName. True when it is gone.
bool DeleteFileEntry(std::string_view path, std::string_view shownName);
// Deletes the directory and everything below it; with showTotals the counts are shown at the end.
// 1 when everything was deleted, 0 otherwise.
[[nodiscard]] int DeleteTree(std::string_view directory, bool showTotals);
// Deletes every subdirectory tree of directory, keeping the directory and its own files.
[[nodiscard]] int DeleteSubdirectories(std::string_view directory);

}  // namespace fileops
