/*
 * Draws the function key bar on the headless screen and compares the bottom row with expected
 * texts, cell by cell and colour by colour. The fixture saves the global setup record before a
 * test and puts it back afterwards, because the user page test writes its own labels and commands
 * there. Drawing is tried with the bar named outright and with the bar taken from the shift state.
 * The mouse test then installs the bar's click areas and reads the keys that clicks on them
 * produce.
 */
#include "frame/key_bar.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace frame;
using screen::Colour;
using screen::ColourSlot;
using testsupport::ScreenTest;

// Each of the three texts is 79 characters long and has its digits in the columns of kDigits, so
// one digit table serves for all of them.
const std::string kNormal = " 1Help   2Menue  3View  4Edit  5Copy  6RenMov  7MkDir  8Delete  9PullDn  10Quit";
const std::string kCtrl = " 1Left   2Autovw 3Name  4Exten 5Time  6Size    7Unsort 8Display 9Print   10FKey";
const std::string kAlt = " 1FDispla2Drive  3View  4Bearb 5Compr 6Decompr 7Search 8Stack   9Director10Tree";
// 0-based columns of the key digits; F10 has two.
const std::vector<int> kDigits = {1, 9, 17, 24, 31, 38, 47, 55, 64, 73, 74};

class KeyBarTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved = frame::Setup();
        ForgetClicks();
    }
    void TearDown() override {
        // The installed areas can point into a test's local vector, so they are taken out before
        // the next test could look at freed memory.
        frame::Setup() = saved;
        screen::InstallMouseAreas(nullptr);
        ScreenTest::TearDown();
    }

    // Clearing the whole record first leaves the last byte of the command zero, so the command
    // stays terminated. A comment as long as its field fills it completely and then has no
    // terminating zero.
    static void SetKey(UserFunctionKey& key, const char* comment, const char* command) {
        std::memset(&key, 0, sizeof key);
        std::strncpy(key.comment, comment, sizeof key.comment);
        std::strncpy(key.command, command, sizeof key.command - 1);
    }

    // The bottom row shows the text and the rest of the row is blank, all in the bar's colour
    // with the key digits in the hotkey colour.
    ::testing::AssertionResult ShowsBar(const std::string& text, const std::vector<int>& digits) {
        // The text must not be longer than the row, since the padding is an unsigned difference.
        // On 80 columns a 79-character text gets one blank, on 132 columns 53.
        const int row = Console().Rows() - 1;
        const int cols = Console().Cols();
        const std::string line = text + std::string(cols - text.size(), ' ');
        if (auto shown = Shows(0, row, {line}); !shown) return shown;
        // Walks the digit columns together with the row, so the list has to be in ascending order.
        int next = 0;
        for (int col = 0; col < cols; ++col) {
            const bool digit = next < static_cast<int>(digits.size()) && digits[next] == col;
            if (digit) ++next;
            const std::uint8_t want = Colour(digit ? ColourSlot::hotkey : ColourSlot::pulldown);
            if (auto attr = AttrIs(col, row, 1, 1, want); !attr) return attr;
        }
        return ::testing::AssertionSuccess();
    }

    SetupRecord saved{};
};

TEST_F(KeyBarTest, ThreeBarsAtBothWidths) {
    const struct {
        KeyBarKind kind;
        const std::string& text;
    } bars[] = {{KeyBarKind::Normal, kNormal}, {KeyBarKind::Ctrl, kCtrl}, {KeyBarKind::Alt, kAlt}};
    for (const auto& size : {std::pair{80, 25}, std::pair{132, 50}}) {
        StartScreen(size.first, size.second);
        screen::TextWindow* list = nullptr;
        ASSERT_EQ(screen::OpenWindow(list, 1, 1, 40, 10, 0x17, 0x17, 0x12), 0);
        // Puts the cursor at a known place inside the window, so that a bar that moved it while
        // drawing on the bottom row would be noticed.
        screen::SetWindowCursor(3, 4);
        int col = 0;
        int row = 0;
        screen::GetCursorPos(col, row);
        for (const auto& bar : bars) {
            // The normal bar's text is not compared here, because with page 1 it depends on the
            // user labels in the setup; it is checked after the loop with page 0.
            DrawKeyBar(bar.kind, 1);  // a user page shows on the normal bar only
            if (bar.kind != KeyBarKind::Normal) {
                EXPECT_TRUE(ShowsBar(bar.text, kDigits)) << size.first;
            }
            // The window and the cursor stay as they were.
            EXPECT_EQ(screen::CurrentWindow(), list);
            int afterCol = -1;
            int afterRow = -1;
            screen::GetCursorPos(afterCol, afterRow);
            EXPECT_EQ(afterCol, col);
            EXPECT_EQ(afterRow, row);
        }
        DrawKeyBar(KeyBarKind::Normal, 0);
        EXPECT_TRUE(ShowsBar(kNormal, kDigits)) << size.first;
    }
}

TEST_F(KeyBarTest, BarFollowsCtrlAndAlt) {
    const struct {
        std::uint16_t shift;
        const std::string& text;
    } cases[] = {{platform::kShiftCtrl, kCtrl}, {platform::kShiftAlt, kAlt}, {0, kNormal}};
    for (const auto& c : cases) {
        Console().PushShift(c.shift);
        // The shift change arrives as a key of its own and has to be read before the bar is drawn.
        // The last case releases Alt and brings the normal bar back.
        ASSERT_EQ(input::ReadKey(), input::KEY_SHIFT_CHANGE);
        DrawKeyBar(0);
        EXPECT_TRUE(ShowsBar(c.text, kDigits));
    }
}

TEST_F(KeyBarTest, InsStepsThroughTheUserPages) {
    const char* page1[] = {"Compile", "Run", "Debug", "Test", "Lint", "Packages"};
    for (int i = 0; i < kFunctionKeysPerPage; ++i) SetKey(frame::Setup().functionKeys1[i], page1[i], "make");
    for (UserFunctionKey& key : frame::Setup().functionKeys23) SetKey(key, "", "");
    SetKey(frame::Setup().functionKeys23[0], "Two", "two %");
    // functionKeys23 holds pages 2 and 3 one after the other, six keys each: index 11 is 6 + 5,
    // the last key of page 3, which is F10.
    SetKey(frame::Setup().functionKeys23[11], "Z", "zip");
    // User pages replace F5 to F10 only; the 31 columns before the digit 5 keep the normal labels.
    const std::string left = kNormal.substr(0, 31);
    // The labels' digits stand where the normal bar has its own; the next label overwrites the
    // tail of a long comment, and F10 keeps 5 characters.
    const std::string pages[] = {
        left +
            "5Compil"
            "6Run     "
            "7Debug  "
            "8Test    "
            "9Lint    "
            "10Packa",
        left +
            "5Two   "
            "6        "
            "7       "
            "8        "
            "9        "
            "10     ",
        left +
            "5      "
            "6        "
            "7       "
            "8        "
            "9        "
            "10Z    ",
        kNormal,
    };
    int page = 0;
    for (const std::string& want : pages) {
        // Stepping comes before drawing, so the pages run 1, 2, 3 and then 0, where the normal bar
        // returns.
        page = NextUserPage(page);
        DrawKeyBar(KeyBarKind::Normal, page);
        EXPECT_TRUE(ShowsBar(want, kDigits)) << "page " << page;
    }
    EXPECT_EQ(page, 0);
    // A caret stands before each key digit, so F10 has two. Compile is padded to eight characters
    // here, and its last letter is lost only when the next label is drawn at column 38.
    EXPECT_EQ(UserKeyLabel(1, 0), "^5Compile ");
    EXPECT_EQ(UserKeyLabel(1, 5), "^1^0Packa");
    EXPECT_EQ(UserKeyCommand(2, 0), "two %");
    EXPECT_EQ(UserKeyCommand(3, 5), "zip");
    EXPECT_EQ(UserKeyCommand(3, 4), "");
}

TEST_F(KeyBarTest, LabelsAreClickAreas) {
    std::vector<screen::MouseArea> table;
    AddKeyBarAreas(table);
    // The table is installed without a length, so the end entry must be in it. It has to be added
    // before data() is taken, as push_back may move the storage.
    table.push_back(screen::kMouseAreaEnd);
    screen::InstallMouseAreas(table.data());
    // Each label reaches from its digit to the cell before the next digit.
    const struct {
        // Column 0, the blank before the first digit, still counts as F1. The pairs 8 and 9 and 37
        // and 38 test both sides of a border.
        int col;
        int key;
    } areas[] = {{0, input::F1},  {8, input::F1},  {9, input::F2},  {22, input::F3},  {31, input::F5},
                 {37, input::F5}, {38, input::F6}, {63, input::F8}, {73, input::F10}, {79, input::F10}};
    for (const auto& a : areas) {
        const screen::MouseArea* area = screen::FindMouseArea(24, a.col);
        ASSERT_NE(area, nullptr) << a.col;
        EXPECT_EQ(area->leftKey, a.key) << "column " << a.col;
    }
    // The row above the bar has no area, even in a column where F5 is below.
    EXPECT_EQ(screen::FindMouseArea(23, 31), nullptr);

    // A click produces the key; with Ctrl or Alt held the Ctrl or Alt form of it.
    const struct {
        int col;
        std::uint16_t shift;
        int key;
    } clicks[] = {{33, 0, input::F5},
                  {33, platform::kShiftCtrl, 0x162 /* Ctrl-F5 */},
                  {40, platform::kShiftAlt, 0x16D /* Alt-F6 */},
                  {75, 0, input::F10}};
    for (const auto& c : clicks) {
        Click(c.col, 24, 1000, platform::kMouseLeft, c.shift);
        EXPECT_EQ(input::ReadKey(), c.key) << "column " << c.col;
    }
    Keys({'x'});  // read past the last release
    // Getting x here shows that the clicks left no further key waiting.
    EXPECT_EQ(input::ReadKey(), 'x');
}

}  // namespace
