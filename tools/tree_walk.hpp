// The walk of a directory tree that file find and directory sizes share: depth first, each
// directory opened through its parent's descriptor without following a symbolic link, never into
// another mounted file system, names beginning with "." only when hidden files are shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_copy.hpp"
#include "platform/os_error.hpp"

namespace tools {

// One entry that is not a directory to be walked (files, links, FIFOs, devices).
struct WalkedEntry {
    int directory = -1;          // descriptor of the directory that holds it
    const std::string* path;     // that directory's path
    std::string_view name;
};

class TreeVisitor {
  public:
    virtual ~TreeVisitor() = default;
    // A directory about to be read; false ends the walk.
    virtual bool EnterDirectory(const std::string& path) = 0;
    // A directory that could not be opened or read; false ends the walk.
    virtual bool Unreadable(const std::string& path, platform::OsError error) = 0;
    // An entry that is not a walked directory; false ends the walk.
    virtual bool Visit(const WalkedEntry& entry) = 0;
};

// Walks top and every directory below it on top's file system. Returns false when a visitor call
// ended the walk.
bool WalkDirectoryTree(const std::string& top, bool withHidden, TreeVisitor& visitor);

// Splits "directory/mask" at its last "/" (a path without "/" is a mask in the current directory,
// an empty mask "*.*").
void SplitDirectoryAndMask(std::string_view path, std::string& directory, std::string& mask);

// The status of a walked entry itself (a link is not followed); false when it is gone.
bool StatEntry(const WalkedEntry& entry, platform::FileStatus& status);

// Whether a mask takes every name ("*.*" or "*").
bool MatchesEverything(std::string_view mask);

// The looks of a walk for a pending ESC, one every `every` calls (the first call already with
// firstLooks): a pending ESC stops the operation and ends the walk.
class CancelCheck {
  public:
    CancelCheck(int every, bool firstLooks) : every_(every), since_(firstLooks ? every - 1 : 0) {}
    bool Cancelled();

  private:
    int every_;
    int since_;
};

}  // namespace tools
