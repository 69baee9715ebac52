// The tree in the panel run: the geometry of the list-and-tree layouts at 80 and 132 columns, the
// focus moving between list and tree with the list following the tree's cursor, the layout cycle
// through the tree layout, the tree-oriented list, the stand-alone tree of Alt-F10, and the tree
// following directories that appear under the list.
#include <filesystem>
#include <string>

#include "companions/companion_files.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "input/keys.hpp"
#include "screen/video.hpp"
#include "tests/tree/tree_test_support.hpp"
#include "tree/tree_file.hpp"

namespace {

using namespace input;
using treetest::TreeDriveTest;

class TreeLayoutTest : public TreeDriveTest {
  protected:
    void SetUp() override {
        TreeDriveTest::SetUp();
        for (const char* dir : {"a/a1", "b"}) drive_.Directory(dir);
        drive_.File("f.txt", 10);
        frame::InstallMissingCompanions(settings_ / "quilldeck.SET");
    }
    int Run(int layout) {
        frame::Setup().panelLayout = static_cast<std::uint16_t>(layout);
        return frame::PanelRun(frame::kInitialRunMode, layout, &root_, &root_);
    }
    void ThenQuit() {
        Then([this] { Keys({ESC}); });
    }
};

TEST_F(TreeLayoutTest, ListAndTreeGeometryAt80And132Columns) {
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 1), "┌");
        EXPECT_EQ(Console().Text(39, 0, 1), "┐");
        EXPECT_EQ(Console().Text(40, 0, 1), "┌") << Dump();
        EXPECT_EQ(Console().Text(79, 0, 1), "┐");
        EXPECT_EQ(Console().Text(40, 22, 1), "└");
        EXPECT_NE(Console().Text(40, 0, 40).find(" " + root_ + " "), std::string::npos);
        EXPECT_TRUE(Shows(41, 1, {"──" + root_, "  ├─a ", "  └─b "}));
        EXPECT_TRUE(AttrIs(43, 1, 2, 1, screen::Colour(screen::ColourSlot::selectedFiles)));  // the current directory
        EXPECT_TRUE(Shows(1, 1, {"..", "a ", "b ", "f       .txt"}));
        Keys({ESC});
    });
    EXPECT_EQ(Run(1), 27);
    StartScreen(133, 50);
    Console().OnStarved([this] {
        EXPECT_EQ(Console().Text(65, 0, 1), "┐");
        EXPECT_EQ(Console().Text(66, 0, 1), "┌") << Dump();
        EXPECT_EQ(Console().Text(132, 0, 1), "┐");  // the tree takes the odd column
        EXPECT_EQ(Console().Text(66, 47, 1), "└");
        Keys({ESC});
    });
    EXPECT_EQ(Run(1), 27);
}

TEST_F(TreeLayoutTest, TabGivesTheTreeTheFocusAndTheListFollowsItsCursor) {
    Then([this] { Paced({TAB}); });
    Then([this] {
        EXPECT_EQ(Console().Text(40, 0, 1), "╔") << Dump();
        EXPECT_NE(Console().Text(23).find("Search:"), std::string::npos);
        Paced({DOWN});  // then a pause: the list shows the directory under the tree's cursor
    });
    Then([this] {
        EXPECT_NE(Console().Text(0, 0, 40).find("/a/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(1, 1, {"..", "a1 "}));
        EXPECT_EQ(platform::CurrentDirectory(), root_ + "/a");
        Paced({DOWN, RETURN});  // Enter: the list takes the directory and the focus
    });
    Then([this] {
        EXPECT_EQ(Console().Text(40, 0, 1), "┌") << Dump();
        EXPECT_NE(Console().Text(0, 0, 40).find("/a/a1/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(0, 24, {" 1Help   2Menue"}));
        Keys({input::CTRL_PGUP});  // the list goes up; the tree's cursor follows
    });
    Then([this] {
        EXPECT_NE(Console().Text(0, 0, 40).find("/a/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(AttrIs(45, 2, 2, 1, screen::Colour(screen::ColourSlot::selectedFiles))) << Dump();
        Keys({ESC});
    });
    Run(1);
}

// The tree column with the focus is a wait of the panels: it goes dark after the idle time, and
// the key that wakes it is not carried out.
TEST_F(TreeLayoutTest, TheTreeWithTheFocusGoesDarkAfterTheIdleTime) {
    frame::Setup().screenSaverMinutes = 2;
    std::string before;
    Then([this] { Paced({TAB}); });
    Then([&] {
        EXPECT_EQ(Console().Text(40, 0, 1), "╔") << Dump();
        before = Dump();
    });  // nothing comes: the time runs on
    Then([this] {
        EXPECT_EQ(Console().Text(0), std::string(80, ' ')) << Dump();
        EXPECT_EQ(Console().Attr(40, 0), 0);
        EXPECT_FALSE(Console().CursorVisible());
        Paced({DOWN});
    });
    Then([&] {
        EXPECT_EQ(Dump(), before);  // DOWN only woke the screen
        Paced({TAB});
    });
    ThenQuit();
    Run(1);
}

TEST_F(TreeLayoutTest, TheLayoutCycleRunsThroughTheTreeLayout) {
    Then([this] {
        EXPECT_EQ(Console().Text(40, 0, 1), "┌");
        EXPECT_EQ(Console().Text(0, 0, 1), "█");  // one list on the right half
        Keys({frame::keys::SH_F3});
    });
    Then([this] {
        EXPECT_EQ(frame::Setup().panelLayout, 1);
        EXPECT_TRUE(Shows(41, 1, {"──" + root_})) << Dump();
        Keys({frame::keys::CTRL_F8});  // the same as Shift-F3
    });
    Then([this] {
        EXPECT_EQ(frame::Setup().panelLayout, 3);
        EXPECT_TRUE(Shows(41, 1, {"..", "a "})) << Dump();  // two lists: the tree is gone
        Keys({frame::keys::SH_F3});
    });
    Then([this] {
        EXPECT_EQ(frame::Setup().panelLayout, 0);
        Keys({CTRL_F1});  // the stored layout becomes 3
    });
    Then([this] {
        EXPECT_EQ(frame::Setup().panelLayout, 3);
        EXPECT_TRUE(Shows(1, 1, {"..", "a "})) << Dump();
        Keys({ESC});
    });
    Run(0);
}

TEST_F(TreeLayoutTest, TheTreeOrientedListHoldsFilesOnly) {
    Then([this] {
        EXPECT_TRUE(Shows(1, 1, {"f       .txt", "            "})) << Dump();
        EXPECT_TRUE(Shows(41, 1, {"──" + root_, "  ├─a "}));
        Keys({frame::keys::SH_F3});  // to two lists: the directories come back
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 1, {"..", "a ", "b ", "f       .txt"})) << Dump();
        Keys({ESC});
    });
    Run(2);
}

TEST_F(TreeLayoutTest, AltF10ShowsTheTreeAndThePanelTakesThePickedDirectory) {
    Then([this] { Paced({ALT_F10}); });
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 1), "╔") << Dump();
        Paced({DOWN, RETURN});
    });
    Then([this] {
        EXPECT_NE(Console().Text(0, 0, 40).find("/a/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(1, 1, {"..", "a1 "}));
        Keys({ESC});
    });
    Run(3);
}

TEST_F(TreeLayoutTest, EnteringADirectoryInTheListShowsItsSubdirectoriesInTheTree) {
    Then([this] { Keys({DOWN, RETURN}); });
    Then([this] {
        EXPECT_TRUE(Shows(41, 1, {"  ├─a ", "  │ └─a1 ", "  └─b "})) << Dump();
        EXPECT_TRUE(AttrIs(45, 1, 2, 1, screen::Colour(screen::ColourSlot::selectedFiles)));
        Keys({ESC});
    });
    Run(1);
}

TEST_F(TreeLayoutTest, MakingAndDeletingDirectoriesFromTheListChangeTheTree) {
    Then([this] { Keys({frame::keys::SH_F5}); });  // the tree-oriented list: no directories to follow
    Then([this] {
        EXPECT_NE(Dump().find("Create path :"), std::string::npos) << Dump();
        Type("Made");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_TRUE(Shows(41, 1, {"──" + root_, "  ├─a ", "  ├─b ", "  └─Made "})) << Dump();
        Keys({frame::keys::SH_F3});  // two lists, then Del on the directory b
    });
    Then([this] { Keys({frame::keys::SH_F3, frame::keys::SH_F3}); });
    Then([this] {
        EXPECT_EQ(frame::Setup().panelLayout, 1);
        Keys({DOWN, DOWN, DEL});
    });
    Then([this] {
        EXPECT_NE(Dump().find(" Delete all directories below 'b' ? "), std::string::npos) << Dump();
        Keys({'y'});
    });
    Then([this] { Keys({RETURN}); });  // the totals
    Then([this] {
        EXPECT_FALSE(std::filesystem::exists(root_ + "/b"));
        EXPECT_TRUE(Shows(41, 1, {"──" + root_, "  ├─a ", "  └─Made "})) << Dump();
        Keys({ESC});
    });
    Run(2);
}

// The destination of a copy picked in the tree: the tree takes the other panel's half.
TEST_F(TreeLayoutTest, TheCopyDestinationIsPickedInTheTree) {
    Then([this] { Keys({END, F5}); });  // f.txt
    Then([this] {
        EXPECT_NE(Dump().find("Destination :"), std::string::npos) << Dump();
        Keys({DOWN});  // another key than Enter: the tree
    });
    Then([this] {
        EXPECT_EQ(Console().Text(40, 0, 1), "╔") << Dump();
        Paced({DOWN, ESC});  // Esc in the tree: nothing is copied
    });
    Then([this] {
        EXPECT_EQ(Dump().find("New name :"), std::string::npos) << Dump();
        Keys({F5});
    });
    Then([this] { Keys({DOWN}); });
    Then([this] { Paced({DOWN, RETURN}); });
    Then([this] {
        EXPECT_NE(Dump().find("New name :"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/a/f.txt"));
        EXPECT_EQ(platform::CurrentDirectory(), root_);
        Keys({ESC});
    });
    Run(3);
}

TEST_F(TreeLayoutTest, ADirectoryThatAppearsUnderTheListJoinsTheTree) {
    Then([this] {
        std::filesystem::create_directory(root_ + "/Bnew");
        std::filesystem::remove_all(root_ + "/a");
        Keys({frame::keys::CTRL_R});
    });
    Then([this] {
        EXPECT_TRUE(Shows(41, 1, {"──" + root_, "  ├─b ", "  └─Bnew "})) << Dump();
        tree::DirectoryTree stored;
        EXPECT_TRUE(tree::ReadTreeFile(TreeFile(), stored));
        EXPECT_EQ(tree::TreeText(stored), "──" + root_ + "\n  ├─b\n  └─Bnew\n");
        Keys({ESC});
    });
    Run(1);
}

}  // namespace
