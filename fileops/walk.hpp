// The recursive walker: a directory and every directory below it, its files counted, copied or
// moved below a destination base. Walks never descend through a symbolic link (a link is copied
// as a link), a move never enters another mounted file system, and names that begin with "." are
// ordinary entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fileops {

// Modes of WalkTree.
inline constexpr int kWalkCount = 1;  // count the files and their bytes
inline constexpr int kWalkCopy = 3;   // copy the tree below the destination base
inline constexpr int kWalkMove = 5;   // move the tree below the destination base

// The values the walk's front ends set before a walk.
struct WalkValues {
    std::uint64_t bytes = 0;      // the byte total of a count
    std::string mask = "*";       // only files matching it are handled
    std::string destinationBase;  // the directory the tree is copied or moved into
    long leftBehind = 0;          // files a copy or move skipped, was refused or failed on
};
WalkValues& Walk();

// Walks directory in mode; files counts the files handled. 0 when the walk went through, non-zero
// when it failed or was stopped.
[[nodiscard]] int WalkTree(std::string_view directory, long& files, int mode);

// Copies (move off) or moves the tree source names, a directory followed by "/" and a mask (a
// source without "/" is a mask in the current directory), into destination: the tree arrives as
// destination/<directory>. A destination that is the source directory or lies below it is
// refused with "Cyclical copy not possibel ! ". With keepAnswer the remembered overwrite answer of
// the caller's run holds inside the tree ("All" goes on), else the tree starts without one.
[[nodiscard]] int CopyTree(std::string_view source, std::string_view destination, bool move,
                           bool keepAnswer = false);

}  // namespace fileops
