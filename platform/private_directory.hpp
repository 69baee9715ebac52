// A private directory for members unpacked by an archiver: made with mkdtemp in the temporary
// directory, checked so that no path inside it leaves it, and removed without following links.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A new directory only this user may enter, "" when none can be made.
std::string MakePrivateDirectory(std::string_view prefix);

// True when root/relative names a regular file reached without passing a symbolic link, ".." or
// anything but directories on the way.
bool RegularFileInside(const std::string& root, std::string_view relative);

// The path, relative to root, of the first regular file of this name below it (links are not
// followed); "" when there is none.
std::string FindRegularFileInside(const std::string& root, std::string_view name);

// Removes the directory and everything in it; links are removed, never followed. False when
// something stayed.
bool RemoveTree(const std::string& path);

}  // namespace platform
