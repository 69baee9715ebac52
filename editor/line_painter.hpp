// Painting one text row of the editor: the line from the left column, TABs expanded to the next
// multiple of 8 cells, keywords, comments and the search text coloured, lines of the marked block
// in the block colour.
#pragma once

#include <cstdint>
#include <string_view>

namespace editor {

struct TextLine;

// The cell at which character `chars` of text starts (TABs reach the next multiple of 8).
int CellOfChar(std::string_view text, int chars);

// Draws text into row (1-based) of the current window from cell leftColumn on. inComment is the
// block-comment state at the start of the text and is carried to its end.
void PaintText(std::string_view text, bool marked, int row, std::uint8_t baseAttr, int leftColumn,
               int& inComment);
// The same for a line, or an empty row for none.
void PaintLine(const TextLine* line, int row, std::uint8_t baseAttr, int leftColumn, int& inComment);

}  // namespace editor
