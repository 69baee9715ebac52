/*
 * Operates the panel menu bar with queued keys and compares each item with a table of expected
 * labels, help topics and results. The fixture installs a recorder in place of the setup dialogs,
 * so choosing a setup item leaves its number in a global. Keys are queued before the bar runs,
 * because the call returns only once a choice or Esc ends it. The last tests follow the returned
 * codes through the later translations until they reach a command.
 */
#include "frame/panel_menus.hpp"

#include <string>
#include <vector>

#include "frame/commands.hpp"
#include "frame/key_layout.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "screen/video.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace frame;
using namespace frame::keys;
using namespace input;
using testsupport::ScreenTest;

int gSetupCalls = 0;
// -1 means that no setup item has run; real numbers are 0 or higher.
int gSetupNumber = -1;
// The returned key makes the menus close after the setup item, so that RunMenuBar comes back, with
// 0, and a test can go on without queueing an Esc.
int RecordSetup(int number) {
    ++gSetupCalls;
    gSetupNumber = number;
    return KEY_CLOSE_MENUS;
}

// The menus and the dispatcher are global, so the fixture resets the selections and installs the
// recorder before each test.
class PanelMenusTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        SetSetupDispatcher(RecordSetup);
        gSetupCalls = 0;
        gSetupNumber = -1;
        // A menu reopens on the item it was left on, so without this reset the result would depend
        // on which tests ran before.
        PanelMenuBar().selected = 0;
        for (int i = 0; i < kPanelMenuCount; ++i) PanelMenu(i).selected = 0;
    }
    void TearDown() override {
        // Removes the recorder so that later tests don't reach it.
        SetSetupDispatcher(nullptr);
        ScreenTest::TearDown();
    }
    // The bar and its menus reopen where they were left; every test starts on the first ones.
    static void ForgetSelections() {
        PanelMenuBar().selected = 0;
        for (int i = 0; i < kPanelMenuCount; ++i) PanelMenu(i).selected = 0;
    }
};

// One item: its label, help topic and either its command code or (code -1) its setup number.
struct Item {
    const char* label;  // nullptr: a separator
    int helpTopic = 0;
    int code = 0;
    int setup = -1;
};
// One menu of the bar, with the Alt key that opens it directly.
struct Menu {
    int altKey;
    const char* label;
    std::vector<Item> items;
};

// A null label is what marks a separator in the expected table.
const Item kSep{nullptr};
// A setup item has no command code of its own; its number goes to the dispatcher instead. Colors,
// for example, has topic 107 and number 8.
Item SetupItem(const char* label, int topic, int number) {
    return Item{label, topic, -1, number};
}

// The expected bar, in the order shown on the screen, since menus and items are compared by index.
// The '^' in a label stands before its hotkey: " Wi^ndow" is opened with Alt-N. The codes are
// those the bar returns, before any translation.
const std::vector<Menu>& Menus() {
    static const std::vector<Menu> menus = {
        {ALT_N,
         " Wi^ndow",
         {{" ^Short", 20, kCmdDisplayShort},
          {" ^Full", 21, kCmdDisplayFull},
          {" ^Long", 22, kCmdDisplayLong},
          {" ^Tree", 23, kCmdTree},
          {" ^Autoview", 24, kCmdAutoview},
          kSep,
          {" ^Name                  CTRL-F3", 25, kCmdSortName},
          {" ^Extension             CTRL-F4", 26, kCmdSortExtension},
          {" ^Date                  CTRL-F5", 27, kCmdSortDate},
          {" ^Size                  CTRL-F6", 28, kCmdSortSize},
          {" ^Unsorted              CTRL-F7", 29, kCmdSortUnsorted},
          {" ^Mode                  ", 30, kCmdSortMode},
          kSep,
          {" ^Refresh list           CTRL-R", 31, kCmdRefresh},
          {" ^Mask ", 32, kCmdMask},
          {" ^Drive                 ALT-F1", 33, kCmdDrive},
          {" ^Window on/off         CTRL-F1", 34, kCmdWindowOnOff},
          {" Window  ^big/small     CTRL-Q", 35, kCmdWindowBigSmall},
          {" A^ll windows off/on    CTRL-O", 36, kCmdAllWindowsOff}}},
        {ALT_F,
         " ^File",
         {{" ^Attribute", 61, kCmdMenuAttribute},
          {" ^Edit", 72, kCmdMenuEdit},
          {" ^Copy", 62, kCmdMenuCopy},
          {" ^Delete", 63, kCmdMenuDelete},
          {" ^Move", 71, kCmdMenuMove},
          {" ^Rename", 68, 'r'},
          {" ^Print", 82, kCmdPrint},
          {" Spl^it file", 87, kCmdSplitFile},
          {" B^uild file", 88, kCmdBuildFile},
          {" ^Text search ", 64, kCmdMenuTextSearch},
          {" File mas^k", 66, 'k'},
          {" ^Shell", 50, kCmdShell},
          {" ^Hexview", 80, 'h'},
          {" Se^lect", 83, kCmdSelect},
          {" E^xecute", 86, kCmdMenuExecute},
          {" ^Goto .. ", 86, kCmdGoto},
          kSep,
          {" A^bout QUILLDECK", 51, kCmdAbout},
          kSep,
          {" ^Quit QUILLDECK", 60, ESC}}},
        {ALT_R,
         " Di^rectory",
         {{" ^Directory size   ", 74, F2},
          {" ^All directory sizes ", 76, SH_F2},
          {" ^Refresh directory", 75, F3},
          {" ^Change display mode ", 79, SH_F3},
          {" ^Next file list       ", 77, F4},
          {" ^Make directory      ", 78, SH_F5},
          {" C^ompare directories", 84, kCmdCompareDirectories},
          {" Com^pare directories binary", 84, kCmdBinaryCompare},
          {" Compare ^files", 89, kCmdCompareFiles},
          {" F^ile differences", 90, kCmdFileDifferences}}},
        {ALT_S,
         " ^Special ",
         {{" ^Filefind ", 402, kCmdFileFind},
          {" C^opy with subdir.", 73, kCmdCopyWithMask},
          {" Auto^view", 81, '*'},
          SetupItem(" Display ^mode", 114, 17),
          {" Command ^recursive", 404, kCmdCommandRecursive},
          {" ^Text search recursive", 405, kCmdTextSearchRecursive},
          SetupItem(" ^Preferences", 113, 15),
          SetupItem(" ^Define userpulldown", 52, 19),
          {" ^Write filelist ", 408, ALT_Y},
          {" ^User pulldown  ", 409, ALT_F7},
          kSep,
          {" Open a^rchive   ", 410, kCmdOpenArchive},
          {" C^ompress files      ALT_F5", 411, kCmdCompressSelected},
          {" Deco^mpress files    ALT_F6", 414, kCmdExtract},
          {" ^Driveinformationon      ?", 412, kCmdDriveInformation}}},
        {ALT_T,
         " Se^tup",
         {SetupItem(" ^Programs", 124, 29), kSep, SetupItem(" ^Colors", 107, 8), SetupItem(" S^ort", 109, 12),
          SetupItem(" Da^rk screen", 110, 13), SetupItem(" ^Function keys", 112, 16),
          SetupItem(" ^Directories", 115, 20), SetupItem(" File displa^y", 117, 22),
          SetupItem(" Comm^and window", 116, 21),
          SetupItem(" Video^mode ", 118, 23), SetupItem(" Prin^ter ", 119, 24),
          SetupItem(" Arc^hiver", 121, 26), SetupItem(" ^Confirmations", 123, 28), kSep,
          SetupItem(" ^Save setup ", 108, 11)}},
    };
    return menus;
}

// Each item is really chosen with the keyboard, so the test covers the movement over separators as
// well as the stored data.
TEST_F(PanelMenusTest, EveryItemByAltLetterAndReturn) {
    // Has to stop the test on a difference, as the loop uses one index for both lists; the item
    // count below is checked for the same reason.
    ASSERT_EQ(PanelMenuBar().menus.size(), Menus().size());
    for (std::size_t m = 0; m < Menus().size(); ++m) {
        const Menu& menu = Menus()[m];
        const menus::Pulldown& pulldown = PanelMenu(static_cast<int>(m));
        EXPECT_STREQ(pulldown.label, menu.label);
        ASSERT_EQ(pulldown.items.size(), menu.items.size()) << menu.label;
        int downs = 0;  // DOWN skips the separators
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            const Item& want = menu.items[i];
            const menus::MenuItem& item = pulldown.items[i];
            if (!want.label) {
                EXPECT_TRUE(menus::IsSeparator(item)) << menu.label << " item " << i;
                continue;
            }
            ASSERT_FALSE(menus::IsSeparator(item)) << menu.label << " item " << i;
            EXPECT_STREQ(item.label, want.label);
            EXPECT_EQ(item.helpTopic, want.helpTopic) << want.label;
            EXPECT_EQ(SetupNumberOf(item), want.setup) << want.label;

            // Back to the first item, because the choice made in the round before is remembered
            // and the count of DOWN keys starts from the top.
            PanelMenu(static_cast<int>(m)).selected = 0;
            // Separators don't count: Name in the Window menu has index 6 but needs 5 presses, as
            // the separator at index 5 is jumped over.
            for (int d = 0; d < downs; ++d) Keys({DOWN});
            Keys({RETURN});
            // Cleared so that the number of an earlier setup item can't be taken for this one's.
            gSetupNumber = -1;
            const int code = menus::RunMenuBar(PanelMenuBar(), false, menu.altKey);
            // The two kinds exclude each other: a setup item returns 0 and leaves its number, a
            // command item returns its code and leaves the number at -1.
            if (want.setup >= 0) {
                EXPECT_EQ(code, 0) << want.label;
                EXPECT_EQ(gSetupNumber, want.setup) << want.label;
            } else {
                EXPECT_EQ(code, want.code) << want.label;
                EXPECT_EQ(gSetupNumber, -1) << want.label;
            }
            ++downs;
        }
    }
}

// No key is queued, so this call has to draw the bar and return without waiting.
TEST_F(PanelMenusTest, BarAcrossTheFirstRow) {
    (void)menus::RunMenuBar(PanelMenuBar(), true, 0);
    // The titles take 42 columns and the 38 blanks fill the row up to 80, which also checks that
    // the bar covers the whole width.
    EXPECT_TRUE(Shows(0, 0, {"  Window  File  Directory  Special   Setup" + std::string(38, ' ')}));
    // The '^' takes no column: two blanks, then W in column 2, i in 3 and n in 4.
    EXPECT_TRUE(AttrIs(4, 0, 1, 1, screen::Colour(screen::ColourSlot::hotkey)));  // the n of Window
    EXPECT_TRUE(AttrIs(0, 0, 4, 1, screen::Colour(screen::ColourSlot::pulldown)));
    EXPECT_TRUE(IsMenuBarHotkey(ALT_N));
    EXPECT_TRUE(IsMenuBarHotkey(ALT_T));
    // Alt-C has no menu, and a plain 'f' doesn't count because the bar needs the Alt key.
    EXPECT_FALSE(IsMenuBarHotkey(ALT_C));
    EXPECT_FALSE(IsMenuBarHotkey('f'));
}

// One letter is enough, with no Return after it. The letter is the marked one, not the first: 'o'
// in the Directory menu picks " C^ompare directories", while 'c' belongs to the display mode.
TEST_F(PanelMenusTest, ItemHotkeyChoosesAtOnce) {
    Keys({'d'});
    EXPECT_EQ(menus::RunMenuBar(PanelMenuBar(), false, ALT_F), kCmdMenuDelete);
    Keys({'k'});
    EXPECT_EQ(menus::RunMenuBar(PanelMenuBar(), false, ALT_F), 'k');
    Keys({'o'});
    EXPECT_EQ(menus::RunMenuBar(PanelMenuBar(), false, ALT_R), kCmdCompareDirectories);
}

TEST_F(PanelMenusTest, SetupItemsWithoutDispatcherDoNothing) {
    // Takes out the recorder that SetUp installed.
    SetSetupDispatcher(nullptr);
    // The Esc is needed because nothing closes the menu when no dispatcher answers.
    Keys({'c', ESC});  // Colors: nothing runs, the menu stays open until ESC
    EXPECT_EQ(menus::RunMenuBar(PanelMenuBar(), false, ALT_T), 0);
    EXPECT_EQ(gSetupCalls, 0);
}

// File > Delete with entries selected asks Actual File / Select Files.
TEST_F(PanelMenusTest, FileMenuActualOrSelectedFiles) {
    panels::FilePanel panel;
    panel.selectedCount = 2;
    const struct {
        int answer;
        int result;
    } cases[] = {{'S', ALT_D}, {'A', 'd'}, {ESC, 0}};
    for (const auto& c : cases) {
        // The menu remembers the item of the previous round, so each round starts from the top
        // again.
        PanelMenu(kFileMenu).selected = 0;
        Keys({'d'});
        const int code = menus::RunMenuBar(PanelMenuBar(), false, ALT_F);
        // The menu gives the same code whatever is selected; the question comes later, in
        // TranslateMenuCommand.
        ASSERT_EQ(code, kCmdMenuDelete);
        // Registered after the menu has closed, so that the next wait is the one of the box and
        // not that of the menu.
        AtNextWait([&] {
            bool shown = false;
            for (int row = 0; row < Console().Rows(); ++row) {
                shown = shown ||
                        Console().Text(row).find("< Actual File >   < Select Files >") != std::string::npos;
            }
            EXPECT_TRUE(shown) << Dump();
            Keys({c.answer});
        });
        EXPECT_EQ(TranslateMenuCommand(code, panel), c.result);
    }
}

// Stands in for the switching of all windows; 0 means that the key has been dealt with.
int ShowPanelsAgain(panels::FilePanel&) {
    return 0;
}

// Every code an item returns reaches a command of the vocabulary after the translations the
// command loop applies to menu codes, or is handled by the translation itself (0).
TEST_F(PanelMenusTest, EveryItemCodeHasACommand) {
    // The window items change the layout and height while they are translated, and this fixture
    // doesn't restore settings itself.
    const SetupRecord saved = frame::Setup();
    // Without this hook Ctrl-O would come back unchanged and not as handled.
    Hooks().toggleAllWindows = ShowPanelsAgain;
    panels::FilePanel panel;
    std::string commandLine;
    for (int m = 0; m < kPanelMenuCount; ++m) {
        for (const menus::MenuItem& item : PanelMenu(m).items) {
            // Setup items go to the dispatcher and have no command to look up.
            if (menus::IsSeparator(item) || SetupNumberOf(item) >= 0) continue;
            int key = item.commandCode;
            // Just the codes that stand for a layout key go through the layout. The others must
            // skip it, as it would change their meaning: F4 from "Next file list" would turn into
            // 'e', and F2 from "Directory size" into ALT_F7.
            if (MenuCodeToKey(key) != key)
                key = TranslateLayoutKey(MenuCodeToKey(key), commandLine, nullptr, panel, false);
            // No selection is set in this panel, so no box opens and Delete, for example, becomes
            // 'd' straight away.
            key = TranslateMenuCommand(key, panel);
            EXPECT_TRUE(key == 0 || FindCommand(key)) << item.label << " gives 0x" << std::hex << key;
        }
    }
    // Reached even when a check above fails, since EXPECT_TRUE doesn't leave the test, so the hook
    // and settings don't leak into later tests.
    Hooks() = LayoutHooks{};
    frame::Setup() = saved;
}

}  // namespace
