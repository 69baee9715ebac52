// The standard input dialogs built on the line editor: the prompt box with OK/CANCEL, its compact
// form, the one-line prompt, the panels' command line and the box with a formatted question.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/mouse.hpp"

namespace input {

// The buttons line of the prompt boxes.
inline constexpr std::string_view kInputBoxButtons = " < OK >   < CANCEL > ";

// A box of 5 rows at the 1-based (col, row): the prompt, the field after it, OK and CANCEL.
// Returns the key that ended the edit, or 0 when the box could not be opened.
int InputBox(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength);
// The same in 4 rows without the separator; kind 0 edits as the prompt boxes, others as fields.
int InputBoxCompact(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength,
                    int kind);
// A one-row prompt without frame.
int PromptLine(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength,
               int kind);
// The panels' command line: "prompt>" and the field, in a window kept between calls.
int CommandLine(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength,
                int kind);
// Removes the command line window from the screen.
void CloseCommandLine();
// The next edit of the command line starts with the cursor after its text (kinds 2 and 3).
void CommandLineCursorToEnd();
// A box with the formatted text at (1,1) and the field at (fieldCol, fieldRow).
int FormattedInput(std::string& buffer, int col, int row, int width, int maxLength, int fieldCol,
                   int fieldRow, const char* format, ...) __attribute__((format(printf, 8, 9)));

using screen::MouseAreaCol;
using screen::MouseAreaGuard;
using screen::MouseAreaRow;

}  // namespace input
