// The Setup dialogs on the whole screen, reached through the menus of a real panel run: what
// each shows, what it stores in the live settings, what it asks the command loop to do, and
// what " ^Save setup " writes.
#include "frame/setup_dialogs.hpp"

#include <sys/stat.h>

#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "companions/companion_files.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/form.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "platform/drives.hpp"
#include "platform/program_path.hpp"
#include "screen/video.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/script_steps.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;
// The one settings record of the process, returned by reference, so a value set through it is what
// the dialogs under test read and change.
frame::SetupRecord& S() {
    return frame::Setup();
}
using frame::keys::ALT_S;
constexpr int ALT_T = frame::keys::ALT_T;

// Drives a real panel run with queued steps. A test queues steps with Then and calls Run, and
// whenever the console has run out of keys one more step looks at the screen and pushes the keys
// that lead to the next wait. A check therefore belongs in the step after the one whose keys cause
// the change. The steps run inside Run, so whatever they capture by reference has to live until
// Run returns.
class SetupDialogsTest : public testsupport::ScreenTest {
  protected:
    // The record, the colours, the settings path and the help file are shared by the whole
    // process, so each test sets them anew instead of inheriting what the test before it stored.
    void SetUp() override {
        ScreenTest::SetUp();
        // A panel run can change the current directory, as the hot key test does. TearDown goes
        // back to this one before the temporary directories are destroyed together with the
        // fixture.
        saved_ = platform::CurrentDirectory();
        dir_.File("a.txt", 10);
        dir_.Directory("sub");
        S() = frame::SetupRecord{};
        // Clears the options after the record was rebuilt, so a test knows each value whatever
        // defaults the record brings along. Only the exit question, switched on next, stays
        // active, because ThenQuit waits for it.
        for (auto& option : S().options) option = 0;
        S().options[1] = 1;  // ask before ending
        S().panelLayout = 3;
        S().screenSaverMinutes = 5;
        S().printerPort = 1;
        screen::LoadColourDefaults(0);
        frame::SetSettingsPath(settingsFile_);
        frame::InstallMissingCompanions(settingsFile_);
        menus::SetHelpFile(settings_ / "quilldeck.hlp");
        input::SetHelpHandler(menus::ShowHelp);
        // The handler holds this fixture's pointer, which is why TearDown removes it before
        // anything else.
        Console().OnStarved([this] { NextStep(); });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        input::SetHelpHandler(nullptr);
        // A restart that chose a video mode leaves this flag set in the shared screen state, where
        // the next test would find it.
        screen::Screen().modeChosen = false;
        platform::SetCurrentDirectory(saved_);
        ScreenTest::TearDown();
    }
    void Then(std::function<void()> step) { script_.Then(std::move(step)); }
    // Ends the run: Esc and Yes at the exit question.
    void ThenQuit() {
        // Esc and the answer are two steps because the question has to be on the screen before its
        // text can be checked. The Esc must reach the panels themselves, so any dialog has to be
        // closed by then.
        Then([this] { Keys({ESC}); });
        Then([this] {
            EXPECT_NE(Dump().find(" Exit QUILLDECK ? "), std::string::npos) << Dump();
            Keys({'y'});
        });
    }
    // Pushes the whole sequence within one step, so the run takes the keys one after another with
    // no check of the screens in between.
    void KeysOf(const std::vector<int>& keys) {
        for (int key : keys) Keys({key});
    }
    bool Has(const std::string& text) const { return Dump().find(text) != std::string::npos; }
    // Starts both panels in the test directory and returns the panel run's result: 27 after
    // ThenQuit, frame::kRunRestart when a dialog asked for the screen to be built again.
    int Run() {
        const std::string path = dir_.Path().string();
        const int result = frame::PanelRun(frame::kInitialRunMode, S().panelLayout, &path, &path);
        // A step left over means the run ended earlier than the test expected. The script is then
        // replaced, so that such a leftover cannot run in the next Run of the same test.
        EXPECT_EQ(script_.Left(), 0u) << " steps did not run";
        script_ = testsupport::ScriptSteps{};
        return result;
    }
    // Reads in binary so that offsets in the vector are offsets in the file. A file that cannot be
    // opened gives an empty vector, which the size assertions of the callers catch.
    std::vector<char> SettingsBytes() const {
        std::ifstream in(settingsFile_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testsupport::TempDir dir_{"qd-setup"};
    // Kept apart from dir_, so the settings and their companion files do not turn up in the
    // panels. It must be declared before settingsFile_, whose initializer uses it.
    testsupport::TempDir settings_{"qd-settings"};
    std::string settingsFile_ = settings_ / "quilldeck.SET";

  private:
    // The script gets the current dump along with a callback whose keys back out of nested dialogs
    // and answer Yes to the exit question, so that a run can still be brought to its end.
    void NextStep() {
        script_.Next(Dump(), [this] { Keys({ESC, ESC, ESC, 'y'}); });
    }
    testsupport::ScriptSteps script_;
    std::string saved_;
};

// Each choice: the keys that open it, what it shows preselected, the keys that choose, the field
// it changes and whether the screen is rebuilt (the run ends with the restart).
struct ChoiceCase {
    const char* name;
    std::vector<int> open;
    const char* highlighted;  // the preselected item
    std::vector<int> choose;
    // A function rather than a value, because the field must be read after the run has changed it.
    std::function<int()> field;
    int expected;
    // When true the test queues no quit steps, because the dialog's own choice ends the run.
    bool restart;
};

// Each case is a panel run of its own: open the dialog, check the preselected item, choose, then
// compare the return value and the stored field. In the video mode case, for example, the bar
// starts on " 80 * 25", value 0, and three DOWN and RETURN store 3 and end the run with the
// restart code.
TEST_F(SetupDialogsTest, ChoicesStoreTheirValueAndQueueTheirFollowUp) {
    const std::vector<ChoiceCase> cases = {
        {"display mode", {ALT_S, 'M'}, "Two filelists", {'S'}, [] { return int(S().panelLayout); }, 0, true},
        {"display mode tree",
         {ALT_S, 'M'},
         "Two filelists",
         {'F'},
         [] { return int(S().panelLayout); },
         1,
         true},
        {"command window",
         {ALT_T, 'A'},
         "With command window",
         {DOWN, RETURN},
         [] { return int(S().commandWindowOff); },
         1,
         true},
        {"file display",
         {ALT_T, 'Y'},
         "Short file display",
         {'F'},
         [] { return int(S().fileDisplay); },
         2,
         false},
        {"video mode",
         {ALT_T, 'M'},
         " 80 * 25",
         {DOWN, DOWN, DOWN, RETURN},
         [] { return int(S().videoMode); },
         3,
         true},
        {"sort unsorted", {ALT_T, 'O'}, "Alphabetic", {'U'}, [] { return int(S().sortMode); }, 5, false},
        {"file display kept on Esc",
         {ALT_T, 'Y'},
         "Short file display",
         {ESC},
         [] { return int(S().fileDisplay); },
         0,
         false},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The record outlives the case before, and the item a dialog preselects follows from the
        // stored value, so all five fields go back to the values the highlighted texts belong to.
        S().panelLayout = 3;
        S().commandWindowOff = 0;
        S().fileDisplay = 0;
        S().videoMode = 0;
        S().sortMode = 0;
        Then([&] { KeysOf(c.open); });
        Then([&] {
            // The preselected item is drawn in the pulldown line colour.
            const std::string dump = Dump();
            // The text alone proves nothing, since it may also stand elsewhere on the screen. The
            // search goes on until a row has the text with its first cell in the highlight colour.
            bool found = false;
            for (int row = 0; row < 25 && !found; ++row) {
                const std::size_t col = Console().Text(row).find(c.highlighted);
                found = col != std::string::npos && AttrIs(static_cast<int>(col), row, 1, 1,
                                                           screen::Colour(screen::ColourSlot::pulldownLine));
            }
            EXPECT_TRUE(found) << dump;
            KeysOf(c.choose);
        });
        // After a restart choice the quit steps would never run, and Run would report them as left
        // over.
        if (!c.restart) ThenQuit();
        EXPECT_EQ(Run(), c.restart ? frame::kRunRestart : 27);
        EXPECT_EQ(c.field(), c.expected);
    }
    EXPECT_TRUE(screen::Screen().modeChosen);  // the restart asks the terminal for the mode
    // The mode chosen in the video mode case. The later cases set the record's videoMode back to 0
    // without a restart, and the screen keeps its own 3.
    EXPECT_EQ(screen::Screen().videoMode, 3);
}

}  // namespace

namespace {

// The prompt lines: what they show first, what is typed, what is stored and whether the box
// "Illegal time" answers.
struct LineCase {
    const char* name;
    int item;           // the Setup item's hotkey
    const char* shown;  // the prompt with its prefilled value
    const char* typed;  // replaces the value (the first character clears it)
    int key;            // RETURN or ESC
    // The field's value after the run: the typed number when it is accepted, otherwise the value
    // set before the run, 5 minutes or port 1.
    int stored;
    // Marks the cases with one more step, the one that closes the error box.
    bool illegal;
};

// Minutes are taken up to 9999, while 0, 10000 and "1x" are refused with a box. The printer port
// takes 8 but refuses 0 and 9 without any message, so those cases differ from an accepted entry
// only in the stored value.
TEST_F(SetupDialogsTest, DarkScreenTimeAndPrinterPortTakeOnlyTheirRange) {
    const std::vector<LineCase> cases = {
        {"minutes", 'R', "Time (min) :5", "120", RETURN, 120, false},
        {"most minutes", 'R', "Time (min) :5", "9999", RETURN, 9999, false},
        {"no minutes", 'R', "Time (min) :5", "0", RETURN, 5, true},
        {"too many minutes", 'R', "Time (min) :5", "10000", RETURN, 5, true},
        {"not a number", 'R', "Time (min) :5", "1x", RETURN, 5, true},
        {"minutes kept on Esc", 'R', "Time (min) :5", "7", ESC, 5, false},
        {"port 8", 'T', "Printer Port LPT :1", "8", RETURN, 8, false},
        {"port 9", 'T', "Printer Port LPT :1", "9", RETURN, 1, false},
        {"port 0", 'T', "Printer Port LPT :1", "0", RETURN, 1, false},
        {"port kept on Esc", 'T', "Printer Port LPT :1", "3", ESC, 1, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are prefilled into the prompts, so the texts ":5" and ":1" in the table hold
        // only if each case starts from them.
        S().screenSaverMinutes = 5;
        S().printerPort = 1;
        Then([&] { Keys({ALT_T, c.item}); });
        Then([&] {
            EXPECT_TRUE(Has(c.shown)) << Dump();
            Type(c.typed);
            Keys({c.key});
        });
        // The box waits for a key of its own. Without this step the Esc of ThenQuit would go to
        // the box instead of the panels.
        if (c.illegal) {
            Then([this] {
                EXPECT_TRUE(Has("Illegal time")) << Dump();
                Keys({RETURN});
            });
        }
        ThenQuit();
        EXPECT_EQ(Run(), 27);
        // The hotkey also tells which field the case is about: 'R' is the minutes, 'T' the port.
        EXPECT_EQ(c.item == 'R' ? S().screenSaverMinutes : S().printerPort, c.stored);
    }
}

}  // namespace

namespace {

constexpr int kMainWindow = static_cast<int>(screen::ColourSlot::mainWindow);

// A colour byte holds the background in its high and the foreground in its low four bits, so Light
// grey (7) on Blue (1) is 0x17. UP adds one to the foreground and RIGHT one to the background,
// which gives 0x28. Three LEFT then take the background 2, 1, 0, 15 and eight UP the foreground
// from 8 past 15 to 0, which gives 0xF0.
TEST_F(SetupDialogsTest, TheColourWindowStepsForegroundAndBackgroundAndTheRestartShowsTheColour) {
    Then([this] { Keys({ALT_T, 'C'}); });
    Then([this] {
        // The slots in the dialog's order, then the two colour sets.
        EXPECT_TRUE(Shows(9, 1,
                          {"┌─────Color───────┐", "│Main window      │", "│Main window frame│",
                           "│Pulldown frame   │", "│Pulldown         │", "│Pulldown line    │"}))
            << Dump();
        // These are the last three rows of the list. The colour set test relies on this order when
        // it goes to an item with END and UP.
        EXPECT_TRUE(Shows(10, 21, {"Background       ", "Default-colors   ", "Monochrome-colors"}));
        Keys({'M'});
    });
    Then([this] {
        EXPECT_TRUE(Shows(36, 6, {"FG : Light grey           ", "BG : Blue                "})) << Dump();
        EXPECT_TRUE(Shows(36, 9, {"BG Cursor <>, FG ↑↓"}));
        EXPECT_TRUE(AttrIs(35, 5, 29, 6, 0x17));  // the window in the colour being edited
        Keys({UP, RIGHT});
    });
    Then([this] {
        EXPECT_TRUE(Shows(36, 6, {"FG : Dark grey ", "BG : Green     "})) << Dump();
        EXPECT_TRUE(AttrIs(35, 5, 29, 6, 0x28));
        Keys({LEFT, LEFT, LEFT, UP, UP, UP, UP, UP, UP, UP, UP});  // both wrap: Black on White
    });
    Then([this] {
        EXPECT_TRUE(Shows(36, 6, {"FG : Black     ", "BG : White     "})) << Dump();
        Keys({RETURN});
    });
    // Accepting a colour ends the run by itself, so no quit steps are queued. The colour is kept
    // in the shared screen state, and the run started next draws with it.
    EXPECT_EQ(Run(), frame::kRunRestart);
    EXPECT_EQ(screen::Screen().colours[kMainWindow], 0xF0);

    // After the restart the panels are drawn in it.
    Then([this] {
        EXPECT_TRUE(AttrIs(5, 8, 20, 4, 0xF0)) << Dump();
        // UP changes the colour being edited, so the Esc in the next step has something to
        // discard. The check after the run still expects 0xF0.
        Keys({ALT_T, 'C', 'M', UP});  // Esc keeps the colour, the screen is built again all the same
    });
    Then([this] { Keys({ESC}); });
    EXPECT_EQ(Run(), frame::kRunRestart);
    EXPECT_EQ(screen::Screen().colours[kMainWindow], 0xF0);
}

// Yes loads the chosen set into the slots and ends the run for a restart. No leaves the slots
// alone and returns to the panels, so only that case has to quit by hand.
TEST_F(SetupDialogsTest, TheColourSetsAskFirst) {
    // "^Default-colors" shares its letter with "^Directories", which comes first: chosen by the cursor.
    struct SetCase {
        // END goes to the last item, "Monochrome-colors", and UP from there to "Default-colors".
        // The monochrome set is reached by its letter.
        std::vector<int> item;
        int answer;
        std::uint8_t mainWindow;  // afterwards
        int result;
    };
    const std::vector<SetCase> cases = {
        {{END, UP, RETURN}, 'y', screen::kColourSlotTable[kMainWindow].colour, frame::kRunRestart},
        {{'O'}, 'y', screen::kColourSlotTable[kMainWindow].monochrome, frame::kRunRestart},
        {{END, UP, RETURN}, 'n', 0x0E, 27},
    };
    for (const SetCase& c : cases) {
        // A starting colour the test can recognise: it must still be there after a No, and a Yes
        // must put the set's own value in its place.
        screen::Screen().colours[kMainWindow] = 0x0E;
        Then([&] {
            Keys({ALT_T, 'C'});
            KeysOf(c.item);
        });
        Then([&] {
            EXPECT_TRUE(Has("Execute Function ? ")) << Dump();
            Keys({c.answer});
        });
        if (c.result != frame::kRunRestart) ThenQuit();
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(screen::Screen().colours[kMainWindow], c.mainWindow);
    }
}

// Compares the file byte by byte before and after the save. That checks the position and byte
// order of the changed fields and also that no other part of the record was touched.
TEST_F(SetupDialogsTest, SaveSetupWritesTheChangedBytesAndNothingElse) {
    // Writes the fixture's record first, so that every later difference comes from the dialogs and
    // not from a file that was missing or held other values.
    ASSERT_TRUE(frame::SaveSettings(settingsFile_));
    const std::vector<char> before = SettingsBytes();
    ASSERT_EQ(before.size(), frame::kSetupRecordSize);

    // UP raises the foreground from 7 to 8 and turns 0x17 into 0x18. RETURN ends this run, and the
    // remaining changes are made in a second one on the same record.
    Then([this] { Keys({ALT_T, 'C', 'M', UP, RETURN}); });  // Main window: Dark grey on Blue
    EXPECT_EQ(Run(), frame::kRunRestart);
    Then([this] { Keys({ALT_T, 'T'}); });
    Then([this] { Type("3"), Keys({RETURN}); });
    Then([this] { Keys({ALT_T, 'R'}); });
    // A value above 255 is needed here: going from 5 (0x0005) to 300 (0x012C) changes both bytes
    // of the field, so a swapped or dropped byte would show.
    Then([this] { Type("300"), Keys({RETURN}); });
    Then([this, &before] {
        EXPECT_EQ(SettingsBytes(), before);  // nothing reaches the file before it is saved
        Keys({ALT_T, 'S'});
    });
    ThenQuit();
    EXPECT_EQ(Run(), 27);

    const std::vector<char> after = SettingsBytes();
    ASSERT_EQ(after.size(), before.size());
    // The offsets of all differing bytes. Comparing the whole list, not just the expected places,
    // is what proves that nothing else changed.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) changed.push_back(i);
    }
    // colours[2], screenSaverMinutes (300 = 0x012C), printerPort.
    EXPECT_EQ(changed, (std::vector<std::size_t>{2, 598, 599, 3058}));
    EXPECT_EQ(static_cast<std::uint8_t>(after[2]), 0x18);
    // The low byte comes first in the file: 0x2C at 598 and 0x01 at 599 make 0x012C.
    EXPECT_EQ(static_cast<std::uint8_t>(after[598]), 0x2C);
    EXPECT_EQ(static_cast<std::uint8_t>(after[599]), 0x01);
    EXPECT_EQ(after[3058], 3);
}

}  // namespace

namespace {

using frame::keys::ALT_F9;

// The dialog has three pages of six keys, F5 to F10. Page 1 lies in functionKeys1, pages 2 and 3
// share functionKeys23, so the first key of page 3 is entry 6 there. The dialog is walked through
// all pages and back, and then the same labels are looked up in the key bar.
TEST_F(SetupDialogsTest, FunctionKeyPagesStepAndTheirLabelsShowOnTheUserPages) {
    // Labels put into the record beforehand show that the form is filled from it: entry 1 is F6 on
    // page 1, entry 0 of the other array is F5 on page 2.
    std::strcpy(S().functionKeys1[1].comment, "Old");
    std::strcpy(S().functionKeys23[0].comment, "P2");
    Then([this] { Keys({ALT_T, 'F'}); });
    Then([this] {
        EXPECT_TRUE(Shows(14, 2, {"┌────────────────── Define Function Keys ───"})) << Dump();
        EXPECT_TRUE(Shows(
            14, 3, {"│Comment :     ", "│F05       :   ", "├──", "│Comment :     Old", "│F06       : "}));
        EXPECT_TRUE(Shows(15, 21, {"<Next Functionkeys>", "< RETURN > < TAB > < SHIFT TAB > < ESC >"}));
        Type("Bld1");
        Keys({TAB});
        Type("make %");
        // The cursor is in the command field after the TAB. The first UP goes back to the comment,
        // the second wraps round to the button at the end of the form, and RETURN presses it.
        Keys({UP, UP, RETURN});  // the button: page 2, the same labels
    });
    Then([this] {
        EXPECT_TRUE(Shows(14, 3, {"│Comment :     P2 ", "│F05       :    ", "├──", "│Comment :      "}))
            << Dump();
        Type("Pg2");
        // One UP is enough here, because typing the comment left the cursor in the first field.
        Keys({UP, RETURN});  // page 3
    });
    Then([this] {
        EXPECT_TRUE(Shows(14, 3, {"│Comment :      "})) << Dump();
        Type("123456789");   // a comment holds 8 characters
        Keys({UP, RETURN});  // back to page 1
    });
    Then([this] {
        EXPECT_TRUE(Shows(14, 3, {"│Comment :     Bld1", "│F05       :   make %"})) << Dump();
        Keys({ESC});  // what was typed stays: the fields are the settings' own
    });
    Then([this] { Keys({CTRL_F10}); });  // user page 1
    Then([this] {
        EXPECT_TRUE(Shows(31, 24, {"5Bld1"})) << Dump();
        // F6 starts at column 38 and F5 at 31, which leaves seven cells for F5: its digit and six
        // characters of the label. That is why "12345678" appears as "5123456" on the third page.
        EXPECT_TRUE(Shows(38, 24, {"6Old"}));
        Keys({CTRL_F10});
    });
    Then([this] {
        EXPECT_TRUE(Shows(31, 24, {"5Pg2"})) << Dump();
        Keys({CTRL_F10});
    });
    Then([this] {
        EXPECT_TRUE(Shows(31, 24, {"5123456"})) << Dump();  // as much as fits before F6
        Keys({CTRL_F10});
    });
    ThenQuit();
    EXPECT_EQ(Run(), 27);
    EXPECT_STREQ(S().functionKeys1[0].comment, "Bld1");
    EXPECT_STREQ(S().functionKeys1[0].command, "make %");
    EXPECT_STREQ(S().functionKeys1[1].comment, "Old");
    EXPECT_STREQ(S().functionKeys23[0].comment, "Pg2");
    // The ninth character was dropped while typing, but all eight others are stored, although the
    // key bar has room for only six.
    EXPECT_STREQ(S().functionKeys23[6].comment, "12345678");
}

// Follows one directory through the whole chain: typed into the form, found in the record, offered
// in the list behind Alt+F9 and finally entered by the panel, whose prompt then names it.
TEST_F(SetupDialogsTest, AHotKeyDirectoryIsReachedThroughTheChangeDirectoryDialog) {
    const std::string sub = dir_ / "sub";
    Then([this, sub] { Keys({ALT_T, 'D'}); });
    Then([this, sub] {
        EXPECT_TRUE(Has(" Define Directories ")) << Dump();
        EXPECT_TRUE(Shows(10, 5, {"CTRL-F01  : ", "CTRL-F02  : ", "CTRL-F03  : "}));
        EXPECT_TRUE(Shows(10, 14, {"CTRL-F10  : ", std::string(input::kFormKeysLine)}));
        // Two DOWN lead to the third field, CTRL-F03, which is entry 2 of directoryHotkeys because
        // the array counts from 0.
        Keys({DOWN, DOWN});
        Type(sub);
        Keys({RETURN});
    });
    Then([this, sub] {
        EXPECT_EQ(std::string(S().directoryHotkeys[2]), sub);
        Keys({ALT_F9});
    });
    Then([this, sub] {
        EXPECT_TRUE(Has(" CTRL-F3  " + sub + " ")) << Dump();
        Keys({RETURN});
    });
    Then([this, sub] {
        EXPECT_TRUE(Has(sub + ">")) << Dump();
        // Esc is pushed together with the prompt check, so only the answer is left for the last
        // step and ThenQuit is not used.
        Keys({ESC});
    });
    Then([this] { Keys({'y'}); });
    EXPECT_EQ(Run(), 27);
}

TEST_F(SetupDialogsTest, SeveralSettingsInTheirOrderWithTheirTopics) {
    // The options in the order of the form; their help topics are 620 plus the option's number.
    const std::vector<std::pair<int, std::string>> order = {
        {0, " Confirmation before deleting files/directories"},
        {1, " Confirmation before ending the program"},
        {2, " Confirmation before creating a directory"},
        {5, " Confirmation before overwriting existing files"},
        {6, " Refresh tree automatic without question"},
        {4, " Show readonly message on editorstart"},
        {11, " Confirmation before deleting multiple files"},
        {8, " Confirmation before deleting subdirectories"},
        {9, " Copy extended attributes with files"},
        {10, " Convert filename while copying HPFS<->FAT"},
        {12, " Refresh filelist after command"},
        {3, " Wait after command execution on a key"},
        {7, " Create backup files in editor (*.bak)"},
        {13, " Show the pulldown in first line"},
        {14, " Delete also readonly files"},
        {16, " Overwrite readonly files"},
        {15, " Return to previous directories on startup"},
        {17, " Copy file attributes with files "},
        {18, " Show also hidden files"},
        {19, " Ignore file size during file compare "},
    };
    // The letter would stop at " ^Colors", so the item is reached by the cursor as the last but
    // one of the menu.
    Then([this] { Keys({ALT_T, END, UP, RETURN}); });  // " ^Confirmations" shares its letter with " ^Colors"
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The index is captured by value, because the step runs only inside Run, when the loop and
        // its variable are gone.
        Then([this, &order, i] {
            const std::string row = Console().Text(10, 3 + static_cast<int>(i), 60);
            EXPECT_EQ(row.find(order[i].second), 0u) << Dump();
            // Option 1 is the only one the fixture switched on, so exactly that line must show
            // YES.
            EXPECT_NE(row.find(order[i].first == 1 ? "[YES]" : "[NO ]"), std::string::npos) << row;
            Keys({F1});
        });
        Then([this, &order, i] {
            EXPECT_TRUE(Has("HELP " + std::to_string(620 + order[i].first) + "─")) << Dump();
            // Esc closes the help and TAB goes to the next line. After the last line TAB wraps
            // round, so the step behind the loop starts from the first line again.
            Keys({ESC, TAB});
        });
    }
    Then([this] {
        EXPECT_TRUE(Shows(10, 23, {std::string(input::kFormKeysLine)})) << Dump();
        Keys({DOWN, DOWN, DOWN, SPACE});  // the fourth field, option 5, straight into the record
    });
    Then([this] {
        // Checked while the form is still open: the toggle reaches the record at once, without
        // waiting for the form to be accepted.
        EXPECT_EQ(S().options[5], 1);
        EXPECT_NE(Console().Text(6).find("[YES]"), std::string::npos) << Dump();
        // Two SPACE switch option 5 off and on again. Two UP go from the fourth line to the
        // second, option 1, and SPACE clears it before Esc leaves the form.
        Keys({SPACE, SPACE, UP, UP, SPACE, ESC});  // and option 1 off: no question at the end
    });
    // With option 1 off, a single Esc ends the run. ThenQuit would wait here for a question that
    // is not asked.
    Then([this] { Keys({ESC}); });
    EXPECT_EQ(Run(), 27);
    EXPECT_EQ(S().options[5], 1);
    EXPECT_EQ(S().options[1], 0);
}

struct ProgramCase {
    int item;
    const char* prompt;
    const char* typed;
    int key;
    // Returns a pointer into the live record, which is read after the run.
    std::function<const char*()> field;
    const char* stored;
    const char* warned;  // the program named in the warning, or nullptr
};

// The check looks only at the first word: "sh -c ..." passes because sh is found, whatever follows
// it. "/tmp" exists but is a directory, so it is warned about. A warning does not undo the entry,
// the text is stored all the same.
TEST_F(SetupDialogsTest, ProgramsAreStoredAndCheckedByTheirFirstWord) {
    // An older value that typing must replace as a whole. The table then visits the viewer twice
    // and does not reset it in between: the last case presses Esc and expects the text stored by
    // the second.
    std::strcpy(S().viewerProgram, "less");
    const std::vector<ProgramCase> cases = {
        {'E', "Editor :", "sh -c 'vi \"$1\"'", RETURN, [] { return S().editorProgram; }, "sh -c 'vi \"$1\"'",
         nullptr},
        {'V', "View   :", "qd-no-such-viewer -x", RETURN, [] { return S().viewerProgram; },
         "qd-no-such-viewer -x", "qd-no-such-viewer"},
        {'W', "Wordprocessing :", "/bin/sh -e", RETURN, [] { return S().wordProcessorProgram; }, "/bin/sh -e",
         nullptr},
        {'H', "Hex-Editor :", "/tmp", RETURN, [] { return S().hexEditorProgram; }, "/tmp", "/tmp"},
        {'I', "File Differences :", "sh", RETURN, [] { return S().fileDifferencesProgram; }, "sh", nullptr},
        {'V', "View   :", "more", ESC, [] { return S().viewerProgram; }, "qd-no-such-viewer -x", nullptr},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.prompt);
        Then([&] { Keys({ALT_T, 'P'}); });
        Then([&] {
            EXPECT_TRUE(Shows(20, 5,
                              {" Editor          ", " View            ", "Wordprocessing   ",
                               " File Differences", "Hexedit          "}))
                << Dump();
            Keys({c.item});
        });
        Then([&] {
            EXPECT_TRUE(Has(c.prompt)) << Dump();
            Type(c.typed);
            Keys({c.key});
        });
        // The warning has to be closed by a key of its own before the quit steps can reach the
        // panels.
        if (c.warned) {
            Then([&] {
                EXPECT_TRUE(Has(std::string("Command '") + c.warned + "' not executable,")) << Dump();
                EXPECT_TRUE(Has("Please check the syntax !"));
                Keys({RETURN});
            });
        }
        ThenQuit();
        EXPECT_EQ(Run(), 27);
        EXPECT_STREQ(c.field(), c.stored);
    }
}

}  // namespace

namespace {

TEST(SetupText, IsCutToItsFieldOnACharacterBoundary) {
    // Room for eight bytes and the terminating zero.
    char field[9];
    // The "a" takes one byte and each "ä" two, so eight bytes would end in the middle of the
    // fourth "ä". The cut goes back to the last whole character and keeps seven.
    frame::StoreText(field, "a\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4");  // "aääää": 9 bytes
    EXPECT_STREQ(field, "a\xC3\xA4\xC3\xA4\xC3\xA4");              // the last "ä" does not fit whole
    frame::StoreText(field, "12345678");
    EXPECT_STREQ(field, "12345678");
    frame::StoreText(field, "x");
    // The field held "12345678" before. Comparing all nine bytes shows that no rest of the longer
    // text is left behind the new one.
    EXPECT_EQ(std::string(field, 9), std::string("x\0\0\0\0\0\0\0\0", 9));  // zero-filled behind
}

}  // namespace

namespace {

std::vector<std::string> gEdited;
// Stands in for the editor: it notes the path and returns at once, so the panel run goes on to the
// next step without an editor to close.
void RecordEdit(const std::string& path) {
    gEdited.push_back(path);
}

// Three menu items hand a file beside the settings to the editor. The first two open a fixed file,
// the third lets the user pick one in a selector first. The recorded paths must come in the order
// the items were used.
TEST_F(SetupDialogsTest, CompanionFilesAndUserMenusGoToTheEditor) {
    std::ofstream(settings_ / "menu.dat") << "x\n";
    std::ofstream(settings_ / "notes.txt") << "x\n";
    // The sample menu shipped beside the settings would be the last of the list.
    std::remove((settings_ / "quilldeck.DAT").c_str());
    gEdited.clear();
    // The hook is shared by the whole process, so the editor that was set before is kept and put
    // back after the run.
    const frame::SetupEditor internal = frame::SetSetupEditor(RecordEdit);
    Then([this] { Keys({ALT_S, 'P'}); });  // Special > Preferences
    Then([this] { Keys({ALT_T, 'H'}); });  // Setup > Archiver
    Then([this] { Keys({ALT_S, 'D'}); });  // Special > Define userpulldown: the file selector
    Then([this] {
        EXPECT_TRUE(Has("│menu    .dat ")) << Dump();
        EXPECT_FALSE(Has("notes")) << Dump();  // only user menu definitions
        // END goes to the last entry of the selector, which must be menu.dat for the final
        // comparison to hold.
        Keys({END, RETURN});
    });
    ThenQuit();
    EXPECT_EQ(Run(), 27);
    frame::SetSetupEditor(internal);
    EXPECT_EQ(gEdited, (std::vector<std::string>{settings_ / "quilldeck.pre", settings_ / "quilldeck.ase",
                                                 settings_ / "menu.dat"}));
}

}  // namespace
