/*
 * Drives the message, question, choice, prompt, info and error boxes on the test console and
 * checks their text, colours, answers and what remains after they close. A box call blocks until
 * it has its answer, so input is either queued before the call or pushed by an AtNextWait
 * callback, which inspects the open box and then supplies the key that ends the wait. Callbacks
 * therefore have to be registered before the box is opened. PlaceBox counts columns and rows from
 * 1, while Shows, AttrIs and Attr count from 0: a box placed at 25, 15 is looked for at 24, 14.
 */
#include "screen/box.hpp"

#include <algorithm>
#include <string>

#include "input/keys.hpp"
#include "screen/mouse.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace screen;
using testsupport::ScreenTest;

class BoxTest : public ScreenTest {};

TEST_F(BoxTest, PlacementOfCentredBoxes) {
    // A short text gets the minimum width of 30. The height is one line plus the 4 passed in, and
    // the column is (80 - 30) / 2 = 25.
    const BoxPlace one = PlaceBox("Hello", 4);
    EXPECT_EQ(one.width, 30);
    EXPECT_EQ(one.height, 5);
    EXPECT_EQ(one.col, 25);
    EXPECT_EQ(one.row, 15);
    const BoxPlace wide = PlaceBox(std::string(40, 'x') + "\nshort\n", 4);
    EXPECT_EQ(wide.width, 44);  // 41 characters with the line feed, plus 3
    // The closing line feed starts no third line: 2 + 4 = 6.
    EXPECT_EQ(wide.height, 6);
    EXPECT_EQ(wide.col, 18);
    // Lines of 28 and 29 characters fit: the box grows past 30 columns rather than cut them.
    for (int length : {27, 28, 29}) EXPECT_EQ(PlaceBox("\n" + std::string(length, 'x'), 4).width, std::max(length + 3, 30));
    // A box 7 rows high starting at row 15 would end at row 21, past an 18-row screen, so it moves
    // up to row 5.
    StartScreen(80, 18);
    const BoxPlace tall = PlaceBox("a\nb\nc", 4);
    EXPECT_EQ(tall.row, (18 - 7) / 2);
}

TEST_F(BoxTest, AMessageLineOf29CharactersIsShownWhole) {
    const std::string line = "Error : File ro not deleted !";
    AtNextWait([&] {
        EXPECT_NE(Dump().find(line), std::string::npos) << Dump();
        Keys({'x'});
    });
    EXPECT_EQ(MessageBox("\n%s", line.c_str()), 'x');
}

TEST_F(BoxTest, MessageBoxShowsWaitsAndRestores) {
    AtNextWait([&] {
        EXPECT_TRUE(Shows(24, 14, {"▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"}));
        EXPECT_TRUE(Shows(25, 15, {"Disk full"}));
        EXPECT_TRUE(Shows(31, 17, {"Press any key !"}));
        EXPECT_TRUE(AttrIs(24, 14, 30, 5, Colour(ColourSlot::messageWindow)));
        // The box covers columns 24 to 53 and rows 14 to 18. Its shadow is the column to the
        // right, starting one row lower.
        EXPECT_TRUE(AttrIs(54, 15, 1, 4, 0x08));
        Console().PushShift(platform::kShiftCtrl);  // pseudo keys are skipped
        Console().PushShift(0);
        Keys({'x'});
    });
    EXPECT_EQ(MessageBox("Disk %s", "full"), 'x');
    EXPECT_TRUE(Shows(24, 14, {"                              "}));
    // 31 by 6 cells take in the shadow column and the shadow row along with the 30 by 5 box.
    EXPECT_TRUE(AttrIs(24, 14, 31, 6, 0x00));
}

// A bell in a message sounds and takes no cell (the LHarc reader's messages end in one).
TEST_F(BoxTest, BellInAMessageSoundsAndIsNotDrawn) {
    AtNextWait([&] {
        EXPECT_EQ(Console().Beeps(), 2);
        // 35 characters: the box is 38 wide from column 20, the text from column 21.
        EXPECT_TRUE(Shows(20, 14, {"▀"}));
        // The first bell sits between "Error" and the blank, so a cell spent on it would shift the
        // rest of the line. The two blanks at the end reach column 57, the last of the box.
        EXPECT_TRUE(Shows(21, 15, {"Error Invalid header (LHarc file ?)  "}));
        Keys({'x'});
    });
    EXPECT_EQ(MessageBox("%s %s", "Error\a", "Invalid header (LHarc file ?)\a"), 'x');
}

// The answer is a capital letter whichever case was typed, or 0 for ESC.
struct YesNoCase {
    int defaultYes;
    std::vector<int> keys;
    int answer;
};

TEST_F(BoxTest, YesNoAnswers) {
    // No stands left of Yes and the selection wraps at both ends: LEFT from No reaches Yes, and
    // from Yes the keys RIGHT, LEFT, RIGHT give No, Yes, No. Keys that mean nothing to the box,
    // such as 'q' and F5, are passed over.
    const YesNoCase cases[] = {
        {0, {input::RETURN}, 'N'},
        {1, {input::RETURN}, 'Y'},
        {0, {input::ESC}, 0},
        {0, {'y'}, 'Y'},
        {1, {'n'}, 'N'},
        {0, {input::LEFT, input::RETURN}, 'Y'},
        {1, {input::RIGHT, input::LEFT, input::RIGHT, input::RETURN}, 'N'},
        {0, {'q', input::F5, 'Y'}, 'Y'},
    };
    for (const YesNoCase& c : cases) {
        for (int key : c.keys) Console().PushKey(testsupport::KeyEventFromCode(key));
        EXPECT_EQ(YesNoBox(c.defaultYes, " Delete it ? "), c.answer);
        EXPECT_EQ(CurrentWindow(), nullptr);
    }
}

TEST_F(BoxTest, YesNoButtonsAndColours) {
    AtNextWait([&] {
        EXPECT_TRUE(Shows(36, 17, {"< No >    < Yes >"}));
        // Only two cells are compared because the third holds the hot letter in its own colour:
        // the N of No is at 36 + 2 = 38.
        EXPECT_TRUE(AttrIs(36, 17, 2, 1, Colour(ColourSlot::selectedFiles)));
        EXPECT_EQ(Console().Attr(38, 17), Colour(ColourSlot::hotkey));
        EXPECT_TRUE(AttrIs(46, 17, 2, 1, Colour(ColourSlot::questionWindow)));
        EXPECT_FALSE(Console().CursorVisible());
        Keys({input::ESC});
    });
    EXPECT_EQ(YesNoBox(0, " Exit QUILLDECK ? "), 0);
}

// A click on a button answers with its letter; a click beside the buttons does nothing, and the
// areas under the box are off while it is open.
TEST_F(BoxTest, ClicksOnTheButtons) {
    StartMouse();
    // This area spans columns 0 to 79, so every click below also falls inside it.
    MouseArea below[] = {{0, 0, 79, 24, 'q', 0, 0}, kMouseAreaEnd};
    InstallMouseAreas(below);
    struct Case {
        int col;
        int answer;
    } yesNo[] = {{36, 'N'}, {41, 'N'}, {46, 'Y'}, {52, 'Y'}};
    for (const Case& c : yesNo) {
        SCOPED_TRACE(c.col);
        ForgetClicks();
        InstallMouseAreas(below);
        Click(44, 17);  // between the buttons
        Click(c.col, 17);
        EXPECT_EQ(YesNoBox(c.col > 44, " Delete it ? "), c.answer);
        // The pointer must be the same one again: the box puts back the area list it found.
        EXPECT_EQ(Mouse().areas, below);
    }
    const char* kButtons = "   < ^Skip >   < ^All >   < ^Cancel >";
    // The line is drawn from column 20 without its carets, so Skip covers columns 23 to 30, All 34
    // to 40 and Cancel 44 to 53. The clicks hit the first and last cell of each button, and column
    // 31 is the first cell past Skip.
    const Case choice[] = {{23, 'S'}, {30, 'S'}, {34, 'A'}, {40, 'A'}, {44, 'C'}, {53, 'C'}};
    for (const Case& c : choice) {
        SCOPED_TRACE(c.col);
        ForgetClicks();
        InstallMouseAreas(below);
        Click(31, 18);
        Click(c.col, 18);
        EXPECT_EQ(ChoiceBox(kButtons, "File exists"), c.answer);
        EXPECT_EQ(Mouse().areas, below);
    }
    Keys({'k'});
    EXPECT_EQ(input::ReadKey(), 'k');  // the last release produced no key
    StopMouse();
}

TEST_F(BoxTest, ChoiceBoxButtons) {
    const char* kButtons = "   < ^Skip >   < ^All >   < ^Cancel >";
    // Skip is selected at the start. LEFT wraps from it to Cancel, and three RIGHTs go round all
    // three buttons back to Skip. The answer is the letter after the caret.
    struct Case {
        std::vector<int> keys;
        int answer;
    } cases[] = {
        {{'a'}, 'A'},
        {{input::RIGHT, input::RETURN}, 'A'},
        {{input::LEFT, input::RETURN}, 'C'},
        {{input::RIGHT, input::RIGHT, input::RIGHT, input::RETURN}, 'S'},
        {{'x', input::ESC}, 0},
    };
    for (const Case& c : cases) {
        for (int key : c.keys) Console().PushKey(testsupport::KeyEventFromCode(key));
        EXPECT_EQ(ChoiceBox(kButtons, "File exists"), c.answer);
    }
    AtNextWait([&] {
        // A buttons line of 37 characters widens the box to 39; it stands 6 rows high.
        EXPECT_TRUE(Shows(19, 14, {"┌─────────────────────────────────────┐"}));
        EXPECT_TRUE(Shows(19, 17, {"├─────────────────────────────────────┤"}));
        // The carets count towards the 37 characters that set the width but are not drawn, so the
        // text fills 34 cells and three stay blank before the frame.
        EXPECT_TRUE(Shows(20, 18, {"   < Skip >   < All >   < Cancel >"}));
        EXPECT_EQ(Console().Attr(23, 18), Colour(ColourSlot::selectedFiles));
        EXPECT_EQ(Console().Attr(34, 18), Colour(ColourSlot::questionWindow));
        Keys({input::RETURN});
    });
    EXPECT_EQ(ChoiceBox(kButtons, "File exists"), 'S');
}

TEST_F(BoxTest, KeyPromptAtTheBottomRight) {
    AtNextWait([&] {
        // Four characters ending in the last of 80 columns start at 80 - 4 = 76.
        EXPECT_TRUE(Shows(76, 24, {"Wait"}));
        Keys({'k'});
    });
    EXPECT_EQ(KeyPrompt(1, "Wait"), 'k');
    EXPECT_TRUE(Shows(76, 24, {"    "}));
}

TEST_F(BoxTest, InfoBoxesDoNotWait) {
    TextWindow* info = nullptr;
    InfoBox(info, "Reading %d", 7);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(Shows(25, 15, {"Reading 7"}));
    CloseInfoBox(info);
    EXPECT_EQ(info, nullptr);
    EXPECT_TRUE(Shows(25, 15, {"         "}));
    // FlashInfo takes its box down itself, without a key, after 320 ms on the console's clock.
    const std::uint32_t start = Console().NowMs();
    FlashInfo("Macro starts");
    EXPECT_EQ(Console().NowMs() - start, 320u);
    EXPECT_TRUE(Shows(25, 15, {"            "}));
}

TEST_F(BoxTest, ErrorWindowIsPreparedAndReopened) {
    ASSERT_NE(ErrorWindow(), nullptr);
    OpenErrorWindow();
    EXPECT_TRUE(Shows(9, 12, {"┌───────────────────────── ERROR ──────────────────────────┐"}));
    EXPECT_TRUE(AttrIs(10, 13, 58, 6, Colour(ColourSlot::errorWindow)));
    // The leading line feed moves the text from row 13, the first inside the frame, to row 14.
    WriteText(1, 1, "\nMemory allocation error !, Program abort", 57, 0);
    EXPECT_TRUE(Shows(10, 14, {"Memory allocation error !, Program abort"}));
    CloseErrorWindow();
    EXPECT_TRUE(Shows(9, 12, {"      "}));
    EXPECT_EQ(CurrentWindow(), nullptr);
}

}  // namespace
