// The standard boxes. Each formats its text, opens a centred window, and (but for the info box)
// waits for its answer, then destroys the window again.
#include "screen/box.hpp"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <vector>

#include "input/keys.hpp"
#include "platform/output_pipe.hpp"
#include "platform/text.hpp"
#include "screen/mouse.hpp"

namespace screen {

namespace {

// Stays null until PrepareErrorWindow has opened the window. Closing the window keeps the pointer,
// so that OpenErrorWindow can bring the same window back.
TextWindow* gErrorWindow = nullptr;

constexpr int kBoxStyle = kStyleSingle | kStyleShadow | kStyleClear;                 // 26
constexpr int kMessageStyle = kStyleBlock | kStyleShadow | kStyleClear;              // 28
constexpr int kErrorStyle = kStyleSingle | kStyleShadow | kStyleClear | kStyleKeepCursor;  // 90

// Lines of text: the line feeds, and one more for a last line without one.
int CountLines(std::string_view text) {
    // "a\nb" has one feed and an open last line, so 2; "a\n" gives 1. Empty text still counts as
    // one line.
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++lines;
    return std::max(lines, 1);
}

// The longest line in characters, its line feed included; a bell takes no cell.
int LongestLine(std::string_view text) {
    int longest = 0;
    std::size_t start = 0;
    // The test is <= so that text ending in a line feed gets a last pass over its empty tail,
    // which adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool feed = end != std::string_view::npos;
        if (!feed) end = text.size();
        std::string_view line = text.substr(start, end - start);
        const int bells = static_cast<int>(std::count(line.begin(), line.end(), '\a'));
        // For "abc\nde" the first line gives 3 + 1 = 4 and the second 2, so the result is 4.
        longest = std::max(longest, TextLength(line) - bells + (feed ? 1 : 0));
        if (!feed) break;
        start = end + 1;
    }
    return longest;
}

// A key, skipping the pseudo keys of a Ctrl/Alt change and of idling.
int ReadAnswerKey() {
    // Without this filter, merely pressing Ctrl or idling would count as "any key" and close a
    // MessageBox.
    for (;;) {
        const int key = input::ReadKey();
        if (key != input::KEY_SHIFT_CHANGE && key != input::KEY_IDLE) return key;
    }
}

// The handle is dropped on purpose: the new box is the current window, and callers reach it
// through CurrentWindow() and end it with DestroyWindow(). A result other than 0 means there is no
// box, so they must return without destroying anything.
int OpenBox(const BoxPlace& place, std::uint8_t attr, int style) {
    TextWindow* handle = nullptr;
    return OpenWindow(handle, place.col, place.row, place.width, place.height, attr, attr, style);
}

struct Button {
    std::string label;  // "< ^Skip >"
    int col;            // window column
    int letter;         // upper-case hot key
};

// Cells a label takes: its "^" takes none.
int LabelCells(const std::string& label) {
    // "< ^No >" has 7 characters but takes 6 cells.
    return TextLength(label) - (label.find('^') != std::string::npos ? 1 : 0);
}

// The mouse areas of a buttons row of the current window: a click on a button gives its letter.
std::vector<MouseArea> ButtonAreas(const std::vector<Button>& buttons, int row) {
    // The areas are worked out from the current window's position, so the box must already be open
    // when this is called.
    const TextWindow& w = *CurrentWindow();
    const std::uint8_t areaRow = MouseAreaRow(w.top + row);
    std::vector<MouseArea> areas;
    for (const Button& b : buttons) {
        const int first = w.left + b.col;
        areas.push_back({MouseAreaCol(first), areaRow, MouseAreaCol(first + LabelCells(b.label) - 1), areaRow,
                         b.letter, 0, kMouseAreaPlain});
    }
    // MouseAreaGuard gets only a pointer to the first area, so the list needs this end mark.
    areas.push_back(kMouseAreaEnd);
    return areas;
}

// Splits a buttons line into its "<" ... ">" buttons.
std::vector<Button> ParseButtons(std::string_view line) {
    // Text between buttons only sets their spacing. In "  < ^Skip >  < ^All >" the first button
    // gets column 3 and takes 8 cells; with the two blanks before and after it, 12 cells precede
    // the second, which gets column 13.
    std::vector<Button> buttons;
    int col = 0;
    std::size_t pos = 0;
    while (pos < line.size() && buttons.size() < 20) {
        const std::size_t open = line.find('<', pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = line.find('>', open);
        if (close == std::string_view::npos) break;
        col += TextLength(line.substr(pos, open - pos));
        Button b;
        b.label = std::string(line.substr(open, close - open + 1));
        b.col = 1 + col;
        const std::size_t caret = b.label.find('^');
        // The cast matters because toupper is undefined for negative values. A label without "^"
        // gets letter 0 and can then be chosen only by moving to it, not by a key of its own.
        b.letter = caret != std::string::npos && caret + 1 < b.label.size()
                       ? std::toupper(static_cast<unsigned char>(b.label[caret + 1]))
                       : 0;
        col += LabelCells(b.label);
        buttons.push_back(std::move(b));
        pos = close + 1;
    }
    return buttons;
}

void DrawButton(const Button& button, int row, bool selected) {
    const TextWindow* w = CurrentWindow();
    // An unselected button takes the window's own text colour, so drawing it again is enough to
    // remove the highlight.
    const std::uint8_t attr = selected ? Colour(ColourSlot::selectedFiles) : w->textAttr;
    WriteFieldAttr(button.label, button.col, row, TextLength(button.label) - 1, kFieldHotkey, attr);
}

}  // namespace

// extraRows is what the caller needs besides the text: frame, blank row, prompt or buttons. On an
// 80 x 25 screen, two lines with a longest of 40 and extraRows 4 give width 43, height 6, column
// 18 and row 15. A height of 10 no longer passes 10 + 15 < 25 and is centred at row 7 instead.
BoxPlace PlaceBox(std::string_view text, int extraRows) {
    const ScreenState& s = Screen();
    BoxPlace place{};
    const int longest = LongestLine(text);
    // At least 30 columns, and always wide enough for the longest line: a line of 28 or 29
    // characters would otherwise be cut in a 30-column box.
    place.width = std::max(longest + 3, 30);
    place.height = CountLines(text) + extraRows;
    place.col = std::max((s.screenCols - place.width) / 2, 1);
    place.row = place.height + 15 < s.screenRows ? 15 : std::max((s.screenRows - place.height) / 2, 1);
    return place;
}

void KeepOnScreen(int& col, int& row, int width, int height) {
    const ScreenState& s = Screen();
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow. A
    // window wider than the screen therefore starts at column 1; one of 20 columns on an 80-column
    // screen can start at 61 at most.
    col = std::clamp(col, 1, std::max(s.screenCols - width + 1, 1));
    row = std::clamp(row, 1, std::max(s.screenRows - height + 1, 1));
}

// Returns the key that closed the box, or 0 when the box could not be opened.
int MessageBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    const BoxPlace place = PlaceBox(text, 4);
    if (OpenBox(place, Colour(ColourSlot::messageWindow), kMessageStyle) != 0) return 0;
    // A box wider than the screen is cut: the text and the prompt go into what is shown.
    const int shownWidth = CurrentWindow()->width;
    const int inner = shownWidth - 3;
    WriteText(1, 1, text, place.width - 3, 0);
    constexpr std::string_view kPrompt = "Press any key !";
    // Two lines of text make the height 6, so the prompt goes to row 4 and row 3 stays blank.
    WriteText(std::max((shownWidth - static_cast<int>(kPrompt.size())) / 2, 1), place.height - 2, kPrompt, inner, 0);
    const int key = ReadAnswerKey();
    DestroyWindow();
    return key;
}

int KeyPrompt(int placement, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    const ScreenState& s = Screen();
    const int length = LongestLine(text);
    int col = 0;
    int row = 0;
    const TextWindow* current = CurrentWindow();
    // Placement 1 puts the prompt in the bottom right corner of the screen; other values tie it to
    // the current window's lower right, if there is one.
    if (placement == 1 || !current) {
        col = s.screenCols - length + 1;
        row = s.screenRows;
    } else {
        col = current->left + current->width - length + 1;
        row = current->top + current->height;
    }
    if (row < 0 || row > s.screenRows) row = s.screenRows;
    // A prompt that would end in the last screen column but one, or further right, is moved flush
    // to the right edge: with length 9 on 80 columns, any column above 70 becomes 72.
    if (col < 0 || col > s.screenCols - length - 1) col = s.screenCols - length + 1;
    // Text longer than the screen makes the column above zero or negative; this brings it back to
    // 1.
    KeepOnScreen(col, row, length, 1);
    TextWindow* handle = nullptr;
    const std::uint8_t attr = Colour(ColourSlot::messageWindow);
    if (OpenWindow(handle, col, row, length, 1, attr, attr, kStyleClear) != 0) return 0;
    WriteText(1, 1, text, length - 1, kTextNoWrap);
    const int key = ReadAnswerKey();
    DestroyWindow();
    return key;
}

// Returns with the box still open; the caller ends it with CloseInfoBox. The old value of handle
// is overwritten unread, so a box still held there must be closed first.
void InfoBox(TextWindow*& handle, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    const BoxPlace place = PlaceBox(text, 3);
    const std::uint8_t attr = Colour(ColourSlot::infoWindow);
    TextWindow* window = nullptr;
    if (OpenWindow(window, place.col, place.row, place.width, place.height, attr, attr, kBoxStyle) != 0) {
        // A null handle makes the later CloseInfoBox do nothing, so callers need not check whether
        // the box opened.
        handle = nullptr;
        return;
    }
    WriteText(1, 1, text, place.width - 3, 0);
    handle = window;
}

void CloseInfoBox(TextWindow*& handle) {
    if (!handle) return;
    DestroyWindow(handle);
    handle = nullptr;
}

void FlashInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    if (text.size() > 99) text.resize(99);
    TextWindow* handle = nullptr;
    // The text is already formatted; passing it through "%s" keeps a percent sign in it from being
    // read as a format again.
    InfoBox(handle, "%s", text.c_str());
    // The box stays for 320 ms and no key is read meanwhile.
    platform::ActiveConsole().SleepMs(10 * 32);
    CloseInfoBox(handle);
}

// Returns 'Y' or 'N', and 0 both for ESC and for a box that could not be opened. Only a defaultYes
// of exactly 1 preselects Yes.
int YesNoBox(int defaultYes, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    const BoxPlace place = PlaceBox(text, 4);
    if (OpenBox(place, Colour(ColourSlot::questionWindow), kBoxStyle) != 0) return 0;
    SetCursorShape(CursorKind::Hidden);
    // Each Begin is matched by one End: this one by the End in the first pass of the loop, the one
    // after each key by the next pass or, after the last key, by the End below the loop.
    BeginDeferredRefresh(2);
    WriteText(1, 1, text, place.width - 3, 0);
    const int row = place.height - 2;
    // In a box 30 wide, No covers columns 12 to 17 and Yes 22 to 28.
    const std::vector<Button> buttons = {{"< ^No >", place.width - 18, 'N'}, {"< ^Yes >", place.width - 8, 'Y'}};
    std::vector<MouseArea> areas = ButtonAreas(buttons, row);
    // The guard points into areas, which is declared first and so outlives it.
    MouseAreaGuard guard(areas.data());
    bool selectYes = defaultYes == 1;
    int answer = -1;
    while (answer < 0) {
        DrawButton(buttons[0], row, !selectYes);
        DrawButton(buttons[1], row, selectYes);
        if (EndDeferredRefresh(2) == 0) ShowWindowArea(*CurrentWindow());
        const int key = ReadAnswerKey();
        BeginDeferredRefresh(2);
        switch (key) {
            case input::LEFT:
            case input::RIGHT:
                selectYes = !selectYes;
                break;
            case 'Y':
            case 'y':
                answer = 'Y';
                break;
            case 'N':
            case 'n':
                answer = 'N';
                break;
            case input::RETURN:
                answer = selectYes ? 'Y' : 'N';
                break;
            case input::ESC:
                answer = 0;
                break;
            default:
                break;
        }
    }
    EndDeferredRefresh(2);
    DestroyWindow();
    return answer;
}

// Returns the upper-case letter of the chosen button, or 0 for ESC, for a line without buttons or
// when the box cannot be opened.
int ChoiceBox(std::string_view buttonsLine, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    BoxPlace place = PlaceBox(text, 5);
    const int lineLength = TextLength(buttonsLine);
    // PlaceBox knew only the text, so a wider buttons line needs a new width and a new centre: 50
    // characters give width 52 and column 14 on 80 columns. The row stays, as the height does not
    // change.
    if (lineLength + 2 > place.width) {
        place.width = lineLength + 2;
        place.col = std::max((Screen().screenCols - place.width) / 2, 1);
    }
    if (OpenBox(place, Colour(ColourSlot::questionWindow), kBoxStyle) != 0) return 0;
    SetCursorShape(CursorKind::Hidden);
    BeginDeferredRefresh(2);
    WriteText(1, 1, text, place.width - 3, 0);
    // The separator is why this box asks for 5 extra rows where YesNoBox asks for 4.
    DrawSeparator(nullptr, 0, place.height - 3);
    const std::vector<Button> buttons = ParseButtons(buttonsLine);
    const int row = place.height - 2;
    std::vector<MouseArea> areas = ButtonAreas(buttons, row);
    MouseAreaGuard guard(areas.data());
    std::size_t selected = 0;
    int answer = -1;
    while (answer < 0) {
        for (std::size_t i = 0; i < buttons.size(); ++i) DrawButton(buttons[i], row, i == selected);
        if (EndDeferredRefresh(2) == 0) ShowWindowArea(*CurrentWindow());
        const int key = ReadAnswerKey();
        BeginDeferredRefresh(2);
        // Testing for no buttons first protects the branches below, which index buttons and
        // compute size() - 1.
        if (key == input::ESC || buttons.empty()) {
            answer = 0;
        } else if (key == input::RETURN) {
            answer = buttons[selected].letter;
        } else if (key == input::LEFT) {
            selected = selected == 0 ? buttons.size() - 1 : selected - 1;
        } else if (key == input::RIGHT) {
            selected = selected + 1 == buttons.size() ? 0 : selected + 1;
        } else if (key > 0 && key < 0x100) {
            // The range check above keeps special keys out and the argument within what toupper
            // accepts.
            const int letter = std::toupper(key);
            for (const Button& b : buttons) {
                if (b.letter != 0 && b.letter == letter) answer = letter;
            }
        }
    }
    EndDeferredRefresh(2);
    DestroyWindow();
    return answer;
}

// Opening and closing the window once at start-up gets its memory while there is still some. Later
// calls do nothing once the window exists.
void PrepareErrorWindow() {
    if (gErrorWindow) return;
    const std::uint8_t attr = Colour(ColourSlot::errorWindow);
    if (OpenWindow(gErrorWindow, 10, 13, 60, 8, attr, attr, kErrorStyle, " ERROR ") != 0) return;
    CloseWindow(gErrorWindow);
}

void OpenErrorWindow() {
    if (!gErrorWindow) return;
    const std::uint8_t attr = Colour(ColourSlot::errorWindow);
    (void)OpenWindow(gErrorWindow, 10, 13, 60, 8, attr, attr, kErrorStyle, " ERROR ");
}

void CloseErrorWindow() {
    if (gErrorWindow) CloseWindow(gErrorWindow);
}

TextWindow* ErrorWindow() { return gErrorWindow; }

namespace {

// Nothing here may allocate: the error window was prepared at start-up and is only reopened.
void OutOfMemory() {
    // The leading line feed leaves the window's first text row blank; the copy for stderr skips it
    // with kMessage + 1.
    static constexpr char kMessage[] = "\nMemory allocation error !, Program abort";
    if (gErrorWindow) {
        OpenErrorWindow();
        WriteText(1, 1, kMessage, gErrorWindow->width - 3, 0);
        ShowAll();
        platform::ActiveConsole().SleepMs(1500);
    }
    // The console is given up and standard output restored before writing, so that the message
    // goes to the ordinary terminal and not into the program's screen.
    platform::ActiveConsole().Suspend();
    platform::RestoreStandardOutput();
    std::fputs(kMessage + 1, stderr);
    std::fputs("\n", stderr);
    // A new-handler that returns is called again by operator new, so this must end the process.
    // _Exit runs no destructors or exit handlers, which might allocate.
    std::_Exit(-1);
}

}  // namespace

// Covers failures of operator new, not of malloc called directly. Without an earlier
// PrepareErrorWindow the report goes to stderr only.
void InstallOutOfMemoryReport() { std::set_new_handler(OutOfMemory); }

}  // namespace screen
