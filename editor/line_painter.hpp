// Painting one text row of the editor: the line from the left column, TABs expanded to the next
// multiple of 8 cells, lines of the marked block in the block colour.
#pragma once

#include <cstdint>
#include <string_view>

namespace editor {

struct TextLine;

// The cell at which character `chars` of text starts (TABs reach the next multiple of 8).
int CellOfChar(std::string_view text, int chars);

// Draws text (or an empty row) into row (1-based) of the current window from cell leftColumn on.
void PaintText(std::string_view text, bool marked, int row, std::uint8_t baseAttr, int leftColumn);
void PaintLine(const TextLine* line, int row, std::uint8_t baseAttr, int leftColumn);

}  // namespace editor
