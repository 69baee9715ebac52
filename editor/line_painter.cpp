// The line painter: characters are decoded from the line's bytes (a byte outside valid UTF-8 shows
// as its CP437 glyph) and put into the window row cell by cell.
#include "editor/line_painter.hpp"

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

void PaintText(std::string_view text, bool marked, int row, std::uint8_t baseAttr, int leftColumn) {
    screen::TextWindow* w = screen::CurrentWindow();
    if (!w) return;
    const std::uint8_t attr = marked ? screen::Colour(screen::ColourSlot::fileCursor) : baseAttr;
    const int screenRow = w->top + row - 1;
    const int first = w->left;
    const int width = w->width;
    int cell = 0;
    std::size_t pos = 0;
    while (pos < text.size() && cell < leftColumn + width) {
        const char32_t ch = platform::DecodeUtf8(text, pos);
        const int cells = CellsOf(ch, cell);
        const int at = cell - leftColumn;
        if (ch == U'\t' || cells == 0) {
            for (int i = 0; i < cells; ++i) {
                if (at + i >= 0 && at + i < width) screen::PutCell(first + at + i, screenRow, U' ', attr);
            }
        } else if (at >= 0 && at + cells <= width) {
            screen::PutCell(first + at, screenRow, platform::DisplayChar(ch), attr);
        } else if (at + cells > 0) {
            // A wide character cut by an edge of the view.
            for (int i = 0; i < cells; ++i) {
                if (at + i >= 0 && at + i < width) screen::PutCell(first + at + i, screenRow, U' ', attr);
            }
        }
        cell += cells;
    }
    for (int at = std::max(cell - leftColumn, 0); at < width; ++at) {
        screen::PutCell(first + at, screenRow, U' ', attr);
    }
    if (screen::RefreshDeferred() == 0) screen::ShowSpan(first, screenRow, width);
}

void PaintLine(const TextLine* line, int row, std::uint8_t baseAttr, int leftColumn) {
    if (!line) {
        PaintText({}, false, row, baseAttr, leftColumn);
        return;
    }
    PaintText(Text(*line), (line->lineFlags & kLineMarked) != 0, row, baseAttr, leftColumn);
}

}  // namespace editor
