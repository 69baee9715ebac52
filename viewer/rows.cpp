// Splitting text into rows, moving by rows and formatting hexadecimal rows.
#include "viewer/rows.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/console.hpp"
#include "platform/text.hpp"

namespace viewer {

namespace {

bool LineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Writes a character of `width` cells at col, clearing the halves of wide characters it covers.
void PutCells(DisplayRow& row, int col, char32_t ch, int width) {
    std::u32string& cells = row.cells;
    // After a backspace a new character can land on half of a wide one. A letter put at cell 1
    // over a wide character in cells 0 and 1 would leave a lead without its tail, so cell 0 is
    // blanked; the test below does the same for a tail left behind on the right.
    if (col > 0 && cells[col] == platform::kWideTail) cells[col - 1] = U' ';
    const int after = col + width;
    if (after < static_cast<int>(cells.size()) && cells[after] == platform::kWideTail) cells[after] = U' ';
    cells[col] = ch;
    if (width == 2) cells[col + 1] = platform::kWideTail;
    row.used = std::max(row.used, after);
}

}  // namespace

// With row null the same walk only measures, so the movements below split text exactly as the
// display does. From a pos before the end it advances by at least one byte; at the end it returns
// pos unchanged.
std::size_t ScanTextRow(std::string_view bytes, std::size_t pos, const RowRules& rules, DisplayRow* row) {
    const int limit = std::max(rules.columnLimit, 1);
    if (row) {
        // The extra cell holds the right half when a wide character is put into a row of a single
        // column.
        row->cells.assign(static_cast<std::size_t>(limit) + 1, U' ');
        row->used = 0;
    }
    const std::size_t end = bytes.size();
    int col = 0;
    bool lineEnd = false;
    while (pos < end && col < limit) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (LineEnd(static_cast<char>(c))) {
            lineEnd = true;
            break;
        }
        if (c == '\b') {
            // Only the column moves back, so the next character overwrites the cell; used keeps
            // the furthest column reached.
            col = std::max(col - 1, 0);
            ++pos;
            continue;
        }
        if (c == '\t') {
            // Column 3 goes to 8 and column 8 to 16. The result may pass the limit, which ends the
            // row, hence the clamp on used.
            col = (col / 8 + 1) * 8;
            if (row) row->used = std::max(row->used, std::min(col, limit));
            ++pos;
            continue;
        }
        char32_t ch = 0;
        int width = 1;
        std::size_t next = pos + 1;
        if (c < 0x80) {
            if (c < 0x20 && rules.filter == kFilterAscii) {
                ++pos;
                continue;
            }
            ch = c < 0x20 && rules.filter == kFilterPrint ? U'.'
                 : (c < 0x20 || c == 0x7F)                ? platform::Cp437Glyph(c)
                                                          : c;
        } else {
            bool invalid = false;
            std::size_t p = pos;
            const char32_t cp = platform::DecodeUtf8(bytes, p, &invalid);
            if (invalid || cp < 0xA0) {
                // A byte outside valid UTF-8 (or the lead of a C1 control) shows alone as its glyph.
                if (rules.filter == kFilterAscii && c > 0x80) {
                    ++pos;
                    continue;
                }
                // next stays at pos + 1, so the bytes after this one are decoded afresh.
                ch = platform::Cp437Glyph(c);
            } else {
                if (rules.filter == kFilterAscii) {
                    pos = p;
                    continue;
                }
                width = platform::CharWidth(cp);
                next = p;
                if (width == 0) {
                    pos = p;
                    continue;
                }
                // A wide character that does not fit ends the row, unless the row is narrower than it.
                if (col + width > limit && col > 0) break;
                ch = cp;
            }
        }
        if (row) PutCells(*row, col, ch, width);
        col += width;
        pos = next;
    }
    if (lineEnd) {
        // CR LF is one line end; taking the CR alone would leave the LF to make an extra empty
        // row.
        if (bytes[pos] == '\r' && pos + 1 < end && bytes[pos + 1] == '\n') ++pos;
        ++pos;
    }
    return pos;
}

std::size_t RowsForward(std::string_view bytes, std::size_t pos, int n, const RowRules& rules, int& owed) {
    owed = 0;
    for (int i = 0; i < n; ++i) {
        // With 3 rows left and n = 5, the fourth pass finds pos at the end and owed becomes 5 - 3
        // = 2.
        if (pos >= bytes.size()) {
            owed = n - i;
            break;
        }
        pos = ScanTextRow(bytes, pos, rules, nullptr);
    }
    return pos;
}

// Row starts depend on where the line starts, so each line is scanned forward from its start up to
// pos, and the walk goes on in the line above while rows are owed. A pos inside a row counts that
// row as the first one back.
std::size_t RowsBack(std::string_view bytes, std::size_t pos, int n, const RowRules& rules, int& owed) {
    owed = 0;
    pos = std::min(pos, bytes.size());
    std::size_t starts[64];
    while (n > 0) {
        if (pos == 0) {
            owed = n;
            return 0;
        }
        // The line end just before pos (one byte, or CR LF), then the start of that line.
        std::size_t lineEnd = pos;
        if (bytes[pos - 1] == '\n') {
            lineEnd = pos - 1;
            if (lineEnd > 0 && bytes[lineEnd - 1] == '\r') --lineEnd;
        } else if (bytes[pos - 1] == '\r') {
            lineEnd = pos - 1;
        }
        std::size_t lineStart = lineEnd;
        while (lineStart > 0 && !LineEnd(bytes[lineStart - 1])) --lineStart;
        // The rows of the line before pos; only the last n of them matter, kept in a ring.
        const std::size_t ring = std::min<std::size_t>(static_cast<std::size_t>(n), std::size(starts));
        std::size_t count = 0;
        for (std::size_t s = lineStart; s < pos;) {
            starts[count % ring] = s;
            ++count;
            const std::size_t next = ScanTextRow(bytes, s, rules, nullptr);
            if (next <= s) break;
            s = next;
        }
        // With n = 3 and a line of 5 rows the ring has 3 slots: rows 3 and 4 overwrite slots 0 and
        // 1, and (5 - 3) % 3 = 2 finds row 2, the third from the end.
        if (count >= static_cast<std::size_t>(n) && static_cast<std::size_t>(n) <= ring) {
            return starts[(count - n) % ring];
        }
        if (count >= static_cast<std::size_t>(n)) {
            // More rows owed than the ring holds: walk the line again for the wanted one.
            std::size_t s = lineStart;
            // For n = 100 and 130 rows, 30 scans from the line's start reach the wanted row.
            for (std::size_t i = 0; i < count - n; ++i) s = ScanTextRow(bytes, s, rules, nullptr);
            return s;
        }
        n -= static_cast<int>(count);
        pos = lineStart;
    }
    return pos;
}

std::size_t RowStartAt(std::string_view bytes, std::size_t pos, const RowRules& rules) {
    pos = std::min(pos, bytes.size());
    std::size_t start = pos;
    while (start > 0 && !LineEnd(bytes[start - 1])) --start;
    for (;;) {
        const std::size_t next = ScanTextRow(bytes, start, rules, nullptr);
        // The row whose successor starts past pos holds pos. At the end of the bytes the scan no
        // longer advances, and the second test ends the loop.
        if (next > pos || next <= start) return start;
        start = next;
    }
}

void FormatHexRow(std::string_view bytes, std::size_t pos, std::uint64_t offset, bool printFilter,
                  DisplayRow& row) {
    static const char kDigits[] = "0123456789abcdef";
    std::u32string& out = row.cells;
    out.clear();
    const bool inside = pos < bytes.size();
    if (inside) {
        // A 64-bit offset takes at most 16 digits, so 18 characters with the space and the
        // terminator.
        char text[24];
        std::snprintf(text, sizeof text, "%08llx ", static_cast<unsigned long long>(offset));
        for (const char* t = text; *t; ++t) out.push_back(static_cast<unsigned char>(*t));
    } else {
        out.append(U"-------- ");
    }
    const std::size_t count = inside ? std::min<std::size_t>(kHexRowBytes, bytes.size() - pos) : 0;
    for (std::size_t i = 0; i < kHexRowBytes; ++i) {
        if (i < count) {
            const auto b = static_cast<unsigned char>(bytes[pos + i]);
            out.push_back(static_cast<unsigned char>(kDigits[b >> 4]));
            out.push_back(static_cast<unsigned char>(kDigits[b & 15]));
            out.push_back(i == 7 ? U'-' : U' ');
        } else {
            out.append(U"   ");
        }
    }
    out.push_back(platform::Cp437Glyph(0xB3));
    out.push_back(U' ');
    for (std::size_t i = 0; i < kHexRowBytes; ++i) {
        if (i >= count) {
            out.push_back(U' ');
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[pos + i]);
        out.push_back(printFilter && b < 0x20 ? U'.' : platform::Cp437Glyph(b));
    }
    // 9 + 16 * 3 + 2 + 16 = 75 cells while the offset has 8 digits. Missing bytes are padded with
    // blanks, so the glyph column stays in place on the last row.
    row.used = static_cast<int>(out.size());
}

}  // namespace viewer
