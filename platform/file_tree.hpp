// Walking a directory tree through directory descriptors: a directory is opened relative to its
// parent without following a symbolic link, its names are read in one pass, and entries are looked
// at, removed or changed relative to the descriptor, so a name swapped for a link meanwhile never
// leads the walk elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_copy.hpp"
#include "platform/os_error.hpp"

namespace platform {

struct DirectoryName {
    std::string name;
    bool isDirectory = false;  // as the directory entry tells (a link is never a directory here)
    bool typeKnown = false;    // false: the file system does not say; look with StatAt
};

// Opens a directory (relative to parent, or AT_FDCWD for a path) without following a final link:
// a link gives PathNotFound.
OsError OpenDirectoryAt(int parent, std::string_view name, FileDescriptor& directory);
// Every name of the directory except "." and "..", in the order the directory gives them.
OsError ReadDirectoryNames(int directory, std::vector<DirectoryName>& names);
// Removes a file, link, FIFO or socket (directory off) or an empty directory (directory on).
OsError RemoveAt(int directory, std::string_view name, bool isDirectory);
// Sets the permission bits of an entry (never through a link).
OsError ChangeModeAt(int directory, std::string_view name, std::uint32_t mode);

}  // namespace platform
