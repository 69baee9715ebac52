// Feeds arbitrary bytes as /proc/meminfo text: the memory figure is whole kilobytes, and text
// that names neither MemAvailable nor MemFree gives 0.
#define FUZZ_TARGET_NAME "meminfo_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/system_info.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::uint64_t bytes = platform::ParseAvailableMemory(text);
    FUZZ_CHECK(bytes % 1024 == 0);
    if (text.find("MemAvailable:") == std::string_view::npos &&
        text.find("MemFree:") == std::string_view::npos) {
        FUZZ_CHECK(bytes == 0);
    }
    return 0;
}
