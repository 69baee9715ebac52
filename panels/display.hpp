// Drawing of a file panel: the list lines in the short, full and long forms with their colours
// and status marks, the status area and the info window of the panel figures, the drive "State"
// panel, and "Write filelist", which writes the same lines to a text file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "panels/file_list.hpp"

namespace screen {
struct TextWindow;
}

namespace panels {

// Modes of DrawListLine.
inline constexpr int kLineNormal = 0;
inline constexpr int kLineCursor = 1;

// The day, month, two-digit year, hours, minutes and the am/pm letter ('a', 'p', or 0 with the
// 24-hour display) of a packed date and time as the lists show them. Years 1980-1999 give 80-99,
// 2000 onwards 00, 01, ...; in the 12-hour display 13-23 o'clock become 1-11 with 'p', 0-12 stay
// with 'a'.
struct ListDate {
    int day;
    int month;
    int year;
    int hours;
    int minutes;
    char half;
};
ListDate UnpackListDate(std::uint32_t date, std::uint32_t time, bool hours24);
// "24 hours display" of the settings.
bool Hours24();

// The four attribute letters "HSRA", "." for each one absent.
std::string AttributeLetters(std::uint32_t attributes);
// The status of a node's comparison marks: one character (short and long forms) or four (full).
std::string StatusChar(std::uint32_t marks);
std::string StatusText(std::uint32_t marks);

// The directory of an entry of a global list, from its tree node. The tree layer installs it;
// without one (or without a tree node) global lists show the names alone.
using TreeDirectoryFn = std::string (*)(const void* treeNode);
void SetTreeDirectoryResolver(TreeDirectoryFn resolver);

// One list line into the current window (the panel's window when it has one) at the 1-based
// column and row, width being the column width. mode kLineCursor draws the cursor line.
void DrawListLine(const FileNode& node, int column, int row, int width, std::uint8_t normalColour, int mode,
                  const FilePanel& panel);
// The list from first on, column after column; rows is the window's row count (the last usable
// row is rows - 2). Every line is drawn in mode kLineNormal (the caller draws the cursor line).
// Afterwards the state panel, when displayFlags asks for it.
void DrawList(const FileNode* first, int column, int row, int columnWidth, int windowWidth, int rows,
              screen::TextWindow* window, const FilePanel& panel);
// Width of one list column; global is set for a panel that shows a global list.
int NameColumnWidth(const FilePanel& panel, bool global);

// The panel figures: the two status lines at the bottom of window (rows height - 3 and
// height - 2), or for a global list the values of the info window (window is the info window).
// listLevel is the nesting depth of file lists shown there as "[%d]".
void DrawPanelFigures(screen::TextWindow* window, const FileNode* cursor, const FilePanel& panel,
                      int listLevel = 1);
// The labels and separators of the info window of global lists.
void DrawInfoWindowLabels(screen::TextWindow* window);

// The drive state in the other panel's window (or in window when given); nothing without one.
void DrawStatePanel(const FilePanel& panel, screen::TextWindow* window = nullptr);

// "Write filelist": asks for the file name (default: defaultName in the panel's directory) and
// writes the list from first on. Returns 0 when the file was written, 1 when the prompt was left
// or the file could not be created.
int WriteFileList(const FileNode* first, const FilePanel& panel, std::string_view defaultName);

}  // namespace panels
