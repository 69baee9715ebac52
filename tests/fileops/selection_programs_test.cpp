// The selected-entries commands that run programs, the internal editor, the comparison with a
// destination and the archive panel's unpacked members, in the running panels with real
// programs: a recording script as the viewer, editor and word processor, diff as the file
// differences program, printf and rm as commands, zip for the archive.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "exec/history.hpp"
#include "frame/commands.hpp"
#include "frame/program_output.hpp"
#include "platform/output_pipe.hpp"
#include "tests/fileops/selection_panels.hpp"

namespace {

using namespace input;
namespace fs = std::filesystem;

constexpr const char* kHostile = "x;touch P;'y";

class SelectionProgramsTest : public testsupport::SelectionCommandsTest {
  protected:
    void SetUp() override {
        SelectionCommandsTest::SetUp();
        Write("src/" + std::string(kHostile), "hostile");
        log_ = bin_ / "log";
        // Writes its tag and file into the log; the tag "grow" also appends to the file.
        recorder_ = bin_ / "rec";
        std::FILE* script = std::fopen(recorder_.c_str(), "w");
        std::fprintf(script, "#!/bin/sh\nprintf '%%s:%%s\\n' \"$1\" \"$2\" >> '%s'\n"
                             "[ \"$1\" = grow ] && printf '+' >> \"$2\"\nexit 0\n",
                     log_.c_str());
        std::fclose(script);
        chmod(recorder_.c_str(), 0755);
        frame::SetupRecord& setup = frame::Setup();
        for (char* field : {setup.viewerProgram, setup.editorProgram, setup.wordProcessorProgram,
                            setup.fileDifferencesProgram})
            field[0] = '\0';
    }
    // Captured commands write into the window through the output pipe; the test's own messages
    // then go there too until it stops.
    void CaptureOutput() { ASSERT_TRUE(frame::StartProgramOutput()); }
    void TearDown() override {
        platform::StopOutputPipe();
        SelectionCommandsTest::TearDown();
    }
    static void SetProgram(char (&field)[81], const std::string& command) {
        std::snprintf(field, sizeof field, "%s", command.c_str());
    }
    // Selects a.txt and the hostile name (the list: "..", tree, a.txt, b.txt, c.txt, hostile).
    void SelectAAndHostile() { Keys({DOWN, DOWN, INS, END, INS}); }
    std::string Log() const { return Read(log_); }

    testsupport::TempDir bin_{"qd-bin"};
    std::string log_;
    std::string recorder_;
};

// Alt-V, Alt-E and Alt-W run their program once for each selected file, the name quoted, and with
// confirm-each " Continue ? " comes before each start.
TEST_F(SelectionProgramsTest, ViewerEditorAndWordProcessorProgramsRunOnEachSelectedFile) {
    frame::SetupRecord& setup = frame::Setup();
    struct Case {
        int key;
        char (*field)[81];
        const char* tag;
        std::vector<int> confirmation;  // answers to " With confirmation ? " and the " Continue ? "s
        std::string log;
    } cases[] = {
        {ALT_V, &setup.viewerProgram, "view", {'n'}, "view:a.txt\nview:" + std::string(kHostile) + "\n"},
        {frame::keys::ALT_E, &setup.editorProgram, "grow", {'n'}, "grow:a.txt\ngrow:" + std::string(kHostile) + "\n"},
        {frame::keys::ALT_W, &setup.wordProcessorProgram, "word", {'y', 'y', 'n'}, "word:a.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::filesystem::remove(log_);
        SetProgram(*c.field, recorder_ + " " + c.tag);
        SelectAAndHostile();
        Keys({c.key});
        ThenAnswer(" With confirmation ? ", {c.confirmation[0]});
        for (std::size_t i = 1; i < c.confirmation.size(); ++i) ThenAnswer(" Continue ? ", {c.confirmation[i]});
        // " Continue ? " answered N stops the run without the cancel question.
        Then([this, c] {
            EXPECT_EQ(Log(), c.log) << Dump();
            EXPECT_FALSE(Exists(Path("src/P")));
            Keys({'u'});  // the next case starts without marks
        });
        RunAndQuit();
        (*c.field)[0] = '\0';
    }
    // The editor program wrote into the files.
    EXPECT_EQ(Read(Path("src/a.txt")), "a+");
    EXPECT_EQ(Read(Path("src/" + std::string(kHostile))), "hostile+");
}

// A program that is not there is reported before the first file, and nothing runs.
TEST_F(SelectionProgramsTest, AMissingProgramIsReportedBeforeTheFirstFile) {
    struct Case {
        char (*field)[81];
        std::string program;
        std::vector<int> keys;
        std::string shown;
    } cases[] = {
        {&frame::Setup().wordProcessorProgram, "/nonexistent/wp --x", {frame::keys::ALT_W}, "'/nonexistent/wp'"},
        // Directory > File differences.
        {&frame::Setup().fileDifferencesProgram, "qd-no-such-diff -u", {frame::keys::ALT_R, 'i'}, "'qd-no-such-diff'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SetProgram(*c.field, c.program);
        SelectAAndHostile();
        for (int key : c.keys) Keys({key});
        ThenAnswer("Command " + c.shown + " not executable,", {});
        ThenAnswer("Please check the syntax !", {RETURN});
        RunAndQuit();
        (*c.field)[0] = '\0';
    }
}

// Alt-X: "Command :" with the history under Up, the command expanded once per file (a "%1" or
// ";" in a name stays text), its output in the output window, and entries whose files the
// command removed leave the list.
TEST_F(SelectionProgramsTest, CommandOnEachFileShowsItsOutputAndRunsNothingHidden) {
    CaptureOutput();
    const std::string odd = "p%1;q.txt";
    Write("src/" + odd, "odd");
    exec::AddToHistory("echo \"<%>\" ; rm %");
    Keys({DOWN, DOWN, INS, END, INS, UP, INS, frame::keys::ALT_X});  // a.txt, odd, hostile
    Then([this] {
        EXPECT_EQ(Console().Text(24).substr(0, 9), "Command :") << Dump();
        Keys({UP});
    });
    ThenAnswer(" Select text ", {RETURN});
    ThenAnswer("Command :", {RETURN});  // the line chosen, for a last change
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this, odd] {
        const std::string screen = Dump();
        EXPECT_NE(screen.find("<a.txt>"), std::string::npos) << screen;
        EXPECT_NE(screen.find("<" + odd + ">"), std::string::npos) << screen;
        EXPECT_NE(screen.find("<" + std::string(kHostile) + ">"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Press any key !"), std::string::npos) << screen;
        Keys({SPACE});
    });
    Then([this, odd] {
        EXPECT_FALSE(Exists(Path("src/P")));
        EXPECT_FALSE(Exists(Path("src/a.txt")));
        EXPECT_FALSE(Exists(Path("src/" + odd)));
        EXPECT_FALSE(Exists(Path("src/" + std::string(kHostile))));
        EXPECT_TRUE(Exists(Path("src/b.txt")));
        EXPECT_FALSE(LeftShows("a       .txt")) << Dump();
        EXPECT_TRUE(LeftShows("b       .txt")) << Dump();
        Keys({});
    });
    RunAndQuit();
}

// A "cd" in the command moves neither the next file's command nor the panel.
TEST_F(SelectionProgramsTest, EachFilesCommandStartsInThePanelsDirectory) {
    CaptureOutput();
    Keys({DOWN, DOWN, INS, INS, frame::keys::ALT_X});  // a.txt and b.txt
    Then([this] {
        Type("mkdir -p d; cd d; touch %");
        Keys({RETURN});
    });
    ThenAnswer(" With confirmation ? ", {'n'});
    ThenAnswer("Press any key !", {SPACE});
    Then([this] {
        EXPECT_EQ(Names(Path("src/d")), (std::set<std::string>{"a.txt", "b.txt"}));
        EXPECT_NE(Console().Text(0).find(Path("src") + "/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(LeftShows("a       .txt")) << Dump();
        Keys({});
    });
    RunAndQuit();
}

// Directory > Compare files marks each selected entry against its namesake in the destination;
// with the binary comparison the contents count.
TEST_F(SelectionProgramsTest, CompareFilesMarksTheSelectionAgainstTheDestination) {
    Write("dst/a.txt", "a");
    Write("dst/b.txt", "B");  // same size and time, other content
    Write("dst/tree/own", "own");
    Write("dst/tree/.config/x", "x");
    for (const char* name : {"a.txt", "b.txt", "tree"}) {
        struct stat st = Stat(Path(std::string("src/") + name));
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(std::string("dst/") + name).c_str(), times, 0), 0);
    }
    struct Case {
        int binary;
        std::string bMark;
    } cases[] = {{'n', " "}, {'y', "!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary);
        Keys({DOWN, INS, INS, INS, INS, frame::keys::ALT_R, 'f'});  // tree, a, b and c
        ThenAnswer("Destination :" + right_, {RETURN});
        ThenAnswer(" Binary comparison ", {c.binary});
        ThenAnswer(" With confirmation ? ", {'n'});
        Then([this, c] {
            // The short form shows the mark after the name: c has no partner, a is equal, b
            // differs only in content, and the directory is equal by date, time and size.
            EXPECT_TRUE(Shows(1, 2, {"tree         ", "a       .txt ", "b       .txt" + c.bMark, "c       .txt-"}))
                << Dump();
            Keys({'u'});
        });
        RunAndQuit();
    }
}

// Directory > File differences runs diff on each selected file and its namesake; "CON" shows the
// output in the window, a file name collects it there.
TEST_F(SelectionProgramsTest, FileDifferencesRunsTheProgramIntoTheWindowOrAFile) {
    CaptureOutput();
    SetProgram(frame::Setup().fileDifferencesProgram, "diff");
    Write("dst/a.txt", "A");
    Write("dst/" + std::string(kHostile), "hostile");
    struct Case {
        std::string output;  // typed over "CON" (at most 30 characters); empty: CON kept
    } cases[] = {{""}, {"diff out.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        SelectAAndHostile();
        Keys({frame::keys::ALT_R, 'i'});
        ThenAnswer("Destination :" + right_, {RETURN});
        Then([this, c] {
            Expect("Output to :CON", {});
            if (!c.output.empty()) Type(c.output);
            Keys({RETURN});
        });
        ThenAnswer(" With confirmation ? ", {'n'});
        if (c.output.empty()) {
            Then([this] {
                const std::string screen = Dump();
                EXPECT_NE(screen.find("< a"), std::string::npos) << screen;
                EXPECT_NE(screen.find("> A"), std::string::npos) << screen;
                Expect("Press any key !", {SPACE});
            });
        }
        Then([this] {
            EXPECT_FALSE(Exists(Path("src/P")));
            Keys({'u'});
        });
        RunAndQuit();
    }
    // Relative to the panel's directory; the hostile name has an equal namesake: no output.
    EXPECT_EQ(Read(Path("src/diff out.txt")), "1c1\n< a\n\\ No newline at end of file\n---\n> A\n\\ No newline at end of file\n");
}

// Alt-E without an editor program: the internal editor on each selected file in turn; the saved
// edit is on disk.
TEST_F(SelectionProgramsTest, InternalEditorOnEachSelectedFile) {
    Keys({DOWN, DOWN, INS, INS, frame::keys::ALT_E});  // a.txt and b.txt
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        EXPECT_NE(Console().Text(0).find("a.txt"), std::string::npos) << Dump();
        Keys({'Z', F2, RETURN, ESC});
    });
    Then([this] {
        EXPECT_NE(Console().Text(0).find("b.txt"), std::string::npos) << Dump();
        Keys({ESC});
    });
    Then([this] {
        EXPECT_EQ(Read(Path("src/a.txt")), "Za");
        EXPECT_EQ(Read(Path("src/b.txt")), "b");
        Keys({HOME, DOWN, DOWN});
    });
    Then([this] {
        // The entry was read again: its new size.
        EXPECT_NE(Console().Text(1, 20, 22).find("a       .txt         2"), std::string::npos) << Dump();
        Keys({});
    });
    RunAndQuit();
}

// Typed Alt-P and Alt-I reach the print and the text search of the selection instead of a quick
// search for "p" or "i".
TEST_F(SelectionProgramsTest, TypedAltPAndAltIActOnTheSelection) {
    const std::string printer = Path("printer.out");
    setenv("QD_LPT1", printer.c_str(), 1);
    frame::Setup().printerPort = 1;
    SelectAAndHostile();
    Keys({ALT_P});
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        Keys({HOME, DOWN, DOWN, INS, frame::keys::ALT_I});
    });
    ThenAnswer(" Define Textsearch ", {ESC});
    RunAndQuit();
    unsetenv("QD_LPT1");
    EXPECT_EQ(Read(printer), "a\fhostile\f");
}

// In an archive panel each member is unpacked for the operation and the unpacked copy is gone
// afterwards; an edited member goes back into the archive on request; a member that cannot be
// unpacked is reported and a file of its name in the directory is left alone.
TEST_F(SelectionProgramsTest, ArchiveMembersAreUnpackedForTheOperation) {
    Write("src/pack/m.txt", "member");
    ASSERT_EQ(std::system(("cd '" + Path("src/pack") + "' && zip -q ../m.zip m.txt").c_str()), 0);
    fs::remove_all(Path("src/pack"));
    Write("src/m.txt", "not the member");
    SetProgram(frame::Setup().viewerProgram, recorder_ + " view");
    SetProgram(frame::Setup().editorProgram, recorder_ + " grow");
    setenv("QD_LPT1", Path("printer.out").c_str(), 1);
    frame::Setup().printerPort = 1;
    Keys({END, UP, RETURN});  // onto m.zip (before m.txt and the hostile name), opened
    Then([this] {
        Keys({DOWN, INS, ALT_V});
    });
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        const std::string log = Log();
        ASSERT_NE(log.find("view:/"), std::string::npos) << log << Dump();
        const std::string unpacked = log.substr(5, log.size() - 6);
        EXPECT_TRUE(unpacked.ends_with("/m.txt")) << unpacked;
        EXPECT_FALSE(Exists(unpacked));  // the private directory went with it
        fs::remove(log_);
        Keys({INS, frame::keys::ALT_E});
    });
    ThenAnswer(" With confirmation ? ", {'n'});
    ThenAnswer(" Put 'm.txt' back into the archive ? ", {'y'});
    Then([this] {
        EXPECT_EQ(std::system(("unzip -p '" + Path("src/m.zip") + "' m.txt > '" + Path("dst/out") + "'").c_str()), 0);
        EXPECT_EQ(Read(Path("dst/out")), "member+");
        fs::remove(Path("dst/out"));
        Keys({INS, frame::keys::ALT_C});
    });
    ThenAnswer("Destination :" + left_, {});  // the other list's directory
    ThenType(right_);
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        EXPECT_EQ(Read(Path("dst/m.txt")), "member+");
        Keys({INS, ALT_P});
    });
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        EXPECT_EQ(Read(Path("printer.out")), "member+\f");
        // The archive gone: nothing to unpack, and m.txt beside it is not taken instead.
        fs::remove(Path("src/m.zip"));
        fs::remove(log_);
        Keys({INS, ALT_V});
    });
    ThenAnswer(" With confirmation ? ", {'n'});
    ThenAnswer("Error extracting file m.txt ", {RETURN});
    Then([this] {
        EXPECT_FALSE(Exists(log_));
        EXPECT_EQ(Read(Path("src/m.txt")), "not the member");
        Keys({ESC});  // out of the archive panel
    });
    RunAndQuit();
    unsetenv("QD_LPT1");
}

}  // namespace
