/*
 * Checks the stack of text windows and the field, raw-cell and teletype writers that draw in the
 * current window. Window positions count from 1 and include the frame, while Shows, AttrIs and
 * Attr count from 0. So cell (1,1) of a framed window opened at (5,3) is console cell (5,3), but
 * for a frameless one it would be (4,2). Windows a test leaves open are destroyed by the fixture's
 * TearDown.
 */
#include "screen/window.hpp"

#include "platform/text.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace screen;
using testsupport::ScreenTest;

class WindowTest : public ScreenTest {
protected:
    // Starts from a null handle, which makes OpenWindow create a new record; passing an existing
    // record reopens it instead. The interior is 0x17 and the frame 0x1E, the values the attribute
    // checks rely on.
    TextWindow* Open(int col, int row, int width, int height, int style, std::string_view title = {}) {
        TextWindow* handle = nullptr;
        EXPECT_EQ(OpenWindow(handle, col, row, width, height, 0x17, 0x1E, style, title), 0);
        return handle;
    }
};

TEST_F(WindowTest, FramedWindowWithTitleAndShadow) {
    // The window covers console columns 4 to 15 and rows 2 to 5. Its shadow is shifted by one
    // cell, so it falls on column 16 from row 3 and on row 6 from column 5.
    TextWindow* w = Open(5, 3, 12, 4, kStyleDouble | kStyleShadow | kStyleClear, " Title ");
    EXPECT_TRUE(Shows(4, 2, {"╔═ Title ══╗", "║          ║", "║          ║", "╚══════════╝"}));
    EXPECT_TRUE(AttrIs(4, 2, 12, 1, 0x1E));  // the title takes the frame's colour
    EXPECT_TRUE(AttrIs(5, 3, 10, 2, 0x17));
    EXPECT_TRUE(AttrIs(16, 3, 1, 3, 0x08));  // shadow right
    EXPECT_TRUE(AttrIs(5, 6, 12, 1, 0x08));  // shadow below
    EXPECT_TRUE(AttrIs(16, 2, 1, 1, 0x00));  // but not beside the top row
    EXPECT_EQ(Console().CursorCol(), 5);     // cursor on the first interior cell
    EXPECT_EQ(Console().CursorRow(), 3);
    DestroyWindow(w);
    EXPECT_TRUE(Shows(4, 2, {"             "}));
    // One column and one row more than the window itself, so that a shadow left behind would be
    // noticed.
    EXPECT_TRUE(AttrIs(4, 2, 13, 5, 0x00));
    EXPECT_EQ(CurrentWindow(), nullptr);
}

TEST_F(WindowTest, ClippingAndDroppedFrames) {
    // 30 columns from column 60 do not fit on the screen, and the record is cut to 80 - 60 = 20.
    TextWindow* wide = Open(60, 1, 30, 5, kStyleSingle | kStyleClear);
    EXPECT_EQ(wide->width, 20);
    // A frame takes two columns and two rows. A window only two wide, or cut to two high like the
    // one below, would have no interior left, so its frame bits are cleared in the record.
    TextWindow* narrow = Open(1, 10, 2, 5, kStyleDouble | kStyleClear);
    EXPECT_EQ(narrow->style & kStyleFrameBits, 0);
    EXPECT_TRUE(Shows(0, 9, {"  ", "  "}));
    TextWindow* low = Open(1, 23, 10, 10, kStyleSingle | kStyleClear);
    EXPECT_EQ(low->height, 2);
    EXPECT_EQ(low->style & kStyleFrameBits, 0);
}

TEST_F(WindowTest, LongTitleIsShortenedToItsTail) {
    // Width 10 leaves 8 cells between the corners: a tilde and the last 7 of the 14 letters. A
    // text that just fits is returned unchanged.
    Open(1, 1, 10, 3, kStyleSingle | kStyleClear, "ABCDEFGHIJKLMN");
    EXPECT_TRUE(Shows(0, 0, {"┌~HIJKLMN┐"}));  // between the corners
    EXPECT_EQ(ShortenText("short", 5), "short");
    EXPECT_EQ(ShortenText("äöüßxyz", 4), "~xyz");
}

TEST_F(WindowTest, ReopenByExchangeShowsTheOldContentAndKeepsTheNewBackground) {
    Open(1, 1, 80, 25, kStyleClear);  // a background to draw on
    WriteField("background", 1, 1, 20, 0);
    TextWindow* w = Open(3, 2, 20, 5, kStyleSingle | kStyleShadow | kStyleClear);
    WriteField("inside", 1, 1, 10, 0);
    // Closing takes the window off the screen but keeps its record and content, so the same handle
    // can be opened again; DestroyWindow ends the record.
    CloseWindow(w);
    EXPECT_TRUE(Shows(0, 0, {"background"}));
    EXPECT_TRUE(Shows(2, 1, {"          "}));
    WriteField("changed!", 3, 3, 10, 0);  // under where the window was
    // The size 99 by 99 is ignored for an existing record, and kStyleClear does not wipe its
    // content. What lies underneath is taken anew, which is why the next close shows the changed
    // text and not the old background.
    EXPECT_EQ(OpenWindow(w, 3, 2, 99, 99, 0x17, 0x1E, kStyleSingle | kStyleShadow | kStyleClear), 0);
    EXPECT_EQ(w->width, 20);  // a reopened record keeps its size
    EXPECT_TRUE(Shows(3, 2, {"inside"}));
    CloseWindow(w);
    EXPECT_TRUE(Shows(2, 2, {"changed!"}));
    DestroyWindow(w);
}

TEST_F(WindowTest, AsciiFrames) {
    ResetFrameSets();
    InitFrameSets(true);
    InitFrameSets(false);  // the first choice stays
    Open(1, 1, 6, 3, kStyleSingle | kStyleClear);
    Open(10, 1, 6, 3, kStyleDouble | kStylePattern);
    EXPECT_TRUE(Shows(0, 0, {"+----+   +----+", "|    |   |    |", "+----+   +----+"}));
    // The frame choice outlives a test and the first one wins, so without this reset later tests
    // would get plus signs for corners.
    ResetFrameSets();
    InitFrameSets(false);
}

TEST_F(WindowTest, BlockFrameAndPatternFill) {
    Open(1, 1, 5, 3, kStyleBlock | kStyleClear);
    Open(10, 1, 3, 2, kStylePattern);
    // Only the top row of a block frame has its own glyph; the sides and the bottom are blanks.
    EXPECT_TRUE(Shows(0, 0, {"▀▀▀▀▀    ███", "         ███", "     "}));
    EXPECT_TRUE(AttrIs(0, 1, 1, 1, 0x17));  // block sides look like interior
}

TEST_F(WindowTest, ScrollBarsAndSeparator) {
    TextWindow* w = Open(1, 1, 20, 10, kStyleSingle | kStyleVerticalBar | kStyleClear);
    // The bar runs along the 8 interior rows of the right frame. The arrows take two, leaving 6
    // cells, and 50 puts the block on the third of them.
    DrawScrollBars(w, 50);
    std::string column;
    for (int r = 1; r <= 8; ++r) column += Console().Text(19, r, 1);
    EXPECT_EQ(column, "▲░░█░░░▼");
    // Interior row 3 is console row 3. The line joins both frame sides, so its right end replaces
    // the bar's cell there.
    DrawSeparator(w, 0, 3);
    EXPECT_TRUE(Shows(0, 3, {"├──────────────────┤"}));
    TextWindow* h = Open(1, 12, 20, 4, kStyleSingle | kStyleHorizontalBar | kStyleClear);
    DrawScrollBars(h, 0);
    EXPECT_TRUE(Shows(1, 14, {"◄█░░░░░░░░░░░░░░░►"}));
    DrawScrollBars(h, 100);
    EXPECT_TRUE(Shows(1, 14, {"◄░░░░░░░░░░░░░░░█►"}));
}

// One field and the row expected from it, ending in the bar that marks the fourteenth cell.
struct FieldCase {
    const char* text;
    int width;
    int flags;
    const char* shown;
};

// The width argument is the offset of the last cell, so width 5 lets 6 cells through. A file name
// with a single inner dot gets its extension at the ninth cell; names that start with a dot or
// have two dots stay as they are. A wide character that would only half fit is left out.
TEST_F(WindowTest, WriteFieldFlags) {
    const FieldCase cases[] = {
        {" ^Copy", 10, kFieldHotkey | kFieldPad, " Copy        |"},
        {"ab.c", 12, kFieldFileName | kFieldPad, "ab      .c   |"},
        {"readme.txt", 12, kFieldFileName, "readme  .txt |"},
        {".profile", 12, kFieldFileName | kFieldPad, ".profile     |"},
        {"a.b.c", 12, kFieldFileName | kFieldPad, "a.b.c        |"},
        {"longname.txt", 12, kFieldFileName, "longname.txt |"},
        {"..", 12, kFieldFileName, "..           |"},
        {"truncated text", 5, 0, "trunca       |"},
        {"日本語", 4, kFieldPad, "日本         |"},
        {"a\x1b[2Jb", 8, 0, "a←[2Jb       |"},
    };
    Open(1, 1, 30, 5, kStyleSingle | kStyleClear);
    for (const FieldCase& c : cases) {
        WriteField("|||||||||||||||||||||", 1, 1, 20, 0);
        ClearWindow();
        // The bar stands just past the widest field, 12 + 1 cells, so any write beyond it would
        // destroy the bar.
        WriteField("             |", 1, 1, 13, 0);
        WriteField(c.text, 1, 1, c.width, c.flags);
        EXPECT_TRUE(Shows(1, 1, {c.shown})) << c.text;
    }
}

TEST_F(WindowTest, HotkeyColourAndKeptAttributes) {
    Open(1, 1, 30, 5, kStyleSingle | kStyleClear);
    WriteField(" ^Copy", 1, 1, 10, kFieldHotkey | kFieldPad);
    EXPECT_EQ(Console().Attr(2, 1), Colour(ColourSlot::hotkey));
    EXPECT_TRUE(AttrIs(3, 1, 8, 1, 0x17));
    EXPECT_TRUE(AttrIs(11, 1, 1, 1, 0x17));  // 10 cells, not 11
    WriteField("frame", 1, 2, 4, kFieldFrameAttr);
    EXPECT_TRUE(AttrIs(1, 2, 5, 1, 0x1E));
    // Four cells replace the first four of the five written before. They keep the frame colour
    // already there instead of taking the window's 0x17.
    WriteField("kept", 1, 2, 3, kFieldKeepAttr);
    EXPECT_TRUE(Shows(1, 2, {"kepte"}));
    EXPECT_TRUE(AttrIs(1, 2, 4, 1, 0x1E));
}

TEST_F(WindowTest, AbsoluteAndFramelessPositions) {
    Open(11, 11, 20, 3, kStyleClear);  // frameless: (1,1) is its top-left cell
    WriteField("rel", 1, 1, 2, 0);
    EXPECT_TRUE(Shows(10, 10, {"rel"}));
    // With kFieldAbsolute the column counts from 1 but the row from 0, so (5,3) is console cell
    // (4,3), and row 25 lies just below a 25-row screen.
    WriteField("abs", 5, 3, 2, kFieldAbsolute);
    EXPECT_TRUE(Shows(4, 3, {"abs"}));
    WriteField("bottom", 1, 25, 5, kFieldAbsolute);  // below the screen: moved up one row
    EXPECT_TRUE(Shows(0, 24, {"bottom"}));
    WriteAt("at", 1, 0, 1);
    EXPECT_TRUE(Shows(0, 0, {"at"}));
}

TEST_F(WindowTest, RawCellsKeepEveryByte) {
    Open(11, 6, 20, 3, kStyleClear);  // frameless
    // The length is given because the text contains a zero byte. That byte shows as a blank, 0xFF
    // as a no-break space, 0x1B as an arrow, and the two bytes of the umlaut share one cell.
    const std::string bytes("a\0b\xff\x1b\xc3\xa4z", 8);
    WriteCells(bytes, 1, 1, 9, kFieldPad, 7);  // the last byte is past the count
    EXPECT_TRUE(Shows(10, 5, {"a b\u00a0←ä   "}));
    SetRawWriteMode(true);
    WriteField(std::string("x\0y", 3), 1, 2, 2, 0);
    // Raw mode stays on until it is switched off, so it must not leak into later writes.
    SetRawWriteMode(false);
    EXPECT_TRUE(Shows(10, 6, {"x y"}));
}

TEST_F(WindowTest, NoWindowNoWriting) {
    // Even an absolute position needs an open window; without one the call draws nothing.
    WriteField("nothing", 1, 1, 10, kFieldAbsolute);
    EXPECT_TRUE(Shows(0, 1, {"       "}));
}

TEST_F(WindowTest, TeletypeWriting) {
    Open(1, 1, 12, 5, kStyleSingle | kStyleClear);
    // The interior is 10 by 3, so letters 11 to 14 wrap to the second row, or are dropped with
    // kTextNoWrap.
    WriteText(1, 1, "abcdefghijklmn", 20, 0);
    EXPECT_TRUE(Shows(1, 1, {"abcdefghij", "klmn      "}));
    ClearWindow();
    WriteText(1, 1, "abcdefghijklmn", 20, kTextNoWrap);
    EXPECT_TRUE(Shows(1, 1, {"abcdefghij", "          "}));
    ClearWindow();
    WriteText(1, 1, "one\ntwo\nthree\nfour", 10, 0);  // the fourth line scrolls the window
    EXPECT_TRUE(Shows(1, 1, {"two       ", "three     ", "four      "}));
    ClearWindow();
    WriteText(1, 1, "ab^cd", 10, kTextPad);
    EXPECT_TRUE(Shows(1, 1, {"abcd      "}));
    EXPECT_EQ(Console().Attr(3, 1), Colour(ColourSlot::hotkey));
    SetWindowCursor(1, 2);
    PutChar(U'x');
    PutChar(U'y');
    // The backspace returns from column 3 to column 2, and the tab moves on to column 10, where z
    // lands; the y is gone.
    PutChar(U'\b');
    PutChar(U'\t');
    PutChar(U'z');
    EXPECT_TRUE(Shows(1, 2, {"x        z"}));
    Printf(1, 3, "%d-%s", 42, "ok");
    EXPECT_TRUE(Shows(1, 3, {"42-ok"}));
}

TEST_F(WindowTest, WindowCursorLimits) {
    TextWindow* w = Open(5, 5, 10, 4, kStyleSingle | kStyleClear | kStyleKeepCursor);
    // The frame leaves interior columns 1 to 8, and positions outside are moved to the nearest
    // limit.
    SetWindowCursor(20, 1);
    EXPECT_EQ(w->cursorCol, 8);
    SetWindowCursor(-3, -3);
    EXPECT_EQ(w->cursorCol, 1);
    EXPECT_EQ(w->cursorRow, 1);
    EXPECT_EQ(Console().CursorCol(), 5);
    EXPECT_EQ(Console().CursorRow(), 5);
}

TEST_F(WindowTest, StackOrderAndDiscard) {
    TextWindow* a = Open(1, 1, 10, 5, kStyleSingle | kStyleClear);
    a->helpContext = 77;
    TextWindow* b = Open(3, 3, 10, 5, kStyleSingle | kStyleClear);
    EXPECT_EQ(b->previous, a);
    // A new window takes over the help context of the window that was current when it opened.
    EXPECT_EQ(b->helpContext, 77);
    DiscardWindow();
    EXPECT_EQ(CurrentWindow(), a);
    EXPECT_TRUE(Shows(2, 2, {"┌"}));  // a discarded window stays visible
    DestroyWindow();
    EXPECT_EQ(CurrentWindow(), nullptr);
    DestroyWindow();  // nothing left: returns at once
}

TEST_F(WindowTest, DeferredBracketShowsOnce) {
    // Level 2 holds back both the window and the field: they are drawn in the buffer while the
    // console stays blank until the bracket ends and ShowAll runs.
    BeginDeferredRefresh(2);
    const int pushes = Console().Pushes();
    Open(1, 1, 20, 5, kStyleSingle | kStyleClear);
    WriteField("quiet", 1, 1, 10, 0);
    EXPECT_EQ(Console().Pushes(), pushes);
    EXPECT_TRUE(Shows(0, 0, {"     "}));
    EndDeferredRefresh(2);
    ShowAll();
    EXPECT_TRUE(Shows(1, 1, {"quiet"}));
}

}  // namespace
