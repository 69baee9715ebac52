// The input dialogs. Each opens its window in the lineEditor colour, switches insert mode on for
// the edit and off afterwards, and leaves the cursor hidden.
#include "input/input_box.hpp"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <limits>

#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace input {

namespace {

constexpr int kBoxStyle = screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear;  // 26
constexpr int kCompactStyle = screen::kStyleSingle | screen::kStyleClear;                     // 18
constexpr int kLineStyle = screen::kStyleClear;                                               // 16
// The buttons line has 21 characters, so no prompt box is narrower than 26 columns, however small
// the requested width.
constexpr int kMinBoxWidth = static_cast<int>(kInputBoxButtons.size()) + 5;

constexpr int kPromptBoxFlags = 34;
constexpr int kFieldFlags = 130;

// The command line window, kept open between calls.
struct CommandLineState {
    // Null while no command line is on the screen. DropCommandWindow sets it back to null but
    // leaves cursorPos alone, so a reopened line can go on at the old position.
    screen::TextWindow* window = nullptr;
    int row = 0;
    int width = 0;
    int cursorPos = 0;  // kept between calls for the kinds that start at the cursor
};

CommandLineState& Command() {
    static CommandLineState state;
    return state;
}

std::uint8_t EditorColour() {
    return screen::Colour(screen::ColourSlot::lineEditor);
}

// The edit of a dialog: insert mode on, and off with the cursor hidden afterwards.
int EditInDialog(int fieldCol, int row, std::string& buffer, int fieldWidth, int maxLength, int flags,
                 int* cursorPos = nullptr) {
    // Insert mode ends up off whatever it was before, so a caller that interrupts another edit has
    // to restore it itself, as StartReplay does.
    InsertOn();
    // A prompt longer than the box makes the computed width negative: 26 columns with a prompt of
    // 30 gives 26 - 30 - 4 = -8, which becomes 0 here.
    const int key = EditLine(fieldCol, row, buffer, std::max(fieldWidth, 0), maxLength, flags, cursorPos,
                             nullptr, nullptr);
    InsertOff();
    screen::SetCursorShape(screen::CursorKind::Hidden);
    return key;
}

void AddAccepted(int key, const std::string& buffer) {
    // Text left with ESC or left empty is not stored. StartReplay clears historyEnabled around its
    // box, which keeps the replay count out of the history.
    if (key == RETURN && !buffer.empty() && Edit().historyEnabled) AddToHistory(buffer);
}

void WritePrompt(std::string_view prompt, int col) {
    const int length = screen::TextLength(prompt);
    // Without the test an empty prompt would pass -1 as the length.
    if (length > 0) screen::WriteField(prompt, col, 1, length - 1, 0);
}

// The prompt boxes of 4 and 5 rows.
int RunPromptBox(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength,
                 bool compact, int flags) {
    const screen::ScreenState& s = screen::Screen();
    const int height = compact ? 4 : 5;
    // The width must be final before the column is adjusted, since the shift to the left is
    // computed from it.
    width = std::max(width, kMinBoxWidth);
    // On 80 columns a box of width 26 at column 60 moves to 80 - 26 - 3 = 51.
    if (col + width >= s.screenCols) col = s.screenCols - width - 3;
    // On 25 rows a box of height 5 at row 23 moves to row 21 and so ends on the last row.
    if (row + height > s.screenRows + 1) row = s.screenRows - height + 1;
    screen::KeepOnScreen(col, row, width, height);
    screen::TextWindow* handle = nullptr;
    const std::uint8_t attr = EditorColour();
    if (screen::OpenWindow(handle, col, row, width, height, attr, attr,
                           compact ? kCompactStyle : kBoxStyle) != 0) {
        return 0;
    }
    const screen::TextWindow& w = *handle;
    // Rows count from the frame's top line as 0. With 5 rows the prompt is on 1, the separator on
    // 2 and the buttons on 3; with 4 rows the buttons are on 2, directly under the prompt.
    const int buttonsRow = w.height - 2;
    if (!compact) screen::DrawSeparator(nullptr, 0, w.height - 3);
    screen::WriteField(kInputBoxButtons, 1, buttonsRow, static_cast<int>(kInputBoxButtons.size()) - 1, 0);

    const std::uint8_t inputRow = MouseAreaRow(w.top + 1);
    const std::uint8_t labelRow = MouseAreaRow(w.top + buttonsRow);
    // Clicks reach the edit as keys: UP for the input row, RETURN for OK, ESC for CANCEL. The end
    // entry must stay last, because the guard gets only a pointer and no count.
    std::array<screen::MouseArea, 4> areas{{
        {MouseAreaCol(w.left), inputRow, MouseAreaCol(w.left + w.width - 1), inputRow, UP, 0, 0},
        {MouseAreaCol(w.left + 2), labelRow, MouseAreaCol(w.left + 7), labelRow, RETURN, 0, 0},
        {MouseAreaCol(w.left + 12), labelRow, MouseAreaCol(w.left + 25), labelRow, ESC, 0, 0},
        screen::kMouseAreaEnd,
    }};
    // Declared after the array, so it is destroyed first and its pointer stays valid for its whole
    // life.
    MouseAreaGuard guard(areas.data());

    const int promptLength = screen::TextLength(prompt);
    WritePrompt(prompt, 1);
    const int key = EditInDialog(promptLength + 1, 1, buffer, w.width - promptLength - 4, maxLength, flags);
    AddAccepted(key, buffer);
    screen::DestroyWindow(handle);
    return key;
}

// Takes the command line window off the screen; `after` becomes the current window.
void DropCommandWindow(screen::TextWindow* after) {
    CommandLineState& c = Command();
    if (!c.window) return;
    // The window current now may differ from the one that was current when the command line
    // opened, so the back link is set before the window goes.
    c.window->previous = after;
    screen::DestroyWindow(c.window);
    c.window = nullptr;
    screen::SelectWindow(after);
}

}  // namespace

int InputBox(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength) {
    return RunPromptBox(buffer, prompt, col, row, width, maxLength, false, kPromptBoxFlags);
}

int InputBoxCompact(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength,
                    int kind) {
    return RunPromptBox(buffer, prompt, col, row, width, maxLength, true,
                        kind != 0 ? kFieldFlags : kPromptBoxFlags);
}

int PromptLine(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength,
               int kind) {
    screen::TextWindow* handle = nullptr;
    const std::uint8_t attr = EditorColour();
    screen::KeepOnScreen(col, row, width, 1);
    if (screen::OpenWindow(handle, col, row, width, 1, attr, attr, kLineStyle) != 0) return 0;
    const int flags = kind == 0 ? kPromptBoxFlags : kind == 3 ? 386 : kFieldFlags;
    const int promptLength = screen::TextLength(prompt);
    WritePrompt(prompt, 1);
    // Without a frame only one column is held back: width 40 and a prompt of 8 give a field of 31
    // from column 9.
    const int key =
        EditInDialog(promptLength + 1, 1, buffer, handle->width - promptLength - 1, maxLength, flags);
    AddAccepted(key, buffer);
    screen::DestroyWindow(handle);
    return key;
}

int CommandLine(std::string& buffer, std::string_view prompt, int col, int row, int width, int maxLength,
                int kind) {
    CommandLineState& c = Command();
    screen::TextWindow* previous = screen::CurrentWindow();
    // If the command line itself is current, the window before it is the one to return to. Both
    // pointers can also be null here, hence the inner test.
    if (previous == c.window) previous = previous ? previous->previous : nullptr;
    // Resolved before the comparison below, so a full-width line is reopened when the screen's
    // width has changed, say from 80 to 120.
    if (width < 2) width = screen::Screen().screenCols;
    if (c.window && (c.row != row || c.width != width)) DropCommandWindow(previous);
    if (c.window) {
        screen::SelectWindow(c.window);
    } else {
        const std::uint8_t attr = EditorColour();
        screen::TextWindow* handle = nullptr;
        if (screen::OpenWindow(handle, col, row, width, 1, attr, attr, kLineStyle) != 0) return 0;
        c.window = handle;
        c.row = row;
        c.width = width;
    }
    // A reused window still shows the prompt and text of the last call.
    screen::ClearWindow();
    const std::string shown = std::string(prompt) + ">";
    WritePrompt(shown, 1);
    // Measured without the ">", which is why the field starts at promptLength + 2: a prompt of 4
    // puts ">" in column 5 and the field in 6.
    const int promptLength = screen::TextLength(prompt);
    int flags = kind == 0 ? kPromptBoxFlags : kind == 3 ? 901 : kind == 2 ? 1669 : kFieldFlags;
    if (kind == 2 || kind == 3) flags |= kEditEmptyKeysEnd;
    int pos = 0;
    // Kinds 2 and 3 share the stored position across calls; the others start at 0 each time.
    int* cursorPos = kind == 2 || kind == 3 ? &c.cursorPos : &pos;
    const int key =
        EditInDialog(promptLength + 2, 1, buffer, width - promptLength - 3, maxLength, flags, cursorPos);
    // Only the selection goes back; the window stays open for the next call.
    screen::SelectWindow(previous);
    return key;
}

void CloseCommandLine() {
    screen::TextWindow* current = screen::CurrentWindow();
    // Closing must not leave the destroyed window selected, so its predecessor takes over if it is
    // current.
    if (current == Command().window) current = current ? current->previous : nullptr;
    DropCommandWindow(current);
}

void CommandLineCursorToEnd() {
    // The edit clamps the position to the end of the text.
    Command().cursorPos = std::numeric_limits<int>::max();
}

int FormattedInput(std::string& buffer, int col, int row, int width, int maxLength, int fieldCol,
                   int fieldRow, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = screen::FormatTextV(format, args);
    va_end(args);
    int lines = 0;
    int longest = 0;
    // The <= lets an empty text count as one line and a trailing newline add an empty one: "ab\n"
    // gives 2 lines, longest 2.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        longest = std::max(longest, screen::TextLength(std::string_view(text).substr(start, end - start)));
        ++lines;
        start = end + 1;
    }
    const int boxWidth = longest + width + 3;
    // A field placed below the text still gets its row: 2 lines with fieldRow 3 make a height of
    // 5.
    const int boxHeight = std::max(lines, fieldRow) + 2;
    screen::KeepOnScreen(col, row, boxWidth, boxHeight);
    screen::TextWindow* handle = nullptr;
    const std::uint8_t attr = EditorColour();
    if (screen::OpenWindow(handle, col, row, boxWidth, boxHeight, attr, attr, kBoxStyle) != 0) return 0;
    screen::WriteText(1, 1, text, handle->width - 3, 0);
    // The field runs from fieldCol towards the right edge, so its size depends on where it starts:
    // in a box 33 wide, column 12 leaves 18 and column 1 leaves 29.
    const int key =
        EditInDialog(fieldCol, fieldRow, buffer, handle->width - fieldCol - 3, maxLength, kPromptBoxFlags);
    screen::DestroyWindow(handle);
    return key;
}

}  // namespace input
