// Figures of the running system that the panels show: the memory still available to programs.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Bytes of memory available for new programs without swapping (MemAvailable of /proc/meminfo,
// else MemFree); 0 when neither can be read.
std::uint64_t AvailableMemory();
// The same figure taken from the text of a meminfo file.
std::uint64_t ParseAvailableMemory(std::string_view meminfo);

}  // namespace platform
