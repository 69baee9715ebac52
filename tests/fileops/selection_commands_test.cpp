// The selected-entries commands in the running panels: F5, F6 and F8 with entries selected, and F5
// on a directory, keys in, the lists on the screen and the files on disk afterwards.
#include "fileops/delete.hpp"
#include "tests/fileops/selection_panels.hpp"

namespace {

using namespace input;
using testsupport::SelectionCommandsTest;

TEST_F(SelectionCommandsTest, F5F6AndF8OnTheSelection) {
    SetOption(fileops::kOptionConfirmDelete, true);
    SetOption(11, true);         // confirmation before deleting multiple files
    Keys({DOWN, INS, INS, F5});  // tree and a.txt selected
    ThenAnswer("Destination :" + right_, {RETURN});
    ThenAnswer("Mask :", {RETURN});
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        EXPECT_EQ(Read(Path("dst/a.txt")), "a");
        EXPECT_EQ(Read(Path("dst/tree/.config/x")), "x");
        EXPECT_TRUE(RightShows("a       .txt")) << Dump();
        EXPECT_TRUE(RightShows("tree")) << Dump();
        EXPECT_TRUE(LeftShows("a       .txt"));  // copied, still there, no longer selected
        // The cursor stands on b.txt: select it and move it with F6.
        Keys({INS, F6});
    });
    ThenAnswer("Rename", {'m'});
    ThenAnswer("Destination :" + right_, {RETURN});
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        EXPECT_EQ(Read(Path("dst/b.txt")), "b");
        EXPECT_FALSE(Exists(Path("src/b.txt")));
        EXPECT_FALSE(LeftShows("b       .txt")) << Dump();
        EXPECT_TRUE(RightShows("b       .txt")) << Dump();
        Keys({INS, F8});  // c.txt
    });
    ThenAnswer(" Delete ' all selected Files ' ? ", {'y'});
    ThenAnswer(" With confirmation ? ", {'n'});
    Then([this] {
        EXPECT_FALSE(Exists(Path("src/c.txt")));
        EXPECT_TRUE(Exists(Path("src/a.txt")));
        EXPECT_FALSE(LeftShows("c       .txt")) << Dump();
        Keys({});
    });
    RunAndQuit();
}

TEST_F(SelectionCommandsTest, F5OnADirectoryAsksMaskAndSubdirectories) {
    Keys({DOWN, F5});
    ThenAnswer("Destination :" + right_, {RETURN});
    ThenAnswer("Mask :", {RETURN});
    ThenAnswer(" Copy with subdirectories ? ", {'y'});
    Then([this] {
        EXPECT_EQ(Read(Path("dst/tree/.config/x")), "x");
        EXPECT_EQ(Read(Path("dst/tree/own")), "own");
        EXPECT_TRUE(RightShows("tree")) << Dump();
        Keys({F5});
    });
    // Into its own subdirectory: refused.
    ThenAnswer("Destination :", {END});
    Then([this] {
        for (std::size_t i = 0; i < right_.size(); ++i) Keys({BS});
        Type(Path("src/tree/.config"));
        Keys({RETURN});
    });
    ThenAnswer("Mask :", {RETURN});
    ThenAnswer(" Copy with subdirectories ? ", {'y'});
    ThenAnswer("Cyclical copy not possibel ! ", {RETURN});
    ThenAnswer(" -> ", {RETURN});
    Then([this] {
        EXPECT_EQ(Names(Path("src/tree/.config")), (std::set<std::string>{"x"}));
        // Without subdirectories: the directory's own files.
        std::filesystem::remove_all(Path("dst/tree"));
        Keys({F5});
    });
    ThenAnswer("Destination :", {END});
    Then([this] {
        for (std::size_t i = 0; i < Path("src/tree/.config").size(); ++i) Keys({BS});
        Type(right_);
        Keys({RETURN});
    });
    ThenAnswer("Mask :", {RETURN});
    ThenAnswer(" Copy with subdirectories ? ", {'n'});
    Then([this] {
        EXPECT_EQ(Names(right_), (std::set<std::string>{"own"}));
        Keys({});
    });
    RunAndQuit();
}

}  // namespace
