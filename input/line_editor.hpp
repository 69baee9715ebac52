// The single-line editor every typed text goes through: it edits a UTF-8 buffer character by
// character inside a field of the current window, scrolls the view sideways, and ends on RETURN,
// ESC or the keys its flags declare as ending keys. Insert mode and the accepted character range
// are shared by all edits.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace input {

// The edit state shared by all edits.
struct EditState {
    bool insertMode;      // insert (half-block cursor) or overwrite (underline cursor)
    int rangeKind;        // 0 text, 1 digits, 2 any byte
    int rangeLow;         // lowest KeyCode accepted as a typed character
    int rangeHigh;        // highest KeyCode accepted (characters above U+00FF count as text)
    bool rangeToggle;     // the next ALT_V switches to the any-byte range, else to the text range
    bool historyEnabled;  // the input boxes add accepted text to the command history
};
EditState& Edit();

inline constexpr int kRangeText = 0;
inline constexpr int kRangeDigits = 1;
inline constexpr int kRangeAny = 2;

void SetTextRange();
void SetDigitRange();
void SetAnyRange();
void InsertOn();
void InsertOff();
bool InsertModeOn();

// Edit flags.
inline constexpr int kEditStartMask = 0x0F;
inline constexpr int kEditStartAfterText = 4;  // cursor after the text
inline constexpr int kEditStartAtPos = 5;      // cursor at *cursorPos
inline constexpr int kEditLineMode = 0x10;     // fixed-width line of the text editor
inline constexpr int kEditUpDownEnd = 0x20;
inline constexpr int kEditCommandLine = 0x40;
inline constexpr int kEditFieldKeysEnd = 0x80;
inline constexpr int kEditEditingKeysEnd = 0x100;
inline constexpr int kEditKeepText = 0x200;  // the first character typed does not clear the buffer
inline constexpr int kEditCaseKeysEnd = 0x400;
// On an empty text, Backspace and Space end the edit: the panels' command line hands them to the
// panels (parent directory, display form) until something has been typed.
inline constexpr int kEditEmptyKeysEnd = 0x800;

// Redraw modes of line mode.
inline constexpr int kRedrawScroll = 0;
inline constexpr int kRedrawCursor = 1;
inline constexpr int kRedrawLine = 2;

// What line mode shares with the caller's redraw routine.
struct EditContext {
    const std::string* text = nullptr;  // the line being edited
    bool marked = false;                // the line is drawn in the fileCursor colour
    int horizontalOffset = 0;           // first character shown
    int screenRow = 0;
    int scrollDirection = 0;  // +1 the view moved right along the line, -1 left
    int redrawMode = kRedrawCursor;
    int cursorColumn = 1;  // 1-based position in the line
    int clickCol = 0;      // where the mouse click that ended the edit landed
    int clickRow = 0;
};
using EditRedraw = std::function<void(EditContext&)>;

// Edits buffer in the current window at window-relative (fieldCol, row), showing fieldWidth + 1
// characters, and returns the key that ended the edit. The text holds at most maxLength characters.
int EditLine(int fieldCol, int row, std::string& buffer, int fieldWidth, int maxLength, int flags,
             int* cursorPos, EditRedraw redraw, EditContext* context);

// Removes trailing spaces.
void TrimRight(std::string& text);

// Hands an accepted text to the command history.
void AddToHistory(std::string_view text);
// The command history lives above this layer: the program sets how a line is added and how the
// list is offered for Ctrl-Up (false when nothing was chosen).
using HistoryAddFn = void (*)(std::string_view text);
using HistoryChooseFn = bool (*)(std::string& chosen);
void SetHistoryHooks(HistoryAddFn add, HistoryChooseFn choose);

// Edit text: characters of UTF-8 text, a byte outside valid UTF-8 kept as U+DC80 + byte so that it
// goes back unchanged.
std::u32string DecodeEditText(std::string_view text);
std::string EncodeEditText(std::u32string_view text);
// Simple case mapping of Latin, Greek and Cyrillic letters; anything else is returned as it is.
char32_t UpperChar(char32_t ch);
char32_t LowerChar(char32_t ch);

}  // namespace input
