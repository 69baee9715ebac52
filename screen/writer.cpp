// The text writers: the field writer with its flags, the raw cell writer of the viewer, the
// teletype writer the boxes use, and the formatting helpers.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/console.hpp"
#include "platform/text.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"

namespace screen {

namespace {

// Turns UTF-8 text into screen cells for the current window; without one the writers draw nothing.
// Field writers resolve a position once, lay characters into a single row through RowPainter and
// leave the window cursor alone. Teletype writers send each character through PutCharWith, which
// moves the window cursor, wraps and scrolls. Printf and PrintfAtCursor format first and then take
// the teletype path. Cells change at once, while showing them waits if a refresh is deferred.
bool gRawWrite = false;

constexpr int kBellHz = 3000;
constexpr int kBellMs = 1;

bool Framed(const TextWindow& w) { return (w.style & kStyleFrameBits) != 0; }

// Screen position of a field: absolute (1-based column, 0-based row) or window-relative.
void FieldOrigin(const TextWindow& w, int& col, int& row, int flags) {
    if (flags & kFieldAbsolute) {
        if (col > 0) --col;
        if (row >= Screen().screenRows) --row;
        return;
    }
    // Text columns count from 1. In a framed window at left 10, column 1 becomes 11, just inside
    // the frame; in a frameless one it must become 10, hence the shift.
    if (!Framed(w)) {
        if (col > 0) --col;
        if (row > 0) --row;
    }
    col += w.left;
    row += w.top;
}

// Lays characters into one screen row from col on, at most `cells` cells. Returns cells used.
class RowPainter {
public:
    RowPainter(int col, int row, int cells, bool keepAttr) : col_(col), row_(row), end_(col + cells), keepAttr_(keepAttr) {}

    bool Full() const { return col_ >= end_; }
    int Used(int start) const { return col_ - start; }

    void Put(char32_t ch, std::uint8_t attr, bool forceAttr = false) {
        ch = platform::DisplayChar(ch);
        const int width = platform::CharWidth(ch);
        // Characters of width 0 are dropped without using a cell.
        if (width == 0 || Full()) return;
        // A wide character with one cell left becomes a blank, so its second half cannot spill
        // past the field. The width is therefore asked again when col_ advances.
        if (width == 2 && col_ + 1 >= end_) ch = U' ';
        // Cells off the screen are skipped but still counted, so a field starting left of the
        // screen is clipped, not shifted.
        if (OnScreen(col_, row_)) {
            const bool keep = keepAttr_ && !forceAttr;
            PutCell(col_, row_, ch, keep ? CellAt(col_, row_).attr : attr);
            // With kept attributes the second half takes the first half's, so one character does
            // not show in two.
            if (platform::CharWidth(ch) == 2 && keep && OnScreen(col_ + 1, row_)) {
                CellAt(col_ + 1, row_).attr = CellAt(col_, row_).attr;
            }
        }
        col_ += platform::CharWidth(ch);
    }

private:
    int col_;
    int row_;
    int end_;
    bool keepAttr_;
};

// The file-name layout: a name of at most 12 characters with one dot, not at its start, gets
// its extension aligned at the ninth cell.
int AlignedDot(std::u32string_view name) {
    if (name.size() > 12 || name == U"." || name == U"..") return -1;
    const auto dot = name.find(U'.');
    // A dot at index 8 already stands in the ninth cell, so only 1 to 7 need padding. "ABC.TXT"
    // returns 3, and the writer puts five blanks before the dot.
    if (dot == std::u32string_view::npos || dot == 0 || dot > 7) return -1;
    if (name.find(U'.', dot + 1) != std::u32string_view::npos) return -1;
    return static_cast<int>(dot);
}

void WriteFieldImpl(std::string_view text, int col, int row, int width, int flags, int attrOverride) {
    LockScreen(0, -1);
    TextWindow* w = CurrentWindow();
    if (!w) {
        UnlockScreen(0);
        return;
    }
    HidePointer();
    std::uint8_t attr = ((flags & kFieldFrameAttr) && !(flags & kFieldAbsolute)) ? w->frameAttr : w->textAttr;
    if (attrOverride >= 0) attr = static_cast<std::uint8_t>(attrOverride);
    FieldOrigin(*w, col, row, flags);
    // A width of 10 means 11 cells, but 10 with kFieldHotkey.
    int cells = (flags & kFieldHotkey) ? width : width + 1;
    // A window-relative field stays inside its window, which the screen may have cut.
    if (!(flags & kFieldAbsolute)) {
        if (row < w->top || row >= w->top + w->height) cells = 0;
        // For a window at left 10 with width 20, a field starting at screen column 25 gets at most
        // 5 cells. A start beyond the right edge gives a negative count, which the painter
        // receives as 0.
        cells = std::min(cells, w->left + w->width - col);
    }
    RowPainter painter(col, row, std::max(cells, 0), (flags & kFieldKeepAttr) && attrOverride < 0);

    std::u32string chars;
    chars.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        // A zero byte ends the text, except in raw mode, where it is a character like the others.
        if (!gRawWrite && text[pos] == '\0') break;
        chars.push_back(platform::DecodeUtf8(text, pos));
    }
    if (gRawWrite && static_cast<int>(chars.size()) > cells) chars.resize(std::max(cells, 0));
    const int dot = (flags & kFieldFileName) ? AlignedDot(chars) : -1;
    bool hotkeyPending = (flags & kFieldHotkey) != 0;
    bool hotkeyNext = false;
    for (std::size_t i = 0; i < chars.size() && !painter.Full(); ++i) {
        const char32_t ch = chars[i];
        // The first '^' is swallowed and colours the character after it, even when attributes are
        // kept; a later '^' is printed. "^Save^" shows a coloured S and a final '^'.
        if (hotkeyPending && ch == U'^') {
            hotkeyPending = false;
            hotkeyNext = true;
            continue;
        }
        if (static_cast<int>(i) == dot) {
            while (painter.Used(col) < 8 && !painter.Full()) painter.Put(U' ', attr);
        }
        if (hotkeyNext) {
            painter.Put(ch, Colour(ColourSlot::hotkey), true);
            hotkeyNext = false;
        } else {
            painter.Put(ch, attr);
        }
    }
    if (flags & kFieldPad) {
        while (!painter.Full()) painter.Put(U' ', attr);
    }
    if (RefreshDeferred() == 0 && cells > 0) ShowSpan(std::max(col, 0), row, cells);
    ShowPointer();
    UnlockScreen(0);
}

// The teletype cursor step: next line, scrolling the window when it is on its last row.
void NewLine(TextWindow& w) {
    const int inset = Framed(w) ? 1 : 0;
    const int lastRow = w.height - 1 - inset;
    // On the last text row the cursor stays and the content moves instead. ScrollWindowUp works on
    // the current window, so w must be that window.
    if (w.cursorRow >= lastRow) {
        ScrollWindowUp();
        w.cursorRow = lastRow;
    } else {
        ++w.cursorRow;
    }
    w.cursorCol = inset;
}

// One teletype character; returns false when it was dropped at the right edge (no-wrap mode).
bool PutCharWith(char32_t ch, std::uint8_t attr, bool wrap) {
    TextWindow* w = CurrentWindow();
    if (!w) return false;
    const int inset = Framed(*w) ? 1 : 0;
    const int lastCol = w->width - 1 - inset;
    const bool show = RefreshDeferred() == 0;
    switch (ch) {
        case U'\b':
            if (w->cursorCol > 0) {
                --w->cursorCol;
                PutCell(w->left + w->cursorCol, w->top + w->cursorRow, U' ', w->textAttr);
                if (show) ShowSpan(w->left + w->cursorCol, w->top + w->cursorRow, 1);
            }
            break;
        case U'\t':
            // A tab is a fixed step of 8, not a stop, and does nothing if it would pass the last
            // column. In a framed window of width 20, column 10 moves to 18 and column 11 stays.
            if (w->cursorCol + 8 <= lastCol) w->cursorCol += 8;
            break;
        case U'\n':
            NewLine(*w);
            break;
        case U'\r':
            w->cursorCol = inset;
            break;
        case U'\a':  // a bell in a text sounds and takes no cell
            platform::ActiveConsole().Beep(kBellHz, kBellMs);
            break;
        default: {
            // Wrapping waits for the next character: after filling the last column the cursor
            // rests one past it, so a text that just fits does not start a new line or scroll.
            if (w->cursorCol > lastCol) {
                if (!wrap) return false;
                NewLine(*w);
            }
            const char32_t shown = platform::DisplayChar(ch);
            const int cells = platform::CharWidth(shown);
            if (cells == 0) break;
            const int col = w->left + w->cursorCol;
            const int row = w->top + w->cursorRow;
            PutCell(col, row, cells == 2 && w->cursorCol == lastCol ? U' ' : shown, attr);
            if (show) ShowSpan(col, row, cells);
            w->cursorCol += cells;
            break;
        }
    }
    SetCursorPos(w->left + w->cursorCol, w->top + w->cursorRow);
    return true;
}

void WriteTextAtCursor(std::string_view text, int width, int mode) {
    TextWindow* w = CurrentWindow();
    if (!w) return;
    // Deferring stops PutCharWith from showing each cell; the result is shown in one go at the
    // end.
    BeginDeferredRefresh(1);
    HidePointer();
    const int startRow = w->cursorRow;
    const int lineRow = w->top + w->cursorRow;
    const bool wrap = (mode & kTextNoWrap) == 0;
    // room counts the characters still allowed on this line, width + 1 at its start. It is
    // separate from the wrap at the window edge, which goes by cells and the cursor.
    int room = width + 1;
    bool hot = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (text[pos] == '\0') break;
        const char32_t ch = platform::DecodeUtf8(text, pos);
        // Unlike in the field writer, each line may hold several marks. In "^^" the second '^'
        // arrives with hot set and is printed in the hotkey colour.
        if (ch == U'^' && !hot) {
            hot = true;
            continue;
        }
        if (ch == U'\n' || ch == U'\r') {
            room = width + 1;
            PutCharWith(ch, w->textAttr, wrap);
            hot = false;
            continue;
        }
        if (ch == U'\a') {
            PutCharWith(ch, w->textAttr, wrap);
            continue;
        }
        if (ch == U'\b') {
            ++room;
            PutCharWith(ch, w->textAttr, wrap);
            continue;
        }
        // Goes on reading instead of stopping, because a later line break opens new room.
        if (room <= 0) continue;
        PutCharWith(ch, hot ? Colour(ColourSlot::hotkey) : w->textAttr, wrap);
        hot = false;
        --room;
    }
    if (mode & kTextPad) {
        // Padding passes wrap as false, so it ends at the window edge and cannot scroll.
        while (room-- > 0) {
            if (!PutCharWith(U' ', w->textAttr, false)) break;
        }
    }
    ShowPointer();
    if (EndDeferredRefresh(1) == 0) {
        if (w->cursorRow != startRow) {
            ShowWindowArea(*w);
        } else {
            ShowLines(lineRow, 1);
        }
    }
}

}  // namespace

std::string FormatTextV(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up its argument list, so the measuring pass works on a copy and args stays
    // fresh for the second pass. Results up to 255 bytes fit the first buffer; 256 or more need
    // that pass.
    va_copy(copy, args);
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return {};
    if (length < static_cast<int>(sizeof small)) return std::string(small, length);
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(length);
    return out;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatTextV(format, args);
    va_end(args);
    return out;
}

int TextLength(std::string_view text) {
    int count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) platform::DecodeUtf8(text, pos);
    return count;
}

int TextCells(std::string_view text) {
    int cells = 0;
    for (std::size_t pos = 0; pos < text.size();) cells += platform::CharWidth(platform::DecodeUtf8(text, pos));
    return cells;
}

// The switch is global and stays on for later field writes until it is turned off, so callers have
// to pair the calls.
void SetRawWriteMode(bool on) { gRawWrite = on; }

void WriteField(std::string_view text, int col, int row, int width, int flags) {
    WriteFieldImpl(text, col, row, width, flags, -1);
}

void WriteFieldAttr(std::string_view text, int col, int row, int width, int flags, std::uint8_t attr) {
    // An attribute is 0 to 255, so it cannot be mistaken for the -1 that means no override.
    WriteFieldImpl(text, col, row, width, flags & ~kFieldKeepAttr, attr);
}

void WriteAt(std::string_view text, int col, int row, int width) {
    WriteField(text, col, row, width, kFieldAbsolute | kFieldKeepAttr);
}

void WriteCells(std::string_view bytes, int col, int row, int width, int flags, int count) {
    TextWindow* w = CurrentWindow();
    if (!w) return;
    if (!Framed(*w)) {
        if (col > 0) --col;
        if (row > 0) --row;
    }
    if (flags & kFieldAbsolute) {
        if (row >= Screen().screenRows) --row;
    } else {
        col += w->left;
        row += w->top;
    }
    HidePointer();
    const std::uint8_t attr = ((flags & kFieldFrameAttr) && !(flags & kFieldAbsolute)) ? w->frameAttr : w->textAttr;
    const int cells = width + 1;
    RowPainter painter(col, row, cells, (flags & kFieldKeepAttr) != 0);
    // count limits bytes, not characters; a negative one gives no data and one past the end is cut
    // by substr. Zero bytes do not end the text here, and '^' is an ordinary character.
    const std::string_view data = bytes.substr(0, std::max(count, 0));
    for (std::size_t pos = 0; pos < data.size() && !painter.Full();) {
        painter.Put(platform::DecodeUtf8(data, pos), attr);
    }
    if (flags & kFieldPad) {
        while (!painter.Full()) painter.Put(U' ', attr);
    }
    if (RefreshDeferred() == 0) ShowSpan(std::max(col, 0), row, cells);
    ShowPointer();
}

void WriteText(int col, int row, std::string_view text, int width, int mode) {
    if (!CurrentWindow()) return;
    SetWindowCursor(col, row);
    WriteTextAtCursor(text, width, mode);
}

void PutChar(char32_t ch) {
    TextWindow* w = CurrentWindow();
    if (!w) return;
    HidePointer();
    PutCharWith(ch, w->textAttr, true);
    ShowPointer();
}

void Printf(int col, int row, const char* format, ...) {
    TextWindow* w = CurrentWindow();
    if (!w) return;
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    // The cut is in bytes and may fall inside a multi-byte character. A '^' in the formatted text,
    // even from an argument, acts as a hotkey mark in WriteText.
    if (text.size() > 799) text.resize(799);
    WriteText(col, row, text, w->width, 0);
}

void PrintfAtCursor(const char* format, ...) {
    TextWindow* w = CurrentWindow();
    if (!w) return;
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    const std::size_t limit = static_cast<std::size_t>(Screen().screenRows) * Screen().screenCols;
    if (text.size() >= limit) text.resize(limit - 1);
    WriteTextAtCursor(text, w->width, 0);
}

std::string ShortenText(std::string_view text, int length) {
    const std::u32string chars = platform::FromUtf8(text);
    if (static_cast<int>(chars.size()) <= length) return std::string(text);
    if (length <= 0) return {};
    // Keep the tail's original bytes: walk back over length - 1 characters.
    std::size_t pos = 0;
    // One place goes to the "~". For 10 characters and length 6, skip is 10 - 5 = 5, leaving the
    // last 5 characters and a result of 6.
    const std::size_t skip = chars.size() - (length - 1);
    for (std::size_t i = 0; i < skip; ++i) platform::DecodeUtf8(text, pos);
    return "~" + std::string(text.substr(pos));
}

std::string ShortenToCells(std::string_view text, int cells) {
    if (TextCells(text) <= cells) return std::string(text);
    if (cells <= 0) return {};
    // The longest tail of at most cells - 1 cells, after the "~".
    const std::u32string chars = platform::FromUtf8(text);
    std::size_t first = chars.size();
    // Counts cells from the end. With cells 6 the tail may use 5: two wide characters take 4 and a
    // third would make 6, so the result is 5 cells, one under the limit.
    int used = 0;
    while (first > 0 && used + platform::CharWidth(chars[first - 1]) <= cells - 1) used += platform::CharWidth(chars[--first]);
    std::string out = "~";
    // Encodes the decoded characters anew, whereas ShortenText copies the tail's bytes unchanged.
    for (std::size_t i = first; i < chars.size(); ++i) platform::AppendUtf8(out, chars[i]);
    return out;
}

}  // namespace screen
