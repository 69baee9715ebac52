// The memory figure of the state panel from meminfo text.
#include "platform/system_info.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemInfoTest, AvailableMemoryFromMeminfo) {
    const struct {
        const char* text;
        std::uint64_t bytes;
    } cases[] = {
        {"MemTotal: 16 kB\nMemFree:  4 kB\nMemAvailable:   9 kB\n", 9 * 1024},
        {"MemTotal: 16 kB\nMemFree:  4 kB\n", 4 * 1024},  // kernels before 3.14 have no MemAvailable
        {"MemAvailable:\nMemFree: 2 kB", 2 * 1024},
        {"XMemAvailable: 5 kB\n", 0},
        {"MemAvailable: 99999999999999999999 kB\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseAvailableMemory(c.text), c.bytes) << c.text;
    EXPECT_GT(AvailableMemory(), 0u);
}

}  // namespace
}  // namespace platform
