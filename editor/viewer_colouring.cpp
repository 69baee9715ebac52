// The viewer's keyword stage: a row's cells are turned back into text, tokenised from the comment
// state the row above left, and each cell takes the attribute of its character.
#include "editor/viewer_colouring.hpp"

#include <string>
#include <vector>

#include "editor/syntax.hpp"
#include "platform/console.hpp"
#include "platform/text.hpp"
#include "viewer/row_painter.hpp"

namespace editor {

namespace {

// Rows are coloured from the keyword definitions in Colours(), which must be loaded first;
// inComment carries the comment state from one row's call to the next, so rows must come in order.
void LoadForViewer(const std::string& fileName) {
    LoadKeywordColours(fileName);
}

bool TracksComments() { return Colours().commentTracking; }

void ColourViewerRow(const viewer::DisplayRow& row, std::vector<std::uint8_t>& attrs, std::uint8_t base,
                     int& inComment) {
    // Without keywords, both attrs and inComment stay as the caller passed them.
    if (Colours().keywords.empty()) return;
    std::string text;
    std::vector<int> cellOfByte;
    const int used = std::min<int>(row.used, static_cast<int>(row.cells.size()));
    for (int c = 0; c < used; ++c) {
        if (row.cells[c] == platform::kWideTail) continue;
        const std::size_t before = text.size();
        platform::AppendUtf8(text, row.cells[c]);
        // One entry per byte: a three-byte wide character in cell 0, its tail in cell 1 and "a" in
        // cell 2 give 0, 0, 0, 2.
        cellOfByte.insert(cellOfByte.end(), text.size() - before, c);
    }
    const std::vector<std::uint8_t> coloured = LineAttributes(text, base, inComment, {}, false);
    // Without comment tracking, no state may leak into the next row.
    if (!Colours().commentTracking) inComment = 0;
    for (std::size_t b = 0; b < coloured.size(); ++b) {
        const int cell = cellOfByte[b];
        if (cell >= static_cast<int>(attrs.size())) continue;
        attrs[cell] = coloured[b];
        // The tail cell was left out of text, so it takes its colour from the character's first
        // cell.
        if (cell + 1 < static_cast<int>(attrs.size()) && cell + 1 < used &&
            row.cells[cell + 1] == platform::kWideTail) {
            attrs[cell + 1] = coloured[b];
        }
    }
}

}  // namespace

void InstallViewerColouring() {
    viewer::SetKeywordColouring({LoadForViewer, ReleaseKeywordColours, ColourViewerRow, TracksComments, CommentStateAtEnd});
}

}  // namespace editor
