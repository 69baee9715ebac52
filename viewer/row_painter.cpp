// The colour stages and the drawing of one row.
#include "viewer/row_painter.hpp"

#include <algorithm>

#include "platform/console.hpp"
#include "screen/video.hpp"

namespace viewer {

namespace {

// Colours the cells of a row and puts them on the screen. ColourRow lays down the base colour,
// then the keyword stage if one is set, then the search matches, so a match wins over a keyword.
// PaintRow calls it and cuts the result to the window interior. The stage is shared by all rows,
// and inComment goes to it by reference, so it can carry state from one row to the next.
KeywordColouring gKeywordColouring;

// Only a to z are folded, so accented letters must match exactly even when case is ignored.
char32_t Folded(char32_t c, bool ignoreCase) {
    return ignoreCase && c >= U'a' && c <= U'z' ? c - 32 : c;
}

void HighlightMatches(const DisplayRow& row, const RowPaint& paint, std::vector<std::uint8_t>& attrs) {
    // An empty needle would be found at the same place for ever, since the search moves on by its
    // length.
    if (paint.search.empty()) return;
    // The characters of the row without the right halves of wide ones, and the cell of each.
    std::u32string chars;
    std::vector<int> cellOf;
    const int used = std::min<int>(row.used, static_cast<int>(row.cells.size()));
    for (int c = 0; c < used; ++c) {
        if (row.cells[c] == platform::kWideTail) continue;
        chars.push_back(Folded(row.cells[c], paint.ignoreCase));
        cellOf.push_back(c);
    }
    std::u32string needle(paint.search);
    for (char32_t& c : needle) c = Folded(c, paint.ignoreCase);
    for (std::size_t at = chars.find(needle); at != std::u32string::npos;
         at = chars.find(needle, at + needle.size())) {
        const int first = cellOf[at];
        const std::size_t lastChar = at + needle.size() - 1;
        int last = cellOf[lastChar];
        // With cells A, wide, tail, B the characters sit in cells 0, 1 and 3. A match on the wide
        // one starts and ends at cell 1, and this step takes in its tail at 2.
        if (last + 1 < used && row.cells[last + 1] == platform::kWideTail) ++last;
        for (int c = first; c <= last; ++c) attrs[c] = paint.highlight;
    }
}

}  // namespace

void SetKeywordColouring(const KeywordColouring& stage) {
    gKeywordColouring = stage;
}

const KeywordColouring& KeywordStage() {
    return gKeywordColouring;
}

void ColourRow(const DisplayRow& row, const RowPaint& paint, std::vector<std::uint8_t>& attrs,
               int& inComment) {
    attrs.assign(row.cells.size(), paint.base);
    if (gKeywordColouring.colour) gKeywordColouring.colour(row, attrs, paint.base, inComment);
    HighlightMatches(row, paint, attrs);
}

Interior InteriorOf(const screen::TextWindow& window) {
    const bool framed = (window.style & screen::kStyleFrameBits) != 0;
    const int inset = framed ? 1 : 0;
    // A framed window 40 wide leaves 38 columns, and one too small for its frame leaves 0, not a
    // negative size.
    return {window.left + inset, window.top + inset, std::max(window.width - 2 * inset, 0),
            std::max(window.height - 2 * inset, 0)};
}

void PaintRow(const screen::TextWindow& window, int row, const DisplayRow& cells, int leftColumn,
              const RowPaint& paint, int& inComment) {
    const Interior in = InteriorOf(window);
    // Leaving here skips the keyword stage too, so inComment stays as it was.
    if (row < 0 || row >= in.height) return;
    // The buffer is reused from row to row to save allocations; ColourRow refills it completely
    // each time.
    static thread_local std::vector<std::uint8_t> attrs;
    ColourRow(cells, paint, attrs, inComment);
    const int screenRow = in.top + row;
    const int size = static_cast<int>(cells.cells.size());
    for (int i = 0; i < in.width; ++i) {
        const int c = leftColumn + i;
        char32_t ch = c < size ? cells.cells[c] : U' ';
        const std::uint8_t attr = c < size ? attrs[c] : paint.base;
        // A wide character cut by either edge shows as a blank.
        if (ch == platform::kWideTail) {
            // The left half was already handled one column earlier; only at i = 0 is it out of
            // view.
            if (i > 0) continue;
            ch = U' ';
        } else if (c + 1 < size && cells.cells[c + 1] == platform::kWideTail && i + 1 >= in.width) {
            ch = U' ';
        }
        if (screen::OnScreen(in.left + i, screenRow)) screen::PutCell(in.left + i, screenRow, ch, attr);
    }
}

}  // namespace viewer
