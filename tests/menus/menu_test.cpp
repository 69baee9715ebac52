#include "menus/menu.hpp"

#include <vector>

#include "input/keys.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace menus;
using screen::Colour;
using screen::ColourSlot;
using testsupport::ScreenTest;

// Actions of the test menus: each records its argument and returns what the test asks for.
int gActionCalls = 0;
int gActionArgument = -1;
int gActionResult = 0;
int RecordAction(void* argument) {
    ++gActionCalls;
    gActionArgument = argument ? *static_cast<int*>(argument) : -1;
    return gActionResult;
}

int kZero = 0;
int kOne = 1;

const MenuItem kFileItems[] = {
    {" ^Copy", nullptr, nullptr, 11, 0x1001},
    {" ^Move", nullptr, nullptr, 12, 0x1002},
    kSeparator,
    {" ^Delete", nullptr, nullptr, 13, 0x1003},
};
const MenuItem kOptionItems[] = {
    {" ^Colours", RecordAction, &kZero, 21, 0},
    {" ^Sort", RecordAction, &kOne, 22, 0},
    {" ^Layout", nullptr, nullptr, 23, 0x2003},
};
const MenuItem kHelpItems[] = {
    {" ^About", nullptr, nullptr, 31, 0x3001},
};

class MenuTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ForgetClicks();
        SetStandAlone(false);
        gActionCalls = 0;
        gActionArgument = -1;
        gActionResult = 0;
    }
    void TearDown() override {
        SetStandAlone(false);
        ScreenTest::TearDown();
    }

    // Whether a click reaches the program as the key of its mouse area.
    bool MouseKeysArrive() {
        screen::MouseArea probe[] = {{0, 0, 79, 24, 0x500, 0, 0}, screen::kMouseAreaEnd};
        screen::InstallMouseAreas(probe);
        Console().PushMouse(platform::MouseEvent{0, 0, platform::kMouseLeft, 0, false, 0, 0});
        Console().PushMouse(platform::MouseEvent{0, 0, 0, 0, false, 0, 0});
        const int key = input::PollKey();
        while (input::PollKey() != 0) {
        }
        ForgetClicks();
        return key == 0x500;
    }

    // The File menu on its own at column 3, row 2.
    Pulldown FileMenu() { return Pulldown{3, 2, 10, 0, " ^File", false, nullptr, nullptr, kFileItems}; }

    Pulldown file{0, 0, 10, 0, " ^File", false, nullptr, nullptr, kFileItems};
    Pulldown options{0, 0, 0, 0, " ^Options", false, nullptr, nullptr, kOptionItems};
    Pulldown help{0, 0, 0, 0, " ^Help", false, nullptr, nullptr, kHelpItems};
    Pulldown* menus[3] = {&file, &options, &help};
    MenuBar bar{1, 1, 80, 0, menus};
};

TEST_F(MenuTest, PulldownDrawsItemsSeparatorsAndHighlight) {
    Pulldown menu = FileMenu();
    menu.showTitle = true;
    menu.selected = 1;
    AtNextWait([&] {
        EXPECT_TRUE(Shows(2, 1, {"┌── File───┐",
                                 "│ Copy     │",
                                 "│ Move     │",
                                 "├──────────┤",
                                 "│ Delete   │",
                                 "└──────────┘"}));
        EXPECT_TRUE(AttrIs(3, 3, 1, 1, Colour(ColourSlot::pulldownLine)));
        EXPECT_TRUE(AttrIs(5, 3, 8, 1, Colour(ColourSlot::pulldownLine)));
        EXPECT_TRUE(AttrIs(4, 3, 1, 1, Colour(ColourSlot::hotkey)));
        EXPECT_TRUE(AttrIs(5, 2, 8, 1, Colour(ColourSlot::pulldown)));
        EXPECT_TRUE(AttrIs(4, 2, 1, 1, Colour(ColourSlot::hotkey)));
        EXPECT_TRUE(AttrIs(2, 4, 12, 1, Colour(ColourSlot::pulldownFrame)));
        EXPECT_EQ(screen::CurrentWindow()->helpContext, 12);
        Keys({input::UP});
        AtNextWait([&] {
            // The old line goes back to the menu colour, the new one is highlighted.
            EXPECT_TRUE(AttrIs(5, 3, 8, 1, Colour(ColourSlot::pulldown)));
            EXPECT_TRUE(AttrIs(5, 2, 8, 1, Colour(ColourSlot::pulldownLine)));
            EXPECT_EQ(screen::CurrentWindow()->helpContext, 11);
            Keys({input::ESC});
        });
    });
    int command = -1;
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Closed);
    EXPECT_EQ(command, 0);
    EXPECT_EQ(menu.selected, 0);
    EXPECT_TRUE(Shows(2, 1, {"            "}));
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
}

TEST_F(MenuTest, PulldownKeys) {
    struct Case {
        std::vector<int> keys;
        PulldownResult result;
        int command;
        int selected;
        int beeps;
    } cases[] = {
        {{input::RETURN}, PulldownResult::Chosen, 0x1001, 0, 0},
        {{input::UP, input::RETURN}, PulldownResult::Chosen, 0x1003, 3, 0},             // wraps to the last
        {{input::DOWN, input::DOWN, input::RETURN}, PulldownResult::Chosen, 0x1003, 3, 0},  // skips the line
        {{input::END, input::UP, input::RETURN}, PulldownResult::Chosen, 0x1002, 1, 0},
        {{input::END, input::DOWN, input::RETURN}, PulldownResult::Chosen, 0x1001, 0, 0},  // wraps to the first
        {{input::END, input::HOME, input::RETURN}, PulldownResult::Chosen, 0x1001, 0, 0},
        {{'m'}, PulldownResult::Chosen, 0x1002, 1, 0},  // a hotkey chooses at once, in either case
        {{'D'}, PulldownResult::Chosen, 0x1003, 3, 0},
        {{'x', input::F5, input::ESC}, PulldownResult::Closed, 0, 0, 2},  // keys without meaning beep
        {{input::DOWN, input::ESC}, PulldownResult::Closed, 0, 1, 0},
        {{input::LEFT}, PulldownResult::Left, 0, 0, 0},
        {{input::DOWN, input::RIGHT}, PulldownResult::Right, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        Pulldown menu = FileMenu();
        for (int key : c.keys) Console().PushKey(testsupport::KeyEventFromCode(key));
        const int beeps = Console().Beeps();
        int command = -1;
        EXPECT_EQ(RunPulldown(menu, command), c.result);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(menu.selected, c.selected);
        EXPECT_EQ(Console().Beeps() - beeps, c.beeps);
        EXPECT_EQ(screen::CurrentWindow(), nullptr);
    }
}

TEST_F(MenuTest, StandAlonePulldownIgnoresLeftAndRight) {
    SetStandAlone(true);
    Pulldown menu = FileMenu();
    Keys({input::LEFT, input::RIGHT, 'm'});
    int command = 0;
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Chosen);
    EXPECT_EQ(command, 0x1002);
    EXPECT_EQ(Console().Beeps(), 0);
}

TEST_F(MenuTest, PulldownReopensOnTheLastItem) {
    Pulldown menu = FileMenu();
    Keys({input::DOWN, input::DOWN, input::ESC});
    int command = 0;
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Closed);
    Keys({input::RETURN});
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Chosen);
    EXPECT_EQ(command, 0x1003);
    // An index that no longer fits, or lies on a separator, falls on the first item.
    menu.selected = 2;
    Keys({input::RETURN});
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Chosen);
    EXPECT_EQ(command, 0x1001);
}

TEST_F(MenuTest, ItemActions) {
    Pulldown menu{3, 2, 0, 0, "", false, nullptr, nullptr, kOptionItems};
    int command = -1;
    // An action with any other result keeps the menu open.
    Keys({'s', input::ESC});
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Closed);
    EXPECT_EQ(gActionCalls, 1);
    EXPECT_EQ(gActionArgument, 1);
    EXPECT_EQ(command, 0);
    gActionResult = input::KEY_CLOSE_MENUS;
    Keys({input::UP, input::RETURN});
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Chosen);
    EXPECT_EQ(gActionCalls, 2);
    EXPECT_EQ(gActionArgument, 0);
    EXPECT_EQ(command, 0);
}

TEST_F(MenuTest, PulldownMouseAreas) {
    screen::MouseArea below[] = {{0, 0, 79, 24, 'q', 0, 0}, screen::kMouseAreaEnd};
    screen::InstallMouseAreas(below);
    Pulldown menu = FileMenu();
    AtNextWait([&] {
        // Item rows give 0x500 + index across the item column; everything else closes the menu.
        EXPECT_EQ(screen::FindMouseArea(2, 3)->leftKey, 0x500);
        EXPECT_EQ(screen::FindMouseArea(5, 12)->leftKey, 0x503);
        EXPECT_EQ(screen::FindMouseArea(4, 6)->leftKey, 0x502);
        EXPECT_EQ(screen::FindMouseArea(1, 5)->leftKey, input::ESC);
        EXPECT_EQ(screen::FindMouseArea(20, 60)->leftKey, input::ESC);
        Keys({input::ESC});
    });
    int command = 0;
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Closed);
    EXPECT_EQ(screen::Mouse().areas, below);
}

TEST_F(MenuTest, BarLayoutAndDrawOnly) {
    screen::TextWindow* base = nullptr;
    ASSERT_EQ(screen::OpenWindow(base, 1, 1, 80, 25, 0x07, 0x07, screen::kStyleClear), 0);
    EXPECT_EQ(RunMenuBar(bar, true, 0), 0);
    EXPECT_TRUE(Shows(0, 0, {"  File  Options  Help      "}));
    EXPECT_TRUE(AttrIs(0, 0, 2, 1, Colour(ColourSlot::pulldown)));
    EXPECT_TRUE(AttrIs(2, 0, 1, 1, Colour(ColourSlot::hotkey)));
    EXPECT_TRUE(AttrIs(3, 0, 5, 1, Colour(ColourSlot::pulldown)));  // nothing highlighted
    EXPECT_TRUE(AttrIs(21, 0, 59, 1, Colour(ColourSlot::pulldown)));
    EXPECT_EQ(screen::CurrentWindow(), base);
    EXPECT_EQ(file.x, 2);
    EXPECT_EQ(options.x, 8);
    EXPECT_EQ(help.x, 17);
    EXPECT_EQ(help.y, 2);
}

TEST_F(MenuTest, BarKeys) {
    struct Case {
        int passed;
        std::vector<int> keys;
        int result;
        int selected;
        int beeps;
    } cases[] = {
        // Interactive.
        {0, {input::RETURN, input::RETURN}, 0x1001, 0, 0},
        {0, {input::RIGHT, input::RETURN, 'l'}, 0x2003, 1, 0},
        {0, {input::LEFT, input::LEFT, input::LEFT, input::RETURN, input::RETURN}, 0x1001, 0, 0},
        {0, {input::RETURN, input::LEFT, input::RETURN}, 0x3001, 2, 0},   // LEFT in a pulldown wraps
        {0, {input::RETURN, input::RIGHT, input::ESC, input::RETURN, input::END, input::RETURN}, 0x2003, 1, 0},
        {0, {'o', 'l'}, 0x2003, 1, 0},                                 // a bar hotkey
        {0, {0x118, 'l'}, 0x2003, 1, 0},                               // Alt+O on the bar
        {0, {input::ALT_M, input::ESC}, 0, 0, 1},                      // Alt+M names no menu
        {0, {'o', input::ESC}, 0, 1, 0},        // ESC in a menu opened by its hotkey ends the bar
        {0, {'z', input::ESC}, 0, 0, 1},
        {0, {input::ESC}, 0, 0, 0},
        // Entered with a key.
        {0x121, {input::RETURN}, 0x1001, 0, 0},  // Alt+F
        {0x118, {input::ESC}, 0, 1, 0},          // Alt+O, then ESC closes the bar as well
        {0x121, {input::RIGHT, 'l'}, 0x2003, 1, 0},
        {0x12D, {}, 0x12D, 0, 0},  // Alt+X names no menu
        {'f', {}, 'f', 0, 0},      // only Alt letters open a menu
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        bar.selected = 0;
        for (Pulldown* m : menus) m->selected = 0;
        for (int key : c.keys) Console().PushKey(testsupport::KeyEventFromCode(key));
        const int beeps = Console().Beeps();
        EXPECT_EQ(RunMenuBar(bar, false, c.passed), c.result);
        EXPECT_EQ(bar.selected, c.selected);
        EXPECT_EQ(Console().Beeps() - beeps, c.beeps);
        EXPECT_EQ(screen::CurrentWindow(), nullptr);
        EXPECT_TRUE(Shows(0, 0, {"                      "}));
    }
}

TEST_F(MenuTest, BarMovesBetweenPulldownsOnScreen) {
    Keys({input::RETURN, input::RIGHT});
    AtNextWait([&] {
        // The Options pulldown stands below its label, the label is highlighted.
        EXPECT_TRUE(Shows(7, 1, {"┌────────┐", "│ Colours│"}));
        EXPECT_TRUE(Shows(0, 2, {"       "}));
        EXPECT_TRUE(AttrIs(9, 0, 6, 1, Colour(ColourSlot::pulldownLine)));
        EXPECT_TRUE(AttrIs(3, 0, 4, 1, Colour(ColourSlot::pulldown)));
        EXPECT_EQ(screen::FindMouseArea(20, 60)->leftKey, input::ESC);  // a click outside closes it
        Keys({input::ESC});
        AtNextWait([&] {
            // Back on the bar with Options highlighted; its labels are mouse areas.
            EXPECT_TRUE(Shows(7, 1, {"           "}));
            EXPECT_TRUE(AttrIs(9, 0, 6, 1, Colour(ColourSlot::pulldownLine)));
            EXPECT_EQ(screen::FindMouseArea(0, 10)->leftKey, 0x501);
            EXPECT_EQ(screen::FindMouseArea(0, 16)->leftKey, 0x502);
            EXPECT_EQ(screen::FindMouseArea(0, 40)->leftKey, input::ESC);
            Keys({input::ESC});
        });
    });
    EXPECT_EQ(RunMenuBar(bar, false, 0), 0);
    EXPECT_EQ(bar.selected, 1);
    // The bar and the menus reopen where they were left.
    Keys({input::RETURN, input::DOWN, input::ESC, input::ESC});
    EXPECT_EQ(RunMenuBar(bar, false, 0), 0);
    Keys({input::RETURN, input::RETURN});
    EXPECT_EQ(gActionCalls, 0);
    gActionResult = input::KEY_CLOSE_MENUS;
    EXPECT_EQ(RunMenuBar(bar, false, 0), 0);  // Sort's action closes the pulldown and the bar
    EXPECT_EQ(gActionCalls, 1);
    EXPECT_EQ(gActionArgument, 1);
}

TEST_F(MenuTest, BarMenuWithAnAction) {
    Pulldown run{0, 0, 0, 0, " ^Run", false, RecordAction, &kOne, {}};
    Pulldown* two[] = {&file, &run};
    MenuBar actionBar{1, 1, 80, 0, two};
    Keys({input::RIGHT, input::RETURN, input::ESC});
    EXPECT_EQ(RunMenuBar(actionBar, false, 0), 0);  // RETURN runs it and stays on the bar
    EXPECT_EQ(gActionCalls, 1);
    Keys({'r'});
    EXPECT_EQ(RunMenuBar(actionBar, false, 0), 0);  // its hotkey runs it and ends the bar
    EXPECT_EQ(gActionCalls, 2);
    // LEFT from the first pulldown lands on the action menu, which waits on the bar.
    Keys({input::LEFT, input::RETURN, input::LEFT, input::ESC});
    EXPECT_EQ(RunMenuBar(actionBar, false, 0), 0);
    EXPECT_EQ(gActionCalls, 2);
    EXPECT_EQ(actionBar.selected, 1);
}

TEST_F(MenuTest, MouseClicks) {
    if (!MouseKeysArrive()) GTEST_SKIP() << "the key reader does not deliver mouse keys yet";
    // A pulldown alone at column 3, row 2: its items lie on rows 2 to 5 from column 3 on.
    Pulldown menu = FileMenu();
    int command = 0;
    Click(6, 5);
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Chosen);
    EXPECT_EQ(command, 0x1003);
    Click(6, 4);  // the separator: nothing happens
    Keys({input::ESC});
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Closed);
    EXPECT_EQ(menu.selected, 3);
    Click(40, 20);  // outside: closes like ESC
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Closed);
    // A double click on an item whose action keeps the menu open: the second click arrives as
    // RETURN and runs the highlighted item again.
    Pulldown choices{3, 2, 0, 0, "", false, nullptr, nullptr, kOptionItems};
    Click(6, 3);
    Click(6, 3, 100);
    Keys({input::ESC});
    EXPECT_EQ(RunPulldown(choices, command), PulldownResult::Closed);
    EXPECT_EQ(gActionCalls, 2);
    EXPECT_EQ(gActionArgument, 1);

    // The bar: a click on a label opens its menu, then a click on an item chooses it.
    Click(17, 0);
    Click(18, 2);
    EXPECT_EQ(RunMenuBar(bar, false, 0), 0x3001);
    // A click outside an open pulldown goes back to the bar (which reopens on Help).
    Keys({input::RETURN});
    Click(40, 20);
    Keys({input::ESC});
    EXPECT_EQ(RunMenuBar(bar, false, 0), 0);
    EXPECT_EQ(bar.selected, 2);
}

TEST_F(MenuTest, HotkeysOfLabels) {
    EXPECT_EQ(LabelHotkey(" ^File"), 'F');
    EXPECT_EQ(LabelHotkey(" e^xit"), 'X');
    EXPECT_EQ(LabelHotkey("^ä"), 0xC4);
    EXPECT_EQ(LabelHotkey("none"), 0);
    EXPECT_EQ(LabelHotkey("end^"), 0);
    EXPECT_EQ(LabelCells(" ^Größe"), 6);
}

TEST_F(MenuTest, AltLetters) {
    const struct {
        int code;
        int letter;
    } cases[] = {
        {input::ALT_Q, 'Q'}, {input::ALT_P, 'P'}, {input::ALT_A, 'A'}, {input::ALT_L, 'L'},
        {input::ALT_Z, 'Z'}, {input::ALT_M, 'M'}, {0x11A, 0},          {0x127, 0},
        {0x12B, 0},          {0x133, 0},          {'f', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(input::AltLetter(c.code, false), c.letter) << c.code;
        EXPECT_EQ(input::AltLetter(c.code, true), c.letter ? c.letter : c.code) << c.code;
    }
}

}  // namespace

namespace {

const MenuItem kLongItems[] = {
    {" ^One", nullptr, nullptr, 1, 0x101},   {" ^Two", nullptr, nullptr, 2, 0x102},
    kSeparator,
    {" ^Three", nullptr, nullptr, 3, 0x103}, {" ^Four", nullptr, nullptr, 4, 0x104},
    {" F^ive", nullptr, nullptr, 5, 0x105},  {" Si^x", nullptr, nullptr, 6, 0x106},
    {" Se^ven", nullptr, nullptr, 7, 0x107}, {" ^Eight", nullptr, nullptr, 8, 0x108},
    {" ^Nine", nullptr, nullptr, 9, 0x109},  {" T^en", nullptr, nullptr, 10, 0x10A},
};

// On a screen too low for it a pulldown keeps its items inside its frame and scrolls them to the
// highlighted one; one that would run past the right edge moves left until it fits.
TEST_F(MenuTest, PulldownsOnASmallScreen) {
    StartScreen(40, 12);
    screen::TextWindow* keyBar = nullptr;
    ASSERT_EQ(screen::OpenWindow(keyBar, 1, 12, 40, 1, 0x30, 0x30, screen::kStyleClear), 0);
    screen::WriteField("1Help 2Menue", 1, 1, 30, 0);
    Pulldown menu{38, 2, 10, 0, " ^Setup", false, nullptr, nullptr, kLongItems};
    const std::string bottom = "└──────────┘";
    AtNextWait([&] {
        // 12 wide at column 29 (0-based 28): right edge on the last column.
        EXPECT_TRUE(Shows(28, 1, {"┌──────────┐", "│ One      │", "│ Two      │", "├──────────┤", "│ Three    │"}));
        EXPECT_TRUE(Shows(28, 10, {bottom}));
        EXPECT_TRUE(Shows(0, 11, {"1Help 2Menue"}));
        Keys({input::END});
        AtNextWait([&] {
            EXPECT_TRUE(Shows(28, 2, {"│ Three    │", "│ Four     │"})) << "scrolled to the last item";
            EXPECT_TRUE(Shows(28, 9, {"│ Ten      │", bottom}));
            EXPECT_TRUE(AttrIs(32, 9, 6, 1, Colour(ColourSlot::pulldownLine)));
            EXPECT_TRUE(Shows(0, 11, {"1Help 2Menue"}));
            Keys({input::HOME});
            AtNextWait([&] {
                EXPECT_TRUE(Shows(28, 1, {"┌──────────┐", "│ One      │", "│ Two      │", "├──────────┤"}));
                Click(30, 4);  // the separator: nothing
                Keys({input::END});
                Click(30, 9);  // the last row: Ten
            });
        });
    });
    int command = 0;
    EXPECT_EQ(RunPulldown(menu, command), PulldownResult::Chosen);
    EXPECT_EQ(command, 0x10A);
    Keys({'z'});
    EXPECT_EQ(input::ReadKey(), 'z');  // after the release of the click
    EXPECT_TRUE(Shows(0, 11, {"1Help 2Menue"}));
    screen::DestroyWindow(keyBar);
}

}  // namespace
