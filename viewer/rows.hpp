// The rows of the viewer: how text is split into rows (line ends, the column limit, TAB, backspace
// and the filters), the movements by rows that follow the same rule, and the text and hexadecimal
// rows as cells. A row counts cells and characters, never bytes, and never splits a UTF-8
// character; invalid and control bytes show as their code page 437 glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

inline constexpr int kRowColumns = 498;  // the column limit without word wrap

enum FilterMode : int { kFilterNone = 0, kFilterPrint = 1, kFilterAscii = 2 };

struct RowRules {
    int columnLimit = kRowColumns;
    int filter = kFilterNone;
};

// One display row: cells from column 0 (a wide character's right half holds platform::kWideTail)
// and the number of columns formatted.
struct DisplayRow {
    std::u32string cells;
    int used = 0;
};

// Formats one text row from pos (into row when given) and returns where the next row starts.
std::size_t ScanTextRow(std::string_view bytes, std::size_t pos, const RowRules& rules, DisplayRow* row);

// Moves n rows forward or back from pos. A move that meets the end (forward) or the start (back)
// of the bytes stops there and leaves the rows it still owed in owed.
std::size_t RowsForward(std::string_view bytes, std::size_t pos, int n, const RowRules& rules, int& owed);
std::size_t RowsBack(std::string_view bytes, std::size_t pos, int n, const RowRules& rules, int& owed);
// The start of the row that holds pos, as its line is split into rows.
std::size_t RowStartAt(std::string_view bytes, std::size_t pos, const RowRules& rules);

inline constexpr int kHexRowBytes = 16;

// One hexadecimal row of the 16 bytes from pos: "%08lx " with the file offset (or "-------- " at
// or after the end), the bytes in hex with "-" after the eighth, a bar, and the bytes as glyphs
// ("." for controls with the print filter).
void FormatHexRow(std::string_view bytes, std::size_t pos, std::uint64_t offset, bool printFilter,
                  DisplayRow& row);

}  // namespace viewer
