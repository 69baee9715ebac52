// The compact byte-count format: the decimal digits with "." at the thousands positions, and,
// when that is wider than the room, the figure cut to one decimal place of kB, MB or GB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace panels {

// value as its unsigned decimal digits, grouped, and cut to a unit when wider than width.
std::string FormatCount(std::uint32_t value, int width);
// The twin for values beyond 32 bits (files over 4 GiB, free space of large volumes).
std::string FormatCount64(std::uint64_t value, int width);
// The same for a digit text such as "%-18.0f" prints it: the text is cut at its first blank.
std::string FormatCountDigits(std::string_view digits, int width);

}  // namespace panels
