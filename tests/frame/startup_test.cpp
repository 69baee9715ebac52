/*
 * Checks how the program starts, from the pure helpers for switches, texts and paths up to
 * complete calls of RunProgram on a headless console. For most complete starts FakePanelRun takes
 * the place of the panels: it notes in gRuns what it was given and what the screen showed, and
 * returns the next code from gResults, which decides whether the program starts another run, shows
 * the user menu or ends. FakeUserMenu does the same for the menu. These globals are shared by the
 * tests, so StartupRunTest resets them before each one and points gConsole at the current console,
 * which the fake reads. One test uses the real panels, and the last one ends a child process.
 */
#include "frame/startup.hpp"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "menus/menu.hpp"
#include "platform/drives.hpp"
#include "platform/signals.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadBytes;

// Sets or unsets an environment variable for the lifetime of the guard.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied, because the memory getenv points
    // to may change with the next setenv, and an empty optional tells an unset variable from one
    // set to nothing.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Two guards may hold the same variable if they are destroyed in reverse order, as scopes do:
    // the inner one gives back the outer one's value, the outer one the original.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Puts a program name in front, because argument 0 is the name and not a switch. Each call starts
// from a fresh StartupState, so nothing carries over between cases.
frame::StartupState Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "quilldeck");
    frame::StartupState state;
    frame::ParseArguments(static_cast<int>(args.size()), args.data(), state);
    return state;
}

// A size switch without a usable number still counts as given and leaves 0, and "/s100x" takes the
// leading 100. "/srv/notes.txt" and "/Zeta/File" begin like size switches but are taken as files.
// A lone "a" is not taken as a file, and of several file names the last one wins.
TEST(StartupArguments, SwitchTable) {
    struct Case {
        std::vector<const char*> args;
        int cols;
        int rows;
        bool sizeGiven;
        // Empty when the switch is missing or, as with a bare "/1", has no directory behind it.
        // The directory keeps its case although the switches are read in any case.
        std::optional<std::string> left;
        std::optional<std::string> right;
        std::optional<std::string> edit;
    };
    const Case cases[] = {
        {{"/s132", "/z50"}, 132, 50, true, {}, {}, {}},
        {{"/S", "/Z"}, 0, 0, true, {}, {}, {}},
        {{"/Sxyz"}, 0, 0, true, {}, {}, {}},
        {{"/s100x"}, 100, 0, true, {}, {}, {}},
        {{"/zbt40", "/win", "/lfn", "/FS"}, 0, 0, false, {}, {}, {}},
        {{"/1"}, 0, 0, false, {}, {}, {}},
        {{"/1/tmp/Src", "/2x"}, 0, 0, false, "/tmp/Src", "x", {}},
        {{"readme.txt"}, 0, 0, false, {}, {}, "readme.txt"},
        {{"a"}, 0, 0, false, {}, {}, {}},
        {{"one.txt", "/unknown", "two.txt"}, 0, 0, false, {}, {}, "two.txt"},
        {{"/srv/notes.txt"}, 0, 0, false, {}, {}, "/srv/notes.txt"},
        {{"/z50", "/Zeta/File"}, 0, 50, true, {}, {}, "/Zeta/File"},
        {{"/2/srv/b", "/1/srv/a"}, 0, 0, false, "/srv/a", "/srv/b", {}},
    };
    for (const Case& c : cases) {
        const frame::StartupState s = Parse(c.args);
        const std::string where = ::testing::PrintToString(c.args);
        EXPECT_EQ(s.screenCols, c.cols) << where;
        EXPECT_EQ(s.screenRows, c.rows) << where;
        EXPECT_EQ(s.sizeGiven, c.sizeGiven) << where;
        EXPECT_EQ(s.leftStart, c.left) << where;
        EXPECT_EQ(s.rightStart, c.right) << where;
        EXPECT_EQ(s.fileToEdit, c.edit) << where;
    }
}

TEST(StartupArguments, FlagsInAnyCase) {
    // "/WIN" is accepted but sets none of the flags, which gives a state with all of them off to
    // compare with.
    const frame::StartupState none = Parse({"/WIN"});
    EXPECT_FALSE(none.asciiFrames || none.allocationDebug || none.directoryTrace || none.keyboardTest ||
                 none.userMenuFirst || none.fileOpenLog);
    const frame::StartupState s = Parse({"/asc", "/Deb", "/fs", "/tSt", "/men", "/fdeb"});
    EXPECT_TRUE(s.asciiFrames);
    EXPECT_TRUE(s.allocationDebug);
    EXPECT_TRUE(s.directoryTrace);
    EXPECT_TRUE(s.keyboardTest);
    EXPECT_TRUE(s.userMenuFirst);
    EXPECT_TRUE(s.fileOpenLog);
    EXPECT_FALSE(s.sizeGiven);
    EXPECT_EQ(frame::UpperAscii("/s\xc3\xa4x"), "/S\xc3\xa4X");  // only ASCII letters change
}

// The release is cut after its second number, at a further dot or at any other character:
// "6.1.0-18-amd64" and "6.1-rc3" both give 6.1. If a part is missing, what is there is used. The
// last check reads the system the test runs on and therefore needs Linux.
TEST(StartupText, OsText) {
    EXPECT_EQ(frame::FormatOsText("Linux", "6.1.0-18-amd64"), "Linux 6.1");
    EXPECT_EQ(frame::FormatOsText("Linux", "5.15"), "Linux 5.15");
    EXPECT_EQ(frame::FormatOsText("Linux", "6.1-rc3"), "Linux 6.1");
    EXPECT_EQ(frame::FormatOsText("Linux", "6"), "Linux 6");
    EXPECT_EQ(frame::FormatOsText("Linux", ""), "Linux");
    EXPECT_EQ(frame::FormatOsText(std::string(300, 'x'), "6.1").size(), frame::kOsTextMax);
    EXPECT_EQ(frame::OsText().rfind("Linux ", 0), 0u);
}

// The title swaps foreground and background: 0x1B becomes 0xB1. If both halves are equal, as in
// 0x77 or 0x00, the swapped value would still be text in its own background colour, so 0x4F is
// used instead.
TEST(StartupText, TitleAttribute) {
    EXPECT_EQ(frame::TitleAttribute(0x1B), 0xB1);
    EXPECT_EQ(frame::TitleAttribute(0x70), 0x07);
    EXPECT_EQ(frame::TitleAttribute(0x77), 0x4F);
    EXPECT_EQ(frame::TitleAttribute(0x00), 0x4F);
}

// The name comes from the last path component with its extension replaced by ".SET". A dot at the
// very start belongs to the name, so ".qd" keeps it, while the empty extension of "qd." is
// dropped.
TEST(SettingsLocation, FileNameFromProgramName) {
    const std::pair<const char*, const char*> cases[] = {
        {"quilldeck", "quilldeck.SET"},
        {"./build/quilldeck", "quilldeck.SET"},
        {"/usr/local/bin/qd2.exe", "qd2.SET"},
        {"/home/ann/.local/bin/quilldeck", "quilldeck.SET"},  // a "." in the directory is no extension
        {"qd.", "qd.SET"},
        {".qd", ".qd.SET"},
    };
    for (const auto& [program, name] : cases) EXPECT_EQ(frame::SettingsFileName(program), name) << program;
}

TEST(SettingsLocation, FilesBesideTheSettings) {
    EXPECT_EQ(frame::TreeDirectoryOf("/home/ann/.config/quilldeck/quilldeck.SET"), "/home/ann/.config/quilldeck/QD.TRE");
    EXPECT_EQ(frame::ExitCommandPathOf("/opt/qd/qd2.SET"), "/opt/qd/__qdcd.cmd");
    // For a settings file in the root directory the result must not begin with two slashes.
    EXPECT_EQ(frame::ExitCommandPathOf("/qd2.SET"), "/__qdcd.cmd");
}

class SettingsDirectoryTest : public ::testing::Test {
protected:
    std::string Path(const std::string& rel) const { return (root_ / rel).string(); }
    testsupport::TempDir temp_{"qd-startup"};
    // Refers to the path inside temp_, so it has to be declared after it.
    const fs::path& root_ = temp_.Path();
};

// An existing directory named by QD wins. Only the part before the first semicolon counts, a
// trailing slash is not doubled, and "~" is replaced by HOME. The file name still comes from the
// program name, as "qd2.SET" shows.
TEST_F(SettingsDirectoryTest, QdChoosesTheDirectory) {
    fs::create_directories(Path(".config/quilldeck"));
    const std::string dotted = Path(".config/quilldeck");
    EXPECT_EQ(frame::SettingsPathFor(&dotted, "quilldeck", "/usr/bin/quilldeck"), dotted + "/quilldeck.SET");
    const std::string list = Path(".config/quilldeck") + ";/elsewhere;x";
    EXPECT_EQ(frame::SettingsPathFor(&list, "/usr/bin/qd2.exe", ""), dotted + "/qd2.SET");
    const std::string slash = dotted + "/";
    EXPECT_EQ(frame::SettingsPathFor(&slash, "quilldeck", ""), dotted + "/quilldeck.SET");
    // Set only now, because the tilde case is the first one here that needs HOME.
    ScopedEnv home("HOME", root_.c_str());
    const std::string tilde = "~/.config/quilldeck";
    EXPECT_EQ(frame::SettingsPathFor(&tilde, "quilldeck", ""), dotted + "/quilldeck.SET");
}

// Goes down the order of choice: a QD directory that does not exist or is empty leads to the
// configuration directory, which is created on the way. An unset QD, passed as null, tries the
// program's own directory first.
TEST_F(SettingsDirectoryTest, FallsBackToTheConfigDirectory) {
    ScopedEnv xdg("XDG_CONFIG_HOME", Path("xdg").c_str());
    const std::string missing = Path("gone");
    EXPECT_EQ(frame::ChooseSettingsDirectory(&missing, "/usr/bin/quilldeck"), Path("xdg/quilldeck"));
    EXPECT_TRUE(fs::is_directory(Path("xdg/quilldeck")));
    const std::string empty;
    EXPECT_EQ(frame::ChooseSettingsDirectory(&empty, "/usr/bin/quilldeck"), Path("xdg/quilldeck"));
    // QD unset: the program's directory when writable, else the configuration directory.
    fs::create_directories(Path("bin"));
    EXPECT_EQ(frame::SettingsPathFor(nullptr, "qd", Path("bin/quilldeck")), Path("bin/qd.SET"));
    // There is no "nobin" directory, so nothing could be written beside the program and the
    // configuration directory is used.
    EXPECT_EQ(frame::SettingsPathFor(nullptr, "qd", Path("nobin/quilldeck")), Path("xdg/quilldeck/qd.SET"));
    // A relative XDG_CONFIG_HOME is ignored.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative");
    ScopedEnv home("HOME", root_.c_str());
    // The inner guard has replaced the absolute XDG value by a relative one, so the path is now
    // built from HOME.
    EXPECT_EQ(frame::ConfigDirectory(), Path(".config/quilldeck"));
}

// Lets a real shell run the written file for names full of shell syntax. Each name must come back
// unchanged from pwd, and none of the commands inside the names may run.
TEST(ExitCommandFile, HostileNamesComeBackThroughTheShell) {
    const testsupport::TempDir temp{"qd-startup"};
    const fs::path& root = temp.Path();
    const std::vector<std::string> names = {
        "plain",
        "it's got 'quotes' and \"doubles\"",
        "spaces  and\ttab",
        "$HOME and ${PATH} and `touch marker1`",
        "$(touch marker2); touch marker3",
        "line\nbreak\n",
        "'",
        "-starts-with-dash",
    };
    for (const std::string& name : names) {
        const fs::path dir = root / name;
        ASSERT_TRUE(fs::create_directory(dir)) << name;
        const std::string settings = (root / "quilldeck.SET").string();
        // Each pass writes the same file again, so the write also has to replace what the previous
        // name left there.
        ASSERT_TRUE(frame::WriteExitCommandFile(settings, dir.string()));
        const std::string file = (root / frame::kExitCommandFileName).string();
        EXPECT_EQ(frame::ExitCommandText(dir.string()).back(), '\n');
        // The directory is printed with a terminating "x" so that trailing newlines survive $(...).
        const std::string command = "cd / && sh -c '. \"$1\" && pwd && echo x' sh " + frame::ShellQuote(file);
        // The command starts in the root directory, so pwd can only print the wanted path if the
        // file really changed the directory. The parts are joined with &&, so a failing one also
        // shows in the exit status.
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[256];
        // Reads until fread returns 0. The length is passed along with the buffer, because the
        // buffer is not terminated by a zero.
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        EXPECT_EQ(pclose(pipe), 0) << name;
        // pwd adds one newline and echo prints the x after it. For the name "line\nbreak\n" the
        // output therefore has two newlines in a row before the x.
        EXPECT_EQ(out, dir.string() + "\nx\n") << name;
    }
    // The touch commands in the names would have left these files in the root directory or in the
    // test's own directory.
    for (const char* marker : {"marker1", "marker2", "marker3"}) {
        EXPECT_FALSE(fs::exists(fs::path("/") / marker)) << marker;
        EXPECT_FALSE(fs::exists(root / marker)) << marker;
    }
}

TEST(ExitCommandFile, AFailedWriteLeavesNoStaleFile) {
    const testsupport::TempDir temp{"qd-startup"};
    const std::string settings = (temp.Path() / "quilldeck.SET").string();
    ASSERT_TRUE(frame::WriteExitCommandFile(settings, "/usr"));
    // A file-size limit makes the next write fail, for root too.
    bool written = true;
    {
        // The limit holds only inside this block, so it is lifted again before the results are
        // checked. Whether it could be set is asserted first, as the test would prove nothing
        // without it.
        testsupport::FileSizeLimit limit(0);
        ASSERT_TRUE(limit.Set());
        written = frame::WriteExitCommandFile(settings, "/tmp");
    }
    EXPECT_FALSE(written);
    // The file of the earlier run would send the shell back to /usr.
    EXPECT_FALSE(fs::exists(temp.Path() / frame::kExitCommandFileName));
}

// Whole start-ups on the headless console with fake panel runs.

struct RunRecord {
    // What one panel run was given and found. The start directories stay empty when the program
    // passed null, which is different from passing an empty text.
    int mode = 0;
    int layout = 0;
    std::optional<std::string> left;
    std::optional<std::string> right;
    int cols = 0;
    int rows = 0;
    // Whether the user menu ran since the panel run before this one, not whether it ran at any
    // time.
    bool menuRanBefore = false;
};

std::vector<RunRecord> gRuns;
std::vector<int> gResults;  // what the next runs return, in order
int gMenuRuns = 0;
bool gMenuStandAlone = false;
std::string gMenuSettingsPath;
platform::HeadlessConsole* gConsole = nullptr;
std::string gTitleRow;
std::uint8_t gTitleAttr = 0;
std::uint8_t gOsAttr = 0;

// Takes the place of the panels: it records its arguments, the screen size and the title row as
// they are at the moment the panels would take over, and then returns the next queued code.
int FakePanelRun(int mode, int layout, const std::string* left, const std::string* right) {
    RunRecord r;
    r.mode = mode;
    r.layout = layout;
    if (left) r.left = *left;
    if (right) r.right = *right;
    r.cols = screen::Screen().screenCols;
    r.rows = screen::Screen().screenRows;
    static int menuRunsSeen = 0;
    // The static counter outlives a test while gMenuRuns starts again from 0. An empty gRuns marks
    // the first run of a series, so the counter is set back there; an old, higher count would hide
    // a menu call.
    if (gRuns.empty()) menuRunsSeen = 0;
    r.menuRanBefore = gMenuRuns > menuRunsSeen;
    menuRunsSeen = gMenuRuns;
    gRuns.push_back(r);
    gTitleRow = gConsole->Text(1);
    gTitleAttr = gConsole->Attr(52, 1);
    gOsAttr = gConsole->Attr(gConsole->Cols() - 1, 1);
    // With no code left it returns 27, which ends the program, so a test that queues nothing gets
    // exactly one run.
    const int result = gResults.empty() ? 27 : gResults.front();
    if (!gResults.empty()) gResults.erase(gResults.begin());
    return result;
}

void FakeUserMenu(const std::string& settingsPath) {
    ++gMenuRuns;
    // Read while the menu is running, because the program clears the flag again afterwards.
    gMenuStandAlone = menus::StandAlone();
    gMenuSettingsPath = settingsPath;
}

// Runs the whole program against a temporary directory named by QD, so that everything a start
// writes beside its settings lands there and is removed with it.
class StartupRunTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        qd_.emplace("QD", dir_.c_str());
        frame::Setup() = frame::SetupRecord{};
        gRuns.clear();
        gResults.clear();
        gMenuRuns = 0;
        gMenuStandAlone = false;
        gConsole = &Console();
        frame::SetUserMenuRun(FakeUserMenu);
    }
    // Undoes what a start sets for the whole process, such as the frame characters of "/asc" and
    // the help handler, so the next test begins without it.
    void TearDown() override {
        frame::SetUserMenuRun(nullptr);
        input::SetShowKeyCodes(false);
        input::SetHelpHandler(nullptr);
        screen::ResetFrameSets();
        ScreenTest::TearDown();
    }
    // Builds the argument list as main receives it, with the program name first and a null pointer
    // behind the last argument. The count leaves that null out, hence the minus one.
    int Run(std::vector<const char*> args, frame::PanelRunFn panelRun = FakePanelRun) {
        args.insert(args.begin(), "quilldeck");
        args.push_back(nullptr);
        return frame::RunProgram(static_cast<int>(args.size()) - 1, const_cast<char**>(args.data()), panelRun);
    }
    // Gives the test a screen of another size. gConsole is taken again afterwards, because
    // FakePanelRun reads the title row through it.
    void Restart(int cols, int rows) {
        StartScreen(cols, rows);
        gConsole = &Console();
    }
    std::string Path(const std::string& rel) const { return (dir_ / rel).string(); }
    testsupport::TempDir temp_{"qd-startup"};
    const fs::path& dir_ = temp_.Path();
    // Declared last and so destroyed first: QD has its old value back before the temporary
    // directory is removed.
    std::optional<ScopedEnv> qd_;
};

// Follows one plain start from the arguments given to the panels, over the title row, to the files
// left behind. "/deb" is given because the heap report is checked too.
TEST_F(StartupRunTest, StartsRunsOnceAndShutsDown) {
    EXPECT_EQ(Run({"/deb"}), 0);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].mode, 15);
    EXPECT_EQ(gRuns[0].layout, 3);
    EXPECT_FALSE(gRuns[0].left || gRuns[0].right);  // no previous-directories file yet
    EXPECT_EQ(gMenuRuns, 0);

    // The title window at column 53 of row 2, the OS window at the right edge of that row.
    const std::string os = frame::OsText();
    EXPECT_EQ(gTitleRow.substr(52, 15), frame::kTitleText);
    // The text stands at the right edge with one blank behind it. "Linux 6.1", for example, has 9
    // characters and starts at column 70 of an 80 column row.
    EXPECT_EQ(gTitleRow.substr(80 - os.size() - 1), os + " ");
    EXPECT_EQ(gTitleAttr, frame::TitleAttribute(screen::Colour(screen::ColourSlot::background)));
    EXPECT_EQ(gOsAttr, screen::Colour(screen::ColourSlot::pulldown));

    // The settings were written back at start, beside them the tree directory, the exit command
    // file and the heap report.
    const std::string settings = Path("quilldeck.SET");
    EXPECT_EQ(frame::Startup().settingsPath, settings);
    EXPECT_EQ(frame::SettingsPath(), settings);
    EXPECT_EQ(fs::file_size(settings), frame::kSetupRecordSize);
    EXPECT_TRUE(fs::is_directory(Path("QD.TRE")));
    EXPECT_EQ(ReadBytes(Path("__qdcd.cmd")), frame::ExitCommandText(platform::CurrentDirectory()));
    EXPECT_NE(ReadBytes(Path("_dumpmem.zb")).find("in use"), std::string::npos);
    EXPECT_EQ(menus::HelpFile(), Path("quilldeck.hlp"));
    EXPECT_TRUE(Console().Suspended());  // the terminal is given back
}

TEST_F(StartupRunTest, RestartsOn170AndRunsTheUserMenuOn187) {
    // 170 asks for another panel run, 187 for the user menu and then another run, and 5 ends the
    // program. That makes four runs with one menu call, between the second and the third.
    gResults = {170, 187, 170, 5};
    EXPECT_EQ(Run({"/1/left", "/2/right"}), 0);
    ASSERT_EQ(gRuns.size(), 4u);
    EXPECT_EQ(gMenuRuns, 1);
    EXPECT_FALSE(gRuns[0].menuRanBefore);
    EXPECT_FALSE(gRuns[1].menuRanBefore);
    EXPECT_TRUE(gRuns[2].menuRanBefore);  // after 187 only
    EXPECT_FALSE(gRuns[3].menuRanBefore);
    EXPECT_TRUE(gMenuStandAlone);
    // The menu ran with the flag on, so this shows that the program switched it off again and did
    // not leave it on for the panels.
    EXPECT_FALSE(menus::StandAlone());
    EXPECT_EQ(gMenuSettingsPath, Path("quilldeck.SET"));
    // The start directories are passed to every run, not only to the first one.
    for (const RunRecord& r : gRuns) {
        EXPECT_EQ(r.left, "/left");
        EXPECT_EQ(r.right, "/right");
    }
}

// The menu comes before the first run only. The 170 causes a restart, which must not bring the
// menu up again, so the count stays at 1.
TEST_F(StartupRunTest, UserMenuFirstSwitch) {
    gResults = {170, 27};
    Run({"/MEN"});
    ASSERT_EQ(gRuns.size(), 2u);
    EXPECT_EQ(gMenuRuns, 1);
    EXPECT_TRUE(gRuns[0].menuRanBefore);
}

TEST_F(StartupRunTest, PreviousDirectoriesReplaceTheSwitches) {
    fs::create_directories(Path("a b"));
    fs::create_directories(Path("c"));
    // The first line is the left directory, the second the right one. The name "a b" shows that a
    // line is taken whole and not split at the blank.
    std::ofstream(Path("quilldeck.__S")) << Path("a b") << "\n" << Path("c") << "\n";
    Run({"/1/x", "/2/y"});
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].left, Path("a b"));
    EXPECT_EQ(gRuns[0].right, Path("c"));

    // An empty second line leaves /2 in force; with option 15 off the file is not read at all.
    std::ofstream(Path("quilldeck.__S")) << Path("a b") << "\n\n";
    // Emptied so that index 0 is the run that follows and not the one above.
    gRuns.clear();
    Run({"/1/x", "/2/y"});
    EXPECT_EQ(gRuns[0].left, Path("a b"));
    EXPECT_EQ(gRuns[0].right, "/y");
    frame::Setup().options[frame::kOptionPreviousDirectories] = 0;
    // The option is put into the settings file as well, so that a start which loads its settings
    // from there finds it switched off.
    ASSERT_TRUE(frame::SaveSettings(Path("quilldeck.SET")));
    gRuns.clear();
    Run({"/1/x", "/2/y"});
    EXPECT_EQ(gRuns[0].left, "/x");
    EXPECT_EQ(gRuns[0].right, "/y");
}

// The first panel may change the current directory while it is set up. "right" must still be taken
// from the directory the program was started in.
TEST_F(StartupRunTest, RelativeStartDirectoriesAreTakenFromTheStartDirectory) {
    fs::create_directories(Path("start/left/inner"));
    fs::create_directories(Path("start/right"));
    const std::string saved = platform::CurrentDirectory();
    ASSERT_EQ(platform::SetCurrentDirectory(Path("start")), platform::OsError::NoError);
    // The real panels: the second panel's title names start/right, not start/left/right.
    bool checked = false;
    Console().OnStarved([&] {
        if (!checked) {
            // Set before anything else, so the next time the console runs out of keys the handler
            // answers the exit question instead of checking again.
            checked = true;
            // Below the menu bar; the titles are cut at the front.
            EXPECT_NE(Console().Text(0, 1, 40).find("/start/left/*.* "), std::string::npos) << Dump();
            EXPECT_NE(Console().Text(40, 1, 40).find("/start/right/*.* "), std::string::npos) << Dump();
            EXPECT_TRUE(Shows(1, 3, {"inner"})) << Dump();
            Keys({input::ESC});
        } else {
            Keys({'y'});  // the exit question
        }
    });
    EXPECT_EQ(Run({"/1left", "/2right"}, frame::PanelRun), 0);
    // The handler refers to local variables of this test and must not outlive them.
    Console().OnStarved(nullptr);
    platform::SetCurrentDirectory(saved);
    EXPECT_TRUE(checked);
}

TEST_F(StartupRunTest, ScreenSizeSwitches) {
    struct Case {
        std::vector<const char*> args;
        int cols;
        int rows;
    };
    const Case cases[] = {
        {{"/s132", "/z50"}, 132, 50},
        {{"/Sxyz"}, 80, 25},  // 0 columns is the default of 80
        {{"/Z"}, 80, 25},
        {{}, 100, 30},        // no switch: the terminal keeps its size
    };
    for (const Case& c : cases) {
        // Each case starts from 100 by 30, which is neither the default nor a size asked for, so a
        // changed size can only come from the switches.
        Restart(100, 30);
        Console().AllowModeChange(true);
        gRuns.clear();
        Run(c.args);
        ASSERT_EQ(gRuns.size(), 1u);
        EXPECT_EQ(gRuns[0].cols, c.cols) << ::testing::PrintToString(c.args);
        EXPECT_EQ(gRuns[0].rows, c.rows) << ::testing::PrintToString(c.args);
    }
}

TEST_F(StartupRunTest, AsciiFramesForTheWholeRun) {
    screen::ResetFrameSets();  // as in a fresh process, where start-up makes the first choice
    Run({"/asc"});
    EXPECT_TRUE(screen::FrameSetsAscii());
    EXPECT_EQ(screen::gDoubleFrame[0], U'+');
}

TEST_F(StartupRunTest, BreakRequestAsksAbortProgram) {
    EXPECT_FALSE(frame::AskAbortOnBreak());  // no break: no question
    // Stands for a pending break. AskAbortOnBreak must put its question now, whereas the call
    // above found nothing to ask.
    platform::BreakRequest() = 2;
    AtNextWait([&] {
        std::string all;
        for (int row = 0; row < Console().Rows(); ++row) all += Console().Text(row);
        EXPECT_NE(all.find("Abort program"), std::string::npos) << Dump();
        Keys({'N'});
    });
    // True means that the question was asked, not that the program is to end: the answer here is
    // No and the test goes on.
    EXPECT_TRUE(frame::AskAbortOnBreak());
    // The request has to be cleared after a No, or the same break would bring the question up
    // again.
    EXPECT_EQ(platform::BreakRequest(), 0);
}

TEST(AbortProgram, YesEndsWith255) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child process starts the test program anew instead of going on from a
    // plain fork. The statement below therefore builds its own console and depends on no earlier
    // state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The answer is queued before the question is asked, since no script pushes keys here. The
    // child must end with code 255, and the text is looked for in what it wrote to the error
    // output.
    EXPECT_EXIT(
        {
            auto console = std::make_unique<platform::HeadlessConsole>(80, 25);
            console->PushKey(testsupport::KeyEventFromCode('Y'));
            platform::InstallConsole(std::move(console));
            screen::InitScreen(true);
            platform::BreakRequest() = 2;
            frame::AskAbortOnBreak();
        },
        ::testing::ExitedWithCode(255), "ABNORMAL TERMINATION");
    // The style is a global setting of the test library, so the old one is put back for the other
    // tests.
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
