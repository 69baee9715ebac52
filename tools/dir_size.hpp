// Directory sizes: the files below a directory that match a mask, counted with their bytes, on
// the directory's own file system.
#pragma once

#include <cstdint>
#include <string_view>

namespace tools {

// The counters of the last DirectorySize.
struct DirectorySizeCounts {
    long files = 0;
    std::int64_t bytes = 0;
};
const DirectorySizeCounts& LastDirectorySize();

// path: a directory, "/" and a mask (a path without "/" is a mask in the current directory).
// Shows " Calculating directorysize !        " while it counts and, with showTotals, the totals
// afterwards. Returns the byte total (of what was counted before an ESC answered "Y").
std::int64_t DirectorySize(std::string_view path, bool showTotals);

}  // namespace tools
