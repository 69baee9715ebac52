// Paths of the file operations: what a path names, creating a directory with every missing parent,
// and the path prompt that offers to create a missing path.
#pragma once

#include <string>
#include <string_view>

namespace fileops {

enum class PathKind : int {
    Missing = 0,
    Directory = 2,
    FileOrUnusable = 3,  // a file, an empty path, or the root of a volume that cannot be reached
    BareDrive = 4,       // a letter and a colon whose drive has no letter assigned
};

enum class MakePathResult : int { Created = 0, Existed = 2, Failed = 3, Refused = 4 };

// Every name passes; names the file system refuses fail in the operation that uses them.
int CheckFileName(std::string_view name);
// Replaces path by its full form (no trailing "/" except for "/") and tells what it names.
PathKind QueryPathKind(std::string& path);
// Creates every missing directory of path.
MakePathResult MakePath(std::string_view path);
// MakePath, reporting a failure with "\nCritical error creating directory %s".
MakePathResult MakeDirectory(std::string_view path);
// Edits buffer under prompt on the last screen row: 1 when it then names an existing (or newly
// created) directory, 27 for ESC (buffer unchanged), 0 otherwise.
int PromptAndCreatePath(std::string& buffer, std::string_view prompt);
// True when path is directory itself or lies below it, by device and inode of path and each of its
// existing ancestors (so a link or a bind mount cannot hide a cycle).
bool IsSameOrBelow(std::string_view path, std::string_view directory);
// Whether the last PromptAndCreatePath created a directory (the caller re-reads the panels).
bool DirectoryCreated();

}  // namespace fileops
