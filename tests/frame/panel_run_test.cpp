#include "frame/panel_run.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/member_name.hpp"
#include "companions/companion_files.hpp"
#include "frame/commands.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "platform/drives.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "tests/archive/archive_test_support.hpp"
#include "tests/archive/zip_builder.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;

// The panels on a small real directory, driven by keys; each step runs when the program waits.
class PanelRunTest : public testsupport::PanelRunFixture {
protected:
    void SetUp() override {
        PanelRunFixture::SetUp();
        dir_.Directory("alpha");
        dir_.Directory("beta");
        dir_.File("alpha/inside.txt", 3);
        dir_.File("b.doc", 300);
        dir_.File("a.txt", 1000);
        dir_.File("c", 20);
        frame::Setup().options[1] = 1;  // ask before ending
        frame::Setup().panelLayout = 3;
        path_ = dir_.Path().string();
    }
    // Ends the run: Esc and Yes at the exit question.
    void ThenQuit() {
        Then([this] { Keys({ESC}); });
        Then([this] {
            EXPECT_NE(Dump().find(" Exit QUILLDECK ? "), std::string::npos) << Dump();
            Keys({'y'});
        });
    }
    int Run(int layout = 3) { return RunPanels(path_, path_, layout); }
    // The first status line of the left panel (screen row 20 at 80 x 25).
    std::string LeftStatus() { return Console().Text(1, 20, 38); }

    testsupport::TempDir dir_{"qd-panels"};
    std::string path_;
};

TEST_F(PanelRunTest, TwoListsAt80x25) {
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 1), "┌");
        EXPECT_EQ(Console().Text(40, 0, 1), "┌");
        EXPECT_NE(Console().Text(0).find("/*.* "), std::string::npos);
        EXPECT_TRUE(Shows(0, 19, {"├"}));
        EXPECT_TRUE(Shows(0, 22, {"└"}));
        EXPECT_TRUE(Shows(1, 1, {"..          +"}));
        EXPECT_TRUE(Shows(1, 2, {"alpha"}));
        EXPECT_TRUE(Shows(1, 4, {"a       .txt"}));  // files sorted by name after the directories
        EXPECT_TRUE(Shows(1, 5, {"b       .doc"}));
        EXPECT_TRUE(Shows(1, 6, {"c "}));
        EXPECT_TRUE(Shows(0, 23, {path_ + ">"}));
        EXPECT_TRUE(Shows(0, 24, {" 1Help   2Menue"}));
        EXPECT_NE(Console().Text(1, 21, 38).find("0/6"), std::string::npos);  // six entries
    });
    ThenQuit();
    EXPECT_EQ(Run(), 27);
}

TEST_F(PanelRunTest, GeometryOnAWideScreenAndHalfHeight) {
    StartScreen(132, 50);
    frame::Setup().options[1] = 0;
    Console().OnStarved([this] { Keys({ESC}); });  // Esc typed ahead would stop the directory read
    EXPECT_EQ(Run(), 27);
    // 48 rows high: the bottom frame on row 47, the command line on 48, the key bar on 49.
    StartScreen(132, 50);
    frame::Setup().halfHeight = 1;
    int bottom = -1;
    Console().OnStarved([&] {
        for (int row = 0; row < 50; ++row) {
            if (Console().Text(66, row, 1) == "└") bottom = row;
        }
        Keys({ESC});
    });
    EXPECT_EQ(Run(), 27);
    EXPECT_EQ(bottom, 27);  // the panels take the upper half: 50 - 25 + 3 rows
}

TEST_F(PanelRunTest, EnterAndLeaveDirectoriesKeepTheCursorPlace) {
    Keys({DOWN, RETURN});
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/alpha/*.*"), std::string::npos);
        EXPECT_TRUE(Shows(1, 2, {"inside  .txt"}));
        Keys({CTRL_PGUP});
    });
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 5), "alpha");  // the cursor on the directory just left
        Keys({DOWN, DOWN, DOWN});
    });
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 12), "b       .doc");
        Keys({0x47F});  // the root of the drive
    });
    Then([this] {
        EXPECT_EQ(platform::CurrentDirectory(), [] {
            platform::Drive d;
            platform::FindDrive(platform::CurrentDrive(), d);
            return d.mountPoint;
        }());
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, SelectionCountsAndBytes) {
    Keys({DOWN, DOWN, DOWN, INS, INS});
    Then([this] {
        EXPECT_NE(Console().Text(1, 21, 38).find("2/6"), std::string::npos) << Console().Text(1, 21, 38);
        EXPECT_NE(Console().Text(1, 21, 38).find("1.300/1.320"), std::string::npos) << Console().Text(1, 21, 38);
        EXPECT_EQ(Console().Attr(1, 4), screen::Colour(screen::ColourSlot::selectedFiles));
        Keys({frame::keys::PAD_STAR});  // invert the selection of the files
    });
    Then([this] {
        EXPECT_NE(Console().Text(1, 21, 38).find("1/6"), std::string::npos);
        EXPECT_NE(Console().Text(1, 21, 38).find("20/1.320"), std::string::npos);
        Keys({frame::keys::PAD_MINUS});  // clear every mark
    });
    Then([this] {
        EXPECT_NE(Console().Text(1, 21, 38).find("0/6"), std::string::npos);
        // "Select :" with a pattern.
        Keys({frame::keys::PAD_PLUS});
    });
    Then([this] {
        Type("*.txt");
        Keys({RETURN});
    });
    Then([this] { EXPECT_NE(Console().Text(1, 21, 38).find("1/6"), std::string::npos) << Dump(); });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, AnotherDirectoryStartsWithoutTheMarksOfTheLastOne) {
    // alpha holds a file of the same name, size and time as the selected one.
    dir_.File("alpha/a.txt", 1000);
    const auto time = std::filesystem::last_write_time(dir_ / "a.txt");
    std::filesystem::last_write_time(dir_ / "alpha/a.txt", time);
    Keys({DOWN, DOWN, DOWN, INS, UP, UP, UP});
    Then([this] {
        EXPECT_NE(Console().Text(1, 21, 38).find("1/6"), std::string::npos) << Console().Text(1, 21, 38);
        EXPECT_EQ(LeftStatus().substr(0, 5), "alpha");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/alpha/*.*"), std::string::npos) << Dump();
        EXPECT_NE(Console().Text(1, 21, 38).find("0/3"), std::string::npos) << Console().Text(1, 21, 38);
        Keys({CTRL_PGUP});
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, BackspaceAndSpaceGoToThePanelsOnlyOnAnEmptyCommandLine) {
    Keys({DOWN, RETURN});
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/alpha/*.*"), std::string::npos) << Dump();
        Keys({BS});  // the line is empty: the parent directory
    });
    Then([this] {
        EXPECT_NE(Console().Text(0).find(path_ + "/*.*"), std::string::npos) << Dump();
        EXPECT_EQ(LeftStatus().substr(0, 5), "alpha");  // on the directory just left
        Keys({SPACE});  // the next display form
    });
    Then([this] {
        EXPECT_NE(Console().Text(1, 2, 38).find("<DIR>"), std::string::npos) << Dump();
        Type("ab");
        Keys({BS, SPACE});  // with text they edit the line
    });
    Then([this] {
        EXPECT_TRUE(Shows(0, 23, {path_ + ">a  "})) << Dump();
        EXPECT_NE(Console().Text(1, 2, 38).find("<DIR>"), std::string::npos);  // the form stays
        EXPECT_NE(Console().Text(0).find(path_ + "/*.*"), std::string::npos);
        Keys({BS, BS, BS});  // two characters, then the empty line hands the third to the panels
    });
    Then([this] {
        const std::string parent = dir_.Path().parent_path().string();
        EXPECT_EQ(platform::CurrentDirectory(), parent);
        EXPECT_TRUE(Shows(0, 23, {parent + ">  "})) << Dump();
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, LinksAreDrawnByWhatTheyPointTo) {
    dir_.File("prog");
    std::filesystem::permissions(dir_ / "prog", std::filesystem::perms(0755));
    std::filesystem::create_symlink(dir_ / "missing", dir_ / "zdead");
    std::filesystem::create_symlink("prog", dir_ / "zprog");
    std::filesystem::create_symlink("a.txt", dir_ / "ztext");
    Then([this] {
        // .., alpha, beta, a.txt, b.doc, c, prog, zdead, zprog, ztext
        EXPECT_TRUE(Shows(1, 7, {"prog", "zdead", "zprog", "ztext"})) << Dump();
        const std::uint8_t normal = Console().Attr(1, 4);
        const std::uint8_t program = screen::Colour(screen::ColourSlot::executableFiles);
        EXPECT_NE(normal, program);
        EXPECT_EQ(Console().Attr(1, 7), program);
        EXPECT_EQ(Console().Attr(1, 8), normal) << "a dangling link is no program";
        EXPECT_EQ(Console().Attr(1, 9), program);
        EXPECT_EQ(Console().Attr(1, 10), normal);
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, CtrlJAppendsTheNameQuotedForTheShellAndTypingGoesOnAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain-1.txt", " plain-1.txt"},
        {"\xc3\xa4pfel", " \xc3\xa4pfel"},  // UTF-8 letters are no shell syntax
        {"two  words", " 'two  words'"},
        {"it's", " 'it'\\''s'"},
        {"$HOME;ls", " '$HOME;ls'"},
        {"a=b", " 'a=b'"},
        {"~x", " '~x'"},
        {"%1", " '%1'"},  // a job to bash when it starts the line
        {"-rf x", " ./'-rf x'"},  // never an option of the command typed before it
    };
    for (const auto& [name, appended] : cases) {
        testsupport::TempDir d{"qd-ctrlj"};
        d.File(name);
        path_ = d.Path().string();
        Keys({DOWN, frame::keys::CTRL_J});
        Then([this, appended = appended] { Type("X"); });
        Then([this, name = name, appended = appended] {
            const std::string line = Console().Text(23);
            const std::string prompt = path_ + ">";
            ASSERT_EQ(line.rfind(prompt, 0), 0u) << line;
            std::string typed = line.substr(prompt.size());
            typed.erase(typed.find_last_not_of(' ') + 1);
            EXPECT_EQ(typed, appended + "X") << name;
            // The shell gives the name back as one word.
            const std::string command = "printf '%s|' " + appended.substr(1);
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char out[256] = {};
            const std::size_t n = fread(out, 1, sizeof out - 1, pipe);
            pclose(pipe);
            EXPECT_EQ(std::string(out, n), (name.starts_with('-') ? "./" + name : name) + "|") << name;
        });
        ThenQuit();
        Run();
    }
}

TEST_F(PanelRunTest, AMaskChangeKeepsTheMarksOfTheEntriesItStillShows) {
    // .., alpha, beta, a.txt, b.doc, c: select a.txt and b.doc.
    Keys({DOWN, DOWN, DOWN, INS, INS});
    Then([this] {
        EXPECT_NE(Console().Text(1, 21, 38).find("2/6"), std::string::npos) << Console().Text(1, 21, 38);
        Keys({frame::keys::ALT_F, 'K'});
    });
    Then([this] {
        Type("*.txt");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 4, {"a       .txt", "            "})) << Dump();
        EXPECT_EQ(Console().Attr(1, 4), screen::Colour(screen::ColourSlot::selectedFiles));
        EXPECT_NE(Console().Text(1, 21, 38).find("1/4"), std::string::npos) << Console().Text(1, 21, 38);
        Keys({frame::keys::ALT_F, 'K'});
    });
    Then([this] {
        Type("*.*");
        Keys({RETURN});
    });
    Then([this] {
        // b.doc comes back unselected; a.txt is still selected.
        EXPECT_TRUE(Shows(1, 4, {"a       .txt", "b       .doc"})) << Dump();
        EXPECT_EQ(Console().Attr(1, 4), screen::Colour(screen::ColourSlot::selectedFiles));
        EXPECT_NE(Console().Attr(1, 5), screen::Colour(screen::ColourSlot::selectedFiles));
        EXPECT_NE(Console().Text(1, 21, 38).find("1/6"), std::string::npos) << Console().Text(1, 21, 38);
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, AVanishedDirectorySendsThePanelsToItsNearestExistingParent) {
    dir_.Directory("alpha/deep/deeper");
    path_ = dir_ / "alpha/deep/deeper";
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/deeper/*.*"), std::string::npos) << Dump();
        std::filesystem::remove_all(dir_ / "alpha/deep");
        Keys({frame::keys::CTRL_R});  // read the list again
    });
    Then([this] {
        EXPECT_EQ(Dump().find("Drive not ready"), std::string::npos) << Dump();
        EXPECT_EQ(platform::CurrentDirectory(), dir_ / "alpha");
        EXPECT_NE(Console().Text(0, 0, 40).find("/alpha/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(1, 1, {"..", "inside  .txt"})) << Dump();
        Keys({TAB});  // the other panel showed the same directory
    });
    Then([this] {
        EXPECT_EQ(Dump().find("Drive not ready"), std::string::npos) << Dump();
        EXPECT_NE(Console().Text(40, 0, 40).find("/alpha/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(41, 1, {"..", "inside  .txt"})) << Dump();
    });
    ThenQuit();
    Run();
}

// Runs a test's panels in a child process as the user "nobody", for whom permissions hold (root
// reads every directory). The child's failures are printed on the shared output; its exit status
// tells this process.
void RunAsNobody(const std::vector<std::string>& trees, const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    for (const std::string& tree : trees) {
        ASSERT_EQ(chown(tree.c_str(), uid, gid), 0) << tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
            ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            std::puts("cannot become nobody");
            std::fflush(stdout);
            _exit(2);
        }
        body();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
}

TEST_F(PanelRunTest, AnUnreadableDirectoryGivesTheParentEntryAndAccessError) {
    chmod((dir_ / "alpha").c_str(), 0311);  // entered, but not read
    chmod((dir_ / "beta").c_str(), 0);      // not even entered
    Then([this] { Keys({DOWN, RETURN}); });  // (queued in the child that runs the panels)
    Then([this] {
        EXPECT_EQ(Dump().find("Drive not ready"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find("ACCESS ERROR"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_EQ(platform::CurrentDirectory(), dir_ / "alpha");
        EXPECT_NE(Console().Text(0, 0, 40).find("/alpha/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(1, 1, {"..          +", "             "})) << Dump();
        Keys({BS});
    });
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 5), "alpha");
        Keys({DOWN, RETURN});  // beta cannot be made current: the panel stays, and says why
    });
    Then([this] {
        EXPECT_NE(Dump().find("ACCESS ERROR"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_EQ(platform::CurrentDirectory(), dir_.Path().string());
        EXPECT_EQ(LeftStatus().substr(0, 4), "beta");
        Keys({frame::keys::ALT_F, 'G'});  // Goto the same directory by its path
    });
    Then([this] {
        Type(dir_ / "beta");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_NE(Dump().find("ACCESS ERROR"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_EQ(platform::CurrentDirectory(), dir_.Path().string());
        // A directory closed while shown: read again, it gives ".." and the message, no drive error.
        chmod((dir_ / "alpha").c_str(), 0755);
        Keys({UP, RETURN});
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 1, {"..", "inside  .txt"})) << Dump();
        chmod((dir_ / "alpha").c_str(), 0);
        Keys({frame::keys::CTRL_R});
    });
    Then([this] {
        EXPECT_EQ(Dump().find("Drive not ready"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find("ACCESS ERROR"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_TRUE(Shows(1, 1, {"..          +", "             "})) << Dump();
        EXPECT_NE(Console().Text(0, 0, 40).find("/alpha/*.*"), std::string::npos) << Dump();
        Keys({BS});
    });
    Then([this] { EXPECT_EQ(platform::CurrentDirectory(), dir_.Path().string()); });
    ThenQuit();
    RunAsNobody({dir_.Path().string(), settings_.Path().string()}, [this] { Run(); });
    chmod((dir_ / "alpha").c_str(), 0755);
    chmod((dir_ / "beta").c_str(), 0755);
}

struct SortCase {
    int key;
    std::vector<std::string> files;  // the files from row 4 on
};

TEST_F(PanelRunTest, SortOrders) {
    dir_.File("b.doc", 3000);  // now the largest
    const SortCase cases[] = {
        {frame::keys::CTRL_F4, {"b       .doc", "a       .txt", "c           "}},  // extension; none last
        {frame::keys::CTRL_F6, {"b       .doc", "a       .txt", "c           "}},  // size, largest first
        {frame::keys::CTRL_F3, {"a       .txt", "b       .doc", "c           "}},  // name
    };
    for (const SortCase& c : cases) {
        Then([this, c] { Keys({c.key}); });
        Then([this, c] {
            EXPECT_TRUE(Shows(1, 4, c.files)) << "sort key " << std::hex << c.key;
            EXPECT_TRUE(Shows(1, 2, {"alpha", "beta "}));  // directories stay first
        });
    }
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, DisplayFormsGotoAndMask) {
    Keys({ALT_F1});  // the next display form
    Then([this] {
        EXPECT_NE(Console().Text(1, 2, 38).find("<DIR>"), std::string::npos) << Dump();
        EXPECT_NE(Console().Text(1, 4, 38).find("1000"), std::string::npos);
        // Goto through the File menu: Alt-F, then the item's hotkey.
        Keys({frame::keys::ALT_F, 'G'});
    });
    Then([this] {
        Type("c");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 1), "c");
        Keys({frame::keys::ALT_F, 'K'});  // File mas^k
    });
    Then([this] {
        Type("*.doc");  // the first key typed replaces the old mask
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/*.doc"), std::string::npos) << Dump();
        EXPECT_NE(Console().Text(1, 21, 38).find("0/4"), std::string::npos) << Console().Text(1, 21, 38);
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, MenusByF9AndAltLetters) {
    Keys({F9});  // opens the first menu, " Wi^ndow"
    Then([this] {
        EXPECT_NE(Dump().find(" Short"), std::string::npos) << Dump();
        Keys({'F'});  // " ^Full": the full display form
    });
    Then([this] {
        EXPECT_NE(Console().Text(1, 4, 38).find("1000"), std::string::npos) << Dump();
        Keys({frame::keys::ALT_S, ESC});  // " ^Special " opens by its Alt letter; Esc closes it
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, NestedListEndsWithoutTheQuestion) {
    Keys({frame::keys::ALT_R, 'N'});  // Di^rectory menu: " ^Next file list "
    Then([this] {
        EXPECT_EQ(frame::FileListLevel(), 2);
        Keys({ESC});  // a nested list ends at once
    });
    Then([this] {
        EXPECT_EQ(frame::FileListLevel(), 1);
        Keys({ESC});
    });
    Then([this] { Keys({'n'}); });  // the outermost asks; No stays
    Then([this] {
        EXPECT_EQ(frame::FileListLevel(), 1);
        frame::Setup().options[1] = 0;  // without the question Esc ends at once
        Keys({ESC});
    });
    EXPECT_EQ(Run(), 27);
}

TEST_F(PanelRunTest, KeyBarsFollowCtrlAltAndUserPages) {
    std::snprintf(frame::Setup().functionKeys1[0].comment, 9, "Build");
    Console().PushShift(platform::kShiftCtrl);
    Then([this] {
        EXPECT_TRUE(Shows(0, 24, {" 1Left   2Autovw"}));
        Console().PushShift(0);
    });
    Then([this] {
        EXPECT_TRUE(Shows(0, 24, {" 1Help   2Menue"}));
        Keys({CTRL_F10});  // the first user page
    });
    Then([this] {
        EXPECT_TRUE(Shows(31, 24, {"5Build"}));
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, MouseClicksOnEntries) {
    Then([this] {
        screen::Mouse().lastTimeMs = 0;
        Click(3, 5);
    });
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 12), "b       .doc");
        // A right click selects without moving the cursor.
        Click(3, 4, 1000, platform::kMouseRight);
    });
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 12), "b       .doc");
        EXPECT_NE(Console().Text(1, 21, 38).find("1/6"), std::string::npos);
        // A double click on a directory enters it.
        Click(3, 2);
        Click(3, 2, 50);
    });
    Then([this] { EXPECT_NE(Console().Text(0).find("/alpha/*.*"), std::string::npos) << Dump(); });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, AClickOnTheScrollBarOfAOneColumnFormLeavesTheCursor) {
    for (int i = 0; i < 30; ++i) dir_.File("f" + std::to_string(10 + i), 1);
    Keys({ALT_F1});  // the full form: one column as wide as the window
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 2), "..");
        screen::Mouse().lastTimeMs = 0;
        Click(38, 2);  // the scroll bar beside the second row
    });
    Then([this] { EXPECT_EQ(LeftStatus().substr(0, 2), "..") << Dump(); });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, ANewTerminalSizeLaysThePanelsOutAgain) {
    Then([this] { Console().PushResize(100, 30); });
    Then([this] {
        EXPECT_EQ(Console().Text(50, 0, 1), "┌") << Dump();
        EXPECT_EQ(Console().Text(0, 27, 1), "└");
        EXPECT_TRUE(Shows(0, 29, {" 1Help   2Menue"}));
        EXPECT_TRUE(Shows(0, 28, {path_ + ">"}));
    });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, QuickSearchTabAndLayoutCycle) {
    std::filesystem::create_directory(settings_ / "QD.TRE");  // for the tree file of the tree layout
    Keys({0x130});  // Alt-B: the first entry starting with "b"
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 4), "beta");
        Keys({TAB, DOWN});
    });
    Then([this] {
        EXPECT_EQ(LeftStatus().substr(0, 4), "beta");  // the left panel's cursor stays
        EXPECT_EQ(Console().Text(41, 20, 5), "alpha");  // the right panel moved
        Keys({frame::keys::SH_F3});  // two lists -> one list on the right half
    });
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 1), "█");  // the background shows through
        EXPECT_EQ(Console().Text(40, 0, 1), "┌") << Dump();
        EXPECT_EQ(frame::Setup().panelLayout, 0);
        Keys({frame::keys::SH_F3});  // one list -> the list and the directory tree
    });
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 1), "┌");
        EXPECT_NE(Console().Text(40, 0, 40).find(" / "), std::string::npos) << Dump();  // the tree of "/"
        EXPECT_EQ(frame::Setup().panelLayout, 1);
        Keys({frame::keys::SH_F3});
    });
    Then([this] {
        EXPECT_EQ(Console().Text(0, 0, 1), "┌");
        EXPECT_TRUE(Shows(41, 1, {".."})) << Dump();
        EXPECT_EQ(frame::Setup().panelLayout, 3);
    });
    ThenQuit();
    Run();
}

// Every cell of the screen, characters and colours, to compare whole screens.
std::string Cells(const platform::HeadlessConsole& console) {
    std::string out;
    for (int row = 0; row < console.Rows(); ++row) {
        out += console.Text(row) + "\n";
        for (int col = 0; col < console.Cols(); ++col) out += static_cast<char>('A' + (console.Attr(col, row) & 0x3F));
        out += "\n";
    }
    return out;
}

struct WaitingWindowCase {
    const char* name;
    std::vector<int> open;
    const char* shows;  // a text the open window shows
    std::vector<int> close;
};

// A new size while a menu, a box, a form or help waits: once it is closed the screen is the one
// a new size gives with nothing open.
TEST_F(PanelRunTest, EveryWaitingWindowSurvivesANewSize) {
    input::SetHelpHandler(menus::ShowHelp);
    menus::SetHelpFile(frame::CompanionPath(".hlp"));
    const WaitingWindowCase cases[] = {
        {"pulldown", {F9}, " Short ", {ESC}},
        {"message box", {ALT_3}, "Macro not defined", {'x'}},
        {"yes/no box", {ESC}, " Exit QUILLDECK ? ", {'n'}},
        {"help", {F1}, "HELP", {ESC}},
        {"form", {F9, RIGHT, 'L'}, " Select ", {ESC}},
    };
    std::string reference;
    for (const WaitingWindowCase& c : cases) {
        Then([this] { Console().PushResize(100, 30); });
        Then([this, &reference] {
            reference = Cells(Console());
            Console().PushResize(80, 25);
        });
        Then([this, &c] { for (int key : c.open) Keys({key}); });
        Then([this, &c] {
            EXPECT_NE(Dump().find(c.shows), std::string::npos) << c.name << "\n" << Dump();
            Console().PushResize(100, 30);
        });
        Then([this, &c] { for (int key : c.close) Keys({key}); });
        Then([this, &c, &reference] {
            EXPECT_TRUE(Cells(Console()) == reference) << c.name << "\n" << Dump();
            Console().PushResize(80, 25);
        });
    }
    ThenQuit();
    Run();
    input::SetHelpHandler(nullptr);
}

// Sizes down to one cell and up again, with a menu open and without: nothing breaks, and the
// screen at the end is the one the panels started with.
TEST_F(PanelRunTest, AStormOfSizesEndsOnTheRightScreen) {
    const int sizes[][2] = {{10, 3}, {1, 1}, {200, 60}, {2, 2}, {39, 11}, {80, 25}};
    std::string start;
    Then([this, &start, &sizes] {
        start = Cells(Console());
        Keys({F9});
    });
    Then([this, &sizes] {
        for (const auto& size : sizes) Console().PushResize(size[0], size[1]);
    });
    Then([this] { Keys({ESC}); });
    Then([this, &start, &sizes] {
        EXPECT_TRUE(Cells(Console()) == start) << Dump();
        for (const auto& size : sizes) Console().PushResize(size[0], size[1], 5);
    });
    Then([this, &start] { EXPECT_TRUE(Cells(Console()) == start) << Dump(); });
    ThenQuit();
    Run();
}

TEST_F(PanelRunTest, UserMenuAndRestartEndTheRun) {
    Keys({'/'});  // typed into the command line: no command
    Then([this] { Keys({frame::keys::CTRL_Q}); });  // half height: the screen is rebuilt
    EXPECT_EQ(Run(), frame::kRunRestart);
    EXPECT_EQ(frame::Setup().halfHeight, 1);
}

}  // namespace

namespace {

class ArchivePanelTest : public PanelRunTest {};

TEST_F(ArchivePanelTest, OpenGoDownAndUpAndLeave) {
    testsupport::TempDir source{"qd-zip-source"};
    source.File("top.txt", 2);
    source.File("d1/a.txt", 1);
    source.File("d1/d2/b.txt", 1);
    const std::string zip = dir_ / "test.zip";
    ASSERT_EQ(std::system(("cd '" + source.Path().string() + "' && zip -qr '" + zip + "' .").c_str()), 0);
    // .., alpha, beta, a.txt, b.doc, c, test.zip: Enter on the archive opens it.
    Keys({END, RETURN});
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/test.zip/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(1, 1, {"..", "d1  ", "top     .txt"}));
        EXPECT_EQ(frame::FileListLevel(), 2);
        Keys({DOWN, RETURN});
    });
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/test.zip/d1/*.*"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(1, 1, {"..", "d2  ", "a       .txt"}));
        Keys({CTRL_PGUP});
    });
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/test.zip/*.*"), std::string::npos);
        EXPECT_EQ(LeftStatus().substr(0, 2), "d1");  // back on the directory left
        Keys({ESC});
    });
    Then([this] {
        EXPECT_EQ(frame::FileListLevel(), 1);
        EXPECT_EQ(LeftStatus().substr(0, 12), "test    .zip");
    });
    ThenQuit();
    Run();
}

TEST_F(ArchivePanelTest, ANestedRunFromTheOtherPanelKeepsTheArchiveList) {
    testsupport::TempDir source{"qd-zip-source"};
    source.File("top.txt", 2);
    source.File("d1/a.txt", 1);
    const std::string zip = dir_ / "test.zip";
    ASSERT_EQ(std::system(("cd '" + source.Path().string() + "' && zip -qr '" + zip + "' .").c_str()), 0);
    Keys({END, RETURN});
    Then([this] {
        EXPECT_TRUE(Shows(1, 1, {"..", "d1  ", "top     .txt"})) << Dump();
        // The directory panel on the right starts a nested run, which ends at once.
        Keys({TAB, frame::keys::ALT_R, 'N'});
    });
    Then([this] {
        EXPECT_EQ(frame::FileListLevel(), 3);
        Keys({ESC});
    });
    Then([this] {
        EXPECT_EQ(frame::FileListLevel(), 2);
        EXPECT_TRUE(Shows(1, 1, {"..", "d1  ", "top     .txt"})) << Dump();  // still the archive's members
        EXPECT_TRUE(Shows(1, 4, {"            "})) << Dump();
        Keys({TAB, ESC});
    });
    Then([this] { EXPECT_EQ(frame::FileListLevel(), 1); });
    ThenQuit();
    Run();
}

}  // namespace

namespace {

// Two volumes on a made-up mount table: C: is "/", D: the directory "alpha" of the panels' folder.
class DriveSwitchTest : public PanelRunTest {
protected:
    void SetUp() override {
        PanelRunTest::SetUp();
        platform::MountSource source;
        source.tableText = "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + (dir_ / "alpha") + " ext4 rw 0 0\n";
        source.sysBlockDir = dir_ / "no-sys";
        source.labelDir = dir_ / "no-labels";
        platform::SetMountSource(source);
    }
    void TearDown() override {
        PanelRunTest::TearDown();
        platform::SetMountSource(platform::MountSource{});
    }
};

TEST_F(DriveSwitchTest, BackOnADriveTheCursorFindsItsEntry) {
    // .., alpha, beta, a.txt, b.doc: the cursor on b.doc, then drive D: (Alt-F2 and its letter).
    Keys({DOWN, DOWN, DOWN, DOWN, ALT_F1 + 1});
    Then([this] {
        EXPECT_NE(Dump().find(" C D "), std::string::npos) << Dump();
        Keys({'d'});
    });
    Then([this] {
        EXPECT_NE(Console().Text(0).find("/alpha/*.*"), std::string::npos) << Dump();
        Keys({ALT_F1 + 1});
    });
    Then([this] { Keys({'C'}); });
    Then([this] {
        EXPECT_NE(Console().Text(0).find(dir_.Path().filename().string() + "/*.*"), std::string::npos) << Dump();
        EXPECT_EQ(LeftStatus().substr(0, 12), "b       .doc");  // the entry last under the cursor on C:
    });
    ThenQuit();
    Run();
}

// 65 535 members whose names are longer than a list keeps, distinct in their first characters.
void WriteHostileZip(const std::string& path) {
    std::vector<archive::Member> members;
    members.reserve(65535);
    for (int i = 0; i < 65535; ++i) members.push_back({std::to_string(100000 + i) + std::string(300, 'x'), 1});
    archive::WriteBytes(path, archive::BuildZip(members, false, false));
}

TEST_F(ArchivePanelTest, ManyLongNamesWarnOnceAndTheWholeArchiveIsListed) {
    WriteHostileZip(dir_ / "hostile.zip");
    Keys({END, RETURN});
    Then([this] {
        EXPECT_NE(Dump().find("warning:  filename too long--truncating."), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] { Keys({RETURN}); });  // the truncated name
    Then([this] {
        // No further box: the panel shows the archive, every member and "..".
        EXPECT_NE(Console().Text(0).find("/hostile.zip/*.*"), std::string::npos) << Dump();
        EXPECT_EQ(Dump().find("warning:"), std::string::npos) << Dump();
        EXPECT_NE(Console().Text(1, 21, 38).find("/65.536"), std::string::npos) << Dump();
        Keys({ESC});
    });
    ThenQuit();
    Run();
}

TEST_F(ArchivePanelTest, EscStopsALongReadOrLetsItGoOn) {
    WriteHostileZip(dir_ / "hostile.zip");
    // Yes keeps the members read before the Esc (".." and the first one); No reads them all.
    for (const auto& [answer, count] : {std::pair{'Y', "/2 "}, std::pair{'N', "/65.536"}}) {
        SCOPED_TRACE(answer);
        Keys({END, RETURN});
        Then([this] { Keys({RETURN}); });
        Then([this] { Keys({RETURN, ESC}); });  // the second box goes, and Esc waits for the reader
        Then([this, answer = answer] {
            EXPECT_NE(Dump().find(" Cancel operation ? "), std::string::npos) << Dump();
            Keys({answer});
        });
        Then([this, count = count] {
            EXPECT_NE(Console().Text(0).find("/hostile.zip/*.*"), std::string::npos) << Dump();
            EXPECT_NE(Console().Text(1, 21, 38).find(count), std::string::npos) << Dump();
            Keys({ESC});
        });
        ThenQuit();
        Run();
    }
}

TEST_F(ArchivePanelTest, NamesAsStoredWithAMarkForNul) {
    archive::WriteBytes(dir_ / "names.zip",
                        archive::BuildZip({{"README", 1}, {"readme", 2}, {std::string("x\0hidden", 8), 3}, {".", 4},
                                           {"../up", 5}, {"/etc/passwd", 6}},
                                          false));
    Keys({END, RETURN});
    Then([this] {
        // "..", then the members in their case; "." is none, unsafe paths are files as they are.
        EXPECT_TRUE(Shows(1, 1, {"..", "../up", "/etc/passwd", "README", "readme",
                                 "x" + std::string(archive::kNulMark) + "hidden"}))
            << Dump();
        EXPECT_NE(Console().Text(1, 21, 38).find("/6 "), std::string::npos) << Dump();
        Keys({ESC});
    });
    ThenQuit();
    Run();
}

}  // namespace
