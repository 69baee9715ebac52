// Window records, their stack, frames, shadows, scroll bars and the exchange that closes and
// reopens a window.
#include "screen/window.hpp"

#include <algorithm>

#include "platform/text.hpp"
#include "screen/mouse.hpp"

namespace screen {

namespace {

// Keeps windows as records chained through previous, with the top one in the screen state's
// currentWindow. A new window copies the cells it will cover into its save buffer and draws over
// them. Closing swaps buffer and screen, so the closed record holds the window's own picture and
// reopening swaps it back. Since a swap trades whatever cells it finds, overlapping windows must
// be closed in the reverse order of opening. Drawing changes the shared cells first; the display
// is updated afterwards unless a refresh is deferred.
constexpr FrameSet FromCp437(const char (&bytes)[11]) {
    FrameSet set{};
    // The cast keeps high bytes positive: where char is signed, byte C9 is -55 and would widen to
    // FFFFFFC9.
    for (int i = 0; i < 10; ++i) set[i] = static_cast<unsigned char>(bytes[i]);
    return set;
}

FrameSet Glyphs(FrameSet set) {
    for (char32_t& ch : set) ch = platform::Cp437Glyph(static_cast<std::uint8_t>(ch));
    return set;
}

// The frame sets as code page 437 bytes: corners, lines, side, tees, block separator.
constexpr char kDoubleBytes[11] = "\xC9\xBB\xCD\xC8\xBC\xCD\xBA\xCC\xB9";
// Drawing reads entries by index: 0 and 1 top corners, 2 top line, 3 and 4 bottom corners, 5
// bottom line, 6 both sides, 7 and 8 separator ends, 9 block separator. The literals must keep the
// same order.
constexpr char kSingleBytes[11] = "\xDA\xBF\xC4\xC0\xD9\xC4\xB3\xC3\xB4";
constexpr char kBlockBytes[11] = "\xDF\xDF\xDF\x20\x20\x20\x20\xDC\xDC\xC4";

bool gFrameSetsFixed = false;
bool gAsciiFrames = false;

bool Framed(const TextWindow& w) { return (w.style & kStyleFrameBits) != 0; }

// The save area: (width + 1) x (height + 1) cells, one column and one row less for a frameless
// window without shadow, clipped to the screen.
void ComputeSavedArea(TextWindow& w) {
    const ScreenState& s = Screen();
    const bool bare = !Framed(w) && (w.style & kStyleShadow) == 0;
    int lastRow = w.height;  // inclusive
    if (w.height > s.screenRows - 1) lastRow = w.height - 2;
    if (bare) --lastRow;
    int rows = 0;
    while (rows <= lastRow && w.top + rows < s.screenRows) ++rows;
    // A bare window needs no shadow column; at the right screen edge it still keeps its own last column.
    const int cols = bare ? std::min(w.width, s.screenCols - w.left) : std::min(w.width, s.screenCols - w.left - 1) + 1;
    w.savedRows = std::max(rows, 0);
    // A left edge beyond the screen makes cols negative. With a shadow, width 20 at left 70 on 80
    // columns gives min(20, 9) + 1 = 10, columns 70 to 79; at left 10 it gives 21, shadow column
    // included.
    w.savedCols = std::max(cols, 0);
}

// Swaps the saved area between the screen and the save buffer.
void ExchangeArea(TextWindow& w) {
    ScreenState& s = Screen();
    // The stride follows the width, not savedCols, so rows keep their place when the screen edge
    // cuts the area. The width must not change once the buffer is filled.
    const int stride = w.width + 1;
    for (int r = 0; r < w.savedRows; ++r) {
        const int row = w.top + r;
        if (row < 0 || row >= s.screenRows) continue;
        for (int c = 0; c < w.savedCols; ++c) {
            const int col = w.left + c;
            if (col < 0 || col >= s.screenCols) continue;
            std::swap(CellAt(col, row), w.saveBuffer[r * stride + c]);
        }
    }
}

bool WideHead(const Cell& cell) { return cell.ch != platform::kWideTail && platform::CharWidth(cell.ch) == 2; }
bool WideTail(const Cell& cell) { return cell.ch == platform::kWideTail; }

// Entry 2 * r is the left neighbour, 2 * r + 1 the right one. It needs the saved counts and must
// run before drawing or swapping, because MendEdges may blank these neighbours.
void RememberEdges(TextWindow& w) {
    w.edgeCells.assign(static_cast<std::size_t>(w.savedRows) * 2, Cell{});
    for (int r = 0; r < w.savedRows; ++r) {
        const int row = w.top + r;
        if (OnScreen(w.left - 1, row)) w.edgeCells[2 * r] = CellAt(w.left - 1, row);
        if (OnScreen(w.left + w.savedCols, row)) w.edgeCells[2 * r + 1] = CellAt(w.left + w.savedCols, row);
    }
}

// Keeps every wide character on the edges of the saved area whole: a half whose other half lies
// on the other side of the edge becomes a blank. Once the window is gone (uncover), a neighbour
// it blanked gets its half back, so the character shows again as it was.
void MendEdges(const TextWindow& w, bool uncover) {
    const ScreenState& s = Screen();
    const int first = w.left;
    const int last = w.left + w.savedCols - 1;
    for (int r = 0; r < w.savedRows; ++r) {
        const int row = w.top + r;
        if (row < 0 || row >= s.screenRows) continue;
        // Example: a wide character at columns 9 and 10, and a window opened at left 10. The
        // window overwrites the tail in column 10, so the head in column 9 turns blank. At closing
        // the swap returns the tail, and the remembered head goes back to column 9.
        if (first > 0 && first < s.screenCols) {
            Cell& outside = CellAt(first - 1, row);
            Cell& inside = CellAt(first, row);
            const Cell& before = w.edgeCells[2 * r];
            // Restoring comes before the two checks below, which would otherwise blank the
            // returned tail. A neighbour that no longer looks like the blank left there has been
            // written since and is kept.
            if (uncover && WideTail(inside) && !WideHead(outside) && WideHead(before) && outside.ch == U' ' &&
                outside.attr == before.attr) {
                outside = before;
            }
            if (WideHead(outside) && !WideTail(inside)) outside.ch = U' ';
            if (WideTail(inside) && !WideHead(outside)) inside.ch = U' ';
        }
        if (last >= 0 && last + 1 < s.screenCols) {
            Cell& inside = CellAt(last, row);
            Cell& outside = CellAt(last + 1, row);
            const Cell& before = w.edgeCells[2 * r + 1];
            if (uncover && WideHead(inside) && !WideTail(outside) && WideTail(before) && outside.ch == U' ') {
                outside = before;
            }
            if (WideHead(inside) && !WideTail(outside)) inside.ch = U' ';
            if (WideTail(outside) && !WideHead(inside)) outside.ch = U' ';
        }
    }
}

void SaveArea(TextWindow& w) {
    ComputeSavedArea(w);
    w.saveBuffer.assign(static_cast<std::size_t>(w.width + 1) * (w.height + 1), Cell{});
    const int stride = w.width + 1;
    for (int r = 0; r < w.savedRows; ++r) {
        for (int c = 0; c < w.savedCols; ++c) {
            const int col = w.left + c;
            const int row = w.top + r;
            if (OnScreen(col, row)) w.saveBuffer[r * stride + c] = CellAt(col, row);
        }
    }
}

void PutWindowCell(const TextWindow& w, int c, int r, char32_t ch, std::uint8_t attr) {
    PutCell(w.left + c, w.top + r, ch, attr);
}

const FrameSet* FrameSetFor(int style) {
    if (style & kStyleDouble) return &gDoubleFrame;
    if (style & kStyleSingle) return &gSingleFrame;
    return &gBlockFrame;
}

void DrawFrame(TextWindow& w) {
    if (!Framed(w)) return;
    // Below 3 by 3 no interior cell would remain. Clearing the bits makes later inset and cursor
    // calculations treat the window as frameless too.
    if (w.width < 3 || w.height < 3) {
        w.style &= ~kStyleFrameBits;
        return;
    }
    w.frameChars = FrameSetFor(w.style);
    const FrameSet& f = *w.frameChars;
    const bool block = (w.style & (kStyleDouble | kStyleSingle)) == 0;
    PutWindowCell(w, 0, 0, f[0], w.frameAttr);
    PutWindowCell(w, w.width - 1, 0, f[1], w.frameAttr);
    PutWindowCell(w, 0, w.height - 1, f[3], w.frameAttr);
    PutWindowCell(w, w.width - 1, w.height - 1, f[4], w.frameAttr);
    for (int c = 1; c < w.width - 1; ++c) {
        PutWindowCell(w, c, 0, f[2], w.frameAttr);
        PutWindowCell(w, c, w.height - 1, f[5], w.frameAttr);
    }
    const std::uint8_t sideAttr = block ? w.textAttr : w.frameAttr;
    for (int r = 1; r < w.height - 1; ++r) {
        PutWindowCell(w, 0, r, f[6], sideAttr);
        PutWindowCell(w, w.width - 1, r, f[6], sideAttr);
    }
    const auto glyph = platform::Cp437Glyph;
    // The bars replace the finished bottom line and right side. For width 10 the arrows land at
    // columns 1 and 8. The thumb belongs to DrawScrollBars, so a redrawn frame shows plain track
    // until that runs.
    if (w.style & kStyleHorizontalBar) {
        for (int c = 1; c < w.width - 1; ++c) {
            const std::uint8_t g = c == 1 ? kBarLeft : c == w.width - 2 ? kBarRight : kBarTrack;
            PutWindowCell(w, c, w.height - 1, glyph(g), w.frameAttr);
        }
    }
    if (w.style & kStyleVerticalBar) {
        for (int r = 1; r < w.height - 1; ++r) {
            const std::uint8_t g = r == 1 ? kBarUp : r == w.height - 2 ? kBarDown : kBarTrack;
            PutWindowCell(w, w.width - 1, r, glyph(g), w.frameAttr);
        }
    }
}

// The title centred on the top frame line, between the corners: a longer one keeps its tail.
void DrawTitle(const TextWindow& w) {
    const int room = w.width - 2;
    if (w.title.empty() || room <= 0) return;
    const std::string shown = ShortenToCells(w.title, room);
    const int length = TextCells(shown);
    // ShortenToCells caps length at width - 2, so the upper bound is at least left + 1, as
    // std::clamp requires. Left 10, width 20 and length 6 give 10 + 10 - 3 - 1 = 16.
    const int first = std::clamp(w.left + w.width / 2 - length / 2 - 1, w.left + 1, w.left + w.width - 1 - length);
    // WriteAt takes a 1-based column and a field of width + 1 cells.
    WriteAt(shown, first + 1, w.top, w.left + w.width - 2 - first);
}

void DrawShadow(const TextWindow& w) {
    const ScreenState& s = Screen();
    constexpr std::uint8_t kShadow = 0x08;
    int lastRow = w.height - 1;
    if (w.top + w.height >= s.screenRows) --lastRow;
    for (int r = 1; r <= lastRow; ++r) PutAttr(w.left + w.width, w.top + r, kShadow);
    if (w.top + w.height < s.screenRows) {
        for (int c = 1; c <= w.width; ++c) PutAttr(w.left + c, w.top + w.height, kShadow);
    }
}

void FillRect(const TextWindow& w, char32_t ch) {
    const int inset = Framed(w) ? 1 : 0;
    for (int r = inset; r < w.height - inset; ++r) {
        for (int c = inset; c < w.width - inset; ++c) PutWindowCell(w, c, r, ch, w.textAttr);
    }
}

// SaveArea must copy the cells before anything is drawn, and it sets the counts RememberEdges
// uses. The title goes over the frame line, and mending waits until the edge cells are final.
void DrawNew(TextWindow& w) {
    SaveArea(w);
    RememberEdges(w);
    // kStyleClearBits is F0, so the keep-cursor bit (40) and the horizontal-bar bit (80) lead to a
    // fill as well. With none of these bits the interior keeps the cells already there.
    if (w.style & kStyleClearBits) {
        const char32_t fill = (w.style & kStylePattern) ? PatternChar() : U' ';
        for (int r = 0; r < w.height; ++r) {
            for (int c = 0; c < w.width; ++c) PutWindowCell(w, c, r, fill, w.textAttr);
        }
    }
    DrawFrame(w);
    DrawTitle(w);
    if (w.style & kStyleShadow) DrawShadow(w);
    MendEdges(w, false);
}

void ShowRowsOf(const TextWindow& w, int first, int last) {
    if (RefreshDeferred() != 0) return;
    ShowRect(w.left, w.top + first, w.width, last - first + 1);
}

void FollowWindowCursor(const TextWindow& w) { SetCursorPos(w.left + w.cursorCol, w.top + w.cursorRow); }

}  // namespace

// Window records point at these objects, and DrawSeparator recognises the block set by its
// address. Change them in place; existing windows then use the new glyphs at their next drawing.
FrameSet gDoubleFrame = Glyphs(FromCp437(kDoubleBytes));
FrameSet gSingleFrame = Glyphs(FromCp437(kSingleBytes));
FrameSet gBlockFrame = Glyphs(FromCp437(kBlockBytes));

char32_t PatternChar() { return gAsciiFrames ? U' ' : platform::Cp437Glyph(0xDB); }

void InitFrameSets(bool ascii) {
    if (gFrameSetsFixed) return;
    gFrameSetsFixed = true;
    gAsciiFrames = ascii;
    if (!ascii) return;
    const FrameSet plain = FromCp437("++-++-|||\0");
    gDoubleFrame = gSingleFrame = gBlockFrame = plain;
}

bool FrameSetsAscii() { return gAsciiFrames; }

void ResetFrameSets() {
    gFrameSetsFixed = false;
    gAsciiFrames = false;
    gDoubleFrame = Glyphs(FromCp437(kDoubleBytes));
    gSingleFrame = Glyphs(FromCp437(kSingleBytes));
    gBlockFrame = Glyphs(FromCp437(kBlockBytes));
}

// The new record belongs to the caller through handle until DestroyWindow or DiscardWindow frees
// it. Both take the pointer by value, so the caller must set handle to null before using it for
// another new window.
int OpenWindow(TextWindow*& handle, int col, int row, int width, int height, std::uint8_t textAttr,
               std::uint8_t frameAttr, int style, std::string_view title) {
    ScreenState& s = Screen();
    HidePointer();
    // col is 1-based, so a window may end exactly on the last column. One running past it is cut:
    // col 70 and width 20 on 80 columns give width 10, columns 70 to 79.
    if (col + width > s.screenCols + 1) width = s.screenCols - col;
    if (row + height > s.screenRows + 1) height = s.screenRows - row;
    width = std::max(width, 0);
    height = std::max(height, 0);

    // A non-null handle must be a record put away by CloseWindow, whose buffer holds the window's
    // picture. Position, style and attributes come from this call, but the picture returns as it
    // was stored.
    const bool reuse = handle != nullptr;
    if (!reuse) {
        handle = new TextWindow;
        handle->width = width;
        handle->height = height;
        handle->frameChars = &gDoubleFrame;
        handle->isOpen = true;
    }
    TextWindow& w = *handle;
    w.style = style;
    w.previous = s.currentWindow;
    if (s.currentWindow) w.helpContext = s.currentWindow->helpContext;
    w.left = col - 1;
    w.top = row - 1;
    w.textAttr = textAttr;
    w.frameAttr = frameAttr;
    if (!title.empty()) w.title = std::string(title);
    // Must precede the drawing: DrawTitle writes through WriteAt, which does nothing without a
    // current window.
    s.currentWindow = &w;

    BeginDeferredRefresh(1);
    if (reuse) {
        RememberEdges(w);
        ExchangeArea(w);
        MendEdges(w, false);
    } else {
        DrawNew(w);
    }
    if (EndDeferredRefresh(1) == 0) ShowWindowArea(w);
    if ((style & kStyleKeepCursor) == 0) SetWindowCursor(1, 1);
    ShowPointer();
    return 0;
}

void CloseWindow(TextWindow* window) {
    ScreenState& s = Screen();
    if (!window) window = s.currentWindow;
    if (!window) return;
    HidePointer();
    // Swap first, then mend: MendEdges judges by the cells that came back. The record and its
    // buffer survive, ready for OpenWindow.
    ExchangeArea(*window);
    MendEdges(*window, true);
    if (RefreshDeferred() == 0) ShowWindowArea(*window);
    s.currentWindow = window->previous;
    if (s.currentWindow) FollowWindowCursor(*s.currentWindow);
    ShowPointer();
}

void DestroyWindow(TextWindow* window) {
    ScreenState& s = Screen();
    if (!window) window = s.currentWindow;
    if (!window) return;
    CloseWindow(window);
    window->isOpen = false;
    delete window;
}

void DiscardWindow(TextWindow* window) {
    ScreenState& s = Screen();
    if (!window) window = s.currentWindow;
    if (!window) return;
    // Unlike DestroyWindow, this leaves the window's picture on the screen and drops the covered
    // cells with the record.
    s.currentWindow = window->previous;
    window->isOpen = false;
    delete window;
}

void SelectWindow(TextWindow* window) {
    Screen().currentWindow = window;
    if (window) FollowWindowCursor(*window);
}

TextWindow* CurrentWindow() { return Screen().currentWindow; }

void ForgetCurrentWindow() { Screen().currentWindow = nullptr; }

void SetWindowCursor(int col, int row) {
    TextWindow* w = CurrentWindow();
    if (!w) return;
    // Callers count text cells from 1. In a framed window that is already the offset, column 0
    // being the frame; in a frameless one it must become 0.
    const int b = Framed(*w) ? 0 : 1;
    col -= b;
    row -= b;
    // Lands on the last text column: for width 20 that is 18 when framed, 19 when not.
    if (col >= w->width) col = w->width + b - 2;
    if (row >= w->height) row = w->height + b - 2;
    if (col < 0) col = 1;
    if (row < 0) row = 1;
    w->cursorCol = col;
    w->cursorRow = row;
    FollowWindowCursor(*w);
}

void FillWindow(TextWindow* window, char32_t ch) {
    if (!window) window = CurrentWindow();
    if (!window) return;
    HidePointer();
    FillRect(*window, ch);
    ShowRowsOf(*window, 0, window->height - 1);
    ShowPointer();
}

void ClearWindow() { FillWindow(nullptr, U' '); }

void SetFrameStyle(TextWindow* window, int frameBits) {
    if (!window) window = CurrentWindow();
    if (!window) return;
    // The other style bits survive. With frameBits 0 DrawFrame returns at once, and the old frame
    // cells stay until overwritten.
    window->style = (window->style & ~kStyleFrameBits) | (frameBits & kStyleFrameBits);
    HidePointer();
    DrawFrame(*window);
    ShowRowsOf(*window, 0, window->height - 1);
    ShowPointer();
}

void SetWindowTitle(TextWindow* window, std::string_view title) {
    if (!window) window = CurrentWindow();
    if (!window) return;
    window->title = std::string(title);
    TextWindow* previous = CurrentWindow();
    // The title writer needs a current window, so this one takes the place for the drawing and the
    // former one returns at the end.
    Screen().currentWindow = window;
    HidePointer();
    const int deferral = BeginDeferredRefresh(1);
    DrawFrame(*window);
    DrawTitle(*window);
    if (EndDeferredRefresh(1) == 0 && deferral != 2) ShowRowsOf(*window, 0, window->height - 1);
    ShowPointer();
    Screen().currentWindow = previous;
}

void DrawScrollBars(TextWindow* window, int percent) {
    if (!window) window = CurrentWindow();
    if (!window) return;
    TextWindow& w = *window;
    if (w.width < 3 || w.height < 3) return;
    percent = std::clamp(percent, 0, 100);
    const auto glyph = platform::Cp437Glyph;
    HidePointer();
    if (w.style & kStyleHorizontalBar) {
        // The track runs from column 2 to width - 3. For width 25, 0 percent gives 2, 50 gives 50
        // * 20 / 100 + 2 = 12, and 100 gives 22.
        const int thumb = percent * (w.width - 5) / 100 + 2;
        for (int c = 1; c < w.width - 1; ++c) {
            std::uint8_t g = c == 1 ? kBarLeft : c == w.width - 2 ? kBarRight : kBarTrack;
            // The range check protects the arrows in narrow windows: width 4 at 0 percent puts the
            // thumb at 2, the right arrow's column.
            if (c == thumb && c > 1 && c < w.width - 2) g = kBarThumb;
            PutWindowCell(w, c, w.height - 1, glyph(g), w.frameAttr);
        }
    }
    if (w.style & kStyleVerticalBar) {
        const std::uint8_t attr = (w.style & kStyleHorizontalBar) ? w.textAttr : w.frameAttr;
        const int thumb = percent * (w.height - 5) / 100 + 2;
        for (int r = 1; r < w.height - 1; ++r) {
            std::uint8_t g = r == 1 ? kBarUp : r == w.height - 2 ? kBarDown : kBarTrack;
            if (r == thumb && r > 1 && r < w.height - 2) g = kBarThumb;
            PutWindowCell(w, w.width - 1, r, glyph(g), attr);
        }
    }
    ShowRowsOf(w, 0, w.height - 1);
    ShowPointer();
}

void DrawSeparator(TextWindow* window, int col, int row) {
    TextWindow* previous = CurrentWindow();
    if (window) Screen().currentWindow = window;
    TextWindow* w = CurrentWindow();
    if (w && row >= 0 && row < w->height) {
        const FrameSet& f = *w->frameChars;
        const bool block = w->frameChars == &gBlockFrame;
        HidePointer();
        // col and row count from 0 at the outer corner. A negative col starts the line at 0
        // without a left tee, since no c equals it.
        for (int c = std::max(col, 0); c < w->width; ++c) {
            char32_t ch = f[2];
            if (block) {
                ch = f[9];
            } else if (c == col) {
                ch = f[7];
            } else if (c == w->width - 1) {
                ch = f[8];
            }
            PutWindowCell(*w, c, row, ch, w->frameAttr);
        }
        ShowRowsOf(*w, row, row);
        ShowPointer();
    }
    if (window) Screen().currentWindow = previous;
}

namespace {

void ScrollInterior(bool up) {
    TextWindow* w = CurrentWindow();
    if (!w) return;
    // The rectangle includes both its corners but not the frame, so frame, title and bars stay put
    // while the text moves.
    const int inset = Framed(*w) ? 1 : 0;
    const int left = w->left + inset;
    const int top = w->top + inset;
    const int right = w->left + w->width - 1 - inset;
    const int bottom = w->top + w->height - 1 - inset;
    HidePointer();
    if (up) {
        ScrollUp(left, top, right, bottom, w->textAttr);
    } else {
        ScrollDown(left, top, right, bottom, w->textAttr);
    }
    ShowPointer();
}

}  // namespace

void ScrollWindowUp() { ScrollInterior(true); }
void ScrollWindowDown() { ScrollInterior(false); }

}  // namespace screen
