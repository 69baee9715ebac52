/*
 * Checks how paths are classified, created, asked for and compared, using real directories, files
 * and symbolic links. The prompt tests put the typed path and Return in the queue before the call;
 * a step set with AtNextWait then runs once that input is used up, which is when the question
 * about creating the path is on the screen. The prompt is judged by its result, by the buffer it
 * fills and by what exists on disk.
 */
#include "fileops/paths.hpp"

#include <unistd.h>

#include "input/keys.hpp"
#include "tests/fileops/fileops_test.hpp"

namespace {

using fileops::MakePathResult;
using fileops::PathKind;
using testsupport::FileOpsTest;

class PathsTest : public FileOpsTest {};

TEST_F(PathsTest, KindsOfPaths) {
    Write("file", "f");
    dir_.Directory("dir");
    ASSERT_EQ(symlink(Path("dir").c_str(), Path("link").c_str()), 0);
    struct Case {
        std::string path;
        PathKind kind;
    } cases[] = {{Path("file"), PathKind::FileOrUnusable}, {Path("dir") + "/", PathKind::Directory},
                 {Path("link"), PathKind::Directory},      {Path("missing"), PathKind::Missing},
                 {"", PathKind::FileOrUnusable},           {"/", PathKind::Directory}};
    for (Case& c : cases) {
        // QueryPathKind may rewrite the string it is given, so it gets a copy and c.path stays
        // intact for the failure message.
        std::string path = c.path;
        EXPECT_EQ(fileops::QueryPathKind(path), c.kind) << c.path;
    }
    // The rewriting itself: "dir/../dir/" goes up and back down and ends in a slash, and comes out
    // as plain "dir".
    std::string relative = Path("dir/../dir/");
    EXPECT_EQ(fileops::QueryPathKind(relative), PathKind::Directory);
    EXPECT_EQ(relative, Path("dir"));
}

TEST_F(PathsTest, MakePathCreatesEveryMissingDirectory) {
    EXPECT_EQ(fileops::MakePath(Path("a/b/c")), MakePathResult::Created);
    EXPECT_TRUE(std::filesystem::is_directory(Path("a/b/c")));
    EXPECT_EQ(fileops::MakePath(Path("a/b")), MakePathResult::Existed);
    Write("a/file", "f");
    // A file stands where a directory is needed, so nothing can be created below it. MakePath only
    // returns the failure, while MakeDirectory below also opens a box.
    EXPECT_EQ(fileops::MakePath(Path("a/file/sub")), MakePathResult::Failed);
    AtNextWait([&] {
        EXPECT_NE(Dump().find("Critical error creating directory " + Path("a/file/x")), std::string::npos) << Dump();
        Keys({input::RETURN});
    });
    EXPECT_EQ(fileops::MakeDirectory(Path("a/file/x")), MakePathResult::Failed);
}

TEST_F(PathsTest, PromptCreatesAMissingPathWithAndWithoutTheQuestion) {
    for (bool confirm : {true, false}) {
        SetOption(2, confirm);
        // Each round needs its own path: the directory made in the first would already exist in
        // the second, and nothing would be created.
        const std::string wanted = Path(confirm ? "asked/new" : "unasked/new");
        std::string buffer;
        Type(wanted);
        Keys({input::RETURN});
        if (confirm) {
            AtNextWait([&] {
                EXPECT_NE(Dump().find(" Create path '" + wanted + "' ? "), std::string::npos) << Dump();
                Keys({'y'});
            });
        }
        EXPECT_EQ(fileops::PromptAndCreatePath(buffer, "Create path :"), 1);
        EXPECT_EQ(buffer, wanted);
        EXPECT_TRUE(fileops::DirectoryCreated());
        EXPECT_TRUE(std::filesystem::is_directory(wanted));
    }
}

TEST_F(PathsTest, PromptRefusesFilesAndKeepsTheBufferOnEscape) {
    SetOption(2, true);
    Write("file", "f");
    std::string buffer = "default";
    AtNextWait([&] {
        // The input stands on the last rows of the screen, as wide as the screen.
        EXPECT_NE(Console().Text(22).find("Destination :"), std::string::npos) << Dump();
        EXPECT_NE(Console().Text(22).find("default"), std::string::npos);
        Keys({input::ESC});
    });
    // 27 is the code of Escape, distinct from 1 for a usable path and 0 for a refused one.
    EXPECT_EQ(fileops::PromptAndCreatePath(buffer, "Destination :"), 27);
    EXPECT_EQ(buffer, "default");
    buffer.clear();
    Type(Path("file"));
    Keys({input::RETURN});
    // An existing file is no destination, so the result is 0 without a question, although option 2
    // is on.
    EXPECT_EQ(fileops::PromptAndCreatePath(buffer, "Destination :"), 0);
    // "N" to the question creates nothing.
    buffer.clear();
    Type(Path("declined"));
    Keys({input::RETURN});
    AtNextWait([&] { Keys({'n'}); });
    EXPECT_EQ(fileops::PromptAndCreatePath(buffer, "Create path :"), 0);
    EXPECT_FALSE(Exists(Path("declined")));
    EXPECT_FALSE(fileops::DirectoryCreated());
}

TEST_F(PathsTest, SameOrBelowByDeviceAndInode) {
    dir_.Directory("top/sub/deeper");
    ASSERT_EQ(symlink(Path("top/sub").c_str(), Path("alias").c_str()), 0);
    EXPECT_TRUE(fileops::IsSameOrBelow(Path("top/sub/deeper"), Path("top")));
    // As text, "alias/deeper" has nothing in common with "top"; only following the link to top/sub
    // shows that it lies below.
    EXPECT_TRUE(fileops::IsSameOrBelow(Path("alias/deeper"), Path("top")));
    EXPECT_TRUE(fileops::IsSameOrBelow(Path("top"), Path("top")));
    EXPECT_FALSE(fileops::IsSameOrBelow(Path("top"), Path("top/sub")));
    // Neither "new" nor "x" exists, so they have no inode to compare. What does exist of the path
    // is top, which lies above top/sub and not below it.
    EXPECT_FALSE(fileops::IsSameOrBelow(Path("top/new/x"), Path("top/sub")));
}

}  // namespace
