// The runners on the headless screen with real commands: captured output in the current window
// without terminal controls, the commands the program carries out itself, command lists with
// hostile names and over-long parts, and the command line, the function-key pages, the quick
// start and the history in a panel run.
#include "exec/command_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "companions/companion_files.hpp"
#include "exec/history.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/program_output.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/output_pipe.hpp"
#include "screen/window.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace exec {
namespace {

using namespace input;
namespace fs = std::filesystem;

// Each test gets its own temporary directory, which is both the process's current directory and
// the directory of both panels. Files that a command makes by a relative name can therefore be
// checked with Exists.
class CommandRunTest : public testsupport::PanelRunFixture {
  protected:
    void SetUp() override {
        PanelRunFixture::SetUp();
        frame::Setup().options[1] = 1;
        // Commands run relative to this directory. Without the change, their files would land
        // wherever the test program was started.
        platform::SetCurrentDirectory(dir_.Path().string());
    }
    void TearDown() override {
        platform::StopOutputPipe();
        // The viewer is a hook outside the fixture object, so it has to be taken off again or a
        // later test would still call the lambda of an earlier one.
        SetInternalViewer(nullptr);
        PanelRunFixture::TearDown();
    }
    // The two keys are queued as separate steps, so the answer 'y' is not sent together with the
    // ESC it follows. Call this after the test's own steps, because it ends the panel run.
    void ThenQuit() {
        Then([this] { Keys({ESC}); });
        Then([this] { Keys({'y'}); });
    }
    // Hides the fixture's function of the same name, hence the qualified call.
    int RunPanels() { return PanelRunFixture::RunPanels(dir_.Path().string(), dir_.Path().string()); }
    bool Exists(const std::string& name) const { return fs::exists(dir_.Path() / name); }

    // As a member it is built before SetUp and destroyed after TearDown, so the directory is still
    // there while the pipe and the panels are shut down.
    testsupport::TempDir dir_{"qd-run"};
};

TEST_F(CommandRunTest, CapturedOutputAppearsInTheCurrentWindowWithoutEscapes) {
    screen::TextWindow* window = nullptr;
    // Captured output goes to the current window, so one has to be open before the command runs.
    // Its corner at 5, 3 is found at 4, 2 by Shows, which counts from 0.
    ASSERT_EQ(screen::OpenWindow(window, 5, 3, 40, 6, 0x17, 0x1E, screen::kStyleSingle | screen::kStyleClear), 0);
    ASSERT_TRUE(frame::StartProgramOutput());
    // The shell's printf turns \033 and \007 into real control bytes. The color sequence
    // disappears, and the title sequence disappears together with its text "title", leaving "red
    // and plain". The line sent to stderr is captured as well.
    RunCaptured("printf 'red\\033[31m and \\033]0;title\\007plain\\n'; echo to-stderr >&2", false, false);
    EXPECT_TRUE(Shows(4, 2, {"┌──────────────────────────────────────┐",
                             "│red and plain                         │",
                             "│to-stderr                             │"}))
        << Dump();
    // The keyboard is the program's again.
    EXPECT_TRUE(Console().KeyboardRaw());
}

// InterceptCommand returns true when it has dealt with the command itself, and false when the text
// is left for the shell.
TEST_F(CommandRunTest, CdDriveLettersAndTheViewerMarkerAreCarriedOutByTheProgram) {
    dir_.Directory("sub dir");
    // The quotes are undone and the trailing blanks ignored before the directory is changed, so
    // the name that counts is "sub dir".
    EXPECT_TRUE(InterceptCommand("cd 'sub dir'  "));
    EXPECT_EQ(platform::CurrentDirectory(), (dir_.Path() / "sub dir").string());
    EXPECT_TRUE(InterceptCommand("CD .."));
    EXPECT_EQ(platform::CurrentDirectory(), dir_.Path().string());
    // A "cd" without a directory is not taken over, and neither is a word that merely starts with
    // "cd".
    EXPECT_FALSE(InterceptCommand("cd"));
    EXPECT_FALSE(InterceptCommand("cdx /"));
    EXPECT_TRUE(InterceptCommand("c:"));
    EXPECT_FALSE(InterceptCommand("c:x"));
    // Static, so that the lambda below can use it without a capture.
    static std::string viewed;
    SetInternalViewer([](const std::string& path) { viewed = path; });
    // The marker is accepted in lower case, and the viewer receives the plain path with the shell
    // quoting removed: 'it'\''s.txt' arrives as it's.txt.
    EXPECT_TRUE(InterceptCommand("[qdview] 'it'\\''s.txt'"));
    EXPECT_EQ(viewed, "it's.txt");
}

TEST_F(CommandRunTest, AListRunsInOrderAndAHostileNameRunsNothing) {
    // Put in without quoting, this name would end the echo at its first ";" and run "touch P" as a
    // command of its own. The missing file P is the proof that it stayed one word.
    const std::string hostile = "x;touch P;'y";
    ListOptions options;
    options.console = false;
    // The placeholder stands in double quotes, in single quotes and bare with ">>" right behind
    // it. Each place needs its own quoting, yet all three must write the identical name into the
    // file.
    ASSERT_TRUE(RunCommandList("echo one > list; echo \"%\" >> list;echo '%' >> list; echo %>>list", hostile, options));
    EXPECT_FALSE(Exists("P"));
    EXPECT_EQ(testsupport::ReadBytes(dir_.Path() / "list"),
              "one\n" + hostile + "\n" + hostile + "\n" + hostile + "\n");
    // A "cd" part moves the later parts.
    dir_.Directory("inner");
    ASSERT_TRUE(RunCommandList("cd inner;touch here", "", options));
    EXPECT_TRUE(Exists("inner/here"));
}

TEST_F(CommandRunTest, AnOverlongPartIsRefusedAndNothingRuns) {
    int boxes = 0;
    // The second handler is set from inside the first, after its ESC, so it meets the box that
    // follows and not the same one again. The count proves that both boxes came up.
    AtNextWait([&] {
        ++boxes;
        EXPECT_NE(Dump().find("LNG ERROR 1"), std::string::npos) << Dump();
        Keys({ESC});
        AtNextWait([&] {
            ++boxes;
            EXPECT_NE(Dump().find("ERROR"), std::string::npos) << Dump();
            Keys({ESC});
        });
    });
    ListOptions options;
    // The first part is short and valid, the second has 425 characters. Since "first" is never
    // created, the whole list must be checked before any part of it runs.
    EXPECT_FALSE(RunCommandList("touch first;echo " + std::string(420, 'a'), "", options));
    EXPECT_EQ(boxes, 2);
    EXPECT_FALSE(Exists("first"));
}

TEST_F(CommandRunTest, TheParameterQuestionFillsTheBrackets) {
    AtNextWait([&] {
        EXPECT_NE(Dump().find("Enter parameter  :"), std::string::npos) << Dump();
        Type("made");
        Keys({RETURN});
    });
    ListOptions options;
    ASSERT_TRUE(RunCommandList("touch [ ]", "", options));
    EXPECT_TRUE(Exists("made"));
    // ESC at the question makes ExpandCommand return false and leave the command text as it was,
    // brackets included.
    AtNextWait([&] { Keys({ESC}); });
    std::string command = "touch [ ]";
    EXPECT_FALSE(ExpandCommand("", command, 400, false));
    EXPECT_EQ(command, "touch [ ]");
}

// "[ ]" in a file name is part of the name, never the parameter's place: nothing is asked, and
// the answer goes only where the typed command has the brackets.
TEST_F(CommandRunTest, BracketsInAFileNameAreNoParameter) {
    // No answer is prepared for this call, because the brackets come in with the name and must not
    // raise the question.
    std::string command = "rm %";
    ASSERT_TRUE(ExpandCommand("a[ ]b", command, 400, false));
    EXPECT_EQ(command, "rm 'a[ ]b'");
    // The answer "to" has to land in the typed brackets whether the name stands before them, after
    // them or is appended at the end.
    struct Case {
        const char* command;
        bool appendName;
        const char* expected;
    } cases[] = {
        {"cp % [ ]", false, "cp 'a[ ]b' to"},
        {"cp [ ] %", false, "cp to 'a[ ]b'"},
        {"cp [ ]", true, "cp to 'a[ ]b'"},
    };
    for (const Case& c : cases) {
        // A handler serves one wait, so every case sets its own before expanding.
        AtNextWait([&] {
            EXPECT_NE(Dump().find("Enter parameter  :"), std::string::npos) << Dump();
            Type("to");
            Keys({RETURN});
        });
        command = c.command;
        ASSERT_TRUE(ExpandCommand("a[ ]b", command, 400, c.appendName)) << c.command;
        EXPECT_EQ(command, c.expected);
    }
}

TEST_F(CommandRunTest, AMissingProgramIsReported) {
    AtNextWait([&] {
        EXPECT_NE(Dump().find("Command 'no-such-program-qd' not executable,"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find("Please check the syntax !"), std::string::npos) << Dump();
        Keys({ESC});
    });
    // True means here that the program was not found and the message was shown. Only the first
    // word is looked up, so "-x" does not appear in the message.
    EXPECT_TRUE(CheckProgramExists("no-such-program-qd -x"));
    EXPECT_FALSE(CheckProgramExists("sh -c true"));
}

TEST_F(CommandRunTest, TheCommandLineRunsOnTheConsoleAndTheHistoryKeepsIt) {
    Then([this] {
        Type("touch typed; cd sub");
        Keys({RETURN});
    });
    // The step above is only queued at this point and runs inside RunPanels, so the directory
    // exists by the time "cd sub" is carried out.
    dir_.Directory("sub");
    Then([this] {
        EXPECT_TRUE(Exists("typed"));
        // The program gave the terminal to the command and took it back.
        EXPECT_FALSE(Console().Suspended());
        // The "cd" part of the typed list also moved the panel, while "typed" was created before
        // that in the starting directory.
        EXPECT_NE(Console().Text(0).find("/sub/*.*"), std::string::npos) << Dump();
        // The typed line is kept as one entry and not split at its ";".
        const auto entries = LoadHistory().Entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().text, "touch typed; cd sub");
        // Ctrl-E brings it back into the command line.
        Keys({CTRL_E});
    });
    Then([this] {
        EXPECT_NE(Console().Text(23).find(">touch typed; cd sub"), std::string::npos) << Dump();
        Keys({ESC});
    });
    Then([this] { Keys({'y'}); });
    RunPanels();
}

TEST_F(CommandRunTest, QuickStartRunsTheAssociationOfAWrittenFile) {
    // "%%" is the name without its extension, so the .dat file should produce a file ending in
    // .seen. The txt line has deliberately no command.
    std::ofstream(settings_ / "quilldeck.pre") << "# test\ndat touch %%.seen\ntxt\n";
    dir_.File("x;touch P;'y.dat");
    dir_.File("plain.txt");
    dir_.File("noext");
    Then([this] { Keys({END, RETURN}); });  // the last entry: the hostile .dat name
    Then([this] {
        EXPECT_TRUE(Exists("x;touch P;'y.seen")) << Dump();
        EXPECT_FALSE(Exists("P"));
        // "txt" has no command: nothing runs, nothing is said; "noext" matches no line.
        Keys({UP, RETURN, UP, RETURN});
    });
    Then([this] {
        EXPECT_NE(Dump().find("Extension not defined"), std::string::npos) << Dump();
        Keys({ESC});
    });
    ThenQuit();
    RunPanels();
}

TEST_F(CommandRunTest, AUserFunctionKeyRunsItsCommandWithTheCurrentName) {
    // The sizes 9 and 81 leave room for 8 and 80 characters and the closing zero.
    std::snprintf(frame::Setup().functionKeys1[0].comment, 9, "%s", "Touch");
    std::snprintf(frame::Setup().functionKeys1[0].command, 81, "%s", "touch %.done");
    dir_.File("a b");
    // One press brings up the page on which entry 0 of this table sits on F5 and is labelled
    // "5Touch".
    Then([this] { Keys({CTRL_F10}); });
    Then([this] {
        EXPECT_NE(Console().Text(24).find("5Touch"), std::string::npos) << Dump();
        Keys({END, F5});
    });
    Then([this] {
        // The name holds a blank, so finding "a b.done" as one file shows that the inserted name
        // was quoted.
        EXPECT_TRUE(Exists("a b.done")) << Dump();
        Keys({CTRL_F10, CTRL_F10, CTRL_F10});
    });
    ThenQuit();
    RunPanels();
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

TEST_F(CommandRunTest, F3RunsTheViewerProgramWithTheNameQuoted) {
    // The file name is added behind the script, where sh -c takes it as $0. It must pass the outer
    // shell as one word, or its ";touch P" part would run and leave the file P.
    std::snprintf(frame::Setup().viewerProgram, sizeof frame::Setup().viewerProgram, "%s",
                  "sh -c 'cat \"$0\" > seen'");
    std::ofstream(dir_ / "x;touch P;'y") << "hostile content\n";
    Then([this] { Keys({END, F3}); });
    Then([this] {
        EXPECT_EQ(testsupport::ReadBytes(dir_.Path() / "seen"), "hostile content\n") << Dump();
        EXPECT_FALSE(Exists("P"));
        Keys({ESC});
    });
    Then([this] { Keys({'y'}); });
    RunPanels();
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

TEST_F(CommandRunTest, AllWindowsOffRunsAChoiceOfTheHistoryAndAppendsNoName) {
    AddToHistory("touch from-history");
    Then([this] { Keys({frame::keys::CTRL_O}); });
    // Ctrl-J adds no current name with the panels off: the line stays empty.
    Then([this] { Keys({frame::keys::CTRL_J}); });
    Then([this] {
        const std::string& text = Console().UserText();
        // The last prompt is followed directly by the carriage return, so nothing was put on the
        // command line.
        EXPECT_EQ(text.substr(text.rfind('>'), 2), ">\r") << text;
        Keys({frame::keys::ALT_F8});
    });
    Then([this] {
        // The selection box needs the program's own screen, so the user screen is left for it and
        // comes back once the chosen command has run.
        EXPECT_FALSE(Console().UserScreenShown());
        EXPECT_NE(Dump().find(" Select text "), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_TRUE(Exists("from-history"));
        EXPECT_TRUE(Console().UserScreenShown());
        EXPECT_NE(Console().UserText().find(dir_.Path().string() + ">touch from-history\r"), std::string::npos)
            << Console().UserText();
        Keys({RETURN, frame::keys::CTRL_O});
    });
    ThenQuit();
    RunPanels();
    // Running a choice from the history does not add it a second time, and the Return on the empty
    // line is not recorded.
    EXPECT_EQ(LoadHistory().Entries().size(), 1u);
}

TEST_F(CommandRunTest, AllWindowsOffRunsCommandsOnTheUserScreenUntilCtrlO) {
    Then([this] { Keys({frame::keys::CTRL_O}); });
    Then([this] {
        EXPECT_TRUE(Console().UserScreenShown());
        EXPECT_NE(Console().UserText().find(dir_.Path().string() + ">"), std::string::npos);
        Type("touch from-user-screen");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_TRUE(Exists("from-user-screen"));
        // The output of the command stays: the user screen is shown again after the run.
        EXPECT_TRUE(Console().UserScreenShown());
        // The setting stays on while the command runs. Only the second Ctrl-O clears it and brings
        // the panels back.
        EXPECT_EQ(frame::Setup().allWindowsOff, 1);
        Keys({frame::keys::CTRL_O});
    });
    Then([this] {
        EXPECT_FALSE(Console().UserScreenShown());
        EXPECT_EQ(frame::Setup().allWindowsOff, 0);
        // The panels were read again and show the new file.
        EXPECT_NE(Dump().find("from-user"), std::string::npos) << Dump();
    });
    ThenQuit();
    RunPanels();
}

}  // namespace
}  // namespace exec
