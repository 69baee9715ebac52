// The scan of a real directory tree and the tree file: written after a scan, read back instead of
// scanning, and refused (then rescanned) when it is damaged or belongs to another mount point.
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/tree/tree_test_support.hpp"
#include "tree/tree_file.hpp"

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;
using treetest::TreeDriveTest;

std::string Record(int level, const std::string& name) {
    std::string out;
    const std::size_t size = name.size() + 1;
    out += static_cast<char>(size & 0xFF);
    out += static_cast<char>(size >> 8);
    out += static_cast<char>(level & 0xFF);
    out += static_cast<char>(level >> 8);
    return out + name + '\0';
}

TEST_F(TreeDriveTest, ScanSortsSiblingsAndLeavesOutFilesLinksAndDotDirectories) {
    for (const char* dir : {"b", "a", "A", ".hid", "a/in", "a/in/deep"}) drive_.Directory(dir);
    drive_.File("file.txt");
    std::filesystem::create_directory_symlink(root_ + "/a", root_ + "/link");
    tree::DirectoryTree t;
    tree::LoadTree(t, tree::kLoadFromFile, 1);
    EXPECT_EQ(t.drive, 'D');
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  ├─A\n  ├─a\n  └─b\n");  // one level
    EXPECT_EQ(ReadBytes(TreeFile()), tree::EncodeTreeFile(t));
    EXPECT_EQ(platform::CurrentDirectory(), root_);  // the scan never changes it

    frame::Setup().options[18] = 1;  // hidden files shown: the dot directory too
    tree::RereadSubtree(t, &t.root, 0);
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  ├─.hid\n  ├─A\n  ├─a\n  │ └─in\n  │   └─deep\n  └─b\n");
    EXPECT_TRUE(tree::TreeScan().recursive);
    EXPECT_EQ(ReadBytes(TreeFile()), tree::EncodeTreeFile(t));
}

TEST_F(TreeDriveTest, AStoredHiddenBitHidesADirectoryUnlessHiddenFilesAreShown) {
    drive_.Directory("shown");
    drive_.Directory("secret");
    if (setxattr((root_ + "/secret").c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0) GTEST_SKIP() << "no user xattrs";
    tree::DirectoryTree t;
    tree::LoadTree(t, tree::kLoadScan, 1);
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  └─shown\n");
    frame::Setup().options[18] = 1;
    tree::LoadTree(t, tree::kLoadScan, 1);
    EXPECT_EQ(tree::CountNodes(&t.root), 3);
}

TEST_F(TreeDriveTest, TheFileIsReadBackAndRefusedWhenItsRootOrLengthIsWrong) {
    drive_.Directory("real");
    tree::DirectoryTree t;
    tree::LoadTree(t, tree::kLoadFromFile, 1);
    // A file naming a directory that is not on disk: read back, the disk is not looked at.
    WriteBytes(TreeFile(), Record(0, root_) + Record(1, "ghost"));
    tree::LoadTree(t, tree::kLoadFromFile, 1);
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  └─ghost\n");
    tree::LoadTree(t, tree::kLoadScan, 1);  // mode 1 always scans
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  └─real\n");

    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"another mount point", Record(0, "/elsewhere") + Record(1, "ghost")},
        {"one byte appended", Record(0, root_) + Record(1, "ghost") + "x"},
        {"empty", ""},
    };
    for (const auto& c : refused) {
        WriteBytes(TreeFile(), c.bytes);
        tree::LoadTree(t, tree::kLoadFromFile, 1);
        EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  └─real\n") << c.what;
        EXPECT_EQ(ReadBytes(TreeFile()), Record(0, root_) + Record(1, "real")) << c.what << ": rewritten";
    }
}

TEST_F(TreeDriveTest, ARootWithoutSubdirectoriesIsOneRecord) {
    tree::DirectoryTree t;
    tree::LoadTree(t, tree::kLoadFromFile, 1);
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(ReadBytes(TreeFile()).size(), 4 + root_.size() + 1);
}

TEST_F(TreeDriveTest, AMountPointBelowIsALeaf) {
    drive_.Directory("mnt");
    drive_.Directory("plain/sub");
    if (mount("none", (root_ + "/mnt").c_str(), "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "cannot mount";
    std::filesystem::create_directory(root_ + "/mnt/inside");
    tree::DirectoryTree t;
    tree::LoadTree(t, tree::kLoadScan, 1);
    tree::RereadSubtree(t, &t.root, 0);
    const std::string text = tree::TreeText(t);
    tree::TreeNode* mnt = tree::FindNodeByPath(t, root_ + "/mnt");
    ASSERT_NE(mnt, nullptr);
    tree::RereadSubtree(t, mnt, 0);  // not even when it is expanded by itself
    umount((root_ + "/mnt").c_str());
    EXPECT_EQ(text, "──" + root_ + "\n  ├─mnt\n  └─plain\n    └─sub\n");
    EXPECT_EQ(tree::TreeText(t), text);
}

TEST(TreeFileFormat, RecordsThatAreRefused) {
    const std::string root = Record(0, "/r");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a name of 263 bytes", root + Record(1, std::string(262, 'n'))},
        {"a truncated name", root + Record(1, "abc").substr(0, 6)},
        {"a header cut short", root + std::string("\x02\x00", 2)},
        {"a level jump", root + Record(2, "a")},
        {"a second root", root + Record(0, "/s")},
        {"a name with a slash", root + Record(1, "a/b")},
        {"a name of dots", root + Record(1, "..")},
        {"a relative root", Record(0, "r")},
        {"a name without its zero", root + std::string("\x02\x00\x01\x00" "ab", 6)},
        {"a name twice in one directory", root + Record(1, "a") + Record(2, "x") + Record(1, "a")},
    };
    for (const auto& c : cases) {
        tree::DirectoryTree t;
        EXPECT_FALSE(tree::DecodeTreeFile(c.bytes, t)) << c.what;
        EXPECT_EQ(t.count, 1) << c.what;
        EXPECT_TRUE(t.root.name.empty()) << c.what;
    }
    for (const std::string& accepted : {root + Record(1, std::string(261, 'n')),  // 262 with its zero
                                        root + Record(1, "a") + Record(2, "x") + Record(1, "b") + Record(2, "x")}) {
        tree::DirectoryTree t;
        ASSERT_TRUE(tree::DecodeTreeFile(accepted, t));
        EXPECT_EQ(tree::EncodeTreeFile(t), accepted);
    }
}

}  // namespace

namespace {

// A volume on a removable device gets A:; its tree file is not trusted after another drive's tree
// or in the single-list layout, since the medium may have changed under the same letter.
TEST_F(TreeDriveTest, ARemovableDriveIsScannedAgainWhenItsFileMayBeStale) {
    std::filesystem::create_directories(settings_ / "sys/sdz9");
    WriteBytes(settings_ / "sys/sdz9/removable", "1\n");
    MountDrive("sdz9", "vfat", settings_ / "sys");
    drive_.Directory("Real");
    const std::string file = frame::TreeDirectoryOf(frame::SettingsPath()) + "/QD_A.TRE";
    WriteBytes(file, Record(0, root_) + Record(1, "ghost"));
    tree::DirectoryTree t;
    tree::LoadTree(t, tree::kLoadFromFile, 1);  // the first tree of the run: scanned
    EXPECT_EQ(t.drive, 'A');
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  └─Real\n");
    EXPECT_NE(tree::FindNodeByPath(t, root_ + "/REAL"), nullptr);  // names fold on VFAT
    WriteBytes(file, Record(0, root_) + Record(1, "ghost"));
    tree::LoadTree(t, tree::kLoadFromFile, 1);  // the same drive again: the file is used
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  └─ghost\n");
    tree::LoadTree(t, tree::kLoadFromFile, 0);  // the single list: scanned
    EXPECT_EQ(tree::TreeText(t), "──" + root_ + "\n  └─Real\n");
}

}  // namespace
