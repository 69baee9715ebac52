// Reading the program's own files (settings, previous directories, help text, archiver
// definitions and the other companion files): only a regular file is opened. A FIFO, a device or
// a directory in its place is treated as missing, so that start-up never waits on one.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace platform {

// A descriptor for reading path (a symbolic link is followed), or -1 with errno set: ENOENT when
// the name is missing or is no regular file. The open itself never blocks.
int OpenRegularFile(const std::string& path);

// Reads at most maxBytes of such a file into contents; false (errno set) when it cannot be opened
// or read.
bool ReadRegularFile(const std::string& path, std::string& contents,
                     std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

}  // namespace platform
