// The tree window on the headless screen over generated trees: its lines and line drawing, the
// cursor and key window, incremental search, expanding and collapsing, the chooser's answers, and
// making and deleting directories.
#include <filesystem>
#include <optional>
#include <string>

#include "input/keys.hpp"
#include "screen/video.hpp"
#include "tests/tree/tree_test_support.hpp"
#include "tree/tree_file.hpp"
#include "tree/tree_window.hpp"

namespace {

using namespace input;
using testsupport::ReadBytes;
using treetest::TreeDriveTest;

class TreeWindowTest : public TreeDriveTest {
  protected:
    void SetUp() override {
        TreeDriveTest::SetUp();
        for (const char* dir : {"a/a1/x", "a/a2", "b", "c/c1"}) drive_.Directory(dir);
    }
    std::optional<std::string> Run(int mode = tree::kTreeChooser) {
        tree::TreePlace place{1, 1, 40, 22};
        return tree::OpenTreeWindow(platform::CurrentDirectory(), mode, false, tree_, resultKey_, 0, place);
    }
    // The line of window row r (1-based), inside the frame.
    std::string Line(int r) { return Console().Text(1, r, 38); }
    std::uint8_t TreeText() const { return screen::Colour(screen::ColourSlot::treeWindow); }
    std::uint8_t Selected() const { return screen::Colour(screen::ColourSlot::selectedFiles); }

    tree::DirectoryTree tree_;
    int resultKey_ = 0;
};

TEST_F(TreeWindowTest, LinesGraphicsCursorAndKeyWindow) {
    Paced({'*', DOWN, DOWN});
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 1), "╔");  // stand-alone and chooser: a double frame
        EXPECT_TRUE(Shows(1, 1, {"──" + root_, "  ├─a ", "  │ ├─a1 ", "  │ │ └─x ", "  │ └─a2 ", "  ├─b ", "  └─c ",
                                 "    └─c1 ", "        "}))
            << Dump();
        EXPECT_TRUE(AttrIs(7, 3, 3, 1, Selected()));  // "a1" and the cell after it
        EXPECT_TRUE(AttrIs(5, 2, 2, 1, TreeText()));
        EXPECT_TRUE(Shows(0, 23, {root_ + "/a/a1"}));
        EXPECT_NE(Console().Text(23).find("Search:"), std::string::npos);
        EXPECT_TRUE(Shows(0, 24, {" 1Help   2       3Read  4Search5Expand6Collaps 7MkDir  8Delete  9PullDn  10"}));
        Paced({END});
    });
    Then([this] {
        EXPECT_TRUE(AttrIs(7, 8, 3, 1, Selected()));  // c1, the last node
        Paced({input::CTRL_PGUP});  // the nearest earlier node of the same level
    });
    Then([this] {
        EXPECT_TRUE(AttrIs(7, 5, 3, 1, Selected()));  // a2
        Paced({LEFT});
    });
    Then([this] {
        EXPECT_TRUE(AttrIs(5, 2, 2, 1, Selected()));  // its parent a
        Paced({ESC});
    });
    EXPECT_EQ(Run(), std::nullopt);  // Esc in the chooser picks nothing
    EXPECT_EQ(platform::CurrentDirectory(), root_);
    EXPECT_EQ(tree_.window, nullptr);
}

TEST_F(TreeWindowTest, TypingSearchesAndDropsACharacterThatMatchesNothing) {
    Paced({'*'});
    PacedText("c1z");
    Then([this] {
        EXPECT_NE(Console().Text(23).find("Search: c1 "), std::string::npos) << Dump();
        EXPECT_TRUE(AttrIs(7, 8, 3, 1, Selected()));
        Paced({ALT_L, F4});  // "c*" again from the cursor on: none after c1, so from the top: c
    });
    Then([this] {
        EXPECT_TRUE(AttrIs(5, 7, 2, 1, Selected())) << Dump();
        Paced({RETURN});
    });
    EXPECT_EQ(Run(), root_ + "/c");  // Enter picks; the current directory stays
    EXPECT_EQ(platform::CurrentDirectory(), root_);
    EXPECT_EQ(resultKey_, TAB);
}

TEST_F(TreeWindowTest, ExpandReadsTwoLevelsOnTheRootOneElsewhereAndCollapseHides) {
    Paced({'+'});
    Then([this] {
        EXPECT_TRUE(Shows(1, 2, {"  ├─a ", "  │ ├─a1 ", "  │ └─a2 ", "  ├─b ", "  └─c ", "    └─c1 ", "        "}))
            << Dump();
        Paced({DOWN, '-'});
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 2, {"  ├─a ", "  ├─b ", "  └─c ", "    └─c1 "})) << Dump();
        // A collapse below the root changes the list only; the file keeps the read.
        tree::DirectoryTree stored;
        EXPECT_TRUE(tree::ReadTreeFile(TreeFile(), stored));
        EXPECT_NE(tree::FindNodeByPath(stored, root_ + "/a/a1"), nullptr);
        Paced({'+'});
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 3, {"  │ ├─a1 ", "  │ └─a2 "})) << Dump();  // one level: x is not read
        Paced({'-', '*'});
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 3, {"  │ ├─a1 ", "  │ │ └─x "})) << Dump();
        Paced({HOME, '-'});  // on the root: the top level is read again
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 1, {"──" + root_, "  ├─a ", "  ├─b ", "  └─c ", "        "})) << Dump();
        EXPECT_FALSE(tree::TreeScan().recursive);
        Paced({ESC});
    });
    Run();
}

TEST_F(TreeWindowTest, OpeningInADirectoryTheFileLacksReadsOnlyTheWayThere) {
    tree::LoadTree(tree_, tree::kLoadScan, 0);  // the file holds the top level
    tree::ClearTree(tree_);
    platform::SetCurrentDirectory(root_ + "/a/a1/x");
    Then([this] {
        // The cursor on row 2 for a directory below the root; c's subdirectory is not read.
        EXPECT_TRUE(Shows(1, 1, {"  │ ├─a1 ", "  │ │ └─x "})) << Dump();
        EXPECT_TRUE(AttrIs(9, 2, 2, 1, Selected()));
        Paced({HOME});
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 1, {"──" + root_, "  ├─a ", "  │ ├─a1 ", "  │ │ └─x ", "  │ └─a2 ", "  ├─b ", "  └─c ",
                                 "        "}))
            << Dump();
        Paced({RETURN});
    });
    EXPECT_EQ(Run(tree::kTreeStandalone), root_);  // stand-alone: Enter changes into the directory
    EXPECT_EQ(platform::CurrentDirectory(), root_);
}

TEST_F(TreeWindowTest, AClickMovesTheCursor) {
    Paced({'*'});
    Then([this] { Click(8, 3); });
    Then([this] {
        EXPECT_TRUE(AttrIs(7, 3, 3, 1, Selected())) << Dump();  // a1
        Click(5, 6);
    });
    Then([this] { Paced({RETURN}); });
    EXPECT_EQ(Run(), root_ + "/b");
}

TEST_F(TreeWindowTest, AltPWritesTheTreeAsTextIntoTheStartDirectory) {
    Paced({'+', ALT_P});
    Then([this] {
        EXPECT_NE(Dump().find(" Filename : " + root_ + "/_zb_"), std::string::npos) << Dump();
        Paced({RETURN});
    });
    Then([this] { Paced({ESC}); });
    Run();
    EXPECT_EQ(ReadBytes(root_ + "/_zb_.tre"),
              "──" + root_ + "\n  ├─a\n  │ ├─a1\n  │ └─a2\n  ├─b\n  └─c\n    └─c1\n");
}

TEST_F(TreeWindowTest, AVanishedDirectoryIsReadAgainAfterTheQuestionUnlessTheOptionSaysWithout) {
    for (const bool without : {false, true}) {
        frame::Setup().options[6] = without;
        drive_.Directory("gone");
        tree::LoadTree(tree_, tree::kLoadScan, 0);
        tree::ClearTree(tree_);
        Paced({END});  // gone, the last
        Then([this] {
            std::filesystem::remove(root_ + "/gone");
            Paced({RETURN});
        });
        if (!without) {
            Then([this] {
                EXPECT_NE(Dump().find(" Directory access error , Read Tree  ? "), std::string::npos) << Dump();
                Paced({'y'});
            });
        }
        Then([this] {
            EXPECT_TRUE(Shows(1, 1, {"──" + root_, "  ├─a ", "  ├─b ", "  └─c ", "      "})) << Dump();
            Paced({ESC});
        });
        EXPECT_EQ(Run(tree::kTreeStandalone), std::nullopt);
    }
}

TEST_F(TreeWindowTest, MakeAndDeleteDirectories) {
    drive_.File("a/keep.txt");
    drive_.File("a/a1/x/deep.txt");
    Paced({'+', F7});
    Then([this] {
        EXPECT_NE(Dump().find("Dirname :"), std::string::npos) << Dump();
        PacedText("Bz");
        Paced({RETURN});
    });
    Then([this] {
        // The name as it was made, in its sorted place among the root's subdirectories.
        EXPECT_TRUE(Shows(1, 5, {"  ├─b ", "  ├─Bz ", "  └─c "})) << Dump();
        EXPECT_TRUE(std::filesystem::is_directory(root_ + "/Bz"));
        Paced({HOME, DOWN, DEL});
    });
    Then([this] {
        EXPECT_NE(Dump().find(" Delete all directories below '" + root_ + "/a' ?"), std::string::npos) << Dump();
        Paced({'y'});
    });
    Then([this] {
        EXPECT_NE(Dump().find(" ATTENTION, ALL FILES AND DIRECTORIES BELOW"), std::string::npos) << Dump();
        Paced({'n'});  // No to the second question deletes nothing
    });
    Then([this] {
        EXPECT_TRUE(std::filesystem::is_directory(root_ + "/a/a1/x"));
        Paced({DEL});
    });
    Then([this] { Paced({'y'}); });
    Then([this] { Paced({'y'}); });
    Then([this] {
        EXPECT_NE(Dump().find("1 Files and 3 Directories deleted !"), std::string::npos) << Dump();
        Paced({RETURN});
    });
    Then([this] {
        EXPECT_FALSE(std::filesystem::exists(root_ + "/a/a1"));
        EXPECT_TRUE(std::filesystem::exists(root_ + "/a/keep.txt"));
        EXPECT_TRUE(Shows(1, 2, {"  ├─a ", "  ├─b "})) << Dump();
        tree::DirectoryTree stored;
        EXPECT_TRUE(tree::ReadTreeFile(TreeFile(), stored));
        EXPECT_EQ(tree::FindNodeByPath(stored, root_ + "/a/a1"), nullptr);
        EXPECT_NE(tree::FindNodeByPath(stored, root_ + "/Bz"), nullptr);
        Paced({ESC});
    });
    Run();
}

TEST_F(TreeWindowTest, ADirectoryThatCannotBeMadeIsReported) {
    Paced({F7});
    Then([this] {
        PacedText("a");  // there already
        Paced({RETURN});
    });
    Then([this] {
        EXPECT_NE(Dump().find(" Directory access error "), std::string::npos) << Dump();
        Paced({RETURN, ESC});
    });
    Run();
}

}  // namespace
