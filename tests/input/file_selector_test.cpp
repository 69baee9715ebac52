// The file selector on real temporary directories: its windows, browsing, the ways to choose a
// file, the mask prompt, the file-name entry, the one-column and enumerator modes, and the
// current directory given back however it ends.
#include "input/file_selector.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace input {
namespace {

using screen::ColourSlot;
using testsupport::KeyEventFromCode;

// Screen cell of list entry i (0-based) when nothing is scrolled: the list window's interior
// starts at column 5, row 3, and a column holds 15 entries.
int EntryCol(int i, int columnWidth = 15) { return 5 + i / 15 * columnWidth; }
int EntryRow(int i) { return 3 + i % 15; }
// A line of the short form in a 15-cell column: the name, blanks, and the cursor marker.
std::string CursorLine(const std::string& name, const std::string& marker) {
    return name + std::string(14 - name.size(), ' ') + marker;
}

// The tree: "..", "sub", "b.c", "n00.txt" ... "n19.txt" in list order (indexes 0-22).
class FileSelectorTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        start_ = platform::CurrentDirectory();
        root_ = std::filesystem::canonical(tree_.Path()).string();
        tree_.File("b.c");
        for (int i = 0; i < 20; ++i) tree_.File((i < 10 ? "n0" : "n") + std::to_string(i) + ".txt");
        tree_.File("sub/inner.txt");
        tree_.Directory("sub/deeper");
        ASSERT_EQ(platform::SetCurrentDirectory(root_), platform::OsError::NoError);
    }
    void TearDown() override {
        EXPECT_EQ(platform::CurrentDirectory(), root_) << "the current directory is not given back";
        (void)platform::SetCurrentDirectory(start_);
        ScreenTest::TearDown();
    }
    // Keys that arrive one by one as the selector waits for them, so that a directory read in
    // between (which looks at the keyboard for Esc) finds none waiting.
    void Script(std::initializer_list<int> codes) {
        for (int code : codes) Console().PushKey(KeyEventFromCode(code), 1);
    }
    std::string Title() { return Console().Text(2); }

    testsupport::TempDir tree_{"qd-fs"};
    std::string root_;
    std::string start_;
};

TEST_F(FileSelectorTest, LayoutShowsTheListInColumnsWithPathLineAndLegend) {
    AtNextWait([&] {
        // Background frame from (1,1), list window from (4,2) with its title and scroll bar.
        EXPECT_TRUE(Shows(1, 1, {"┌──"}));
        EXPECT_TRUE(Shows(4, 2, {"┌"}));
        EXPECT_NE(Title().find(" " + root_ + "/*.* "), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(68, 3, {"▲"}));
        EXPECT_TRUE(Shows(68, 17, {"▼"}));
        EXPECT_TRUE(Shows(68, 4, {"█"}));  // (0 + 1) * 100 / 23 percent
        // Columns of 15 entries, 15 cells wide; the cursor stands on "..".
        EXPECT_TRUE(Shows(EntryCol(0), EntryRow(0), {CursorLine("..", "+")}));
        EXPECT_TRUE(Shows(EntryCol(1), EntryRow(1), {"sub"}));
        EXPECT_TRUE(Shows(EntryCol(2), EntryRow(2), {"b       .c"}));
        EXPECT_TRUE(Shows(EntryCol(14), EntryRow(14), {"n11     .txt"}));
        EXPECT_TRUE(Shows(EntryCol(15), EntryRow(15), {"n12     .txt"}));
        EXPECT_TRUE(Shows(EntryCol(22), EntryRow(22), {"n19     .txt"}));
        // The path line and the two rows of the key window.
        EXPECT_TRUE(Shows(4, 20, {root_ + "/.."}));
        const std::string legend = " <TAB for filename> <SPACE> <Mask> <CTRL-Key> <ESC>";
        EXPECT_TRUE(Shows(4, 22, {legend, std::string(64, ' ')}));
        const std::uint8_t hotkey = screen::Colour(ColourSlot::hotkey);
        EXPECT_TRUE(AttrIs(4 + static_cast<int>(legend.find("k>")), 22, 1, 1, hotkey));
        EXPECT_TRUE(AttrIs(4 + static_cast<int>(legend.find("L-")), 22, 1, 1, hotkey));
        EXPECT_TRUE(AttrIs(4, 22, 10, 2, screen::Colour(ColourSlot::pulldown)));
        EXPECT_TRUE(AttrIs(4, 20, 64, 1, screen::Colour(ColourSlot::messageWindow)));
        Script({END, HOME});
        for (int i = 0; i < 9; ++i) Script({DOWN});
        AtNextWait([&] {
            EXPECT_TRUE(Shows(EntryCol(9), EntryRow(9), {CursorLine("n06     .txt", "◄")}));
            EXPECT_TRUE(Shows(EntryCol(0), EntryRow(0), {CursorLine("..", " ")}));
            EXPECT_TRUE(Shows(68, 9, {"█"}));  // (9 + 1) * 100 / 23 = 43 percent
            EXPECT_TRUE(Shows(4, 20, {root_ + "/n06.txt"}));
            // A column (15 entries) forward and back, stopping at the last entry.
            Script({HOME, RIGHT});
            AtNextWait([&] {
                EXPECT_TRUE(Shows(EntryCol(15), EntryRow(15), {CursorLine("n12     .txt", "◄")}));
                Script({PGDN, LEFT});
                AtNextWait([&] {
                    EXPECT_TRUE(Shows(EntryCol(7), EntryRow(7), {CursorLine("n04     .txt", "◄")}));
                    Script({ESC});
                });
            });
        });
    });
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), "");
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
}

TEST_F(FileSelectorTest, EntersADirectoryAndComesBackToIt) {
    Script({DOWN, RETURN});
    AtNextWait([&] {
        EXPECT_NE(Title().find(" " + root_ + "/sub/*.* "), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(EntryCol(0), EntryRow(0), {"..", "deeper", "inner   .txt"}));
        EXPECT_EQ(platform::CurrentDirectory(), root_ + "/sub");
        Script({BS});
        AtNextWait([&] {
            // Back in the parent with the cursor on the directory that was left.
            EXPECT_NE(Title().find(" " + root_ + "/*.* "), std::string::npos) << Dump();
            EXPECT_TRUE(Shows(EntryCol(1), EntryRow(1), {CursorLine("sub", "+")}));
            EXPECT_TRUE(Shows(4, 20, {root_ + "/sub "}));
            // "#" reads the list again and keeps the cursor on its entry.
            tree_.File("a.new");
            Script({'#'});
            AtNextWait([&] {
                EXPECT_TRUE(Shows(EntryCol(1), EntryRow(1), {CursorLine("sub", "+"), "a       .new"}));
                Script({ESC});
            });
        });
    });
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), "");
}

TEST_F(FileSelectorTest, ChoosesAFileByReturnDoubleClickAndRightClick) {
    struct Case {
        const char* how;
        std::function<void()> script;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"return", [&] { Script({DOWN, DOWN, RETURN}); }, root_ + "/b.c"},
        {"return in a subdirectory", [&] { Script({DOWN, RETURN, END, RETURN}); }, root_ + "/sub/inner.txt"},
        {"double click", [&] { Click(EntryCol(15), EntryRow(15), 10); Click(EntryCol(15), EntryRow(15), 10); },
         root_ + "/n12.txt"},
        {"double click on a directory, then on a file",
         [&] {
             Click(EntryCol(1), EntryRow(1), 10);
             Click(EntryCol(1), EntryRow(1), 10);
             Console().PushMouse(platform::MouseEvent{0, 0, 0, 0, false, 0, 0}, 400);
             Click(EntryCol(2), EntryRow(2), 10);
             Click(EntryCol(2), EntryRow(2), 10);
         },
         root_ + "/sub/inner.txt"},
        {"right click", [&] { Click(EntryCol(3) + 3, EntryRow(3), 10, platform::kMouseRight); }, root_ + "/n00.txt"},
        // A click below the last entry or on the frame chooses nothing.
        {"clicks outside the entries",
         [&] {
             Click(EntryCol(45), EntryRow(45), 10, platform::kMouseRight);
             Click(4, EntryRow(3), 10, platform::kMouseRight);
             Script({DOWN, DOWN, RETURN});
         },
         root_ + "/b.c"},
    };
    for (const Case& c : cases) {
        c.script();
        EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), c.expected) << c.how;
        EXPECT_EQ(platform::CurrentDirectory(), root_) << c.how;
    }
}

TEST_F(FileSelectorTest, MaskPromptNarrowsTheList) {
    Script({'k'});
    AtNextWait([&] {
        EXPECT_TRUE(Shows(15, 13, {"Mask :*.*"})) << Dump();
        ASSERT_NE(screen::CurrentWindow(), nullptr);
        EXPECT_EQ(screen::CurrentWindow()->helpContext, 66);
        Type("N1?.TXT  ");
        Script({RETURN});
        AtNextWait([&] {
            EXPECT_NE(Title().find(" " + root_ + "/n1?.txt "), std::string::npos) << Dump();
            EXPECT_TRUE(Shows(EntryCol(1), EntryRow(1), {"sub", "n10     .txt"}));
            EXPECT_TRUE(Shows(EntryCol(11), EntryRow(11), {"n19     .txt", "               "}));
            // An empty mask shows everything again.
            Script({'K', ALT_D, RETURN});
            AtNextWait([&] {
                EXPECT_NE(Title().find(" " + root_ + "/*.* "), std::string::npos) << Dump();
                EXPECT_TRUE(Shows(EntryCol(2), EntryRow(2), {"b       .c"}));
                Script({ESC});
            });
        });
    });
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), "");
}

TEST_F(FileSelectorTest, TabTypesTheFileName) {
    Script({DOWN, DOWN, TAB});
    AtNextWait([&] {
        EXPECT_TRUE(Shows(4, 23, {root_ + "/b.c "})) << Dump();
        Type("notes/new.txt");
        Script({RETURN});
    });
    // A name typed relative to the directory shown comes back as a full path.
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), root_ + "/notes/new.txt");

    // ESC leaves the entry for the list, the prefilled path can be taken as it is.
    Script({TAB, ESC, END});
    AtNextWait([&] {
        EXPECT_TRUE(Shows(4, 23, {std::string(64, ' ')}));
        EXPECT_TRUE(Shows(4, 20, {root_ + "/n19.txt"}));
        Script({TAB, RETURN});
    });
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), root_ + "/n19.txt");
}

TEST_F(FileSelectorTest, OneLongColumnScrollsByRows) {
    AtNextWait([&] {
        EXPECT_TRUE(Shows(5, 3, {".."}));
        EXPECT_TRUE(Shows(5, 4, {"sub"}));
        EXPECT_TRUE(Shows(5, 17, {"n11     .txt"}));
        EXPECT_TRUE(Shows(20, 4, {std::string(30, ' ')}));  // no second column
        Script({END});
        AtNextWait([&] {
            EXPECT_TRUE(Shows(5, 3, {"n05     .txt"}));
            EXPECT_TRUE(Shows(5, 17, {"n19     .txt"}));
            EXPECT_TRUE(Shows(67, 17, {"◄"}));
            Script({HOME, PGDN});
            AtNextWait([&] {
                EXPECT_TRUE(Shows(5, 3, {"sub"}));
                EXPECT_TRUE(Shows(5, 17, {"n12     .txt"}));
                Script({UP, RETURN});
            });
        });
    });
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseOneColumn), root_ + "/n11.txt");
}

TEST_F(FileSelectorTest, SpaceCyclesTheDisplayForms) {
    AtNextWait([&] {
        EXPECT_TRUE(Shows(EntryCol(15, 20), EntryRow(15), {"n12     .txt"})) << Dump();
        Script({SPACE});
        AtNextWait([&] {
            // Full form: one column with the detail block.
            EXPECT_NE(Console().Text(5, EntryRow(1), 61).find("<DIR>"), std::string::npos) << Dump();
            for (int row = 3; row <= 17; ++row) EXPECT_EQ(Console().Text(row).find("n12"), std::string::npos) << Dump();
            Script({SPACE, SPACE});
            AtNextWait([&] {
                // Long, then short again in columns of 15.
                EXPECT_TRUE(Shows(EntryCol(15), EntryRow(15), {"n12     .txt"})) << Dump();
                Script({ESC});
            });
        });
    });
    EXPECT_EQ(ChooseFile(20, "*.*", kChooseColumns), "");
}

TEST_F(FileSelectorTest, EnumeratedEntriesInDeliveryOrderGiveTheName) {
    const std::vector<std::string> names = {"zeta.txt", "alpha.txt", "/elsewhere/mid.txt"};
    std::size_t next = 0;
    const panels::EntryEnumerator enumerate = [&](panels::FileEntry& entry, int more) {
        if (more == 0) next = 0;
        if (next >= names.size()) return 18;
        entry.name = names[next++];
        return 0;
    };
    Script({SPACE, 'l', 0x47F});  // not offered here: three beeps
    AtNextWait([&] {
        EXPECT_EQ(Console().Beeps(), 3);
        EXPECT_TRUE(Shows(EntryCol(0, 30), EntryRow(0), {"zeta    .txt", "alpha   .txt", "/elsewhere/mid.txt"}));
        Script({DOWN, DOWN});
        AtNextWait([&] {
            EXPECT_TRUE(Shows(4, 20, {"/elsewhere/mid.txt "}));
            Script({UP, RETURN});
        });
    });
    EXPECT_EQ(ChooseFile(30, "*.*", kChooseEnumerated, enumerate), "alpha.txt");
}

TEST_F(FileSelectorTest, DirectoryPartOfTheMaskIsBrowsedAndGivenBack) {
    const struct {
        std::string mask;
        std::string title;
        std::string firstFile;
    } cases[] = {
        {"sub/*.txt", root_ + "/sub/*.txt", "inner   .txt"},
        {root_ + "/sub/", root_ + "/sub/*.*", "inner   .txt"},
        {"*.c", root_ + "/*.c", "b       .c"},
    };
    for (const auto& c : cases) {
        AtNextWait([&] {
            EXPECT_NE(Title().find(" " + c.title + " "), std::string::npos) << c.mask << "\n" << Dump();
            EXPECT_TRUE(Shows(EntryCol(2), EntryRow(2), {c.firstFile})) << c.mask;
            Script({ESC});
        });
        EXPECT_EQ(ChooseFile(15, c.mask, kChooseColumns), "") << c.mask;
        EXPECT_EQ(platform::CurrentDirectory(), root_) << c.mask;
    }
}

TEST_F(FileSelectorTest, CtrlBackspaceGoesToTheRootOfTheDrive) {
    platform::Drive drive;
    ASSERT_TRUE(platform::FindDrive(platform::DriveOfPath(root_), drive));
    Script({0x47F});
    AtNextWait([&] {
        EXPECT_EQ(platform::CurrentDirectory(), drive.mountPoint);
        EXPECT_NE(Title().find(platform::JoinPath(drive.mountPoint, "*.*")), std::string::npos) << Dump();
        Script({ESC});
    });
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), "");
}

// C: is "/", D: the directory "sub" of the tree.
TEST_F(FileSelectorTest, DriveKeysChangeTheDrive) {
    platform::MountSource source;
    source.tableText = "/dev/sda1 / ext4 rw 0 0\n/dev/sda2 " + root_ + "/sub ext4 rw 0 0\n";
    source.sysBlockDir = root_ + "/no-sys";
    source.labelDir = root_ + "/no-labels";
    platform::SetMountSource(source);
    struct RealMounts {
        ~RealMounts() { platform::SetMountSource(platform::MountSource{}); }
    } realMountsAfterwards;
    ASSERT_EQ(platform::SetCurrentDirectory(root_), platform::OsError::NoError);
    Script({CTRL_D});
    AtNextWait([&] {
        EXPECT_NE(Title().find(" " + root_ + "/sub/*.* "), std::string::npos) << Dump();
        Script({'L'});
        AtNextWait([&] {
            EXPECT_NE(Dump().find(" C D "), std::string::npos) << Dump();  // the letters of the drives
            Type("c");
            AtNextWait([&] {
                EXPECT_NE(Title().find(" " + root_ + "/*.* "), std::string::npos) << Dump();
                Script({ESC});
            });
        });
    });
    EXPECT_EQ(ChooseFile(15, "*.*", kChooseColumns), "");
}

}  // namespace
}  // namespace input
