// The single-entry file commands in the running panels: keys in, the questions on the screen, the
// files on disk and the lists afterwards.
#include <unistd.h>

#include <functional>

#include "fileops/entry_commands.hpp"
#include "input/keys.hpp"
#include "tests/fileops/selection_panels.hpp"

namespace {

using namespace input;

class EntryCommandsTest : public testsupport::PanelCommandsTest {
  protected:
    void SetUp() override {
        PanelCommandsTest::SetUp();
        dir_.Directory("alpha");
        dir_.Directory("beta");
        Write("a.txt", "aaa");
        Write("b.doc", "bbb");
        Write("c", "ccc");
        path_ = dir_.Path().string();
    }
    void RunAndQuit() { PanelCommandsTest::RunAndQuit(path_, path_); }
    // The name column of the left list, rows 1 to 8.
    std::string LeftNames() { return ListNames(1); }

    std::string path_;
};

TEST_F(EntryCommandsTest, MakeDirectoryShowsItInBothLists) {
    Then([this] { Keys({F7}); });
    ThenAnswer("Create path :", {});
    ThenType("gamma");
    Then([this] {
        EXPECT_TRUE(std::filesystem::is_directory(Path("gamma")));
        EXPECT_NE(LeftNames().find("gamma"), std::string::npos) << Dump();
        EXPECT_NE(Console().Text(41, 4, 12).find("gamma"), std::string::npos) << Dump();  // the other list too
        Keys({});
    });
    RunAndQuit();
}

TEST_F(EntryCommandsTest, DeleteAskesAndDropsTheEntry) {
    SetOption(fileops::kOptionConfirmDelete, true);
    Keys({DOWN, DOWN, DOWN, F8});  // "..", alpha, beta, then a.txt
    ThenAnswer(" Delete ' a.txt ' ? ", {'y'});
    Then([this] {
        EXPECT_FALSE(Exists(Path("a.txt")));
        EXPECT_EQ(LeftNames().find("a       .txt"), std::string::npos) << Dump();
        EXPECT_NE(LeftNames().find("b       .doc"), std::string::npos);
        // A directory: both questions, then the totals.
        Keys({UP, DEL});
    });
    ThenAnswer(" Delete all directories below 'beta' ? ", {'y'});
    ThenAnswer("0 Files and 1 Directories deleted !", {RETURN});
    Then([this] {
        EXPECT_FALSE(Exists(Path("beta")));
        Keys({});
    });
    RunAndQuit();
}

TEST_F(EntryCommandsTest, RenameCopyAndMoveTheEntryUnderTheCursor) {
    Keys({DOWN, DOWN, DOWN, DOWN, F6});  // b.doc
    ThenAnswer("Rename", {'r'});
    ThenAnswer(" Rename File : b.doc", {});
    Then([this] {
        Keys({END});
        for (int i = 0; i < 5; ++i) Keys({BS});
        Type("renamed.doc");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_EQ(Read(Path("renamed.doc")), "bbb");
        EXPECT_FALSE(Exists(Path("b.doc")));
        // Copy "c" into beta under a new name.
        Keys({END, UP, F5});
    });
    ThenAnswer("Destination :", {END});
    ThenType("/beta");
    ThenAnswer("New name :", {});
    Then([this] {
        Keys({END, BS});
        Type("copy-of-c");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_EQ(Read(Path("beta/copy-of-c")), "ccc");
        EXPECT_EQ(Read(Path("c")), "ccc");
        // Move "c" into alpha; with two lists the other list's directory is offered.
        Keys({F6});
    });
    ThenAnswer("Rename", {'m'});
    ThenAnswer("Destination :" + path_, {END});
    ThenType("/alpha");
    Then([this] {
        EXPECT_EQ(Read(Path("alpha/c")), "ccc");
        EXPECT_FALSE(Exists(Path("c")));
        EXPECT_EQ(LeftNames().find("c           "), std::string::npos) << Dump();
        Keys({});
    });
    RunAndQuit();
}

}  // namespace
