// Code page 437 glyphs, UTF-8 decoding with the CP437 fallback, and character cell widths.
#include "platform/text.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace platform {

namespace {

// Converts between bytes, code points and screen cells with pure functions over constant tables,
// so no state is shared and calls may come in any order. Outside text enters through FromUtf8,
// which calls DecodeUtf8 until the input is used up, and leaves through ToUtf8 and AppendUtf8.
// DisplayChar and CharWidth take a single code point and tell what to draw for it and how many
// cells it fills. The glyph table is indexed by byte value and serves program characters,
// undecodable bytes and control characters alike; CharWidth gives 1 for every glyph in it.
constexpr std::array<char32_t, 256> kCp437 = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Both ends are inclusive. A table of ranges must be sorted ascending without overlaps, because
// InRanges searches it by halving; an entry out of order makes some characters go unfound.
struct Range {
    char32_t first;
    char32_t last;
};

// East Asian wide and full-width blocks, and the emoji blocks terminals draw two cells wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks and other characters that take no cell of their own.
constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// Takes the array by reference so that its length comes from the type, and tables can grow without
// a count to maintain.
template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t ch) {
    // Finds the first range that starts after ch; only the range just before it can hold ch. For
    // 0x231C in kWide that stop is 0x2329, the candidate is 0x231A-0x231B, and 0x231C lies past
    // its end, so the answer is false.
    auto it = std::upper_bound(std::begin(ranges), std::end(ranges), ch,
                               [](char32_t c, const Range& r) { return c < r.first; });
    // The begin test comes first: a ch below the whole table has no previous range to look at.
    return it != std::begin(ranges) && ch <= std::prev(it)->last;
}

}  // namespace

// The byte type limits the index to 0-255, exactly the table's size, so no range check is needed.
char32_t Cp437Glyph(std::uint8_t byte) { return kCp437[byte]; }

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 and up
    // because they would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Requires pos < text.size(), as the lead byte is read unchecked. Every call advances pos by at
// least one, which callers' loops rely on to end.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos, bool* invalid) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos);
    if (invalid) *invalid = false;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The value bits of the lead byte and the smallest value of each length (shortest forms only).
    constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    // Indexed by sequence length, like the table above; entries 0 and 1 are fillers, since ASCII
    // has already returned and length 0 is rejected below.
    constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    const std::size_t length = Utf8SequenceLength(lead);
    char32_t value = lead & kLeadBits[length];
    const char32_t minimum = kMinimum[length];
    // Checked before the loop so that a sequence cut off by the end of the text is never read past
    // it.
    bool ok = length > 0 && pos + length <= text.size();
    for (std::size_t i = 1; ok && i < length; ++i) {
        const unsigned char next = byteAt(pos + i);
        ok = (next & 0xC0) == 0x80;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // Well-formed bytes can still spell a bad value: E0 80 80 gives 0, below the minimum 0x800, ED
    // A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
    ok = ok && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    if (!ok) {
        // Only the lead is consumed, so the bytes after it get their own chance: E2 41 yields
        // U+0393 and then a normal 'A'.
        ++pos;
        if (invalid) *invalid = true;
        return kCp437[lead];
    }
    pos += length;
    return value;
}

char32_t DisplayChar(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return kCp437[ch];
    // A C1 control can arrive as valid UTF-8 (C2 9B decodes to U+009B), so decoding alone does not
    // keep it out of a cell.
    if (ch >= 0x80 && ch < 0xA0) return U'\uFFFD';
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return U'\uFFFD';
    return ch;
}

void AppendUtf8(std::string& out, char32_t ch) {
    // Must precede the length choice: it keeps the four-byte branch within 0x10FFFF. Controls pass
    // through unchanged here; replacing them is DisplayChar's job.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

std::string ToUtf8(std::u32string_view text) {
    std::string out;
    // A lower bound, one byte per character; text beyond ASCII makes the string grow.
    out.reserve(text.size());
    for (char32_t ch : text) AppendUtf8(out, ch);
    return out;
}

std::u32string FromUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    // No step in the loop header, as DecodeUtf8 moves pos. The reserve above is enough, since each
    // character uses up at least one byte. Invalid bytes are not reported and do not survive a
    // round trip: FF becomes U+00A0, which ToUtf8 writes as C2 A0.
    for (std::size_t pos = 0; pos < text.size();) out.push_back(DecodeUtf8(text, pos));
    return out;
}

int CharWidth(char32_t ch) {
    // A shortcut for common text that holds because neither table starts below 0x300; lower this
    // limit if a smaller entry is added. Control characters count as 1 too, matching the one-cell
    // substitutes DisplayChar gives.
    if (ch < 0x300) return 1;
    if (InRanges(kZero, ch)) return 0;
    if (InRanges(kWide, ch)) return 2;
    return 1;
}

}  // namespace platform
