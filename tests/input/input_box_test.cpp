/*
 * Drives the input boxes, the one-line prompt and the command line on a test console, and checks
 * what they draw, which key ends them and what text they leave in the buffer. Each call blocks
 * until an ending key arrives, so keys and AtNextWait callbacks are set up before it; a callback
 * looks at the open box and then queues the keys that let the call return. Positions passed to the
 * calls count from 1, while the screen checks count from 0: a box asked for at 10,5 is looked for
 * at 9,4.
 */
#include "input/input_box.hpp"

#include <string>
#include <vector>

#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace input;
using screen::Colour;
using screen::ColourSlot;
using testsupport::ScreenTest;

// Takes a string because a line-drawing character is several bytes in UTF-8, which the fill
// constructor of std::string cannot repeat.
std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class InputBoxTest : public ScreenTest {
  protected:
    // The command line's window outlives the call that drew it, and one test installs an array
    // from its own stack as mouse areas. Both must go here, or the next test would start with a
    // leftover window or a dangling pointer.
    void TearDown() override {
        CloseCommandLine();
        screen::InstallMouseAreas(nullptr);
        ScreenTest::TearDown();
    }
    // Takes column before row, like the other screen checks, and swaps them for FindMouseArea. A
    // cell without an area gives -1.
    int KeyOfArea(int col, int row) {
        const screen::MouseArea* area = screen::FindMouseArea(row, col);
        return area ? area->leftKey : -1;
    }
};

TEST_F(InputBoxTest, LayoutCursorAndMouseAreas) {
    screen::MouseArea below[] = {screen::kMouseAreaEnd};
    screen::InstallMouseAreas(below);
    std::string buffer = "abc";
    AtNextWait([&] {
        EXPECT_TRUE(Shows(9, 4,
                          {"┌" + Repeat("─", 38) + "┐", "│Name: abc" + std::string(29, ' ') + "│",
                           "├" + Repeat("─", 38) + "┤", "│ < OK >   < CANCEL > " + std::string(17, ' ') + "│",
                           "└" + Repeat("─", 38) + "┘"}));
        EXPECT_TRUE(AttrIs(9, 4, 40, 5, Colour(ColourSlot::lineEditor)));
        // Frame at 9, then the six characters of the prompt from 10 to 15, so the text starts at
        // 16.
        EXPECT_EQ(Console().CursorCol(), 16);
        EXPECT_EQ(Console().CursorRow(), 5);
        EXPECT_EQ(Console().Shape(), platform::CursorShape::HalfBlock);
        EXPECT_EQ(KeyOfArea(9, 5), UP);
        EXPECT_EQ(KeyOfArea(48, 5), UP);
        // "< OK >" covers columns 11 to 16 and answers as RETURN; 17 lies in the gap between the
        // labels.
        EXPECT_EQ(KeyOfArea(11, 7), RETURN);
        EXPECT_EQ(KeyOfArea(16, 7), RETURN);
        EXPECT_EQ(KeyOfArea(17, 7), -1);
        EXPECT_EQ(KeyOfArea(21, 7), ESC);
        EXPECT_EQ(KeyOfArea(34, 7), ESC);
        EXPECT_EQ(KeyOfArea(20, 6), -1);
        Keys({ESC});
    });
    EXPECT_EQ(InputBox(buffer, "Name: ", 10, 5, 40, 15), ESC);
    // The box must put back the areas the caller had installed, not merely remove its own.
    EXPECT_EQ(screen::Mouse().areas, below);
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
    EXPECT_FALSE(InsertModeOn());
    EXPECT_EQ(Console().Shape(), platform::CursorShape::Hidden);
    EXPECT_TRUE(Shows(9, 4, {std::string(41, ' ')}));
}

TEST_F(InputBoxTest, Answers) {
    // A character typed first replaces the old text, but after a cursor key it is inserted: 'x'
    // gives "x", LEFT and 'x' give "xold". PGUP and F5 neither end the box nor count as editing,
    // while DOWN ends it.
    struct Case {
        std::vector<int> keys;
        int key;
        const char* text;
    } cases[] = {
        {{'x', RETURN}, RETURN, "x"},
        {{LEFT, 'x', RETURN}, RETURN, "xold"},
        {{END, 'x', RETURN}, RETURN, "oldx"},
        {{PGUP, F5, RETURN}, RETURN, "old"},
        {{ESC}, ESC, "old"},
        {{DOWN}, DOWN, "old"},
    };
    for (const Case& c : cases) {
        std::string buffer = "old";
        for (int key : c.keys) Console().PushKey(testsupport::KeyEventFromCode(key));
        EXPECT_EQ(InputBox(buffer, "File: ", 10, 5, 40, 15), c.key);
        EXPECT_EQ(buffer, c.text);
    }
    // The labels answer mouse clicks.
    const std::pair<int, int> clicks[] = {{12, RETURN}, {16, RETURN}, {25, ESC}};
    for (const auto& [col, key] : clicks) {
        std::string buffer = "old";
        // The 'n' replaces "old" before the click, and the buffer holds it even when the click
        // answers ESC: cancelling does not restore the text.
        Keys({'n'});
        Click(col, 7);
        EXPECT_EQ(InputBox(buffer, "File: ", 10, 5, 40, 15), key) << col;
        EXPECT_EQ(buffer, "n");
    }
    Keys({'z'});
    EXPECT_EQ(ReadKey(), 'z');  // after the last button release
}

TEST_F(InputBoxTest, NarrowBoxesWidenAndMoveLeftAtTheEdge) {
    std::string buffer;
    AtNextWait([&] {
        // 26 columns at least; col 70 + 26 reaches the edge, so the box starts at 80 - 26 - 3.
        EXPECT_TRUE(Shows(50, 2, {"┌" + Repeat("─", 24) + "┐"}));
        EXPECT_TRUE(Shows(50, 3, {"│Mask :"}));
        // The start at 51 counts from 1, so the frame is at 50 and the six-character prompt puts
        // the cursor at 50 + 1 + 6 = 57.
        EXPECT_EQ(Console().CursorCol(), 57);
        Keys({ESC});
    });
    EXPECT_EQ(InputBox(buffer, "Mask :", 70, 3, 10, 14), ESC);
}

TEST_F(InputBoxTest, CompactBoxFitsOnScreenAndEditsByKind) {
    std::string buffer = "old";
    AtNextWait([&] {
        // Four rows from row 23 would end at row 26 of 25, so the box moves up to row 22, which is
        // 21 here.
        EXPECT_TRUE(
            Shows(9, 21,
                  {"┌" + Repeat("─", 28) + "┐", "│Name: old" + std::string(19, ' ') + "│",
                   "│ < OK >   < CANCEL > " + std::string(7, ' ') + "│", "└" + Repeat("─", 28) + "┘"}));
        EXPECT_EQ(KeyOfArea(12, 23), RETURN);
        Keys({ESC});
    });
    EXPECT_EQ(InputBoxCompact(buffer, "Name: ", 10, 23, 30, 15, 0), ESC);
    Keys({PGUP, RETURN});
    EXPECT_EQ(InputBoxCompact(buffer, "Name: ", 10, 5, 30, 15, 0), RETURN);
    Keys({PGUP});
    // Kind 1 lets PGUP end the box; under kind 0 above it was passed over and RETURN was needed.
    EXPECT_EQ(InputBoxCompact(buffer, "Name: ", 10, 5, 30, 15, 1), PGUP);
}

TEST_F(InputBoxTest, PromptLine) {
    std::string buffer = "old";
    AtNextWait([&] {
        EXPECT_TRUE(Shows(0, 24, {"Find: old" + std::string(31, ' ')}));
        EXPECT_TRUE(AttrIs(0, 24, 40, 1, Colour(ColourSlot::lineEditor)));
        EXPECT_EQ(Console().CursorCol(), 6);
        Keys({'n', 'e', 'w', RETURN});
    });
    EXPECT_EQ(PromptLine(buffer, "Find: ", 1, 25, 40, 20, 0), RETURN);
    EXPECT_EQ(buffer, "new");
    EXPECT_TRUE(Shows(0, 24, {std::string(40, ' ')}));
    const std::pair<int, int> kinds[] = {{0, ESC}, {3, LEFT}, {1, ESC}};
    for (const auto& [kind, key] : kinds) {
        Keys({LEFT});
        // Only kind 3 ends on LEFT. The other kinds need the ESC, and queuing it for kind 3 would
        // leave a key behind for the next call.
        if (key == ESC) Keys({ESC});
        EXPECT_EQ(PromptLine(buffer, "Find: ", 1, 25, 40, 20, kind), key) << kind;
    }
}

TEST_F(InputBoxTest, CommandLineStaysAndKeepsItsCursor) {
    screen::TextWindow* panel = nullptr;
    // A window of the caller's, clear of the command line's rows, shows that each call leaves the
    // current window as it found it.
    ASSERT_EQ(screen::OpenWindow(panel, 1, 1, 80, 10, 0x17, 0x17, screen::kStyleSingle | screen::kStyleClear),
              0);
    // The cursor position kept between calls is the one an empty line leaves: at the start.
    std::string buffer;
    Keys({ESC});
    EXPECT_EQ(CommandLine(buffer, "/home/ann", 1, 24, 0, 200, 2), ESC);
    buffer = "ls -l";
    AtNextWait([&] {
        EXPECT_TRUE(Shows(0, 23, {"/home/ann>ls -l "}));
        EXPECT_EQ(Console().CursorCol(), 10);
        // Each CTRL_D moves the cursor one character right, so UP leaves it at position 2, after
        // "ls".
        Keys({CTRL_D, CTRL_D, UP});
    });
    EXPECT_EQ(CommandLine(buffer, "/home/ann", 1, 24, 0, 200, 2), UP);
    EXPECT_EQ(screen::CurrentWindow(), panel);
    EXPECT_TRUE(Shows(0, 23, {"/home/ann>ls -l "}));
    EXPECT_EQ(Console().Shape(), platform::CursorShape::Hidden);

    // Kinds 2 and 3 start where the cursor was left; 0x200 keeps the text.
    Keys({'x', RETURN});
    // The kept position 2 puts 'x' after "ls" and leaves the cursor at 3, where the next call
    // inserts its 'y'.
    EXPECT_EQ(CommandLine(buffer, "/home/ann", 1, 24, 0, 200, 2), RETURN);
    EXPECT_EQ(buffer, "lsx -l");
    Keys({'y', LEFT});
    // Under kind 3 LEFT ends the line even with the cursor in the middle of the text.
    EXPECT_EQ(CommandLine(buffer, "/home/ann", 1, 24, 0, 200, 3), LEFT);
    EXPECT_EQ(buffer, "lsxy -l");
    // Kind 0 edits as a prompt box: the first character replaces the text.
    Keys({'c', 'd', RETURN});
    EXPECT_EQ(CommandLine(buffer, "/tmp", 1, 24, 0, 200, 0), RETURN);
    EXPECT_EQ(buffer, "cd");
    EXPECT_TRUE(Shows(0, 23, {"/tmp>cd "}));

    // A new row moves the window: the old row gets back what was beneath it.
    Keys({ESC});
    EXPECT_EQ(CommandLine(buffer, "/tmp", 1, 23, 0, 200, 0), ESC);
    EXPECT_TRUE(Shows(0, 22, {"/tmp>cd "}));
    EXPECT_TRUE(Shows(0, 23, {"        "}));
    CloseCommandLine();
    EXPECT_TRUE(Shows(0, 22, {"        "}));
    EXPECT_EQ(screen::CurrentWindow(), panel);
}

TEST_F(InputBoxTest, FormattedInput) {
    std::string buffer = "x";
    AtNextWait([&] {
        EXPECT_TRUE(Shows(4, 2,
                          {"┌" + Repeat("─", 37) + "┐", "│Copy 3 files to:" + std::string(21, ' ') + "│",
                           "│x" + std::string(36, ' ') + "│", "└" + Repeat("─", 37) + "┘"}));
        EXPECT_EQ(Console().CursorCol(), 5);
        EXPECT_EQ(Console().CursorRow(), 4);
        Type("/tmp");
        Keys({RETURN});
    });
    // The format and its argument make the heading "Copy 3 files to:"; the text is edited on the
    // row below it, from the first cell inside the frame.
    EXPECT_EQ(FormattedInput(buffer, 5, 3, 20, 10, 1, 2, "Copy %d files to:", 3), RETURN);
    EXPECT_EQ(buffer, "/tmp");
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
}

}  // namespace
