// Windows on a screen too small for them, long titles, wide characters at a window's edge, and a
// screen that changes its size while a window is open.
#include <string>
#include <vector>

#include "input/keys.hpp"
#include "platform/text.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace screen;
using testsupport::ScreenTest;

class ClipTest : public ScreenTest {
  protected:
    TextWindow* Open(int col, int row, int width, int height, int style, std::string_view title = {}) {
        TextWindow* handle = nullptr;
        EXPECT_EQ(OpenWindow(handle, col, row, width, height, 0x17, 0x1E, style, title), 0);
        return handle;
    }
    // Every wide character of the LVB has both halves.
    ::testing::AssertionResult WideCharactersWhole() {
        const ScreenState& s = Screen();
        for (int row = 0; row < s.screenRows; ++row) {
            for (int col = 0; col < s.screenCols; ++col) {
                const char32_t ch = CellAt(col, row).ch;
                const bool head = ch != platform::kWideTail && platform::CharWidth(ch) == 2;
                const bool nextTail =
                    col + 1 < s.screenCols && CellAt(col + 1, row).ch == platform::kWideTail;
                const bool tail = ch == platform::kWideTail;
                const bool prevHead = col > 0 && CellAt(col - 1, row).ch != platform::kWideTail &&
                                      platform::CharWidth(CellAt(col - 1, row).ch) == 2;
                if ((head && !nextTail) || (tail && !prevHead)) {
                    return ::testing::AssertionFailure()
                           << "broken wide character at " << col << "," << row << "\n"
                           << Dump();
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ClipTest, TitlesStandBetweenTheCorners) {
    struct Case {
        int width;
        const char* title;
        const char* top;  // the top frame line
    } cases[] = {
        {20, " /home/ann/*.* ", "┌─ /home/ann/*.* ──┐"},
        {20, " /home/ann/sr/*.* ", "┌ /home/ann/sr/*.* ┐"},  // exactly as wide as the room
        {20, " /home/ann/src/qd/*.* ", "┌~e/ann/src/qd/*.* ┐"},
        {12, " 日本語のファイル ", "┌~ファイル ┐"},
        {13, " 日本語のファイル ", "┌~ファイル ─┐"},  // a wide character that does not fit is left out
        {4, " Title ", "┌~ ┐"},
        {3, " Title ", "┌~┐"},
    };
    for (const Case& c : cases) {
        TextWindow* w = Open(1, 1, c.width, 3, kStyleSingle | kStyleClear, c.title);
        EXPECT_TRUE(Shows(0, 0, {c.top})) << c.title << " in " << c.width;
        DestroyWindow(w);
        EXPECT_TRUE(WideCharactersWhole());
    }
    // A title set later is placed the same way.
    TextWindow* w = Open(1, 1, 20, 3, kStyleSingle | kStyleClear);
    SetWindowTitle(w, " /home/ann/src/qd/*.* ");
    EXPECT_TRUE(Shows(0, 0, {"┌~e/ann/src/qd/*.* ┐"}));
    DestroyWindow(w);
}

// A window over half of a wide character blanks the other half while it stands, and the
// character comes back whole when it closes.
TEST_F(ClipTest, WideCharactersAtAWindowsEdge) {
    const std::string line = "a日本語のファイル名のながいなまえ.txt";
    struct Case {
        int col;  // 1-based column of the window
        int width;
        int style;
        const char* covered;  // row 1 from column 0 while the window stands
    } cases[] = {
        {5, 6, kStyleSingle | kStyleShadow | kStyleClear, "a日 │    │ ァ"},  // both edges in a character
        {4, 7, kStyleSingle | kStyleShadow | kStyleClear, "a日│     │ ァ"},  // the right edge only
        {4, 6, kStyleSingle | kStyleShadow | kStyleClear, "a日│    │ファ"},  // the shadow only tints
        {5, 4, kStyleClear, "a日      ファ"},                                // a bare window, no shadow
        {6, 3, kStyleClear, "a日本    フ"},
    };
    for (const Case& c : cases) {
        TextWindow* background = Open(1, 1, 80, 25, kStyleClear);
        WriteField(line, 1, 2, 60, 0);
        const std::string before = Console().Text(1);
        TextWindow* w = Open(c.col, 1, c.width, 3, c.style);
        EXPECT_TRUE(Shows(0, 1, {c.covered})) << c.col;
        EXPECT_TRUE(WideCharactersWhole()) << c.col;
        CloseWindow(w);
        EXPECT_EQ(Console().Text(1), before) << c.col;
        EXPECT_TRUE(WideCharactersWhole()) << c.col;
        // Reopening the kept record covers the row again the same way.
        EXPECT_EQ(OpenWindow(w, c.col, 1, c.width, 3, 0x17, 0x1E, c.style), 0);
        EXPECT_TRUE(Shows(0, 1, {c.covered})) << c.col;
        DestroyWindow(w);
        EXPECT_EQ(Console().Text(1), before) << c.col;
        DestroyWindow(background);
    }
}

TEST_F(ClipTest, AMessageBoxWiderThanTheScreenIsShownCut) {
    StartScreen(100, 30);
    AtNextWait([&] {
        EXPECT_TRUE(Shows(0, 14, {"▀▀▀▀▀▀▀▀▀▀"})) << Dump();
        EXPECT_TRUE(Shows(99, 15, {" "}));  // the shadow column lies beyond the screen
        EXPECT_NE(Console().Text(15).find("wwwwwwwwww"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find("Press any key !"), std::string::npos) << Dump();
        Keys({'x'});
    });
    EXPECT_EQ(MessageBox("%s", std::string(263, 'w').c_str()), 'x');
}

// Fields written into a window that the screen cut stay inside what is left of it.
TEST_F(ClipTest, FieldsStayInsideACutWindow) {
    StartScreen(40, 12);
    TextWindow* w = Open(30, 8, 20, 10, kStyleSingle | kStyleClear);
    EXPECT_EQ(w->width, 10);
    EXPECT_EQ(w->height, 4);
    WriteField("a long line of text", 1, 1, 18, kFieldPad);
    WriteField("below the window", 1, 4, 18, kFieldPad);  // the row of the key bar
    EXPECT_TRUE(Shows(29, 7, {"┌────────┐", "│a long li", "│        │", "└────────┘"}));
    EXPECT_TRUE(Shows(0, 11, {std::string(40, ' ')}));
}

// A new size while a window is open keeps the picture where the sizes overlap, and the window
// closes cleanly at any size.
TEST_F(ClipTest, ANewSizeWhileAWindowIsOpen) {
    TextWindow* background = Open(1, 1, 80, 25, kStyleClear);
    WriteField("日本語 text", 70, 3, 20, 0);
    TextWindow* w = Open(10, 5, 30, 10, kStyleSingle | kStyleShadow | kStyleClear, " Box ");
    const int generation = Screen().sizeGeneration;
    for (const auto& size : {std::pair{100, 30}, {75, 20}}) {
        Console().PushResize(size.first, size.second);
        EXPECT_EQ(input::ReadKey(), input::KEY_SHIFT_CHANGE);
        EXPECT_EQ(Screen().screenCols, size.first);
        EXPECT_TRUE(WideCharactersWhole());
    }
    EXPECT_EQ(Screen().sizeGeneration, generation + 2);
    EXPECT_TRUE(Shows(9, 4, {"┌─────────── Box ────────────┐"}));
    EXPECT_TRUE(Shows(69, 2, {"日本語"}));
    DestroyWindow(w);
    EXPECT_TRUE(Shows(9, 4, {"                              "}));
    // Down to one cell and up again: the windows still close without harm.
    w = Open(10, 5, 30, 10, kStyleSingle | kStyleShadow | kStyleClear, " Box ");
    for (const auto& size : {std::pair{1, 1}, {2, 3}, {120, 40}}) {
        Console().PushResize(size.first, size.second);
        EXPECT_EQ(input::ReadKey(), input::KEY_SHIFT_CHANGE);
        WriteField("text", 1, 1, 10, kFieldPad);
        EXPECT_TRUE(WideCharactersWhole());
    }
    DestroyWindow(w);
    DestroyWindow(background);
}

}  // namespace
