/*
 * Checks how pressed keys and menu codes are turned into command keys, and that the command table
 * fits those results. The fixture puts settings, hooks and the pending quick-search letter into a
 * known state before a test, and its Translate helper hands over the key with the entry under the
 * cursor, the command line and the panel. Settings, command line and panel live on between the
 * calls of one test, so later expectations often build on earlier ones and the statements can't be
 * reordered freely. Where a key opens a box, the answer is registered before the call, because the
 * call itself waits for it.
 */
#include "frame/key_layout.hpp"

#include <set>
#include <string>
#include <vector>

#include "frame/commands.hpp"
#include "frame/panel_menus.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace frame;
using namespace frame::keys;
using namespace input;
using testsupport::ScreenTest;

// What the cursor stands on when the key arrives; Nothing is passed to the translation as a null
// node.
enum class On { File, Zip, Arj, Dir, Nothing };

// Holds what a translation reads or changes. The settings and hooks are global, so they are reset
// on both sides of a test; the other members are new for each one.
class KeyLayoutTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Copied after the base set-up and written back before the base tear-down, so the base
        // class finds the settings as it left them.
        saved = frame::Setup();
        // The starting point for the tests: panels visible, layout 3, full height, sorted by name.
        // A test that needs another state changes it itself.
        frame::Setup().allWindowsOff = 0;
        frame::Setup().panelLayout = 3;
        frame::Setup().halfHeight = 0;
        frame::Setup().sortMode = kSortName;
        // Without hooks, keys such as Ctrl-E or Ctrl-O come back unchanged, which the first key
        // table relies on. Taking the quick-search letter clears one left by an earlier test.
        Hooks() = LayoutHooks{};
        (void)TakeQuickSearchLetter();
        // The order of this list fixes the indices used in Cursor: 0 file, 1 zip, 2 arj, 3
        // directory. The entries are copied, so changing a member such as file afterwards has no
        // effect on the nodes.
        for (panels::FileEntry* e : {&file, &zip, &arj, &dir}) nodes.emplace_back().entry = *e;
    }
    void TearDown() override {
        frame::Setup() = saved;
        Hooks() = LayoutHooks{};
        ScreenTest::TearDown();
    }

    // Returns a pointer into nodes, which stays valid because the vector doesn't grow after SetUp.
    const panels::FileNode* Cursor(On on) const {
        switch (on) {
            case On::File:
                return &nodes[0];
            case On::Zip:
                return &nodes[1];
            case On::Arj:
                return &nodes[2];
            case On::Dir:
                return &nodes[3];
            case On::Nothing:
                break;
        }
        return nullptr;
    }

    // Sets the selection count on each call, 2 or 0, so a count stored in the panel beforehand is
    // overwritten. Changes the translation makes to the command line or the panel stay for the
    // next call.
    int Translate(int key, On on = On::File, bool selected = false, bool userPage = false) {
        panel.selectedCount = selected ? 2 : 0;
        return TranslateLayoutKey(key, commandLine, Cursor(on), panel, userPage);
    }

    // Whether some screen row holds the text.
    bool ScreenHas(const std::string& text) {
        // Rows are searched one at a time, so a text that wraps onto a second row isn't found.
        for (int row = 0; row < Console().Rows(); ++row) {
            if (Console().Text(row).find(text) != std::string::npos) return true;
        }
        return false;
    }

    SetupRecord saved{};
    panels::FileEntry file{.size = 10, .name = "readme.txt"};
    // The capital letters matter: Enter has to recognise the archive whatever the case of its
    // extension.
    panels::FileEntry zip{.size = 10, .name = "pack.ZIP"};
    // With two dots in the name, the last extension has to decide for Enter to give ALT_O.
    panels::FileEntry arj{.size = 10, .name = "old.tar.arj"};
    panels::FileEntry dir{.name = "src", .attributes = panels::kAttrDirectory};
    std::vector<panels::FileNode> nodes;
    panels::FilePanel panel;
    std::string commandLine;
};

// One key press with its surroundings and the code that has to come out.
struct KeyCase {
    int key;
    On on;
    bool selected;
    bool userPage;
    int result;
};

// No row may open a box, since no answer is queued. That is why F6 appears just with a user page
// and Ctrl-F9 just without a selection; their questions are tested in KeysWithAChoice.
TEST_F(KeyLayoutTest, KeysWithoutDialogs) {
    const KeyCase cases[] = {
        {RETURN, On::File, false, false, 'q'},
        {RETURN, On::Zip, false, false, ALT_O},
        {RETURN, On::Arj, false, false, ALT_O},
        {RETURN, On::Dir, false, false, RETURN},
        {RETURN, On::Nothing, false, false, RETURN},
        {ESC, On::File, false, false, ESC},
        {F10, On::File, false, false, ESC},
        {F2, On::File, false, false, ALT_F7},
        {F3, On::File, false, false, 'v'},
        {ALT_F3, On::File, false, false, 'v'},
        {F4, On::File, false, false, 'e'},
        {ALT_F4, On::File, false, false, 'e'},
        {F5, On::File, false, false, 'c'},
        {F5, On::File, true, false, ALT_C},
        {F7, On::File, false, false, SH_F5},
        {F8, On::File, false, false, DEL},
        {F8, On::File, true, false, ALT_D},
        {DEL, On::File, false, false, DEL},
        {DEL, On::File, true, false, ALT_D},
        {F9, On::File, false, false, ALT_N},
        {ALT_F1, On::File, false, false, SPACE},
        {ALT_F2, On::File, false, false, 'l'},
        {ALT_F5, On::File, false, false, ALT_F5},
        {ALT_F7, On::File, false, false, kCmdTextSearchRecursive},
        {ALT_F8, On::File, false, false, ALT_F8},
        {ALT_F9, On::File, false, false, '.'},
        {ALT_F10, On::File, false, false, 't'},
        {CTRL_F2, On::File, false, false, '*'},
        {CTRL_F8, On::File, false, false, SH_F3},
        {CTRL_F9, On::File, false, false, kCmdPrint},
        {CTRL_F10, On::File, false, false, INS},
        {CTRL_PGUP, On::File, false, false, BS},
        {INS, On::Dir, false, false, '!'},
        {INS, On::File, false, false, RETURN},
        {UP, On::File, false, false, UP},
        {DOWN, On::File, false, false, DOWN},
        {CTRL_R, On::File, false, false, F3},
        {PAD_PLUS, On::File, false, false, 's'},
        {PAD_MINUS, On::File, false, false, 'u'},
        {PAD_STAR, On::File, false, false, '-'},
        // Alt plus a letter is a quick search, unless the letter opens a menu of the bar or has
        // a command of its own (Alt-F is both: the menu bar has it).
        {0x123 /* Alt-H */, On::File, false, false, kCmdQuickSearch},
        {0x116 /* Alt-U */, On::File, false, false, kCmdQuickSearch},
        {ALT_C, On::File, false, false, ALT_C},
        {ALT_F, On::File, false, false, ALT_F},
        {ALT_N, On::File, false, false, ALT_N},
        {ALT_T, On::File, false, false, ALT_T},
        // Keys that need a layer not there pass unchanged, and so do keys outside the lookup.
        {CTRL_E, On::File, false, false, CTRL_E},
        {CTRL_X, On::File, false, false, CTRL_X},
        {CTRL_O, On::File, false, false, CTRL_O},
        {CTRL_L, On::File, false, false, CTRL_L},
        {'x', On::File, false, false, 'x'},
        {SH_F3, On::File, false, false, SH_F3},
        {0x0C, On::File, false, false, 0x0C},
        {0xFE0D, On::File, false, false, 0xFE0D},
        // A user page lets F5-F10 through for its own commands.
        {F5, On::File, true, true, F5},
        {F6, On::File, false, true, F6},
        {F10, On::File, false, true, F10},
        {F4, On::File, false, true, 'e'},
    };
    // The rows share one fixture, so a row that changed the settings would affect those after it.
    // The quick-search rows leave a letter pending, which the next SetUp takes away.
    for (const KeyCase& c : cases) {
        EXPECT_EQ(Translate(c.key, c.on, c.selected, c.userPage), c.result)
            << "key 0x" << std::hex << c.key << " on " << static_cast<int>(c.on) << " selected "
            << c.selected;
    }
}

// Enter looks at the command line first: text there is executed even with the cursor on a
// directory. With the line empty and the windows off, Enter gives 0, so the hidden directory isn't
// entered.
TEST_F(KeyLayoutTest, EnterWithCommandLineOrWindowsOff) {
    // Blanks alone count as an empty line, so Enter still goes to the directory.
    commandLine = "  ";
    EXPECT_EQ(Translate(RETURN, On::Dir), RETURN);
    commandLine = "make all";
    EXPECT_EQ(Translate(RETURN, On::Dir), kCmdExecuteCommandLine);
    frame::Setup().allWindowsOff = 1;
    EXPECT_EQ(Translate(RETURN, On::Dir), kCmdExecuteCommandLine);
    commandLine.clear();
    EXPECT_EQ(Translate(RETURN, On::Dir), 0);
}

// These keys change the settings during translation; the result just tells the caller what is left
// to do, with 0 meaning nothing.
TEST_F(KeyLayoutTest, CtrlFunctionKeysSortAndSwitchLayout) {
    const struct {
        int key;
        int mode;
    } sorts[] = {{CTRL_F3, kSortName},
                 {CTRL_F4, kSortExtension},
                 {CTRL_F5, kSortDate},
                 {CTRL_F6, kSortSize},
                 {CTRL_F7, kSortUnsorted}};
    for (const auto& s : sorts) {
        frame::Setup().sortMode = 4;
        // Cleared in each round, so that each key has to post the resort itself and can't pass on
        // the request of the one before.
        panel.requestedAction = 0;
        EXPECT_EQ(Translate(s.key), 0);
        EXPECT_EQ(frame::Setup().sortMode, s.mode);
        EXPECT_EQ(panel.requestedAction, static_cast<std::uint32_t>(PostAction::Resort));
    }

    const struct {
        int before;
        int after;
    } layouts[] = {{0, 3}, {1, 3}, {2, 3}, {3, 0}};
    // Layout 3 goes to 0 and the other values go to 3. The last row leaves the layout at 0, which
    // the check at the end of the test counts on.
    for (const auto& l : layouts) {
        frame::Setup().panelLayout = static_cast<std::uint16_t>(l.before);
        EXPECT_EQ(Translate(CTRL_F1), kCmdApplyLayout);
        EXPECT_EQ(frame::Setup().panelLayout, l.after);
    }
    // Ctrl-Q flips the height, 0 to 1 and back to 0, and asks for a restart both times.
    EXPECT_EQ(Translate(CTRL_Q), kCmdRestart);
    EXPECT_EQ(frame::Setup().halfHeight, 1);
    EXPECT_EQ(Translate(CTRL_Q), kCmdRestart);
    EXPECT_EQ(frame::Setup().halfHeight, 0);

    // A global list keeps its layout and height; so does the user screen for the height.
    panel.displayFlags |= panels::kDisplayGlobal;
    EXPECT_EQ(Translate(CTRL_F1), 0);
    EXPECT_EQ(Translate(CTRL_Q), 0);
    // The global flag goes off again, so that the next refusal can come from the hidden windows
    // alone.
    panel.displayFlags &= ~panels::kDisplayGlobal;
    frame::Setup().allWindowsOff = 1;
    EXPECT_EQ(Translate(CTRL_Q), 0);
    // The refused keys must not have touched the settings: layout 0 is from the last row of the
    // table, height 0 from the second Ctrl-Q.
    EXPECT_EQ(frame::Setup().panelLayout, 0);
    EXPECT_EQ(frame::Setup().halfHeight, 0);
}

// One blank is put between the line and the name. With the windows off the key is still used up
// and gives 0, but the line doesn't gain "src".
TEST_F(KeyLayoutTest, CtrlJAppendsTheCurrentName) {
    commandLine = "zip x";
    EXPECT_EQ(Translate(CTRL_J), 0);
    EXPECT_EQ(commandLine, "zip x readme.txt");
    frame::Setup().allWindowsOff = 1;
    EXPECT_EQ(Translate(CTRL_J, On::Dir), 0);
    EXPECT_EQ(commandLine, "zip x readme.txt");
}

// Every Alt letter of the command table reaches its command, and Alt-F, the one that is also a
// menu bar hotkey, is the only one the menu bar takes.
TEST_F(KeyLayoutTest, AltLettersWithACommandReachIt) {
    std::string commands;
    std::string menuKeys;
    for (const CommandEntry& entry : CommandTable()) {
        // Gives 0 for a table key that isn't Alt plus a letter; such entries are skipped.
        const int letter = AltLetter(entry.key, false);
        if (letter == 0) continue;
        commands += static_cast<char>(letter);
        EXPECT_EQ(Translate(entry.key), entry.key) << static_cast<char>(letter);
        if (IsMenuBarHotkey(entry.key)) menuKeys += static_cast<char>(letter);
    }
    // The letters come in table order, so moving an entry breaks this check just as adding or
    // removing one does.
    EXPECT_EQ(commands, "ACDEFGIMPVWXZOQY");
    EXPECT_EQ(menuKeys, "F");
    // A quick search would have left a letter here, so 0 shows that none of the keys above was
    // taken for one.
    EXPECT_EQ(TakeQuickSearchLetter(), 0);
}

// The command code alone can't carry the letter, so it is kept aside until taken. Taking it
// empties the store, hence 0 on the second call.
TEST_F(KeyLayoutTest, QuickSearchQueuesTheLetterUnlessRecording) {
    constexpr int kAltK = 0x125;
    EXPECT_EQ(Translate(kAltK), kCmdQuickSearch);
    EXPECT_EQ(TakeQuickSearchLetter(), 'K');
    EXPECT_EQ(TakeQuickSearchLetter(), 0);

    Keys({ALT_1, 'k'});  // start recording a macro
    EXPECT_EQ(ReadKey(), 'k');
    // Stops here if recording is off, because the checks below would then meet the ordinary quick
    // search.
    ASSERT_TRUE(Recording());
    // During recording the key passes unchanged and leaves no letter behind.
    EXPECT_EQ(Translate(kAltK), kAltK);
    EXPECT_EQ(TakeQuickSearchLetter(), 0);
}

// Kept outside the fixture because the hook receives just the direction and the line, and has
// nowhere else to note its calls.
std::vector<int> gHistoryCalls;
void RecordHistory(int direction, std::string& line) {
    gHistoryCalls.push_back(direction);
    // Overwriting the line shows whether the hook was given the real command line or a copy.
    line = "previous";
}
bool gStatePanelOn = false;
bool ToggleStatePanel(panels::FilePanel&) {
    // Returns the new state, so the first call after a reset gives true.
    return gStatePanelOn = !gStatePanelOn;
}
int ToggleAllWindows(panels::FilePanel&) {
    // A recognisable key, to show that the hook's result becomes the result of the translation.
    return F3;
}

TEST_F(KeyLayoutTest, HooksOfOtherLayers) {
    // The record is global and may hold calls from an earlier run of this test.
    gHistoryCalls.clear();
    Hooks().recallHistory = RecordHistory;
    Hooks().toggleStatePanel = ToggleStatePanel;
    Hooks().toggleAllWindows = ToggleAllWindows;
    EXPECT_EQ(Translate(UP), UP);  // the panels are showing: the cursor moves
    EXPECT_EQ(Translate(CTRL_E), 0);
    EXPECT_EQ(Translate(CTRL_X), 0);
    frame::Setup().allWindowsOff = 1;
    EXPECT_EQ(Translate(UP), 0);
    EXPECT_EQ(Translate(DOWN), 0);
    // -1 and 1 come from Ctrl-E and Ctrl-X, the second pair from Up and Down with the windows off.
    // The very first Up added nothing, as the panels were showing.
    EXPECT_EQ(gHistoryCalls, (std::vector<int>{-1, 1, -1, 1}));
    EXPECT_EQ(commandLine, "previous");

    gStatePanelOn = false;
    EXPECT_EQ(Translate(CTRL_L), 0);           // switched on
    EXPECT_EQ(Translate(CTRL_L), kCmdRedraw);  // switched off: redraw
    EXPECT_EQ(Translate(CTRL_O), F3);
}

struct ChoiceCase {
    int key;
    bool selected;
    const char* shown;  // a button of the box, nullptr when no box may open
    int answer;
    int result;
};

// F6 asks whether to rename or move. Rename gives 'r' with or without a selection, while Move
// gives 'm' or ALT_M depending on it. Ctrl-F9 asks which files to print, and there Esc cancels
// with 0.
TEST_F(KeyLayoutTest, KeysWithAChoice) {
    const ChoiceCase cases[] = {
        {F6, false, "< Rename >", 'R', 'r'},
        {F6, true, "< Rename >", 'r', 'r'},
        {F6, false, "< Move >", 'M', 'm'},
        {F6, false, "< Move >", ESC, 'm'},  // Esc still moves; the destination prompt can cancel
        {F6, true, "< Move >", ESC, ALT_M},
        {CTRL_F9, true, "< Select Files >", 'S', kCmdPrintSelected},
        {CTRL_F9, true, "< Actual File >", 'A', kCmdPrint},
        {CTRL_F9, true, "< Actual File >", ESC, 0},
    };
    for (const ChoiceCase& c : cases) {
        // Runs while the box waits for a key, the one moment at which its buttons can be checked
        // on the screen.
        AtNextWait([&] {
            EXPECT_TRUE(ScreenHas(c.shown)) << Dump();
            Keys({c.answer});
        });
        EXPECT_EQ(Translate(c.key, On::File, c.selected), c.result) << "key 0x" << std::hex << c.key;
        // The box has to be gone from the screen once it has been answered.
        EXPECT_FALSE(ScreenHas(c.shown));
    }
}

struct MenuCase {
    int code;
    int current;
    int selected;
};

// A menu code that fits both one file and many is settled here: without a selection it becomes the
// single-file key at once, with one the user is asked.
TEST_F(KeyLayoutTest, MenuCodesForCurrentOrSelectedFiles) {
    const MenuCase cases[] = {
        {kCmdMenuAttribute, 'a', ALT_A},
        {kCmdMenuEdit, 'e', ALT_E},
        {kCmdMenuCopy, 'c', ALT_C},
        {kCmdMenuDelete, 'd', ALT_D},
        {kCmdMenuMove, 'm', ALT_M},
        {kCmdMenuTextSearch, 'i', ALT_I},
        {kCmdPrint, kCmdPrint, kCmdPrintSelected},
        {kCmdMenuExecute, 'x', ALT_X},
        {kCmdCompressSelected, kCmdCompress, kCmdCompressSelected},
        {ALT_F5, kCmdCompress, kCmdCompressSelected},
    };
    for (const MenuCase& c : cases) {
        panel.selectedCount = 0;
        EXPECT_EQ(TranslateMenuCommand(c.code, panel), c.current);  // no box without a selection
        panel.selectedCount = 3;
        // A small 'a' and a capital 'S' show that the buttons accept either case; Esc gives 0, so
        // no command runs.
        for (int answer : std::initializer_list<int>{'a', 'S', ESC}) {
            AtNextWait([&] {
                EXPECT_TRUE(ScreenHas("< Actual File >   < Select Files >")) << Dump();
                Keys({answer});
            });
            const int expected = answer == 'a' ? c.current : answer == 'S' ? c.selected : 0;
            EXPECT_EQ(TranslateMenuCommand(c.code, panel), expected) << "code 0x" << std::hex << c.code;
        }
    }
    // Every other code or key passes without a question.
    for (int code : std::initializer_list<int>{kCmdRefresh, kCmdCompress, 'r', ALT_D, kCmdPrintSelected}) {
        // The panel still has 3 entries selected from the loop above, so these codes skip the
        // question even then.
        EXPECT_EQ(TranslateMenuCommand(code, panel), code);
    }
}

// These three codes do the same as a key of the layout, so they are turned into that key and then
// translated like a key press. Other codes come back as they are.
TEST_F(KeyLayoutTest, WindowMenuCodesBecomeKeys) {
    EXPECT_EQ(MenuCodeToKey(kCmdWindowOnOff), CTRL_F1);
    EXPECT_EQ(MenuCodeToKey(kCmdWindowBigSmall), CTRL_Q);
    EXPECT_EQ(MenuCodeToKey(kCmdAllWindowsOff), CTRL_O);
    EXPECT_EQ(MenuCodeToKey(kCmdRefresh), kCmdRefresh);
}

// Reads just the command table, so it needs no fixture, screen or settings.
TEST(CommandTable, EveryKeyOnceAndItsRefusals) {
    std::set<int> keys;
    for (const CommandEntry& entry : CommandTable()) {
        // The insertion reports false for a key already present; of two such entries, a lookup by
        // key could return just one.
        EXPECT_TRUE(keys.insert(entry.key).second) << "key 0x" << std::hex << entry.key << " twice";
        // Must hold both ways: a command for selected files names its operation, and one with any
        // other scope has none.
        EXPECT_EQ(entry.scope == Scope::Selected, OperationOf(entry) != Operation::None)
            << std::hex << entry.key;
    }
    // The three flags are the expected answers of CommandAllowed, asked with the first condition
    // set, with the second set, and with neither but a last argument of 0. In this list just
    // CompareDirectories is refused in that third case.
    const struct {
        int key;
        Command command;
        Operation operation;
        bool archive;
        bool global;
        bool singleList;
    } cases[] = {
        {'a', Command::Attributes, Operation::None, false, true, true},
        {ALT_A, Command::Attributes, Operation::Attributes, false, true, true},
        {ALT_D, Command::Delete, Operation::Delete, true, true, true},
        {'r', Command::Rename, Operation::None, false, true, true},
        {'l', Command::DriveSelection, Operation::None, false, false, true},
        {'t', Command::Tree, Operation::None, false, true, true},
        {ALT_O, Command::OpenArchive, Operation::None, false, true, true},
        {SH_F3, Command::LayoutCycle, Operation::None, true, false, true},
        {kCmdCompareDirectories, Command::CompareDirectories, Operation::None, true, true, false},
        {ALT_X, Command::Run, Operation::RunCommand, true, true, true},
        {kCmdPrintSelected, Command::Print, Operation::Print, true, true, true},
    };
    for (const auto& c : cases) {
        const CommandEntry* entry = FindCommand(c.key);
        // Ends the test on a missing key, since the entry is dereferenced below.
        ASSERT_NE(entry, nullptr) << std::hex << c.key;
        EXPECT_EQ(entry->command, c.command) << std::hex << c.key;
        EXPECT_EQ(OperationOf(*entry), c.operation) << std::hex << c.key;
        EXPECT_EQ(CommandAllowed(*entry, true, false, 3), c.archive) << std::hex << c.key;
        EXPECT_EQ(CommandAllowed(*entry, false, true, 3), c.global) << std::hex << c.key;
        EXPECT_EQ(CommandAllowed(*entry, false, false, 0), c.singleList) << std::hex << c.key;
    }
    // Keys without an entry give null, which callers have to check for.
    EXPECT_EQ(FindCommand(0x1001), nullptr);
    EXPECT_EQ(FindCommand('j'), nullptr);
}

}  // namespace
