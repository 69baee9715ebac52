// User menu files: the title, entries and settings read from the text, problems reported line by
// line, and a written menu shown and run on the headless screen.
#include "exec/user_menu.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace exec {
namespace {

using namespace input;

// Feeds menu texts to the parser and compares the resulting definition, then writes a menu file
// and runs it on the test screen. D> lines ahead of the first E> set up the whole menu, later ones
// the entry above them, and a line without a prefix is that entry's command. The screen tests
// queue their keys as nested steps, each run at the next wait for input, and check the files the
// commands leave behind.
TEST(ParseUserMenuTest, ReadsTitleEntriesAndSettings) {
    // Setting names match in either case, spaces around "=" are optional and a command loses its
    // leading blanks. The "^" stays in the label, and a swap of 32767 marks a separator.
    const UserMenuDefinition menu = ParseUserMenu(
        "# comment\n"
        "P>  My tools\n"
        "D> xpos = 10\n"
        "D>YPOS=-3\n"
        "E> ^List\n"
        "D> swap = 1\n"
        "  ls -l\n"
        "  ls -la\n"
        "E> sep\n"
        "D> SWAP = 32767\n"
        "E> Edit\n"
        "D> PARAMETER=1\n"
        "edit %\n");
    EXPECT_TRUE(menu.accepted);
    EXPECT_TRUE(menu.errors.empty());
    EXPECT_EQ(menu.title, "My tools");
    EXPECT_EQ(menu.x, 10);
    EXPECT_EQ(menu.y, -3);
    ASSERT_EQ(menu.entries.size(), 3u);
    EXPECT_EQ(menu.entries[0].label, "^List");
    EXPECT_EQ(menu.entries[0].swap, 1);
    EXPECT_EQ(menu.entries[0].command, "ls -la");  // the later line replaces the earlier
    EXPECT_EQ(menu.entries[1].swap, kSeparatorEntry);
    EXPECT_EQ(menu.entries[2].parameter, 1);
    EXPECT_EQ(menu.entries[2].command, "edit %");
}

TEST(ParseUserMenuTest, ProblemsAreReportedAndTheLineSkipped) {
    struct Case {
        std::string text;
        std::vector<std::string> errors;
        bool accepted;
    };
    // 25 entries, e0 to e24, one more than fits.
    std::string many = "D> XPOS=1\n";
    for (int i = 0; i < 25; ++i) many += "E> e" + std::to_string(i) + "\ncmd" + std::to_string(i) + "\nD> WAIT=1\n";
    // The first text has no D> line and is the only one not accepted. The others are accepted in
    // spite of their errors: a command or SWAP ahead of any entry, a setting without "=", an
    // unknown prefix. An unknown setting has its own heading and is reported by name alone.
    const Case cases[] = {
        {"E> a\nls\n", {"DEFINITIONFILE ERROR \n"}, false},
        {"D> XPOS=1\nls before\nD> SWAP=1\nE> a\nls\n",
         {"DEFINITIONFILE ERROR \nls before", "DEFINITIONFILE ERROR \nD> SWAP=1"}, true},
        {"D> XPOS\nD> COLOR=3\nX> what\n> bare\nD> XPOS=2\nE> a\nls\n",
         {"DEFINITIONFILE ERROR \nD> XPOS", "DEFINITION ERROR \nCOLOR", "DEFINITIONFILE ERROR \nX> what",
          "DEFINITIONFILE ERROR \n> bare"},
         true},
        {many, {"DEFINITIONFILE ERROR \nE> e24", "DEFINITIONFILE ERROR \ncmd24", "DEFINITIONFILE ERROR \nD> WAIT=1"}, true},
    };
    for (const Case& c : cases) {
        const UserMenuDefinition menu = ParseUserMenu(c.text);
        EXPECT_EQ(menu.errors, c.errors) << c.text;
        EXPECT_EQ(menu.accepted, c.accepted) << c.text;
    }
    // The 25th entry and its lines have no place; the 24th keeps its own command.
    const UserMenuDefinition full = ParseUserMenu(many);
    ASSERT_EQ(full.entries.size(), kUserMenuEntries);
    EXPECT_EQ(full.entries.back().command, "cmd23");
}

TEST(ParseUserMenuTest, TheMenuFileNameReplacesTheExtension) {
    // An extension in lower case is replaced too. In the last path the dot belongs to the
    // directory, so the name has no extension and stays as it is.
    EXPECT_EQ(UserMenuFileOf("/a/quilldeck.SET"), "/a/quilldeck.DAT");
    EXPECT_EQ(UserMenuFileOf("/a/tools.dat"), "/a/tools.DAT");
    EXPECT_EQ(UserMenuFileOf("/a.b/menu"), "/a.b/menu");
}

class UserMenuScreenTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Read before the switch to the temporary directory, so that TearDown can go back and
        // later tests do not start in a removed directory.
        saved_ = platform::CurrentDirectory();
        frame::Setup() = frame::SetupRecord{};
        for (auto& option : frame::Setup().options) option = 0;
        // The menu commands use relative names such as "touch made", so their files land in the
        // temporary directory.
        platform::SetCurrentDirectory(dir_.Path().string());
    }
    void TearDown() override {
        platform::SetCurrentDirectory(saved_);
        ScreenTest::TearDown();
    }
    testsupport::TempDir dir_{"qd-usermenu"};
    std::string saved_;
};

TEST_F(UserMenuScreenTest, AWrittenMenuRunsItsEntriesAndKeepsTheDirectory) {
    dir_.Directory("sub");
    const std::string file = dir_ / "tools.DAT";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // menu opens it.
    std::ofstream(file) << "P> Tools\nD> XPOS=5\nD> YPOS=3\nE> ^Make file\ntouch made\nE> -\nD> SWAP=32767\n"
                           "E> ^Into sub\ncd sub;touch inside\nE> ^Param\nD> PARAMETER=1\ntouch %\n";
    AtNextWait([&] {
        // XPOS=5 and YPOS=3 count from 1 while Shows counts from 0, hence 4 and 2. The "^" is not
        // drawn; it marks the letter that runs the entry, as 'M' does below.
        EXPECT_TRUE(Shows(4, 2, {"┌─Tools───┐", "│Make file│", "├─────────┤"})) << Dump();
        EXPECT_NE(Dump().find("Make file"), std::string::npos) << Dump();
        Keys({'M'});
        // The menu waits again only after the command has ended, so the file can be checked here.
        AtNextWait([&] {
            EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "made"));
            // Down skips the separator.
            Keys({DOWN, RETURN});
            AtNextWait([&] {
                EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "sub/inside"));
                // PARAMETER=1 makes this entry ask for a text first, which then takes the place of
                // "%" in the command.
                Keys({'P'});
                AtNextWait([&] {
                    EXPECT_NE(Dump().find("Enter parameter  :"), std::string::npos) << Dump();
                    Type("typed*name");
                    Keys({RETURN});
                    AtNextWait([&] { Keys({ESC}); });
                });
            });
        });
    });
    // Returns the key that closed the menu, here Esc. The name is given as tools.dat but the file
    // written is tools.DAT, so the extension is replaced on the way.
    EXPECT_EQ(ShowUserMenu(dir_ / "tools.dat"), 0x1B);
    // The menu's "cd" is undone when it closes; the parameter went in as typed.
    EXPECT_EQ(platform::CurrentDirectory(), dir_.Path().string());
    // The file lies in "sub" because the "cd" of the second entry still held when the third one
    // ran.
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "sub/typed*name"));
}

TEST_F(UserMenuScreenTest, AMissingFileIsReported) {
    AtNextWait([&] {
        EXPECT_NE(Dump().find("File open error"), std::string::npos) << Dump();
        Keys({ESC});
    });
    // -1 tells a menu that could not be opened from one closed with Esc, which gives 0x1B.
    EXPECT_EQ(ShowUserMenu(dir_ / "none.SET"), -1);
}

}  // namespace
}  // namespace exec
