/*
 * Checks moves and renames by what they leave on disk: contents, inode numbers and the names
 * remaining in a directory. A box holds up the call that opens it, so the answers are queued with
 * Answer before MoveFile or RenameFile runs, and the base class fails a test whose queued answers
 * were not all used. Queuing an answer therefore also checks that the question is asked. The tests
 * across file systems mount a second one at "other" and are skipped where that is not possible.
 */
#include "fileops/move.hpp"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "fileops/walk.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "tests/fileops/fileops_test.hpp"
#include "tests/support/file_size_limit.hpp"

namespace {

using fileops::CopyResult;
using testsupport::FileOpsTest;

// The results of MoveFile are compared as int, so the enum values are brought to the same type;
// success is written as plain 0.
constexpr int Code(CopyResult result) {
    return static_cast<int>(result);
}

using MoveTest = FileOpsTest;

TEST_F(MoveTest, WithinOneFileSystemTheInodeStays) {
    Write("a/file", "data");
    Write("a/dir/inner", "i");
    dir_.Directory("b");
    // Taken before the move, because an inode number that is still the same afterwards proves a
    // rename: a copy would be a new file with its own inode, even with equal contents.
    const ino_t file = Stat(Path("a/file")).st_ino;
    const ino_t directory = Stat(Path("a/dir")).st_ino;
    EXPECT_EQ(fileops::MoveFile(Path("a/file"), Path("b"), 0, 0), 0);
    EXPECT_EQ(fileops::MoveFile(Path("a/dir"), Path("b"), 0x10, 4100), 0);  // the runner's flags rename too
    EXPECT_EQ(Stat(Path("b/file")).st_ino, file);
    EXPECT_EQ(Stat(Path("b/dir")).st_ino, directory);
    EXPECT_EQ(Read(Path("b/dir/inner")), "i");
    EXPECT_TRUE(Names(Path("a")).empty());
}

TEST_F(MoveTest, OntoAnExistingFileAsksAndNeverReplacesSilently) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    struct Case {
        int key;
        int result;
        bool replaced;
    } cases[] = {{'n', Code(CopyResult::AnswerNo), false},
                 {'s', Code(CopyResult::AnswerSkip), false},
                 {input::ESC, Code(CopyResult::AnswerCancel), false},
                 {'y', 0, true}};
    // Both files are written anew in each round, so no case depends on what the one before left;
    // after 'y', for instance, src/f is gone and dst/f holds "new".
    for (const Case& c : cases) {
        Write("src/f", "new");
        Write("dst/f", "old");
        Answer({{" FILE EXISTS : f", c.key}});
        EXPECT_EQ(fileops::MoveFile(Path("src/f"), Path("dst"), 0, 0), c.result);
        EXPECT_EQ(Read(Path("dst/f")), c.replaced ? "new" : "old");
        EXPECT_EQ(Exists(Path("src/f")), !c.replaced);
    }
    // Confirmed by the caller already: no second question.
    Write("src/f", "newer");
    // The confirmation option is still on, so it is the 4100 in the last argument that keeps the
    // box away; the same call with 0 asked in the loop above.
    EXPECT_EQ(fileops::MoveFile(Path("src/f"), Path("dst"), 0, 4100), 0);
    EXPECT_EQ(Read(Path("dst/f")), "newer");
}

TEST_F(MoveTest, TheRememberedAllHoldsForTheNextFiles) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    for (const char* name : {"a", "b", "c"}) {
        Write(std::string("src/") + name, "new");
        Write(std::string("dst/") + name, "old");
    }
    // The remembered answer outlives a single call, so it is cleared first; a leftover "all" would
    // let file a through without the box expected below.
    fileops::SetRememberedAnswer(fileops::ConfirmAnswer::AnswerNone);
    // One answer for three files: 'a' at the first box must cover b and c, for which nothing is
    // queued.
    Answer({{" FILE EXISTS : a", 'a'}});
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(fileops::MoveFile(Path(std::string("src/") + name), Path("dst"), 0, fileops::kMoveUseRememberedAnswer), 0);
        EXPECT_EQ(Read(Path(std::string("dst/") + name)), "new");
    }
    EXPECT_EQ(fileops::GetRememberedAnswer(), fileops::ConfirmAnswer::AnswerAll);
}

TEST_F(MoveTest, OntoItselfAndIntoItsOwnSubdirectory) {
    Write("d/f", "x");
    Answer({{"Source and Destination are identical !", input::RETURN}});
    // d/f moved into d would land on itself. The user is told, the result still counts as success,
    // and the file must survive, which a replace followed by a delete would not allow.
    EXPECT_EQ(fileops::MoveFile(Path("d/f"), Path("d"), 0, 0), 0);
    EXPECT_EQ(Read(Path("d/f")), "x");
    dir_.Directory("d/sub");
    // Two boxes come in a row, first the reason and then one naming the source and the target;
    // with only one answered, the call would still be waiting.
    Answer({{"Cyclical copy not possibel ! ", input::RETURN}, {Path("d") + " -> ", input::RETURN}});
    EXPECT_EQ(fileops::MoveFile(Path("d"), Path("d/sub"), 0x10, 0), Code(CopyResult::CopySameFile));
    EXPECT_EQ(Read(Path("d/f")), "x");
}

TEST_F(MoveTest, MissingSourceIsAMoveError) {
    dir_.Directory("dst");
    // The message names the full target, so the directory "dst" has already been joined with the
    // source's last component to give "dst/gone".
    Answer({{"MOVE ERROR " + Path("gone") + " -> " + Path("dst/gone"), input::RETURN}});
    EXPECT_NE(fileops::MoveFile(Path("gone"), Path("dst"), 0, 0), 0);
}

TEST_F(MoveTest, AcrossFileSystemsCopiesAndDeletes) {
    testsupport::ScratchMount mount(Path("other"));
    if (!mount.Mounted()) GTEST_SKIP() << "a second file system needs root (tmpfs mount)";
    // The pattern moves on by one every 4096 bytes: byte 0 is 0 and byte 4096 is 1. At 200000
    // bytes no two of these blocks are alike, so swapped or repeated ones would fail the
    // comparison.
    Write("file", Pattern(200000));
    EXPECT_EQ(fileops::MoveFile(Path("file"), Path("other"), 0, 0), 0);
    EXPECT_EQ(Read(Path("other/file")), Pattern(200000));
    EXPECT_FALSE(Exists(Path("file")));

    Write("tree/a", "a");
    Write("tree/.config/b", "b");
    Write("tree/deep/er/c", "c");
    ASSERT_EQ(symlink("a", Path("tree/link").c_str()), 0);
    EXPECT_EQ(fileops::MoveFile(Path("tree"), Path("other"), 0x10, 0), 0);
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_EQ(Read(Path("other/tree/.config/b")), "b");
    EXPECT_EQ(Read(Path("other/tree/deep/er/c")), "c");
    char text[8] = {};
    // readlink gives the length of the link's text, here 1 for "a", and -1 if the entry is no
    // link. So this fails if the move followed the link and copied the file behind it.
    EXPECT_EQ(readlink(Path("other/tree/link").c_str(), text, sizeof text), 1);
    EXPECT_EQ(fileops::Operation().progressWindow, nullptr);
}

TEST_F(MoveTest, AcrossFileSystemsADeclinedFileStays) {
    testsupport::ScratchMount mount(Path("other"));
    if (!mount.Mounted()) GTEST_SKIP() << "a second file system needs root (tmpfs mount)";
    SetOption(fileops::kOptionConfirmOverwrite, true);
    Write("tree/keep", "mine");
    Write("tree/go", "go");
    Write("other/tree/keep", "theirs");
    Answer({{"FILE EXISTS", 'n'}});
    // Declining one file does not make the move fail: the result is 0, the other file has moved,
    // and only what was declined remains in the source tree.
    EXPECT_EQ(fileops::MoveFile(Path("tree"), Path("other"), 0x10, 0), 0);
    EXPECT_EQ(Read(Path("tree/keep")), "mine");  // declined: the source stays, so does its directory
    EXPECT_EQ(Read(Path("other/tree/keep")), "theirs");
    EXPECT_EQ(Read(Path("other/tree/go")), "go");
    EXPECT_FALSE(Exists(Path("tree/go")));
}

// Whether some of a file's data still waits in memory for its place on the disk: extents of
// delayed allocation (ext4, xfs) are marked so until the data is written.
bool DataWaitsForTheDisk(const std::string& path) {
    constexpr unsigned kExtents = 64;
    // The kernel writes the extents directly behind the header, so one buffer holds both. The
    // vector starts it at zero, which leaves fm_start at the beginning of the file and fm_flags
    // empty; FIEMAP_FLAG_SYNC there would flush the file first and hide the very state being asked
    // about.
    std::vector<char> request(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(request.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = kExtents;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool mapped = fd >= 0 && ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    if (fd >= 0) close(fd);
    // "Cannot tell" counts as "nothing waits". The test below therefore first needs a true answer
    // for a plain copy before a false one means anything.
    if (!mapped) return false;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
        if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) return true;
    return false;
}

// A move across file systems deletes the source, so its copy is on the disk before that: a crash
// cannot leave an empty target with the source gone. A plain copy is not waited for.
TEST_F(MoveTest, AcrossFileSystemsTheCopyIsOnTheDiskBeforeTheSourceGoes) {
    testsupport::ScratchMount mount(Path("other"));
    if (!mount.Mounted()) GTEST_SKIP() << "a second file system needs root (tmpfs mount)";
    const std::string data = Pattern(300000);
    // The direction is reversed here: the sources lie on the mounted file system and the target in
    // the temporary directory, since tmpfs keeps its files in memory and has no disk to wait for.
    Write("other/copied", data);
    dir_.Directory("dst");
    ASSERT_EQ(fileops::CopyFiles(Path("other/copied"), Path("dst"), fileops::kCopyToDirectory | 2), CopyResult::CopyOk);
    // The plain copy is the control. If even its data is not seen waiting, the checks at the end
    // would pass without any sync, so the test is skipped.
    if (!DataWaitsForTheDisk(Path("dst/copied")))
        GTEST_SKIP() << "the temporary directory's file system writes data at once: a sync does not show";
    for (const char* name : {"other/file", "other/tree/a", "other/tree/sub/b", "other/walked/c", "other/walked/d/e"})
        Write(name, data);
    EXPECT_EQ(fileops::MoveFile(Path("other/file"), Path("dst"), 0, 0), 0);
    EXPECT_EQ(fileops::MoveFile(Path("other/tree"), Path("dst"), platform::kAttrDirectory, 0), 0);
    ASSERT_EQ(platform::SetCurrentDirectory(Path("other")), platform::OsError::NoError);
    EXPECT_EQ(fileops::CopyTree("walked/*", Path("dst"), true), 0);  // the walker's move, file by file
    for (const char* name : {"dst/file", "dst/tree/a", "dst/tree/sub/b", "dst/walked/c", "dst/walked/d/e"}) {
        EXPECT_EQ(Read(Path(name)), data) << name;
        EXPECT_FALSE(DataWaitsForTheDisk(Path(name))) << name;
    }
    // Only the control file is left: all three moves removed their sources, directories included.
    EXPECT_EQ(Names(Path("other")), (std::set<std::string>{"copied"}));
}

// A move across file systems whose copy fails for lack of space keeps the source and leaves no
// part of the copy behind.
TEST_F(MoveTest, AcrossFileSystemsAFailedCopyKeepsTheSource) {
    testsupport::ScratchMount mount(Path("other"));
    if (!mount.Mounted()) GTEST_SKIP() << "a second file system needs root (tmpfs mount)";
    const std::string data = Pattern(30 * fileops::kCopyBlock);
    Write("file", data);
    Answer({{" Write error ! ", input::RETURN}, {"MOVE ERROR " + Path("file"), input::RETURN}});
    int result = 0;
    {
        // The limit is set after the 30-block source is written and ends with this scope, so it
        // hits only the move, whose copy cannot grow beyond 5 blocks.
        testsupport::FileSizeLimit limit(5 * fileops::kCopyBlock);
        ASSERT_TRUE(limit.Set());
        result = fileops::MoveFile(Path("file"), Path("other"), 0, 0);
    }
    EXPECT_EQ(result, Code(CopyResult::CopyWriteError));
    EXPECT_EQ(Read(Path("file")), data);
    EXPECT_TRUE(Names(Path("other")).empty());
}

TEST_F(MoveTest, RenameNeverReplaces) {
    Write("a", "a");
    Write("b", "b");
    Answer({{"Rename Error  " + Path("a") + " -> " + Path("b"), input::RETURN}});
    EXPECT_NE(fileops::RenameFile(Path("a"), Path("b")), 0);
    EXPECT_EQ(Read(Path("a")), "a");
    EXPECT_EQ(Read(Path("b")), "b");
    EXPECT_EQ(fileops::RenameFile(Path("a"), Path("c")), 0);
    EXPECT_EQ(Read(Path("c")), "a");
    EXPECT_FALSE(Exists(Path("a")));
    // Two names of one file are not a change of case: still refused.
    ASSERT_EQ(link(Path("c").c_str(), Path("C2").c_str()), 0);
    Answer({{"Rename Error", input::RETURN}});
    // Both names share one inode, so comparing inodes alone would take this for a harmless change
    // of the name. The system's rename() would report success for such a pair and leave both names
    // in place.
    EXPECT_NE(fileops::RenameFile(Path("c"), Path("C2")), 0);
    EXPECT_TRUE(Exists(Path("c")));
}

}  // namespace
