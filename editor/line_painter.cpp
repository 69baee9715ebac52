// The line painter: characters are decoded from the line's bytes (a byte outside valid UTF-8 shows
// as its CP437 glyph), each takes the attribute the tokeniser gave its first byte, and goes into
// the window row cell by cell.
#include "editor/line_painter.hpp"

#include <algorithm>
#include <vector>

#include "editor/search.hpp"
#include "editor/syntax.hpp"
#include "editor/text_buffer.hpp"
#include "platform/text.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace editor {

namespace {

int CellsOf(char32_t ch, int cell) {
    if (ch == U'\t') return 8 - cell % 8;
    return std::max(platform::CharWidth(platform::DisplayChar(ch)), 0);
}

}  // namespace

int CellOfChar(std::string_view text, int chars) {
    int cell = 0;
    std::size_t pos = 0;
    for (int i = 0; i < chars; ++i) {
        if (pos >= text.size()) return cell + (chars - i);
        cell += CellsOf(platform::DecodeUtf8(text, pos), cell);
    }
    return cell;
}

void PaintText(std::string_view text, bool marked, int row, std::uint8_t baseAttr, int leftColumn,
               int& inComment) {
    screen::TextWindow* w = screen::CurrentWindow();
    if (!w) return;
    // A marked line shows in the block colour alone, but the comment state still runs through it.
    const std::uint8_t block = screen::Colour(screen::ColourSlot::fileCursor);
    const std::vector<std::uint8_t> attrs =
        LineAttributes(text, baseAttr, inComment, Search().text, Search().ignoreCase != 0);
    const std::uint8_t fill = marked ? block : baseAttr;
    const int screenRow = w->top + row - 1;
    const int first = w->left;
    const int width = w->width;
    int cell = 0;
    std::size_t pos = 0;
    while (pos < text.size() && cell < leftColumn + width) {
        const std::size_t at = pos;
        const char32_t ch = platform::DecodeUtf8(text, pos);
        const std::uint8_t attr = marked ? block : attrs[at];
        const int cells = CellsOf(ch, cell);
        const int col = cell - leftColumn;
        if (ch != U'\t' && cells > 0 && col >= 0 && col + cells <= width) {
            screen::PutCell(first + col, screenRow, platform::DisplayChar(ch), attr);
        } else {
            // TAB cells, and a wide character cut by an edge of the view, are blanks.
            for (int i = 0; i < cells; ++i) {
                if (col + i >= 0 && col + i < width) screen::PutCell(first + col + i, screenRow, U' ', attr);
            }
        }
        cell += cells;
    }
    for (int col = std::max(cell - leftColumn, 0); col < width; ++col) {
        screen::PutCell(first + col, screenRow, U' ', fill);
    }
    if (screen::RefreshDeferred() == 0) screen::ShowSpan(first, screenRow, width);
}

void PaintLine(const TextLine* line, int row, std::uint8_t baseAttr, int leftColumn, int& inComment) {
    if (!line) {
        int none = 0;
        PaintText({}, false, row, baseAttr, leftColumn, none);
        return;
    }
    PaintText(Text(*line), (line->lineFlags & kLineMarked) != 0, row, baseAttr, leftColumn, inComment);
}

}  // namespace editor
