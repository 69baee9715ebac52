// The compact byte-count format: grouping, the unit cut and its one decimal place, the cases that
// are never cut, values beyond 32 bits and the digit text of the floating-point callers.
#include "panels/format_count.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace panels {
namespace {

struct CountCase {
    std::uint64_t value;
    int width;
    const char* expected;
};

TEST(FormatCountTest, GroupsAndCutsToUnits) {
    const CountCase cases[] = {
        {0, 8, "0"},
        {999, 2, "999"},     // fewer than 4 digits: never cut or grouped
        {1023, 3, "1.023"},  // below 1024: no unit even when too long
        {1023, 5, "1.023"},
        {1024, 3, "1.0 kB"},
        {102'400, 5, "102.4 kB"},
        {1'023'999, 8, "1.023.9 kB"},  // the groups come from the full length
        {1'024'000, 8, "1.0 MB"},
        {16'777'216, 8, "16.7 MB"},
        {16'777'216, 10, "16.777.216"},
        {123'456'789, 8, "123.4 MB"},
        {1'234'567'890, 8, "1.2 GB"},
        {524'288'000, 20, "524.288.000"},
        {4'294'967'295, 6, "4.2 GB"},
        {5'000'000'000, 13, "5.000.000.000"},  // 13 with groups: exactly fits
        {5'000'000'000, 12, "5.0 GB"},
        {123'456'789'012, 8, "123.4 GB"},
        {1'234'567'890'123, 8, "1.234.5 GB"},
        {18'446'744'073'709'551'615ULL, 8, "18.446.744.073.7 GB"},
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(FormatCount64(c.value, c.width), c.expected) << c.value << " in " << c.width;
        if (c.value <= 0xFFFFFFFFu) {
            EXPECT_EQ(FormatCount(static_cast<std::uint32_t>(c.value), c.width), c.expected) << c.value;
        }
    }
}

TEST(FormatCountTest, ThirtyTwoBitValuesAreUnsigned) {
    // A size that went negative as a signed 32-bit number shows as the unsigned figure.
    EXPECT_EQ(FormatCount(static_cast<std::uint32_t>(-1), 20), "4.294.967.295");
}

TEST(FormatCountTest, DigitTextIsCutAtTheFirstBlank) {
    EXPECT_EQ(FormatCountDigits("16777216          ", 8), "16.7 MB");
    EXPECT_EQ(FormatCountDigits("98765432109876543210123 ", 8), "98.765.432.109.876.5 GB");
    EXPECT_EQ(FormatCountDigits("0                 ", 8), "0");
    EXPECT_EQ(FormatCountDigits("", 8), "");
}

}  // namespace
}  // namespace panels
