/*
 * Runs CopyFiles and its helpers against real files in the fixture's directory, then compares the
 * result code, the bytes and metadata on disk, and the names left behind. Keys and box answers are
 * queued before the call that will ask for them, since the call does not return until its
 * questions are settled. AtNextWait queues a callback instead, for checks or file changes that
 * must happen while a question stands on the screen. Options, the remembered answer, the stop
 * request and the progress window are kept by fileops between calls, so a test with several copies
 * has to mind what the previous one left. Tests that depend on a mount or on extended attributes
 * skip themselves where these cannot be had.
 */
#include "fileops/copy.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cmath>

#include "ea/extended_attributes.hpp"
#include "input/keys.hpp"
#include "platform/file_system.hpp"
#include "tests/fileops/fileops_test.hpp"
#include "tests/support/file_size_limit.hpp"

namespace {

using fileops::ConfirmAnswer;
using fileops::CopyFiles;
using fileops::CopyResult;
using testsupport::FileOpsTest;

// Sizes are written as multiples of the copy routine's own block, so the change of bar mode at 18
// blocks and the partly finished copies keep their meaning if the block size changes.
constexpr std::uint64_t kBlock = fileops::kCopyBlock;

class CopyTest : public FileOpsTest {
  protected:
    // Answers the next box with key after checking that the screen shows text somewhere.
    void AnswerBox(const std::string& text, int key) { Answer({{text, key}}); }
    // Sets access and modification time alike. A failed assertion leaves just this helper, not the
    // calling test, which then goes on with the old time.
    void SetTime(const std::string& path, std::time_t seconds, long nanos) {
        const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Everything but the expected names: no temporary file may stay behind.
    void ExpectOnly(const std::string& directory, std::set<std::string> names) {
        EXPECT_EQ(Names(directory), names);
    }
};

TEST_F(CopyTest, CopiesDataTimePermissionsIntoTheDirectory) {
    // Three full blocks and a tail of 17 bytes, so the last read is a short one.
    const std::string data = Pattern(3 * kBlock + 17);
    Write("src/a.bin", data);
    chmod(Path("src/a.bin").c_str(), 04750);
    // Has to follow Write, because writing the data would move the modification time again.
    SetTime(Path("src/a.bin"), 1000000000, 123456789);
    dir_.Directory("dst");
    // With the directory flag the target names a directory and the copy takes over the source's
    // own name, hence dst/a.bin below.
    EXPECT_EQ(CopyFiles(Path("src/a.bin"), Path("dst"), fileops::kCopyToDirectory | 2), CopyResult::CopyOk);
    EXPECT_EQ(Read(Path("dst/a.bin")), data);
    const struct stat st = Stat(Path("dst/a.bin"));
    // The mask is 07777 rather than 0777 so that a surviving set-id bit would show: 04750 has to
    // arrive as 0750.
    EXPECT_EQ(st.st_mode & 07777, 0750u);  // set-id bits are not copied
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    ExpectOnly(Path("dst"), {"a.bin"});
    EXPECT_EQ(fileops::Operation().progressWindow, nullptr);  // closed without KeepProgressWindow
}

// With no bytes to transfer, creating the target and setting its time must not depend on a block
// having been written.
TEST_F(CopyTest, EmptySourceGivesEmptyTargetWithItsTime) {
    Write("e", "");
    SetTime(Path("e"), 1200000000, 0);
    EXPECT_EQ(CopyFiles(Path("e"), Path("f"), 2), CopyResult::CopyOk);
    EXPECT_TRUE(Exists(Path("f")));
    EXPECT_EQ(Read(Path("f")), "");
    EXPECT_EQ(Stat(Path("f")).st_mtim.tv_sec, 1200000000);
}

// One key pressed at the overwrite question, the result CopyFiles must return for it, and whether
// the old bytes must be gone afterwards.
struct OverwriteCase {
    int key;
    CopyResult result;
    bool replaced;
};

// Skip and No both keep the old file and differ just in the result, which is how a caller tells
// them apart; Esc counts as Cancel. The case after 'a' expects its own question, so an All given
// to one call with these flags does not silence the next call.
TEST_F(CopyTest, EveryAnswerOfTheOverwriteQuestion) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    const OverwriteCase cases[] = {
        {'s', CopyResult::AnswerSkip, false}, {'a', CopyResult::CopyOk, true},
        {'c', CopyResult::AnswerCancel, false}, {'y', CopyResult::CopyOk, true},
        {'n', CopyResult::AnswerNo, false},
        {input::ESC, CopyResult::AnswerCancel, false},
    };
    for (const OverwriteCase& c : cases) {
        // Both files are written afresh because the cases answered with 'a' and 'y' replace
        // old.txt, and the next case needs the short old content to compare with.
        Write("new.txt", "new data");
        Write("old.txt", "old");
        AnswerBox("FILE EXISTS !, Copy file ?", c.key);
        EXPECT_EQ(CopyFiles(Path("new.txt"), Path("old.txt"), 2), c.result) << c.key;
        EXPECT_EQ(Read(Path("old.txt")), c.replaced ? "new data" : "old") << c.key;
    }
    ExpectOnly(dir_.Path(), {"new.txt", "old.txt"});
}

TEST_F(CopyTest, OverwriteQuestionShowsBothFiles) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    Write("new.txt", "12345");
    Write("dst/new.txt", "1");
    // Noon keeps the local date at 1 January for time zones from 12 hours behind UTC to almost 12
    // hours ahead, so the date text below does not depend on where the test runs.
    SetTime(Path("new.txt"), 978350400, 0);  // 1 January 2001, noon UTC
    // The screen has to be examined while the question is still up, so the checks run inside the
    // wait and the 'y' that ends it comes last. The 5 in front of the date is the length of
    // "12345".
    AtNextWait([&] {
        EXPECT_NE(Dump().find(" Source : new.txt"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find(" 5 01.01.101 "), std::string::npos) << Dump();  // the year minus 1900
        EXPECT_NE(Dump().find("< Skip >   < All >   < Cancel >   <Yes >   < No   >"), std::string::npos);
        Keys({'y'});
    });
    EXPECT_EQ(CopyFiles(Path("new.txt"), Path("dst"), 3), CopyResult::CopyOk);
    EXPECT_EQ(Console().Beeps(), 1);
}

TEST_F(CopyTest, YesCoversTheRestOfOneMaskAndTheRememberedAnswerCarriesAll) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        Write(std::string("src/") + name, name);
        Write(std::string("dst/") + name, "old");
    }
    Write("src/skip.dat", "not matched");
    // Three targets exist but a single answer is queued: Yes given for a.txt, b.txt or c.txt,
    // whichever comes first, has to hold for the other two matches of the mask.
    AnswerBox("FILE EXISTS", 'y');
    EXPECT_EQ(CopyFiles(Path("src/*.txt"), Path("dst"), 3), CopyResult::CopyOk);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(Read(Path("dst/") + name), name);
    EXPECT_FALSE(Exists(Path("dst/skip.dat")));

    // A remembered All asks nothing; the answer stays remembered.
    Write("dst/a.txt", "old");
    // The confirm option is still on and dst/a.txt exists again, yet no answer is queued, so the
    // copy has to take its decision from the remembered one.
    fileops::SetRememberedAnswer(ConfirmAnswer::AnswerAll);
    EXPECT_EQ(CopyFiles(Path("src/a.txt"), Path("dst"), 0x85), CopyResult::CopyOk);
    EXPECT_EQ(Read(Path("dst/a.txt")), "a.txt");
    EXPECT_EQ(fileops::GetRememberedAnswer(), ConfirmAnswer::AnswerAll);
}

TEST_F(CopyTest, LiteralNamesAreNeverMasks) {
    Write("a;b*.txt", "literal");
    Write("ab.txt", "other");
    dir_.Directory("dst");
    // Read as masks, this name would fall apart at the ";" into "a" and "b*.txt", and neither
    // matches a file here. The flag makes the whole text one file name.
    EXPECT_EQ(CopyFiles(Path("a;b*.txt"), Path("dst"), 3 | fileops::kCopyLiteralSource), CopyResult::CopyOk);
    ExpectOnly(Path("dst"), {"a;b*.txt"});
    // As masks: ";" separates patterns, "<" excludes.
    std::filesystem::remove(Path("dst/a;b*.txt"));
    // "*.txt" matches both files and "<ab*" takes ab.txt out again, which leaves the file with the
    // odd name.
    EXPECT_EQ(CopyFiles(Path("*.txt;<ab*"), Path("dst"), 3), CopyResult::CopyOk);
    ExpectOnly(Path("dst"), {"a;b*.txt"});
    // "x*" matches nothing, but that is no error as long as another pattern of the list finds a
    // file, here ab.txt.
    EXPECT_EQ(CopyFiles(Path("x*;ab.*"), Path("dst"), 3), CopyResult::CopyOk);
    ExpectOnly(Path("dst"), {"a;b*.txt", "ab.txt"});
}

// A plain name that does not exist and a mask without a match end the same way: one error box,
// CopySourceError and no target created.
TEST_F(CopyTest, MissingSourceAndNoMatch) {
    AnswerBox("File open error " + Path("gone"), input::RETURN);
    EXPECT_EQ(CopyFiles(Path("gone"), Path("x"), 2), CopyResult::CopySourceError);
    AnswerBox("File open error", input::RETURN);
    EXPECT_EQ(CopyFiles(Path("*.none"), Path("x"), 2), CopyResult::CopySourceError);
    EXPECT_FALSE(Exists(Path("x")));
}

// Yes lets the copy replace the file; the other two keys refuse it, which is reported as a target
// error with a second box. With the option on there is no question, so the key 0 of the last case
// goes unused.
TEST_F(CopyTest, ReadOnlyTargetAsksOnceUnlessAllowed) {
    struct Case {
        bool allowed;
        int key;
        CopyResult result;
    } cases[] = {{false, 'n', CopyResult::CopyTargetError},
                 {false, 's', CopyResult::CopyTargetError},
                 {false, 'y', CopyResult::CopyOk},
                 {true, 0, CopyResult::CopyOk}};
    for (const Case& c : cases) {
        SetOption(fileops::kOptionOverwriteReadOnly, c.allowed);
        Write("src", "fresh");
        Write("ro", "protected");
        // Replacing a file by renaming another over it needs write permission on the directory,
        // not on the file, so these mode bits protect the target just because the copy looks at
        // them itself.
        chmod(Path("ro").c_str(), 0444);
        if (!c.allowed) {
            AtNextWait([&] {
                EXPECT_NE(Dump().find(" File '" + Path("ro") + "' is readonly ! "), std::string::npos) << Dump();
                Keys({c.key});
                // Queued from inside the callback, after the key, because the error box appears
                // once the question has been refused.
                if (c.result != CopyResult::CopyOk) AnswerBox("File open error", input::RETURN);
            });
        }
        EXPECT_EQ(CopyFiles(Path("src"), Path("ro"), 2), c.result);
        EXPECT_EQ(Read(Path("ro")), c.result == CopyResult::CopyOk ? "fresh" : "protected");
        // Makes the file writable again so that the next case can write its own "protected"
        // content.
        chmod(Path("ro").c_str(), 0644);
    }
    ExpectOnly(dir_.Path(), {"src", "ro"});
}

// The cells of the bar row inside the progress window (screen columns 6 to 71 of row 17).
std::string BarRow(testsupport::ScreenTest& test, platform::HeadlessConsole& console) {
    (void)test;
    return console.Text(6, 17, 66);
}

// The search goes on one byte after each hit, inside the three bytes of the UTF-8 character. That
// cannot count a cell twice, since a continuation byte does not look like the start of a
// character.
int MediumCells(const std::string& row) {
    int cells = 0;
    for (std::size_t pos = row.find("▒"); pos != std::string::npos; pos = row.find("▒", pos + 1)) ++cells;
    return cells;
}

// The cell is passed as a string because the shade characters take several bytes in UTF-8, which
// the repeating constructor of std::string, taking one char, cannot express.
std::string Repeat(const char* cell, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += cell;
    return out;
}

// A copy cancelled at the first check keeps its window open (KeepProgressWindow) with the bar as it
// stood; a full copy fills all 66 cells in either mode.
TEST_F(CopyTest, BlockModeBelowEighteenBlocks) {
    // One byte less than 18 blocks is the largest size that still gets the block mode of the bar.
    Write("src", Pattern(18 * kBlock - 1));
    // Both keys are waiting before the copy starts, so its first look at the keyboard finds Esc
    // and the question that follows is answered at once.
    Keys({input::ESC, 'y'});
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst"), 2 | fileops::kCopyKeepProgressWindow), CopyResult::CopyCancelled);
    // At that first check the bar stands at 4 cells, and 62 light ones fill the row up to 66.
    EXPECT_EQ(BarRow(*this, Console()), Repeat("▒", 4) + Repeat("░", 62)) << Dump();
    EXPECT_TRUE(Shows(6, 15, {"Source: " + Path("src")}));
    EXPECT_NE(Console().Text(15).find(std::to_string(18 * kBlock - 1) + " "), std::string::npos) << Dump();
    EXPECT_FALSE(Exists(Path("dst")));
    // No keys are queued this time, so the same copy runs to its end in the window that the
    // cancelled one left open.
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst"), 2 | fileops::kCopyKeepProgressWindow), CopyResult::CopyOk);
    fileops::FlushProgressWindow();  // a kept window is pushed at the paced rate
    EXPECT_EQ(BarRow(*this, Console()), Repeat("▒", 66));
    EXPECT_EQ(Read(Path("dst")), Pattern(18 * kBlock - 1));
}

TEST_F(CopyTest, PercentModeFromEighteenBlocks) {
    // Exactly 18 blocks is the smallest size that gets the percent mode, one byte more than in the
    // test above.
    const std::uint64_t size = 18 * kBlock;
    Write("src", Pattern(size));
    Keys({input::ESC, 'y'});
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst"), 2 | fileops::kCopyKeepProgressWindow), CopyResult::CopyCancelled);
    // The cells of a whole number of blocks: trunc(copied x 100 / size x 0.68), the rest light.
    const int cells = MediumCells(BarRow(*this, Console()));
    bool blockState = false;
    // How many blocks were copied before the cancel is not fixed here, so a bar that fits some
    // whole number from 1 to 17 is accepted. One block gives 5.56 x 0.68 = 3.78, so 3 cells; two
    // give 7.56, so 7 cells; 17 give 64.
    for (std::uint64_t n = 1; n < 18; ++n) {
        // Calculated in float and then truncated, because rounding decides the cell where the
        // result is close to a whole number: 9 of 18 blocks is 50 x 0.68, about 34.
        const float share = static_cast<float>(n * kBlock) * 100.0f / static_cast<float>(size) * 0.68f;
        if (static_cast<int>(share) == cells) blockState = true;
    }
    EXPECT_TRUE(blockState) << cells << "\n" << Dump();
    EXPECT_EQ(BarRow(*this, Console()), Repeat("▒", cells) + Repeat("░", 66 - cells));
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst"), 2 | fileops::kCopyKeepProgressWindow), CopyResult::CopyOk);
    fileops::FlushProgressWindow();  // a kept window is pushed at the paced rate
    // By the formula 100 percent would be 68 cells, two more than the row holds, so a finished bar
    // has to stop at 66.
    EXPECT_EQ(BarRow(*this, Console()), Repeat("▒", 66));
    EXPECT_EQ(Read(Path("dst")), Pattern(size));
}

TEST_F(CopyTest, CancelRemovesThePartialCopyAndKeepsTheOldTarget) {
    Write("big", Pattern(40 * kBlock));
    for (bool existing : {false, true}) {
        if (existing) Write("dst", "old target");
        // The cancel of the first pass leaves the stop request set, as checked below, so it is
        // taken back before the second pass.
        fileops::ClearStop();
        Keys({input::ESC, 'y'});
        EXPECT_EQ(CopyFiles(Path("big"), Path("dst"), 2), CopyResult::CopyCancelled);
        EXPECT_TRUE(fileops::IsStopRequested());
        if (existing) {
            // The old content can survive because the new data goes to a temporary file and would
            // replace the target after the last block; the name check then shows that this file is
            // gone too.
            EXPECT_EQ(Read(Path("dst")), "old target");
            ExpectOnly(dir_.Path(), {"big", "dst"});
        } else {
            ExpectOnly(dir_.Path(), {"big"});
        }
    }
}

TEST_F(CopyTest, QuietCopyOpensNoWindowButStillChecksEsc) {
    Write("big", Pattern(40 * kBlock));
    // Without a progress window the copy still has to poll the keyboard and put its cancel
    // question, or these two keys would go unread and the copy would finish.
    Keys({input::ESC, 'y'});
    EXPECT_EQ(CopyFiles(Path("big"), Path("dst"), 2 | fileops::kCopyQuiet), CopyResult::CopyCancelled);
    EXPECT_EQ(fileops::Operation().progressWindow, nullptr);
    EXPECT_FALSE(Exists(Path("dst")));
}

TEST_F(CopyTest, SameFileThroughHardLinkSymlinkAndPathIsRefused) {
    Write("f", "precious");
    ASSERT_EQ(link(Path("f").c_str(), Path("hard").c_str()), 0);
    ASSERT_EQ(symlink(Path("f").c_str(), Path("soft").c_str()), 0);
    dir_.Directory("sub");
    // None of these paths equals the source as text, so comparing names is not enough; the files
    // behind them have to be compared.
    const std::string targets[] = {Path("hard"), Path("soft"), Path("sub/../f")};
    for (const std::string& target : targets) {
        AnswerBox("Source and Destination are identical !", input::RETURN);
        EXPECT_EQ(CopyFiles(Path("f"), target, 2), CopyResult::CopySameFile) << target;
    }
    // The link copied as a link onto the file it names.
    AnswerBox("Source and Destination are identical !", input::RETURN);
    // A link is copied as a link, so going ahead would replace f by a link to f: the data would
    // lose this name and the link would point at itself.
    EXPECT_EQ(CopyFiles(Path("soft"), Path("f"), 2), CopyResult::CopySameFile);
    EXPECT_EQ(Read(Path("f")), "precious");
    // The hard link shares its data with f, so this would also show a target that was emptied in
    // place before the refusal.
    EXPECT_EQ(Read(Path("hard")), "precious");
}

TEST_F(CopyTest, SymbolicLinkIsCopiedAsLinkAndSpecialFilesAreRefused) {
    // The link points nowhere, so the copy cannot succeed by opening it, and the relative text has
    // to arrive unchanged although the copy lies one directory deeper.
    ASSERT_EQ(symlink("../somewhere/else", Path("link").c_str()), 0);
    dir_.Directory("dst");
    EXPECT_EQ(CopyFiles(Path("link"), Path("dst"), 3), CopyResult::CopyOk);
    // readlink does not terminate the text it stores; the zero-filled array, longer than the 17
    // characters expected, does that for the comparison.
    char text[64] = {};
    ASSERT_GT(readlink(Path("dst/link").c_str(), text, sizeof text), 0);
    EXPECT_STREQ(text, "../somewhere/else");

    // Opening a FIFO for reading normally waits for a writer, so it has to be recognised by its
    // type; otherwise the copy would hang here instead of failing.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    AnswerBox("File open error " + Path("fifo"), input::RETURN);
    EXPECT_EQ(CopyFiles(Path("fifo"), Path("dst"), 3), CopyResult::CopySourceError);
    ExpectOnly(Path("dst"), {"link"});
}

TEST_F(CopyTest, WriteFailingForLackOfSpaceLeavesNothingAndKeepsTheOldTarget) {
    Write("big", Pattern(30 * kBlock));
    // An existing target is replaced from a named temporary file, a new one written into a file
    // without a name.
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "existing target" : "new target");
        if (existing) Write("dst", "old target");
        AnswerBox(" Write error ! ", input::RETURN);
        CopyResult result;
        {
            // The limit object lives just for the copy. With 5 blocks allowed and 30 to write, the
            // failure comes when part of the data is already on disk, which is the state that has
            // to be cleaned up.
            testsupport::FileSizeLimit limit(5 * kBlock);
            ASSERT_TRUE(limit.Set());
            result = CopyFiles(Path("big"), Path("dst"), 2);
        }
        EXPECT_EQ(result, CopyResult::CopyWriteError);
        if (existing) {
            EXPECT_EQ(Read(Path("dst")), "old target");
            ExpectOnly(dir_.Path(), {"big", "dst"});
            // The pass with an existing target comes first, so the file must go before the next
            // pass can meet a new one.
            std::filesystem::remove(Path("dst"));
        } else {
            ExpectOnly(dir_.Path(), {"big"});
        }
    }
}

TEST_F(CopyTest, ReadOnlyDestinationDirectory) {
    testsupport::ScratchMount mount(Path("ro"), true);
    if (!mount.Mounted()) {
        // Without the mount the test falls back on mode 0555, which does not stop root, so it can
        // go on just for an ordinary user.
        if (geteuid() == 0) GTEST_SKIP() << "no read-only mount possible and root ignores permissions";
        chmod(Path("ro").c_str(), 0555);
    }
    Write("src", "data");
    AnswerBox("File open error " + Path("ro/src"), input::RETURN);
    EXPECT_EQ(CopyFiles(Path("src"), Path("ro"), 3), CopyResult::CopyTargetError);
    EXPECT_FALSE(Exists(Path("ro/src")));
}

// A directory the user may not write in (not a read-only file system): for root, whom permission
// bits do not stop, the copy runs in a child process as "nobody". The child's failures show on the
// shared output and in its exit status.
TEST_F(CopyTest, DirectoryWithoutWritePermissionRefusesANewAndAnExistingTarget) {
    Write("src", "data");
    Write("ro/old", "old");
    // The child runs as another user, who needs to get through this directory to reach src and ro.
    chmod(dir_.Path().c_str(), 0755);
    chmod(Path("ro").c_str(), 0555);
    const auto attempt = [&] {
        // The existing file is refused like the new one, because putting a replacement in its
        // place also changes the directory.
        for (const char* name : {"new", "old"}) {
            const std::string target = Path("ro/") + name;
            AnswerBox("File open error " + target, input::RETURN);
            EXPECT_EQ(CopyFiles(Path("src"), target, 2), CopyResult::CopyTargetError) << name;
        }
    };
    if (geteuid() != 0) {
        attempt();
    } else {
        // Text still in the buffer would be copied into the child by fork and printed twice.
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The user id is dropped last, since without root's rights the process could no longer
            // change its groups.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            attempt();
            // _exit does not flush stdio, so the child's messages have to be written out first. It
            // is used all the same because a normal return would run the rest of the test and the
            // fixture's clean-up in the child as well.
            std::fflush(stdout);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
    }
    ExpectOnly(Path("ro"), {"old"});
    EXPECT_EQ(Read(Path("ro/old")), "old");
    // Gives the write permission back so that the contents of ro can be removed when the test is
    // over.
    chmod(Path("ro").c_str(), 0755);
}

TEST_F(CopyTest, SourceShrinkingDuringTheCopyIsAReadError) {
    Write("src", Pattern(30 * kBlock));
    Write("dst", "old target");
    // Esc alone is queued here: it brings up the cancel question, and the answer is held back
    // until the callback has shortened the file.
    Keys({input::ESC});
    AtNextWait([&] {
        ASSERT_EQ(truncate(Path("src").c_str(), 1000), 0);  // shrinks while the question stands
        // No lets the copy go on, and it then meets the end of the file long before the size it
        // started with. That has to be an error, not a shorter copy taken for complete.
        Keys({'n'});
        AnswerBox("Read error", input::RETURN);
    });
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst"), 2), CopyResult::CopyReadError);
    EXPECT_EQ(Read(Path("dst")), "old target");
    ExpectOnly(dir_.Path(), {"src", "dst"});
}

TEST_F(CopyTest, HolesOfASparseFileStayHoles) {
    const std::string path = Path("sparse");
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking 8 MiB ahead before the first write leaves a hole there, so the file is 8388608 +
        // 4 bytes long but needs little more than the blocks of its tail.
        out.seekp(8 << 20);
        out << "tail";
    }
    // st_blocks counts units of 512 bytes whatever the block size of the file system. If the
    // source itself occupies its full length, the copy can prove nothing.
    if (Stat(path).st_blocks * 512 >= (8 << 20)) GTEST_SKIP() << "the file system stores no holes";
    EXPECT_EQ(CopyFiles(path, Path("copy"), 2 | fileops::kCopyQuiet), CopyResult::CopyOk);
    EXPECT_EQ(Stat(Path("copy")).st_size, (8 << 20) + 4);
    // 1 MiB leaves room for the tail and for coarse allocation, yet is far below the 8 MiB a copy
    // with written-out zeros would take.
    EXPECT_LT(Stat(Path("copy")).st_blocks * 512, 1 << 20);
    EXPECT_EQ(Read(Path("copy")), Read(path));
}

TEST_F(CopyTest, ExtendedAttributesAreCopiedByteForByte) {
    Write("src", "x");
    // The explicit length keeps the zero bytes inside the value: three leading bytes, a space,
    // five letters and the closing zero make 10.
    const std::string binary("\x00\x01\xFF value\x00", 10);
    if (setxattr(Path("src").c_str(), "user.comment", binary.data(), binary.size(), 0) != 0)
        GTEST_SKIP() << "the temporary directory's file system has no user extended attributes";
    // An empty attribute is not the same as a missing one: getxattr returns 0 for the first and -1
    // for the second, so the copy must not drop it.
    ASSERT_EQ(setxattr(Path("src").c_str(), "user.empty", "", 0, 0), 0);
    SetOption(fileops::kOptionCopyEas, true);
    fileops::EnableEaCopy();
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst"), 2), CopyResult::CopyOk);
    char value[32];
    ASSERT_EQ(getxattr(Path("dst").c_str(), "user.comment", value, sizeof value), 10);
    EXPECT_EQ(std::string(value, 10), binary);
    EXPECT_EQ(getxattr(Path("dst").c_str(), "user.empty", value, sizeof value), 0);

    // Without the option nothing is copied.
    SetOption(fileops::kOptionCopyEas, false);
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst2"), 2), CopyResult::CopyOk);
    EXPECT_LT(getxattr(Path("dst2").c_str(), "user.comment", value, sizeof value), 0);
}

TEST_F(CopyTest, LongNameGoesIntoAShortNameVolumeAndComesBack) {
    dir_.Directory("fat");
    dir_.Directory("long");
    Write("LONGFILENAME.TEXT", "data");
    // The long name travels in an extended attribute, so the round trip cannot work where those
    // are not supported.
    if (setxattr(Path("LONGFILENAME.TEXT").c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    // Makes the code treat this ordinary directory as a FAT volume, which brings in the short name
    // rules while the files below it can still hold attributes.
    platform::ForceFileSystemKind(Path("fat"), platform::FileSystemKind::Fat);
    SetOption(fileops::kOptionConvertNames, true);
    fileops::EnableEaCopy();
    EXPECT_EQ(CopyFiles(Path("LONGFILENAME.TEXT"), Path("fat"), 3), CopyResult::CopyOk);
    // The name is cut to 8 characters and the extension to 3: LONGFILENAME becomes LONGFILE and
    // TEXT becomes TEX.
    EXPECT_EQ(Read(Path("fat/LONGFILE.TEX")), "data");
    char value[64];
    const ssize_t n = getxattr(Path("fat/LONGFILE.TEX").c_str(), "user..LONGNAME", value, sizeof value);
    // A failed getxattr returns -1, which as a length would be enormous; it is turned into an
    // empty string so that the comparison fails in the normal way.
    EXPECT_EQ(std::string(value, n > 0 ? n : 0), ea::LongNameValue("LONGFILENAME.TEXT"));
    // The directory "long" has no forced kind, so the stored name can be used again in full.
    EXPECT_EQ(CopyFiles(Path("fat/LONGFILE.TEX"), Path("long"), 3), CopyResult::CopyOk);
    EXPECT_EQ(Read(Path("long/LONGFILENAME.TEXT")), "data");
    // A name that is already short stays and gets no long name.
    Write("NAME.TXT", "n");
    EXPECT_EQ(CopyFiles(Path("NAME.TXT"), Path("fat"), 3), CopyResult::CopyOk);
    EXPECT_LT(getxattr(Path("fat/NAME.TXT").c_str(), "user..LONGNAME", value, sizeof value), 0);
    platform::ClearForcedKinds();
}

TEST_F(CopyTest, MissingTargetDirectoriesAreCreated) {
    Write("src", "x");
    // None of the three directories exists, and without the directory flag the last part of the
    // path is the name of the file itself.
    EXPECT_EQ(CopyFiles(Path("src"), Path("a/b/c/file"), 2), CopyResult::CopyOk);
    EXPECT_EQ(Read(Path("a/b/c/file")), "x");
}

// The target directory stays open for the files of an operation; the next operation looks again,
// so that a directory renamed or removed and made again meanwhile is not written into.
TEST_F(CopyTest, TargetDirectoryMadeAgainBeforeTheNextOperation) {
    Write("a", "1");
    Write("b", "2");
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "with progress window");
        const auto operation = [&](const char* name) {
            fileops::CopyFlags flags = fileops::kCopyToDirectory | fileops::kCopyKeepProgressWindow;
            if (quiet) flags |= fileops::kCopyQuiet;
            EXPECT_EQ(CopyFiles(Path(name), Path("dst"), flags), CopyResult::CopyOk);
            // The end of an operation; without a window every quiet copy looks again.
            if (!quiet) fileops::CloseProgressWindow();
        };
        dir_.Directory("dst");
        operation("a");
        // A directory handle stays valid through a rename, so a stale one would put "b" into
        // "renamed" without reporting an error. That is why both directories are examined.
        std::filesystem::rename(Path("dst"), Path("renamed"));
        dir_.Directory("dst");
        operation("b");
        ExpectOnly(Path("dst"), {"b"});
        ExpectOnly(Path("renamed"), {"a"});
        // This time the old directory is gone for good, and a stale handle would refer to one in
        // which no file can be made.
        std::filesystem::remove_all(Path("dst"));
        dir_.Directory("dst");
        operation("a");
        ExpectOnly(Path("dst"), {"a"});
        std::filesystem::remove_all(Path("dst"));
        std::filesystem::remove_all(Path("renamed"));
    }
}

// Within an operation the free space is asked again for each file once the room grows short, so a
// disk that something else filled since the last file is seen as full before the copy starts.
TEST_F(CopyTest, DiskFilledBetweenTheFilesOfAnOperation) {
    testsupport::ScratchMount mount(Path("small"));
    if (!mount.Mounted()) GTEST_SKIP() << "a small file system needs root (tmpfs mount)";
    Write("a", Pattern(kBlock));
    Write("b", Pattern(2 << 20));
    // Keeping the progress window makes the two copies files of one operation, so what was learned
    // about the disk for "a" is still at hand for "b".
    const fileops::CopyFlags flags = fileops::kCopyToDirectory | fileops::kCopyKeepProgressWindow;
    EXPECT_EQ(CopyFiles(Path("a"), Path("small"), flags), CopyResult::CopyOk);
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(Path("small").c_str(), &vfs), 0);
    const int filler = open(Path("small/filler").c_str(), O_CREAT | O_WRONLY, 0644);
    // Fills the volume up to the last 1 MiB, too little for the 2 MiB of "b". posix_fallocate
    // reserves real blocks, whereas merely extending the file would leave a hole and the space
    // free.
    ASSERT_EQ(posix_fallocate(filler, 0, static_cast<off_t>(vfs.f_bavail * vfs.f_frsize - (1 << 20))), 0);
    close(filler);
    AnswerBox("full !", input::RETURN);
    EXPECT_EQ(CopyFiles(Path("b"), Path("small"), flags), CopyResult::CopyDiskFull);
    ExpectOnly(Path("small"), {"a", "filler"});
}

TEST_F(CopyTest, DiskFullCheck) {
    // 2 to the power of 62 bytes, 4 EiB, stands for a size no volume can take. The path names a
    // file that has not been made, as is usual before a copy.
    EXPECT_TRUE(fileops::IsDiskFull(std::uint64_t{1} << 62, Path("x")));
    EXPECT_FALSE(fileops::IsDiskFull(1, Path("x")));
}

struct ConfirmCase {
    bool destinationExists;
    int mode;
    bool continueWording;
    const char* shown;  // nullptr: no question
};

// As the cases show, mode 1 asks just when the destination exists, mode 2 asks either way with a
// different text, and mode 3 stays silent even for an existing destination.
TEST_F(CopyTest, ConfirmCopyModesAndTexts) {
    Write("s", "abc");
    Write("d", "x");
    const ConfirmCase cases[] = {
        {false, 1, false, nullptr},
        {false, 2, false, " Copy File : s"},
        {true, 1, false, " FILE EXISTS !, Copy file ?"},
        {true, 2, true, " FILE EXISTS : s"},
        {true, 3, false, nullptr},
    };
    for (const ConfirmCase& c : cases) {
        if (c.shown) AnswerBox(c.shown, 'y');
        const ConfirmAnswer answer =
            fileops::ConfirmCopy(Path("s"), c.destinationExists ? Path("d") : Path("none"), c.mode, c.continueWording);
        // AnswerNone tells the caller that no question was put, which is different from a Yes
        // given by the user.
        EXPECT_EQ(answer, c.shown ? ConfirmAnswer::AnswerYes : ConfirmAnswer::AnswerNone);
    }
    // Without a destination the source counts as an existing one.
    AnswerBox(" Continue execution ?", 'n');
    EXPECT_EQ(fileops::ConfirmCopy(Path("s"), "", 1, true), ConfirmAnswer::AnswerNo);
}

}  // namespace

namespace {

// The arguments are the size needed, the free space and the size of the old target. The disk
// counts as full when the first reaches the sum of the others: 100 against 100 is full, 150
// against 100 + 60 is not, and 0 against 0 is full even for an empty file.
TEST(DiskFullRule, EqualityIsFullAndTheOldTargetCountsAsFree) {
    EXPECT_TRUE(fileops::NoRoom(100, 100, 0));
    EXPECT_FALSE(fileops::NoRoom(99, 100, 0));
    EXPECT_FALSE(fileops::NoRoom(150, 100, 60));
    EXPECT_TRUE(fileops::NoRoom(0, 0, 0));
}

TEST_F(CopyTest, ALinkAsTargetIsWrittenThroughAndStays) {
    Write("src", "new");
    Write("real", "old");
    ASSERT_EQ(symlink(Path("real").c_str(), Path("link").c_str()), 0);
    EXPECT_EQ(CopyFiles(Path("src"), Path("link"), 2), CopyResult::CopyOk);
    // Stat has to report on the link itself for this check to hold. Renaming a finished copy over
    // the link's own name would have left a regular file here and "old" in the real one.
    EXPECT_TRUE(S_ISLNK(Stat(Path("link")).st_mode));
    EXPECT_EQ(Read(Path("real")), "new");
    ExpectOnly(dir_.Path(), {"src", "real", "link"});
}

TEST_F(CopyTest, ReadOnlySourceGivesAReadOnlyCopyWithItsAttributes) {
    Write("src", "ro");
    const bool xattrs = setxattr(Path("src").c_str(), "user.note", "n", 1, 0) == 0;
    // The call is expected to succeed exactly when the probe above did, because the system bit
    // needs an extended attribute to be stored in.
    ASSERT_EQ(platform::SetFileAttributes(Path("src"), platform::kAttrReadOnly | platform::kAttrSystem) ==
                  platform::OsError::NoError,
              xattrs);
    // Comes after the attributes, since setting user attributes needs write permission on the
    // file. The copy faces the same order: attributes first, mode 0444 last.
    chmod(Path("src").c_str(), 0444);
    SetOption(fileops::kOptionCopyEas, true);
    SetOption(fileops::kOptionCopyAttributes, true);
    fileops::EnableEaCopy();
    EXPECT_EQ(CopyFiles(Path("src"), Path("dst"), 2), CopyResult::CopyOk);
    EXPECT_EQ(Stat(Path("dst")).st_mode & 0777, 0444u);
    EXPECT_EQ(Read(Path("dst")), "ro");
    // Skips this late so that mode and content are checked on file systems without attributes too.
    if (!xattrs) GTEST_SKIP() << "no user extended attributes for the attribute bits";
    platform::FindEntry info;
    ASSERT_EQ(platform::QueryPathInfo(Path("dst"), info), platform::OsError::NoError);
    EXPECT_EQ(info.attributes & (platform::kAttrReadOnly | platform::kAttrSystem),
              platform::kAttrReadOnly | platform::kAttrSystem);
    char value[4];
    EXPECT_EQ(getxattr(Path("dst").c_str(), "user.note", value, sizeof value), 1);
}

}  // namespace
