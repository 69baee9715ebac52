/*
 * Runs the whole editor on a test console: a test writes a file, scripts the keys, calls EditFile
 * and compares the bytes left on disk or the cells of the screen. EditFile returns only when the
 * editor is left, so keys and screen checks are queued with AtNextWait beforehand, and nested
 * where a later step depends on an earlier one. In these tests it returns 1 when something was
 * saved and 0 when nothing was. The fixtures for searching, printing and running commands extend
 * the basic one with the files, environment variables and global settings they need.
 */
#include "editor/editor.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/editor_menus.hpp"
#include "editor/search.hpp"
#include "editor/text_buffer.hpp"
#include "exec/history.hpp"
#include "exec/panel_runs.hpp"
#include "frame/program_output.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "frame/setup_dialogs.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "platform/output_pipe.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;
using namespace editor;

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Gives each test default settings and two temporary directories, one for the settings file and
// what belongs beside it, the other for the edited files. A test may point path_ at another file
// before it starts the editor.
class EditorTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The setup record is global, so values set by an earlier test, such as printerPort, would
        // otherwise carry over.
        frame::Setup() = frame::SetupRecord{};
        frame::SetSettingsPath((settings_.Path() / "quilldeck.SET").string());
        path_ = dir_ / "notes.txt";
    }
    // Edits the file; the keys of the script are typed once the editor waits for the first one
    // (it throws away what was typed ahead), then `then` runs at the next wait.
    int Edit(std::vector<int> script, std::function<void()> then = {}, bool restore = false) {
        // The script and `then` are captured by value. `then` is queued only after the keys are
        // typed, so it runs once the editor has used them up and waits again.
        AtNextWait([this, script, then] {
            for (int key : script) Keys({key});
            if (then) AtNextWait(then);
        });
        // EditFile gets a copy, so path_ keeps its value whatever happens to the argument.
        std::string name = path_;
        return EditFile(name, 0, restore);
    }
    static std::vector<int> SaveAndLeave(std::vector<int> keys) {
        // F2 asks for a name, RETURN takes the one offered, and ESC then leaves without a question
        // because the changes are saved.
        keys.insert(keys.end(), {F2, RETURN, ESC});
        return keys;
    }
    testsupport::TempDir settings_{"qd-editor-settings"};
    testsupport::TempDir dir_{"qd-editor"};
    std::string path_;
};

TEST_F(EditorTest, ScreenShowsStatusTopLineTextAndKeyBar) {
    WriteBytes(path_, "first\n\tsecond\n");
    AtNextWait([this] {
        EXPECT_NE(Console().Text(0, 0, 80).find("notes.txt"), std::string::npos) << Dump();
        EXPECT_EQ(Console().Text(44, 0, 26), "Line 1     Row 1    INSERT") << Dump();
        // Row 0 is the status line and row 1 the top line, so the text starts at row 2. The TAB is
        // shown as eight blanks.
        EXPECT_TRUE(Shows(0, 1, {std::string(TopLineText()), "first", "        second", ""})) << Dump();
        EXPECT_EQ(Console().Text(0, 24, 12), " 1Help   2Sa");
        EXPECT_EQ(Console().CursorRow(), 2);
        Keys({DOWN, RIGHT});
        AtNextWait([this] {
            EXPECT_EQ(Console().CursorRow(), 3);
            // One RIGHT crosses the whole TAB, from column 0 to column 8.
            EXPECT_EQ(Console().CursorCol(), 8);  // after the TAB
            Keys({ESC});
        });
    });
    std::string name = path_;
    EXPECT_EQ(EditFile(name, 0, false), 0);
    EXPECT_EQ(ReadBytes(path_), "first\n\tsecond\n");
}

TEST_F(EditorTest, TypingChangesOnlyThatLineAndSaves) {
    WriteBytes(path_, "one  \r\ntwo\r\nthree   \r\n");
    // The blanks at the line ends and the CR LF pairs must come through a save unchanged, also on
    // the line that was edited.
    EXPECT_EQ(Edit(SaveAndLeave({DOWN, END, 'X'})), 1);
    EXPECT_EQ(ReadBytes(path_), "one  \r\ntwoX\r\nthree   \r\n");
}

TEST_F(EditorTest, ReturnSplitsAtTheCursorKeepingTheIndentation) {
    WriteBytes(path_, "    ab cd\nz");
    // Seven steps right put the cursor after "    ab ". The split drops the blank left at the end
    // of the first part and gives "cd" the same four blanks of indentation, where Q is then typed.
    // The last line had no newline, and the new last line gets none either.
    EXPECT_EQ(Edit(SaveAndLeave({RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RETURN, 'Q', DOWN, END,
                                 RETURN, 'n', 'e', 'w'})),
              1);
    EXPECT_EQ(ReadBytes(path_), "    ab\n    Qcd\nz\nnew");
}

TEST_F(EditorTest, LineCommands) {
    // In the join case ten steps right lead to column 10, past the end of "abcd": the gap is
    // filled with six blanks and the indentation of "next" is dropped. TAB at column 3 inserts
    // five blanks, up to column 8. When the last line is deleted the cursor moves up, so a second
    // Ctrl-Backspace removes "a" and leaves the file empty.
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> keys;
        std::string saved;
    } cases[] = {
        {"delete line", "a\nb\nc\n", {DOWN, kCtrlBs}, "a\nc\n"},
        {"delete the last line", "a\nb", {DOWN, kCtrlBs, kCtrlBs}, ""},
        {"join at the cursor beyond the end",
         "abcd\n   next\n",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, ALT_J},
         "abcd      next\n"},
        {"tab inserts blanks inside the text", "abcdef\n", {RIGHT, RIGHT, RIGHT, TAB}, "abc     def\n"},
        {"go to line", "1\n2\n3\n4\n", {kAltG, '3', RETURN, kCtrlBs}, "1\n2\n4\n"},
        {"ctrl-end goes to the last line", "1\n2\n3", {CTRL_END, kCtrlBs}, "1\n2\n"},
        {"overwrite and delete", "abc\n", {INS, 'X', INS, DEL}, "Xc\n"},
        {"return in overwrite mode only moves on", "a\nb\n", {INS, RETURN, 'X'}, "a\nX\n"},
        {"return at the end of an indented line", "  ab\nz\n", {END, RETURN, 'c'}, "  ab\n  c\nz\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case, so no case sees what the one before it saved.
        WriteBytes(path_, c.text);
        EXPECT_EQ(Edit(SaveAndLeave(c.keys)), 1);
        EXPECT_EQ(ReadBytes(path_), c.saved);
    }
}

// A line of 6000 characters is shown as a piece of 4000 that ends in ten blanks and the rest; the
// blanks lie inside the line, so editing the piece keeps them wherever the typing went.
TEST_F(EditorTest, EditingAPieceOfALongLineKeepsItsBlanks) {
    const std::string piece = std::string(3990, 'a') + std::string(10, ' ');
    const std::string rest = std::string(2000, 'b') + "\nend\n";
    // The second piece is appended unchanged to each expected text, so damage beyond the edited
    // piece shows up too.
    const auto with = [&](std::string changed) { return changed + rest; };
    std::string typedInBlanks = piece;
    // Offset 3992 is the third of the ten blanks, which begin at 3990. END stands on offset 3999,
    // and seven steps left give 3992.
    typedInBlanks.insert(3992, "Y");
    std::string overwrittenBlank = piece;
    overwrittenBlank[3992] = 'Y';
    // The last column of the piece, 7 back (2 blanks in), and a Y.
    const auto yAmongBlanks = [](std::vector<int> keys) {
        keys.push_back(END);
        keys.insert(keys.end(), 7, LEFT);
        keys.push_back('Y');
        return keys;
    };
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string saved;
    } cases[] = {
        {"typed at the start of a full piece", {HOME, 'X'}, with("X" + piece)},
        {"deleted at the start", {HOME, DEL}, with(piece.substr(1))},
        {"typed among the blanks", yAmongBlanks({}), with(typedInBlanks)},
        {"overwritten among the blanks", yAmongBlanks({INS}), with(overwrittenBlank)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path_, piece + rest);
        EXPECT_EQ(Edit(SaveAndLeave(c.keys)), 1);
        const std::string saved = ReadBytes(path_);
        // Sizes are compared first, and the contents with a message naming the first different
        // byte, so a failure does not print two texts of 6000 characters.
        EXPECT_EQ(saved.size(), c.saved.size());
        EXPECT_TRUE(saved == c.saved) << "first difference at byte "
                                      << std::mismatch(saved.begin(), saved.end(), c.saved.begin(), c.saved.end()).first -
                                             saved.begin();
    }
}

TEST_F(EditorTest, TabStops) {
    WriteBytes(path_, "x\n");
    // Makes a check that compares only as many cells as the expected text has. Row in the status
    // line counts from 1, so column 8 shows as "Row 9".
    const auto column = [this](const char* expected) {
        return [this, expected] {
            EXPECT_EQ(Console().Text(44, 0, static_cast<int>(std::string_view(expected).size())), expected)
                << Dump();
        };
    };
    AtNextWait([this, column] {
        Keys({RIGHT, RIGHT, RIGHT, TAB});  // beyond the text: no blanks, column 8
        AtNextWait([this, column] {
            column("Line 1     Row 9")();
            Keys({TAB, RIGHT, RIGHT, RIGHT, RIGHT, SH_TAB});  // 16 + 4 = 20 back to 16
            AtNextWait([this, column] {
                column("Line 1     Row 17")();
                Keys({SH_TAB, SH_TAB});  // 8, then 0
                AtNextWait([this, column] {
                    // The blank after the 1 matters: without it "Row 1" would also match "Row 17".
                    column("Line 1     Row 1 ")();
                    Keys({ESC});
                });
            });
        });
    });
    std::string name = path_;
    // The result 0, reached without a question, shows that moving by tabs beyond the text did not
    // modify the file.
    EXPECT_EQ(EditFile(name, 0, false), 0);
}

TEST_F(EditorTest, JoinOfTooLongLinesFails) {
    WriteBytes(path_, std::string(2000, 'a') + "\n" + std::string(1999, 'b') + "\n");
    // The joined line would have 2000 + 1999 = 3999 characters, which is already refused. Nothing
    // has changed, so ESC leaves without asking.
    EXPECT_EQ(Edit({ALT_J},
                   [this] {
                       EXPECT_NE(Dump().find("Join Error"), std::string::npos) << Dump();
                       Keys({RETURN, ESC});
                   }),
              0);
}

TEST_F(EditorTest, BlockMarkCopyMoveDelete) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string saved;
    } cases[] = {
        // F3 marks, F5 copies, F6 moves, F8 deletes, F4 unmarks.
        {"copy after the block", {DOWN, F3, DOWN, F3, F5}, "1\n2\n3\n2\n3\n4\n5\n"},
        {"mark extends both ways", {DOWN, DOWN, F3, DOWN, DOWN, F3, UP, UP, UP, F3, F8}, "1\n"},
        {"move to the end", {F3, DOWN, F3, CTRL_END, F6}, "3\n4\n5\n1\n2\n"},
        {"delete with the cursor inside", {DOWN, F3, DOWN, DOWN, F3, UP, F8, DOWN, kCtrlBs}, "1\n"},
        {"unmark", {F3, F4, F5}, "1\n2\n3\n4\n5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path_, "1\n2\n3\n4\n5\n");
        std::vector<int> keys = SaveAndLeave(c.keys);
        // With no mark left F5 only shows a message. RETURN dismisses it and ESC leaves, as there
        // is nothing to save; hence the different result below.
        if (std::string(c.name) == "unmark") keys = {F3, F4, F5, RETURN, ESC};  // "Mark required !"
        EXPECT_EQ(Edit(keys), std::string(c.name) == "unmark" ? 0 : 1);
        EXPECT_EQ(ReadBytes(path_), c.saved);
    }
}

TEST_F(EditorTest, CopyIntoTheBlockIsAConflict) {
    WriteBytes(path_, "1\n2\n3\n4\n5\n");
    EXPECT_EQ(Edit({DOWN, DOWN, F3, DOWN, DOWN, F3, UP, F5},
                   [this] {
                       EXPECT_NE(Dump().find("Source-Destination conflict"), std::string::npos) << Dump();
                       // One line further down the cursor is on the last line of the block. That
                       // is allowed, because the copy goes in after it: 3, 4, 5 follow the 5.
                       for (int key : SaveAndLeave({RETURN, DOWN, F5})) Keys({key});
                   }),
              1);
    EXPECT_EQ(ReadBytes(path_), "1\n2\n3\n4\n5\n3\n4\n5\n");
}

TEST_F(EditorTest, BlocksBetweenFilesOfTheRing) {
    WriteBytes(path_, "a\nb\n");
    const std::string other = dir_ / "other.txt";
    WriteBytes(other, "x\n");
    std::vector<int> keys = {DOWN, F3, kAltF3, TAB};
    // The cast keeps bytes above 0x7F from turning into negative key codes.
    for (char ch : other) keys.push_back(static_cast<unsigned char>(ch));
    keys.push_back(RETURN);
    EXPECT_EQ(Edit(keys,
                   [this] {
                       EXPECT_NE(Console().Text(0, 0, 80).find("other.txt"), std::string::npos) << Dump();
                       // Copy b after x, save, leave: notes.txt shows again; leave it.
                       Keys({F5, F2, RETURN, ESC});
                       // The result is 1 although notes.txt itself was never saved: saving one
                       // file of the ring is enough.
                       AtNextWait([this] {
                           EXPECT_NE(Console().Text(0, 0, 80).find("notes.txt"), std::string::npos) << Dump();
                           Keys({ESC});
                       });
                   }),
              1);
    EXPECT_EQ(ReadBytes(other), "x\nb\n");
    EXPECT_EQ(ReadBytes(path_), "a\nb\n");
}

TEST_F(EditorTest, LeavingAModifiedFileAsks) {
    WriteBytes(path_, "keep\n");
    EXPECT_EQ(Edit({'Z', ESC},
                   [this] {
                       EXPECT_NE(Dump().find("Throw away changes ?"), std::string::npos) << Dump();
                       // N goes back to editing. Deleting the line leaves the file modified, so
                       // the second ESC asks again, and this time Y is the answer.
                       Keys({'N', kCtrlBs, ESC});
                       AtNextWait([this] { Keys({'Y'}); });
                   }),
              0);
    EXPECT_EQ(ReadBytes(path_), "keep\n");
}

TEST_F(EditorTest, TheStateFileBringsTheCursorBack) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
    WriteBytes(path_, text);
    // Each PGDN moves 22 lines, from 1 to 23 to 45. The save records the place, which the second
    // run reads back because it passes restore as true.
    EXPECT_EQ(Edit(SaveAndLeave({PGDN, PGDN, RIGHT, RIGHT, RIGHT, '!'})), 1);
    EXPECT_EQ(Edit(
                  {},
                  [this] {
                      // The ! was typed at column 3 and moved the cursor to column 4, shown as
                      // "Row 5".
                      EXPECT_EQ(Console().Text(44, 0, 16), "Line 45    Row 5") << Dump();
                      EXPECT_TRUE(Shows(0, 2, {"lin!e 45"})) << Dump();
                      EXPECT_EQ(Console().CursorRow(), 2);
                      EXPECT_EQ(Console().CursorCol(), 4);
                      Keys({ESC});
                  },
                  true),
              0);
}

TEST_F(EditorTest, AFileThatCannotBeOpenedIsNotEdited) {
    std::filesystem::create_directory(dir_.Path() / "sub");
    path_ = dir_ / "sub";
    // The only wait here is the one of the error message. The editor never gets to its first key,
    // so the Edit helper with its script would not fit.
    AtNextWait([this] {
        EXPECT_NE(Dump().find("File open error"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    std::string name = path_;
    // The code of the failed open is returned, as against the 0 or 1 of a file that was edited.
    EXPECT_EQ(EditFile(name, 0, false), 27);
}

}  // namespace

namespace {

using namespace input;
using namespace editor;

// Adds a colour file beside the settings and edits a file named main.c, so that the "F> C H"
// section applies to it.
class EditorSearchTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        WriteBytes((settings_.Path() / "quilldeck.COL").string(),
                  "F> C H\nint,1\n/*,20\n*/,22\n//,21\n(,3\n)\t,3\n");
        // Sets the foreground of plain text to 7, the low digit of 0x17, so that uncoloured cells
        // read as "7" in the tests below.
        screen::Screen().colours[static_cast<int>(screen::ColourSlot::lineEditor)] = 0x17;
        path_ = dir_ / "main.c";
    }
    // The foreground colour of the cells of a row from a column on, as hex digits.
    std::string Foregrounds(int col, int row, int count) {
        std::string out;
        // The low four bits of the attribute are the foreground; the background in the high bits
        // is masked out.
        for (int i = 0; i < count; ++i) out += "0123456789ABCDEF"[Console().At(col + i, row).attr & 0x0F];
        return out;
    }
};

TEST_F(EditorSearchTest, SearchFormFindsAndReplaces) {
    WriteBytes(path_, "alpha\nbeta Beta\nBETA\n");
    std::vector<int> keys = {CTRL_S};
    for (char ch : std::string("Beta")) keys.push_back(ch);
    keys.push_back(RETURN);
    EXPECT_EQ(Edit(keys,
                   [this] {
                       // "Row 6" is column 5, the start of "Beta". The "beta" at column 0 was
                       // passed over, so this first search respects case.
                       EXPECT_EQ(Console().Text(44, 0, 16), "Line 2     Row 6") << Dump();
                       std::vector<int> more = {kCtrlI};  // ignoring case, replace every match
                       for (char ch : std::string("beta")) more.push_back(ch);
                       more.push_back(TAB);
                       for (char ch : std::string("G")) more.push_back(ch);
                       more.insert(more.end(), {TAB, 'Y', RETURN});
                       for (int key : SaveAndLeave(more)) Keys({key});
                   }),
              1);
    EXPECT_EQ(ReadBytes(path_), "alpha\nbeta Beta\nG\n");  // from after the cursor, which stood on Beta
}

TEST_F(EditorSearchTest, NotFoundAndBracket) {
    WriteBytes(path_, "f(a, (b))\nnothing\n");
    // The cursor starts on the bracket at column 1. Its partner is the last one, at column 8, so
    // the inner pair has to be counted and skipped.
    EXPECT_EQ(Edit({RIGHT, kCtrlF7, kCtrlW},
                   [this] {
                       // Ctrl-F7 went to the closing bracket; Ctrl-W found no word there.
                       EXPECT_EQ(Console().Text(44, 0, 16), "Line 1     Row 9") << Dump();
                       EXPECT_NE(Dump().find("String '' not found !"), std::string::npos) << Dump();
                       Keys({RETURN, ESC});
                   }),
              0);
}

TEST_F(EditorSearchTest, KeywordsAndCommentsAreColoured) {
    WriteBytes(path_, "int a; /* int\nint */ int\n// int\n");
    EXPECT_EQ(Edit({},
                   [this] {
                       EXPECT_EQ(Foregrounds(0, 2, 14), "BBB77777777777") << Dump();
                       EXPECT_EQ(Foregrounds(0, 3, 10), "7777777BBB");
                       EXPECT_EQ(Foregrounds(0, 4, 6), "777777");
                       Keys({ESC});
                   }),
              0);
}

TEST_F(EditorSearchTest, ClosingACommentRepaintsTheRowsBelow) {
    WriteBytes(path_, "/* open\nint\nint\n");
    // Before the typing both lower lines belong to the open comment. Only the first line is
    // edited, yet the colours of the rows below have to follow.
    EXPECT_EQ(Edit({END, ' ', '*', '/'},
                   [this] {
                       EXPECT_EQ(Foregrounds(0, 3, 3), "BBB") << Dump();
                       EXPECT_EQ(Foregrounds(0, 4, 3), "BBB");
                       // The file is modified, so ESC asks and Y throws the changes away.
                       Keys({kCtrlBs, ESC, 'Y'});
                   }),
              0);
}

}  // namespace

namespace {

using namespace input;
using namespace editor;

// The tests name the printer ports through environment variables, which outlive a test and are
// therefore removed at its end.
class EditorPrintTest : public EditorTest {
  protected:
    void TearDown() override {
        unsetenv("QD_LPT1");
        unsetenv("QD_LPT3");
        EditorTest::TearDown();
    }
};

TEST_F(EditorPrintTest, PrintsTheFileAndTheBlockToThePort) {
    const std::string printed = dir_ / "printed.txt";
    setenv("QD_LPT1", printed.c_str(), 1);
    WriteBytes(path_, "one\r\ntwo\r\nthree");
    // Ctrl-F8 prints the file; Alt-F8 the block.
    // F10 leaves (an ESC typed ahead would be taken as the request to stop printing).
    EXPECT_EQ(Edit({kCtrlF8, DOWN, F3, kAltF8, F10}), 0);
    // The block is added behind the whole file in the same output. The last line "three" has no
    // newline, so printing ends it with one; otherwise "two" would stick to it. The CR LF pairs go
    // through unchanged.
    EXPECT_EQ(ReadBytes(printed), "one\r\ntwo\r\nthree\ntwo\r\n");

    const std::string piped = dir_ / "piped.txt";
    frame::Setup().printerPort = 3;
    // A leading | makes the rest a command that reads the printed text from its standard input.
    setenv("QD_LPT3", ("|cat > '" + piped + "'").c_str(), 1);
    EXPECT_EQ(Edit({kCtrlF8, F10}), 0);
    EXPECT_EQ(ReadBytes(piped), "one\r\ntwo\r\nthree\n");

    setenv("QD_LPT3", "|exit 3", 1);  // a program that takes nothing
    EXPECT_EQ(Edit({kCtrlF8},
                   [this] {
                       EXPECT_NE(Dump().find("Write error !"), std::string::npos) << Dump();
                       Keys({RETURN, ESC});
                   }),
              0);

    // The path leads through directories that do not exist, so opening fails before anything is
    // printed, unlike the write error above.
    setenv("QD_LPT3", (dir_ / "no/such/dir").c_str(), 1);
    EXPECT_EQ(Edit({kCtrlF8},
                   [this] {
                       EXPECT_NE(Dump().find("File Open Error, Access denied"), std::string::npos) << Dump();
                       Keys({RETURN, ESC});
                   }),
              0);
}

TEST_F(EditorPrintTest, RecentFilesAndTheFileNamedInALine) {
    const std::string other = dir_ / "other.txt";
    WriteBytes(other, "other\n");
    // The first line of notes.txt holds the full path, so Ctrl-Y finds a file name under the
    // cursor.
    WriteBytes(path_, other + "\n");
    // Save notes.txt (so the state file names it), open the file named in its line with Ctrl-Y.
    EXPECT_EQ(Edit({F2, RETURN, kCtrlY},
                   [this] {
                       EXPECT_NE(Console().Text(0, 0, 80).find("other.txt"), std::string::npos) << Dump();
                       // Ctrl-F3 lists the recently saved files; RETURN opens notes.txt again.
                       Keys({kCtrlF3});
                       AtNextWait([this] {
                           EXPECT_NE(Dump().find("notes.txt"), std::string::npos) << Dump();
                           Keys({RETURN});
                           AtNextWait([this] {
                               EXPECT_NE(Console().Text(0, 0, 80).find("notes.txt"), std::string::npos)
                                   << Dump();
                               // None of the files has unsaved changes, so each ESC leaves without
                               // a question.
                               Keys({ESC, ESC, ESC});
                           });
                       });
                   }),
              1);
}

}  // namespace

namespace {

using namespace input;
using namespace editor;

TEST_F(EditorTest, AltF2SavesAndLeaves) {
    WriteBytes(path_, "a\n");
    // No ESC is needed in the script: once RETURN takes the offered name, the editor saves and
    // leaves by itself.
    EXPECT_EQ(Edit({'b', kAltF2, RETURN}), 1);
    EXPECT_EQ(ReadBytes(path_), "ba\n");
}

TEST_F(EditorTest, AClickPlacesTheCursor) {
    WriteBytes(path_, "first\n\tsecond\nthird\n");
    screen::StartMouse();
    AtNextWait([this] {
        Click(10, 3);  // on the "c" of "second", after the TAB
        AtNextWait([this] {
            // Row counts characters, not cells. The TAB is one character that fills columns 0 to
            // 7, so the "c" in column 10 is the fourth character.
            EXPECT_EQ(Console().Text(44, 0, 16), "Line 2     Row 4") << Dump();
            EXPECT_EQ(Console().CursorCol(), 10);
            Click(2, 4, 1000, platform::kMouseRight);  // a right click marks the line too
            AtNextWait([this] {
                EXPECT_TRUE(AttrIs(0, 4, 80, 1, screen::Colour(screen::ColourSlot::fileCursor))) << Dump();
                Keys({ESC});
            });
        });
    });
    std::string name = path_;
    EXPECT_EQ(EditFile(name, 0, false), 0);
    // Stops what StartMouse began above, so that later tests run without the mouse.
    screen::StopMouse();
}

TEST_F(EditorTest, SetupOpensTheArchiverDefinitionsInTheEditor) {
    WriteBytes((settings_.Path() / "quilldeck.ase").string(), "zip\n");
    AtNextWait([this] {
        EXPECT_NE(Console().Text(0, 0, 80).find("quilldeck.ase"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(0, 2, {"zip"})) << Dump();
        Keys({ESC});
    });
    // The call returns only when the editor is left, so the ESC queued above is what ends it.
    frame::SetupDispatch(26);
}

}  // namespace

namespace {

using namespace input;
using namespace editor;

// The command processor is a script that records the command it was given, so the tests see what
// the editor runs without depending on the programs installed. Commands wait for a key afterwards.
class EditorCommandTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        frame::Setup().options[3] = 1;  // "Wait after command execution on a key"
        recorded_ = dir_ / "recorded.txt";
        // The script takes the command from its second argument, appends it to the recording as
        // one line, and then runs it unless it begins with "man ".
        const std::string script = dir_ / "shell.sh";
        // Help pages are only recorded: the page itself is no business of the test.
        WriteBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + recorded_ +
                              "'\ncase \"$2\" in man\\ *) ;; *) /bin/sh -c \"$2\" ;; esac\n");
        chmod(script.c_str(), 0755);
        setenv("COMSPEC", script.c_str(), 1);
        // Commands typed in the editor can change the directory of the whole test process, so the
        // old one is kept for TearDown.
        cwd_ = std::filesystem::current_path();
        ASSERT_TRUE(frame::StartProgramOutput());
    }
    void TearDown() override {
        platform::StopOutputPipe();
        // The hooks are global. Clearing them keeps the history of one test from reaching the
        // next.
        input::SetHistoryHooks(nullptr, nullptr);
        unsetenv("COMSPEC");
        // Goes back before the temporary directories are removed, as the process may still be
        // standing in one of them.
        std::filesystem::current_path(cwd_);
        EditorTest::TearDown();
    }
    // Edits with groups of keys, each typed at the next wait (a command run throws away what was
    // typed ahead, as the editor's start does).
    int Steps(std::vector<std::vector<int>> groups, std::function<void()> last = {}) {
        // Only the first group is queued here. The others follow while EditFile runs, each one
        // queueing the next.
        Chain(std::move(groups), 0, std::move(last));
        std::string name = path_;
        return EditFile(name, 0, false);
    }
    void Chain(std::vector<std::vector<int>> groups, std::size_t at, std::function<void()> last) {
        // Types one group at this wait and queues the next group for the wait after it. `last`
        // therefore runs one wait after the last group was typed. Everything is captured by value,
        // because the callback runs long after this call has returned.
        AtNextWait([this, groups, at, last] {
            if (at == groups.size()) {
                if (last) last();
                return;
            }
            for (int key : groups[at]) Keys({key});
            Chain(groups, at + 1, last);
        });
    }
    static std::vector<int> Typed(std::string_view text) {
        std::vector<int> keys;
        for (char ch : text) keys.push_back(static_cast<unsigned char>(ch));
        keys.push_back(RETURN);
        return keys;
    }
    std::string recorded_;
    std::filesystem::path cwd_;
};

TEST_F(EditorCommandTest, ExecuteLineAndHelpOnWord) {
    const std::string out = dir_ / "out.txt";
    WriteBytes(path_, "echo hi > '" + out + "'\nman -k\n");
    // Alt-X runs the line, a key ends the wait; Ctrl-F1 on "-k" asks man for the page of that
    // name, quoted and after "--", so that it is no option.
    EXPECT_EQ(Steps({{kAltX}, {RETURN}, {DOWN, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, CTRL_F1}, {RETURN}, {ESC}}), 0);
    EXPECT_EQ(ReadBytes(out), "hi\n");
    // The man command appears in the recording although the script does not run it. The echo line
    // was both recorded and run.
    EXPECT_EQ(ReadBytes(recorded_), "echo hi > '" + out + "'\nman -- '-k'\n");
}

TEST_F(EditorCommandTest, CommandMode) {
    exec::InstallRunHooks();
    WriteBytes(path_, "one\ntwo\nthree\nfour two\n");
    const std::vector<int> start = {kAltF, 'C'};  // File > Command mode
    EXPECT_EQ(Steps({start, Typed("3"), Typed("/two"), Typed("cd " + dir_.Path().string()),
                     Typed("touch made"), {RETURN}, Typed("echo captured in the window~nswp")},
                    [this] {
                        // The captured run writes into the cleared text window and waits there.
                        EXPECT_TRUE(Shows(0, 1, {"captured in the window" + std::string(58, ' '),
                                                 std::string(80, ' ')}))
                            << Dump();
                        // The output of this command must stay on the screen until a key is
                        // pressed, and only then may the editor draw itself again.
                        EXPECT_NE(Console().Text(0, 23, 80).find("Press any key !"), std::string::npos) << Dump();
                        Keys({RETURN});
                        AtNextWait([this] {
                            // The editor's screen is back.
                            EXPECT_TRUE(Shows(0, 1, {"three ", "four two "})) << Dump();
                            EXPECT_EQ(Console().Text(44, 0, 16), "Line 4     Row 6") << Dump();
                            Keys({ESC});
                        });
                    }),
              0);
    EXPECT_EQ(std::filesystem::current_path(), dir_.Path());
    // "touch made" has no path, so the file lands here only if the cd before it took effect.
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "made"));
    // "cd" is carried out by the program; the marker stays out of what runs and of the history.
    EXPECT_EQ(ReadBytes(recorded_), "touch made\necho captured in the window\n");
    const exec::History stored = exec::LoadHistory();
    std::vector<std::string> history;
    for (const exec::HistoryEntry& entry : stored.Entries()) history.push_back(entry.text);
    // The history keeps the order of typing. The line number and the search are not in it, since
    // neither is a command to run.
    EXPECT_EQ(history, (std::vector<std::string>{"cd " + dir_.Path().string(), "touch made",
                                                 "echo captured in the window"}));
}

// `quilldeck FILE`: only the editor runs, and its commands reach the history file all the same.
TEST_F(EditorCommandTest, StartedWithAFileTheCommandsReachTheHistory) {
    // Any hooks set earlier are taken away, so the command can reach the history only if the
    // program's own start connects it.
    input::SetHistoryHooks(nullptr, nullptr);
    testsupport::TempDir qd("qd-editor-start");
    // Points the program to an empty directory of its own, so the history starts empty and must
    // hold exactly one entry at the end.
    setenv("QD", qd.Path().c_str(), 1);
    const std::string out = dir_ / "out.txt";
    WriteBytes(path_, "text\n");
    // The menu of the full start reads its letter at a wait of its own; the settings made at the
    // start wait for a key after the command.
    Chain({{kAltF}, {'C'}, Typed("echo started > '" + out + "'"), {RETURN}}, 0, [this] { Keys({ESC}); });
    // The file is given on the command line without a path, so the test has to stand in its
    // directory.
    std::filesystem::current_path(dir_.Path());
    const char* args[] = {"quilldeck", "notes.txt", nullptr};
    // The callback stands for the panels. With a file named on the command line it must not be
    // called, so a call counts as a failure.
    const int result = frame::RunProgram(2, const_cast<char**>(args), [](int, int, const std::string*, const std::string*) {
        ADD_FAILURE() << "the panels ran";
        return 0;
    });
    unsetenv("QD");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(out), "started\n");
    // rfind with position 0 matches only at the start, so this checks that the history path begins
    // with the settings directory.
    EXPECT_EQ(exec::HistoryPath().rfind(qd.Path().string(), 0), 0u);  // beside the settings file
    const exec::History stored = exec::LoadHistory();
    ASSERT_EQ(stored.Entries().size(), 1u);
    EXPECT_EQ(stored.Entries()[0].text, "echo started > '" + out + "'");
}

TEST_F(EditorCommandTest, QdeditLoadsIntoTheRing) {
    const std::string other = dir_ / "other.txt";
    WriteBytes(other, "x\n");
    WriteBytes(path_, "[QDEDIT] " + other + "\n");
    EXPECT_EQ(Steps({{kAltX}},
                    [this] {
                        EXPECT_NE(Console().Text(0, 0, 80).find("other.txt"), std::string::npos) << Dump();
                        Keys({F10});  // leaving it shows notes.txt again
                        AtNextWait([this] {
                            EXPECT_NE(Console().Text(0, 0, 80).find("notes.txt"), std::string::npos)
                                << Dump();
                            Keys({F10});
                        });
                    }),
              0);
    // The shell script writes this file whenever it is started. Its absence shows that the editor
    // handled the [QDEDIT] line itself.
    EXPECT_FALSE(std::filesystem::exists(recorded_));
}

}  // namespace

namespace {

using namespace input;
using namespace editor;

TEST_F(EditorTest, ANewScreenSizeLaysTheEditorOutAgain) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
    WriteBytes(path_, text);
    AtNextWait([this] {
        Keys({PGDN});
        Console().PushResize(100, 30);
        AtNextWait([this] {
            // The status moves with the right edge: 20 more columns take it from column 44 to 64.
            // The key bar moves to the new last row, 29.
            EXPECT_NE(Console().Text(64, 0, 36).find("Line 23"), std::string::npos) << Dump();
            EXPECT_EQ(Console().Text(0, 29, 12), " 1Help   2Sa") << Dump();
            EXPECT_TRUE(Shows(0, 2, {"line 23"})) << Dump();
            EXPECT_TRUE(Shows(0, 19, {"line 40", std::string(100, ' ')})) << Dump();
            Keys({ESC});
        });
    });
    std::string name = path_;
    EXPECT_EQ(EditFile(name, 0, false), 0);
}

TEST_F(EditorTest, StartsAtTheSearchTextWithCtrlF) {
    WriteBytes(path_, "one\ntwo\nthe needle\n");
    SharedSearchText() = "needle";
    AtNextWait([this] {
        // "needle" begins at column 4 of the third line, shown as "Row 5".
        EXPECT_EQ(Console().Text(44, 0, 16), "Line 3     Row 5") << Dump();
        Keys({ESC});
    });
    std::string name = path_;
    // The key passed to EditFile is carried out at the start, so the search has run before the
    // first wait.
    EXPECT_EQ(EditFile(name, kCtrlF, false), 0);
    // The search text is shared by the whole program and would still be there for the next test.
    SharedSearchText().clear();
}

}  // namespace

namespace {

using namespace input;
using namespace editor;

TEST_F(EditorTest, SavingOrWritingOverAnotherFileAsks) {
    const std::string other = dir_ / "other.txt";
    struct Case {
        const char* name;
        std::vector<int> keys;  // up to the question
        int answer;
        std::string otherAfter;
    } cases[] = {
        {"save as, no", {'X', F2}, 'N', "keep\n"},
        {"save as, yes", {'X', F2}, 'Y', "Xa\n"},
        {"write block, no", {F3, kAltW}, 'N', "keep\n"},
        {"write block, yes", {F3, kAltW}, 'Y', "a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written anew, because a case answered with Y has replaced the other one.
        WriteBytes(path_, "a\n");
        WriteBytes(other, "keep\n");
        std::vector<int> keys = c.keys;
        for (char ch : other) keys.push_back(static_cast<unsigned char>(ch));  // replaces the offered name
        keys.push_back(RETURN);
        const int answer = c.answer;
        // The result is not compared, since it depends on the case; what counts is the contents of
        // both files.
        Edit(keys, [this, answer] {
            EXPECT_NE(Dump().find("FILE EXISTS"), std::string::npos) << Dump();
            Keys({answer});
            AtNextWait([this] {
                Keys({F10});
                AtNextWait([this] { Keys({'Y'}); });  // a save refused leaves the file modified
            });
        });
        EXPECT_EQ(ReadBytes(other), c.otherAfter);
        // The edited file keeps its old contents in every case: "save as" writes the X to the
        // other file, and writing a block does not change the text.
        EXPECT_EQ(ReadBytes(path_), "a\n");
    }
}

}  // namespace
