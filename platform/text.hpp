// Characters on the screen: the CP437 glyphs of the program's own drawing characters, UTF-8
// decoding of outside text (a byte outside valid UTF-8 shows as its CP437 glyph) and cell widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode glyph of a code page 437 byte; 0x00-0x1F and 0x7F give the PC's graphic glyphs
// (0x00 is a blank).
char32_t Cp437Glyph(std::uint8_t byte);

// Bytes of the UTF-8 sequence that a byte starts: 1 for ASCII, 2 to 4 for a lead byte of a valid
// sequence, 0 for a byte that starts none (a continuation byte, C0, C1, F5-FF).
std::size_t Utf8SequenceLength(unsigned char lead);

// Decodes one character of UTF-8 text at pos and advances pos. A byte that does not start a
// valid, shortest-form sequence is consumed alone and gives its CP437 glyph; *invalid is set then.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos, bool* invalid = nullptr);

// The character as it is shown in a cell: controls (C0, DEL, C1) become their CP437 glyph or a
// replacement, so that no cell can carry a terminal control.
char32_t DisplayChar(char32_t ch);

// Appends the UTF-8 form of ch (an invalid code point gives U+FFFD).
void AppendUtf8(std::string& out, char32_t ch);
std::string ToUtf8(std::u32string_view text);
std::u32string FromUtf8(std::string_view text);

// Cells a character takes: 2 for East Asian wide and full-width characters, 0 for combining
// marks and other zero-width characters, 1 otherwise.
int CharWidth(char32_t ch);

}  // namespace platform
