// FormatCount: groups the digits with "." and, when the grouped figure does not fit, drops the
// last 8, 5 or 2 digits and names the unit. The group positions come from the full length, so a
// cut figure reads as one decimal place: 16 777 216 becomes "16.7 MB".
#include "panels/format_count.hpp"

#include <string>

namespace panels {

namespace {

struct Unit {
    std::uint64_t threshold;
    std::size_t dropped;  // digits cut off the end
    const char* suffix;
};

constexpr Unit kUnits[] = {
    {1'024'000'000, 8, " GB"},
    {1'024'000, 5, " MB"},
    {1'024, 2, " kB"},
};

// True when the decimal digits stand for a value of at least threshold.
bool AtLeast(std::string_view digits, std::uint64_t threshold) {
    if (digits.size() > 19) return true;
    std::uint64_t value = 0;
    for (const char ch : digits) value = value * 10 + static_cast<std::uint64_t>(ch - '0');
    return value >= threshold;
}

}  // namespace

std::string FormatCountDigits(std::string_view digits, int width) {
    const std::size_t blank = digits.find(' ');
    if (blank != std::string_view::npos) digits = digits.substr(0, blank);
    const std::size_t n = digits.size();
    if (n == 0) return {};
    std::string_view kept = digits;
    const char* suffix = "";
    if (static_cast<long long>(n + (n - 1) / 3) > width) {
        for (const Unit& unit : kUnits) {
            if (AtLeast(digits, unit.threshold)) {
                kept = digits.substr(0, n - unit.dropped);
                suffix = unit.suffix;
                break;
            }
        }
    }
    if (n < 4) return std::string(kept);
    std::string out;
    out.reserve(kept.size() + kept.size() / 3 + 4);
    // A "." goes before digit i (0-based) of the full number when the digits behind it are a
    // multiple of three; only between digits that are kept.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += kept[i];
    }
    out += suffix;
    return out;
}

std::string FormatCount64(std::uint64_t value, int width) {
    return FormatCountDigits(std::to_string(value), width);
}

std::string FormatCount(std::uint32_t value, int width) {
    return FormatCountDigits(std::to_string(value), width);
}

}  // namespace panels
