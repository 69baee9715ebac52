/*
 * Feeds scripted terminal bytes, modifier changes, key presses and mouse events to a fake console
 * and checks which key codes ReadKey and PollKey hand out. KeysTest covers decoding, the macro
 * recorder and the help key; MouseTest covers the step from clicks, drags and wheel turns to key
 * codes through installed area tables. A test queues its input first and then reads. Where ReadKey
 * opens a prompt or message of its own, the checks sit in an AtNextWait callback that must be
 * registered before the read, since control does not come back to the test until that prompt is
 * closed.
 */
#include "input/keys.hpp"

#include <cstdio>
#include <fstream>
#include <string>

#include "input/line_editor.hpp"
#include "menus/help.hpp"
#include "platform/text.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace input;
using testsupport::KeyEventFromCode;
using testsupport::ScreenTest;

class KeysTest : public ScreenTest {
protected:
    // Macro state is reached through free functions, so it outlives the fixture object. A test
    // that broke off while recording or replaying would otherwise change what the next test reads.
    void TearDown() override {
        while (Recording() || Replaying()) {
            Keys({ALT_1});
            ReadKey();
        }
        ScreenTest::TearDown();
    }
};

struct SequenceCase {
    const char* bytes;
    int code;
};

TEST_F(KeysTest, TerminalSequencesBecomeKeyCodes) {
    // In the CSI forms the number after the semicolon is 1 plus the modifier bits (Shift 1, Alt 2,
    // Ctrl 4). So 15;5 is F5 with Ctrl, expected as CTRL_F1 + 4 because the function key codes are
    // consecutive. The Alt+5 literal is split in two since \x takes every hex digit that follows
    // and would swallow the 5. U+00E4 comes back as its plain value, while U+20AC is offset by
    // KEY_UNICODE_BASE.
    const SequenceCase cases[] = {
        {"\r", RETURN},          {"\x1b[13;5u", 0x40A},   {"\x1b[27;5;13~", 0x40A}, {"\x1bOm", 0x4A2D},
        {"-", 0x2D},             {"\x1bOj", 0x372A},      {"\x1bOk", 0x4E2B},      {"\x1bOQ", F2},
        {"\x1b[1;2P", SH_F1},    {"\x1b[15;5~", CTRL_F1 + 4}, {"\x1b[1;3S", ALT_F1 + 3}, {"\x1b[24~", F12},
        {"\x1b[Z", SH_TAB},      {"\x1b[1;5D", CTRL_LEFT}, {"\x1b[5;5~", CTRL_PGUP}, {"\x1b[1;5A", CTRL_UP},
        {"\x1bx", 0x12D},        {"\x1b" "5", ALT_1 + 4},  {"\x01", CTRL_A},        {"\x7f", BS},
        {"\x1b[127;5u", 0x47F},  {"\xc3\xa4", 0xE4},       {"\xe2\x82\xac", KEY_UNICODE_BASE + 0x20AC},
        {"\x1b[2~", INS},        {"\x1b[3~", DEL},         {"\x1b[H", HOME},        {"\x1b[4~", END},
    };
    for (const SequenceCase& c : cases) {
        Console().PushBytes(c.bytes);
        // A leading escape byte is skipped in the failure message, so that printing it does not
        // send a live control sequence to the terminal.
        EXPECT_EQ(ReadKey(), c.code) << "bytes " << c.bytes + (c.bytes[0] == 0x1b);
    }
}

TEST_F(KeysTest, CtrlAndAltAloneArePseudoKeys) {
    Console().PushShift(platform::kShiftCtrl);
    Console().PushShift(0);
    EXPECT_EQ(ReadKey(), KEY_SHIFT_CHANGE);
    EXPECT_TRUE(CtrlHeld());
    EXPECT_EQ(ReadKey(), KEY_SHIFT_CHANGE);
    EXPECT_FALSE(CtrlHeld());
    // Both together count as neither: no change, so the next key comes through.
    Console().PushShift(platform::kShiftCtrl | platform::kShiftAlt);
    Keys({'a'});
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_FALSE(CtrlHeld());
    EXPECT_FALSE(AltHeld());
    Console().PushShift(platform::kShiftAlt);
    EXPECT_EQ(ReadKey(), KEY_SHIFT_CHANGE);
    EXPECT_TRUE(AltHeld());
    Console().PushShift(0);
    EXPECT_EQ(PollKey(), KEY_SHIFT_CHANGE);
    // The kitty keyboard protocol reports the modifier keys themselves.
    Console().PushBytes("\x1b[57442;5u\x1b[15;5~\x1b[57442;1:3u");
    EXPECT_EQ(ReadKey(), KEY_SHIFT_CHANGE);
    EXPECT_EQ(ReadKey(), CTRL_F1 + 4);
    EXPECT_EQ(ReadKey(), KEY_SHIFT_CHANGE);
}

// Alt codes follow the position on the keyboard, so the one after ALT_A is S, not B. The second
// argument decides what a code without a letter gives: 0 turns it into 0, 1 hands the code back
// unchanged.
TEST_F(KeysTest, AltLetterMapsTheLetterKeys) {
    EXPECT_EQ(AltLetter(ALT_Q, 0), 'Q');
    EXPECT_EQ(AltLetter(ALT_A + 1, 0), 'S');
    EXPECT_EQ(AltLetter(ALT_M, 0), 'M');
    EXPECT_EQ(AltLetter(ALT_1, 0), 0);
    EXPECT_EQ(AltLetter(ALT_1, 1), ALT_1);
    EXPECT_EQ(AltLetter(0x11A, 1), 0x11A);  // Alt+[ is no letter
}

TEST_F(KeysTest, MacroRecordAndReplay) {
    // ALT_1 starts and ends the recording and ALT_3 replays it. ReadKey consumes them without
    // returning them, so the first read already yields 'a'.
    Keys({ALT_1, 'a', 'b', ALT_1, ALT_3});
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_TRUE(Recording());
    EXPECT_EQ(ReadKey(), 'b');
    EXPECT_EQ(ReadKey(), 'a');  // ALT_1 ended it, ALT_3 replays it once
    EXPECT_EQ(ReadKey(), 'b');
    EXPECT_FALSE(Replaying());
    Keys({'z'});
    EXPECT_EQ(ReadKey(), 'z');
    // Still 'a' and 'b': neither the replayed keys nor the later 'z' were added to the macro.
    EXPECT_EQ(MacroLength(), 2);
}

TEST_F(KeysTest, ReplayCountIsAsked) {
    Keys({ALT_1, 'x', ALT_1, ALT_2});
    EXPECT_EQ(ReadKey(), 'x');
    // ALT_2 opens the count prompt inside the next ReadKey. The typed 3 replaces the preset 1, so
    // 'x' comes three times and not 13 or 31 times.
    AtNextWait([&] {
        EXPECT_TRUE(Shows(10, 10, {"Replay: 1"}));
        Keys({'3', RETURN});
    });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadKey(), 'x');
    EXPECT_FALSE(Replaying());
    EXPECT_EQ(Edit().rangeKind, kRangeText);  // Ctrl letters stay commands in the edit it interrupted
    EXPECT_TRUE(Edit().historyEnabled);
}

// The count prompt stands 10 columns right and 10 rows below the current window's corner, moved
// back inside the screen where that is off it (the command line is one row at the bottom).
TEST_F(KeysTest, ReplayCountPromptStaysInsideTheScreen) {
    // The corners are picked so that 10 more columns or rows would push the box off the screen. At
    // column 70 of 80 it would start near the right edge with 26 cells to draw; at row 24 of 25 it
    // would start below the bottom.
    struct Case {
        int cols, rows;
        int col, row;  // 1-based corner of the current window
        int width;
    } cases[] = {{80, 25, 1, 24, 80}, {40, 12, 1, 11, 40}, {100, 30, 1, 29, 100}, {30, 6, 1, 5, 30},
                 {80, 25, 70, 1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cols << "x" << c.rows);
        StartScreen(c.cols, c.rows);
        screen::TextWindow* line = nullptr;
        // The prompt is placed relative to the current window, so this one has to be open before
        // ALT_2 is read.
        ASSERT_EQ(screen::OpenWindow(line, c.col, c.row, c.width, 1, 0x07, 0x07, screen::kStyleClear), 0);
        Keys({ALT_1, 'x', ALT_1, ALT_2});
        EXPECT_EQ(ReadKey(), 'x');
        AtNextWait([&] {
            int promptRow = -1;
            for (int r = 0; r < c.rows; ++r) {
                if (Console().Text(r).find("Replay: 1") != std::string::npos) promptRow = r;
            }
            ASSERT_GE(promptRow, 1) << Dump();
            // The row is decoded before searching because a frame character takes several bytes in
            // UTF-8 and a byte offset would not be a screen column. The label stands right after
            // the left frame, hence the minus 1.
            const int col = static_cast<int>(platform::FromUtf8(Console().Text(promptRow)).find(U"Replay: 1")) - 1;
            // The whole box of 26 x 5 cells: frame corners and the buttons line are on the screen.
            EXPECT_TRUE(Shows(col, promptRow - 1, {"┌"})) << Dump();
            EXPECT_TRUE(Shows(col, promptRow + 2, {"│ < OK >   < CANCEL >"})) << Dump();
            EXPECT_TRUE(Shows(col + 25, promptRow + 3, {"┘"})) << Dump();
            Keys({'2', RETURN});
        });
        EXPECT_EQ(ReadKey(), 'x');
        EXPECT_EQ(ReadKey(), 'x');
        EXPECT_FALSE(Replaying());
        screen::DestroyWindow(line);
    }
}

TEST_F(KeysTest, EscStopsAReplay) {
    Keys({ALT_1, 'x', 'y', ALT_1, ALT_3});
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_EQ(ReadKey(), 'y');
    EXPECT_EQ(ReadKey(), 'x');
    // One of the two replayed keys is out when ESC arrives. ReadKey then gives 0, neither the
    // pending 'y' nor ESC itself.
    Keys({ESC});
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_FALSE(Replaying());
}

TEST_F(KeysTest, MacroOf512KeysAndTheOneTooMany) {
    Keys({ALT_1});
    for (int i = 0; i < 513; ++i) Keys({'a' + i % 26});
    // ASSERT rather than EXPECT, so that one lost key does not report a failure for each key after
    // it.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(ReadKey(), 'a' + i % 26);
    EXPECT_TRUE(Recording());
    // The 513th key no longer fits the macro but must still reach the caller. If it were dropped,
    // ReadKey would run out of input and wait, which sets off this failure. The expected key is
    // 's', as 512 % 26 is 18.
    AtNextWait([] { ADD_FAILURE() << "the 513th key was not returned"; });
    const std::uint32_t before = Console().NowMs();
    EXPECT_EQ(ReadKey(), 'a' + 512 % 26);
    EXPECT_FALSE(Recording());
    EXPECT_EQ(MacroLength(), 512);
    EXPECT_EQ(Console().NowMs() - before, 1280u);  // " Macro too long, stopped " stood 1280 ms
}

TEST_F(KeysTest, ReplayWithoutAMacro) {
    Keys({ALT_3});
    AtNextWait([&] {
        EXPECT_TRUE(Shows(25, 15, {"Macro not defined"}));
        // SPACE closes the message and is used up by it; 'k' is the first key to get through to
        // the caller.
        Keys({SPACE, 'k'});
    });
    EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(KeysTest, TakeEscapeLeavesOtherKeys) {
    EXPECT_FALSE(TakeEscape());
    Keys({'a', ESC});
    // ESC is already queued here, but behind 'a'. TakeEscape looks at the front of the queue and
    // removes nothing unless ESC stands there.
    EXPECT_FALSE(TakeEscape());  // 'a' stays for its reader
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_TRUE(TakeEscape());
    EXPECT_EQ(PollKey(), 0);
}

TEST_F(KeysTest, PollAndFlush) {
    EXPECT_EQ(PollKey(), 0);
    Keys({'p', 'q', 'r'});
    EXPECT_EQ(PollKey(), 'p');
    FlushKeys();
    EXPECT_EQ(PollKey(), 0);
}

TEST_F(KeysTest, F1ShowsHelpAndBeepsInsideHelp) {
    const std::string path = ::testing::TempDir() + "keys_test.hlp";
    {
        std::ofstream help(path);
        help << ">0\nGeneral help\n";
    }
    menus::SetHelpFile(path);
    SetHelpHandler(menus::ShowHelp);
    Keys({F1});
    AtNextWait([&] {
        EXPECT_TRUE(Shows(0, 0, {""}));
        // The second F1 arrives while help is showing and beeps instead of opening help again. ESC
        // closes help and 'k' goes on to the reader.
        Keys({F1, ESC, 'k'});
    });
    EXPECT_EQ(ReadKey(), 'k');
    EXPECT_EQ(Console().Beeps(), 1);
    // The handler is global, so it is taken out again for the tests that follow.
    SetHelpHandler(nullptr);
    std::remove(path.c_str());
}

// Double clicks depend on the time and row of the previous click, which live in the global mouse
// state. SetUp clears both so that a first click cannot pair with one from an earlier test. The
// installed tables are locals of the tests, so TearDown uninstalls them.
class MouseTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen::StartMouse();
        screen::Mouse().lastTimeMs = 0;
        screen::Mouse().lastRow = -1;
    }
    void TearDown() override {
        screen::InstallMouseAreas(nullptr);
        ScreenTest::TearDown();
    }
};

TEST_F(MouseTest, AreasFromTheBottomAndTheCatchAll) {
    // Rows above 100 count from the bottom and are rewritten in place on install: with 25 rows 101
    // becomes 24 and 105 becomes 20, with 50 rows 101 becomes 49. A resolved row is below 100,
    // which is why installing the same table twice does no harm.
    screen::MouseArea table[] = {
        {0, 101, 9, 101, F1, 0, 0},
        {0, 105, 9, 105, F2, 0, 0},
        {255, 255, 0, 0, -1, 0, 0},
    };
    screen::InstallMouseAreas(table);
    EXPECT_EQ(table[0].top, 24);
    EXPECT_EQ(table[1].bottom, 20);
    screen::InstallMouseAreas(table);  // a second install changes nothing
    EXPECT_EQ(table[0].top, 24);
    // At (3,3) the disabled 'a' is passed over and 'b' beats 'c' by standing earlier. The last
    // entry, with 255 as its top, takes positions the others leave over and also closes the table.
    screen::MouseArea catchAll[] = {
        {0, 0, 4, 4, 'a', 0, screen::kMouseAreaDisabled},
        {2, 2, 9, 9, 'b', 'B', 0},
        {0, 0, 9, 9, 'c', 0, 0},
        {0, 255, 0, 0, 'z', 0, 0},
    };
    screen::InstallMouseAreas(catchAll);
    EXPECT_EQ(screen::FindMouseArea(3, 3)->leftKey, 'b');  // disabled first entry skipped, earlier wins
    EXPECT_EQ(screen::FindMouseArea(1, 1)->leftKey, 'c');
    EXPECT_EQ(screen::FindMouseArea(20, 20)->leftKey, 'z');
    StartScreen(80, 50);
    screen::MouseArea tall[] = {{0, 101, 9, 101, F1, 0, 0}, screen::kMouseAreaEnd};
    screen::InstallMouseAreas(tall);
    EXPECT_EQ(tall[0].top, 49);
}

TEST_F(MouseTest, ClicksBecomeKeys) {
    screen::MouseArea table[] = {
        {0, 0, 79, 9, screen::kMouseListClick, screen::kMouseListRightClick, 0},
        {0, 10, 9, 10, screen::kMouseItemBase + 3, 0, 0},
        {10, 24, 17, 24, F5, 0, 0},
        screen::kMouseAreaEnd,
    };
    screen::InstallMouseAreas(table);
    // The gaps of 1000 ms keep neighbouring clicks from pairing up. A double click on the list has
    // its own code, while on an item it gives RETURN. Ctrl and Alt turn the area's F5 into CTRL_F1
    // + 4 and ALT_F1 + 4.
    Click(5, 5, 1000);
    Click(5, 5, 100);  // within 300 ms: a double click
    Click(5, 5, 1000, platform::kMouseRight);
    Click(3, 10, 1000);
    Click(3, 10, 100);
    Click(12, 24, 1000, platform::kMouseLeft, platform::kShiftCtrl);
    Click(12, 24, 1000, platform::kMouseLeft, platform::kShiftAlt);
    Click(50, 20, 1000);  // outside every area: nothing
    Keys({'k'});
    EXPECT_EQ(ReadKey(), screen::kMouseListClick);
    EXPECT_EQ(ReadKey(), screen::kMouseListDoubleClick);
    EXPECT_EQ(ReadKey(), screen::kMouseListRightClick);
    EXPECT_EQ(ReadKey(), screen::kMouseItemBase + 3);
    EXPECT_EQ(ReadKey(), RETURN);
    EXPECT_EQ(ReadKey(), CTRL_F1 + 4);
    EXPECT_EQ(ReadKey(), ALT_F1 + 4);
    EXPECT_EQ(ReadKey(), 'k');
    // Row 24 belongs to the last click that hit an area; the later one at row 20 left it alone.
    EXPECT_EQ(screen::Mouse().clickRow, 24);
}

TEST_F(MouseTest, DraggingProducesKeysOnlyOnNewRows) {
    screen::MouseArea table[] = {{0, 0, 79, 20, screen::kMouseListClick, 0, 0}, screen::kMouseAreaEnd};
    screen::InstallMouseAreas(table);
    Console().PushMouse({5, 5, platform::kMouseLeft, 0, false, 0, 0}, 1000);
    Console().PushMouse({9, 5, platform::kMouseLeft, 0, true, 0, 0}, 500);   // same row: nothing
    Console().PushMouse({9, 6, platform::kMouseLeft, 0, true, 0, 0}, 500);   // a new row: again
    Console().PushMouse({9, 6, 0, 0, false, 0, 0}, 500);
    Keys({'k'});
    EXPECT_EQ(ReadKey(), screen::kMouseListClick);
    EXPECT_EQ(ReadKey(), screen::kMouseListClick);
    EXPECT_EQ(screen::Mouse().clickRow, 6);
    EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(MouseTest, HeldButtonRepeatsOnRepeatAreas) {
    screen::MouseArea table[] = {{0, 0, 0, 20, DOWN, 0, screen::kMouseAreaRepeat}, screen::kMouseAreaEnd};
    screen::InstallMouseAreas(table);
    Console().PushMouse({0, 5, platform::kMouseLeft, 0, false, 0, 0}, 1000);
    Console().PushMouse({0, 5, 0, 0, false, 0, 0}, 1000);  // released a second later
    Keys({'k'});
    const std::uint32_t start = Console().NowMs();
    // The loop stops at the first code that is not DOWN, which uses up the queued 'k'. With the
    // button held for 1000 ms, repeats fall near 200, 400, 600 and 800 ms.
    int downs = 0;
    while (ReadKey() == DOWN) ++downs;
    EXPECT_EQ(downs, 1 + 4);  // the press, then about every 200 ms until the release
    EXPECT_GE(Console().NowMs() - start, 2000u);
}

TEST_F(MouseTest, WheelScrolls) {
    // The fourth value is the wheel direction, 1 for up and 2 for down. No area table is needed
    // for it.
    Console().PushMouse({0, 0, 0, 1, false, 0, 0});
    Console().PushMouse({0, 0, 0, 2, false, 0, 0});
    EXPECT_EQ(ReadKey(), UP);
    EXPECT_EQ(ReadKey(), DOWN);
}

}  // namespace
