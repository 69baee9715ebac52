/*
 * Deletes real trees in the fixture's directory and checks what is gone, what had to stay, and the
 * boxes that report it. BuildTree supplies the awkward entries for the two whole-tree tests, while
 * the others make small trees of their own. The expected boxes are queued before the call, in the
 * order in which deleting from the bottom up meets them. A return of 1 means the whole job was
 * done; 0 means that something was left or the user stopped it.
 */
#include "fileops/delete.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "input/keys.hpp"
#include "tests/fileops/fileops_test.hpp"

namespace {

using testsupport::FileOpsTest;

class DeleteTest : public FileOpsTest {
  protected:
    // A tree with dot directories, hidden files, a link to a directory outside, a dangling link,
    // a FIFO and a read-only file in a read-only directory.
    void BuildTree() {
        // Reachable from the tree just through outside-link, so its loss would show that a link
        // had been followed.
        Write("outside/keep.txt", "must survive");
        Write("tree/a.txt", "a");
        Write("tree/.hidden", "h");
        Write("tree/.git/objects/ab/cdef", "object");
        Write("tree/sub/deeper/x", "x");
        ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/sub/outside-link").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", Path("tree/dangling").c_str()), 0);
        ASSERT_EQ(mkfifo(Path("tree/sub/fifo").c_str(), 0644), 0);
        Write("tree/ro/locked", "r");
        chmod(Path("tree/ro/locked").c_str(), 0444);
        // The modes come last, because an ordinary user could not create "locked" in a directory
        // that is already read-only.
        chmod(Path("tree/ro").c_str(), 0555);
    }
    // Message boxes answered with Return, each after checking its text.
    void Answer(const std::vector<std::string>& texts) {
        std::vector<std::pair<std::string, int>> boxes;
        for (const std::string& text : texts) boxes.emplace_back(text, input::RETURN);
        // The Answer of this class hides the inherited one, so the call needs the base class name;
        // without it the method would not find the overload for pairs.
        FileOpsTest::Answer(boxes);
    }
};

TEST_F(DeleteTest, WholeTreeWithReadOnlyFilesAllowed) {
    BuildTree();
    SetOption(fileops::kOptionDeleteReadOnly, true);
    // The files are a.txt, .hidden, cdef, x, locked, both links and the FIFO; the directories are
    // tree, .git, objects, ab, sub, deeper and ro, so the top one counts too.
    Answer({"8 Files and 7 Directories deleted !"});
    EXPECT_EQ(fileops::DeleteTree(Path("tree"), true), 1);
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_EQ(Read(Path("outside/keep.txt")), "must survive");
    EXPECT_EQ(fileops::DeleteState().files, 8);
}

TEST_F(DeleteTest, ReadOnlyFileStaysWithoutTheOption) {
    BuildTree();
    // One file that stays keeps its directory, and that keeps the one above, so a single refusal
    // brings three boxes. The rest of the tree is still deleted.
    Answer({"Error : File " + Path("tree/ro/locked") + " not deleted !",
            "Error : Dir  " + Path("tree/ro") + " not deleted !", "Error : Dir  " + Path("tree") + " not deleted !"});
    EXPECT_EQ(fileops::DeleteTree(Path("tree"), false), 0);
    EXPECT_EQ(Names(Path("tree")), std::set<std::string>{"ro"});
    EXPECT_EQ(Read(Path("tree/ro/locked")), "r");
    EXPECT_EQ(Stat(Path("tree/ro")).st_mode & 0777, 0555u);  // its mode is given back
    EXPECT_EQ(Read(Path("outside/keep.txt")), "must survive");
}

TEST_F(DeleteTest, CancelStopsAndKeepsTheDirectoriesAbove) {
    for (int i = 0; i < 50; ++i) Write("tree/d/f" + std::to_string(i), "x");
    Keys({input::ESC, 'y'});
    EXPECT_EQ(fileops::DeleteTree(Path("tree"), false), 0);
    EXPECT_TRUE(fileops::DeleteState().stop);
    EXPECT_TRUE(Exists(Path("tree/d")));
    // A cancelled run must not go on to the directories, not even to count them.
    EXPECT_EQ(fileops::DeleteState().directories, 0);
}

TEST_F(DeleteTest, SubdirectoriesGoTheDirectoryAndItsFilesStay) {
    Write("top/file", "f");
    Write("top/.dot", "d");
    Write("top/one/x", "x");
    Write("top/.config/y", "y");
    ASSERT_EQ(symlink(Path("top/one").c_str(), Path("top/link").c_str()), 0);
    Answer({"2 Files and 2 Directories deleted !"});
    EXPECT_EQ(fileops::DeleteSubdirectories(Path("top")), 1);
    // The link stays although it points to a directory, since it is an entry of "top" and not a
    // subdirectory; its target is gone by now.
    EXPECT_EQ(Names(Path("top")), (std::set<std::string>{"file", ".dot", "link"}));
}

TEST_F(DeleteTest, SingleFileAndTheReadOnlyOption) {
    Write("ro", "r");
    chmod(Path("ro").c_str(), 0444);
    // The box shows the second argument, the short name, and not the path used for deleting.
    Answer({"Error : File ro not deleted"});
    EXPECT_FALSE(fileops::DeleteFileEntry(Path("ro"), "ro"));
    EXPECT_TRUE(Exists(Path("ro")));
    SetOption(fileops::kOptionDeleteReadOnly, true);
    EXPECT_TRUE(fileops::DeleteFileEntry(Path("ro"), "ro"));
    EXPECT_FALSE(Exists(Path("ro")));
    // A link goes, what it points to stays.
    Write("target", "t");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(fileops::DeleteFileEntry(Path("link"), "link"));
    EXPECT_EQ(Read(Path("target")), "t");
}

TEST_F(DeleteTest, NeverIntoAnotherFileSystem) {
    Write("tree/a", "a");
    testsupport::ScratchMount mount(Path("tree/mnt"));
    if (!mount.Mounted()) GTEST_SKIP() << "mounting needs root";
    Write("tree/mnt/inside", "kept");
    // The mount point is refused and therefore its parent cannot go either, but the file beside it
    // is still deleted.
    Answer({"Error : Dir  " + Path("tree/mnt") + " not deleted !", "Error : Dir  " + Path("tree") + " not deleted !"});
    EXPECT_EQ(fileops::DeleteTree(Path("tree"), false), 0);
    EXPECT_EQ(Read(Path("tree/mnt/inside")), "kept");
    EXPECT_FALSE(Exists(Path("tree/a")));
}

}  // namespace
