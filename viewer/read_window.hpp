// The viewer's reading window: at most 64 KB of the file in memory, filled from any 64-bit file
// offset, so that a file of any size opens at once. A fill starts and ends on whole UTF-8
// characters, so that no row shows half a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/content_file.hpp"

namespace viewer {

inline constexpr std::size_t kReadWindowSize = 65536;
inline constexpr std::size_t kLineCompletionMax = 400;
inline constexpr std::size_t kFillSize = kReadWindowSize - kLineCompletionMax - 1;  // 65 135
inline constexpr std::size_t kEndFillSize = kReadWindowSize - 1;                    // 65 535
inline constexpr std::uint64_t kBackStep = 32768;

enum class FillKind {
    LineCompletion,  // 65 135 bytes, then on to the next CR or LF (at most 400 more bytes)
    Plain,           // 65 135 bytes
    End,             // 65 535 bytes
};

struct ReadWindow {
    std::vector<char> bytes;   // the bytes read; its size is windowEnd
    std::uint64_t offset = 0;  // windowOffset: file offset of the first byte
    bool readError = false;    // the last fill failed to read; the bytes before the failure stay

    std::string_view View() const { return {bytes.data(), bytes.size()}; }
    std::size_t End() const { return bytes.size(); }
    std::uint64_t OffsetOf(std::size_t pos) const { return offset + pos; }
};

// Fills the window from file offset `from` (moved back to the start of the UTF-8 character that
// holds it) and returns the position of `from` inside the window.
std::size_t FillWindow(platform::ContentFile& file, ReadWindow& window, std::uint64_t from, FillKind kind);

}  // namespace viewer
