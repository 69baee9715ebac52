// Painting the viewer's rows into a text window from a horizontal offset. A row's colours are
// worked out in stages before it is drawn: the window's text colour, the keyword colours of the
// file's type (a stage that a keyword colouring installs), and the search highlight on every
// occurrence of the search text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "screen/window.hpp"
#include "viewer/rows.hpp"

namespace viewer {

// Colours the cells of one row in place; attrs holds one attribute per cell, all the base colour.
using RowColouring = void (*)(const DisplayRow& row, std::vector<std::uint8_t>& attrs, std::uint8_t base);
// Installs the keyword stage (nullptr: rows keep the base colour).
void SetKeywordColouring(RowColouring colouring);

struct RowPaint {
    std::uint8_t base = 0;
    std::u32string_view search;  // highlighted wherever it occurs; empty: nothing
    bool ignoreCase = false;     // ASCII letters compared in upper case
    std::uint8_t highlight = 0;
};

// The attributes of a row's cells after every stage.
void ColourRow(const DisplayRow& row, const RowPaint& paint, std::vector<std::uint8_t>& attrs);

// Draws the row into interior row `row` (0-based) of the window, starting with the cell at
// leftColumn; the rest of the row is blank in the base colour. Nothing is pushed to the screen.
void PaintRow(const screen::TextWindow& window, int row, const DisplayRow& cells, int leftColumn,
              const RowPaint& paint);

// Interior of a window: frameless windows use all their cells.
struct Interior {
    int left;
    int top;
    int width;
    int height;
};
Interior InteriorOf(const screen::TextWindow& window);

}  // namespace viewer
