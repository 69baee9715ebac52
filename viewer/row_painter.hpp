// Painting the viewer's rows into a text window from a horizontal offset. A row's colours are
// worked out in stages before it is drawn: the window's text colour, the keyword colours of the
// file's type (a stage that a keyword colouring installs), and the search highlight on every
// occurrence of the search text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/window.hpp"
#include "viewer/rows.hpp"

namespace viewer {

// The keyword stage: the colouring of a file's type is loaded when the viewer opens the file and
// released when it ends; in between `colour` colours the cells of each row in place (attrs holds
// one attribute per cell, all the base colour when it is called), starting in the block-comment
// state inComment and leaving in it the state at the row's end. When `tracksComments` says so,
// `stateAfter` gives the state at the end of the bytes above the first row. Unset hooks do nothing.
struct KeywordColouring {
    void (*load)(const std::string& fileName) = nullptr;
    void (*release)() = nullptr;
    void (*colour)(const DisplayRow& row, std::vector<std::uint8_t>& attrs, std::uint8_t base,
                   int& inComment) = nullptr;
    bool (*tracksComments)() = nullptr;
    int (*stateAfter)(std::string_view above) = nullptr;
};
void SetKeywordColouring(const KeywordColouring& stage);
const KeywordColouring& KeywordStage();

struct RowPaint {
    std::uint8_t base = 0;
    std::u32string_view search;  // highlighted wherever it occurs; empty: nothing
    bool ignoreCase = false;     // ASCII letters compared in upper case
    std::uint8_t highlight = 0;
};

// The attributes of a row's cells after every stage; inComment is carried from the row before.
void ColourRow(const DisplayRow& row, const RowPaint& paint, std::vector<std::uint8_t>& attrs,
               int& inComment);

// Draws the row into interior row `row` (0-based) of the window, starting with the cell at
// leftColumn; the rest of the row is blank in the base colour. Nothing is pushed to the screen.
void PaintRow(const screen::TextWindow& window, int row, const DisplayRow& cells, int leftColumn,
              const RowPaint& paint, int& inComment);

// Interior of a window: frameless windows use all their cells.
struct Interior {
    int left;
    int top;
    int width;
    int height;
};
Interior InteriorOf(const screen::TextWindow& window);

}  // namespace viewer
