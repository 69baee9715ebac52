// Replacing a file the program keeps for itself (settings, tree files, history, editor state) in
// one step: the new contents go into a temporary file beside it, reach the disk, and are renamed
// over the old file, so a crash or a full disk never leaves half a file behind.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes data as the new contents of path. Returns 0, or the error code of the failing step
// (3 path not found, 5 access denied, 112 disk full, 206 name too long, 31 anything else); on
// failure the old file is untouched and no temporary file is left. A symbolic link is followed:
// the file it names is replaced, the link stays. An existing file keeps its permission bits; a
// name that holds something other than a regular file (a FIFO, a device) is left alone (code 5).
[[nodiscard]] int WriteFileAtomic(const std::string& path, std::string_view data);

}  // namespace platform
