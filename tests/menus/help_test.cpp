/*
 * Checks the help viewer on the test screen with a small help file written anew for each fixture
 * test, and the parsers of the file format on plain strings. ShowHelp blocks until a key arrives,
 * so a test registers its checks with AtNextWait before the call. The callback runs while the
 * window is open, compares the screen and queues the key that lets the viewer go on. After
 * ShowHelp returns, several tests check that the window and the in-help state are gone.
 */
#include "menus/help.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "input/keys.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace menus;
using testsupport::ScreenTest;
namespace fs = std::filesystem;

class HelpTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The text mixes CRLF and plain line feeds, puts blanks before one '>' and a title after
        // its number, and leaves topic 3 without lines, because ">4" follows at once.
        std::ofstream out(dir_ / "quilldeck.hlp", std::ios::binary);
        out << "Lines before the first topic are not shown\n"
            << ">1\r\n"
            << "First line\tof one\r\n"
            << "Second line\n"
            << "  > 2 paged\n";
        // Forty lines give three pages of at most 19: 1 to 19, 20 to 38, and 39 to 40.
        for (int i = 1; i <= 40; ++i) out << "line " << i << "\n";
        out << ">3\n"
            << ">4\n"
            << "four\n";
        // Closing flushes the stream, so the whole text is in the file before the viewer opens it.
        out.close();
        SetHelpFile((dir_ / "quilldeck.hlp").string());
    }

    // The help window's text rows: rows 3 to 22 from column 2.
    ::testing::AssertionResult Page(const std::vector<std::string>& lines) {
        std::vector<std::string> rows;
        // Rows beyond the given lines are compared as blanks, so text left over from an earlier
        // page fails the check.
        for (std::size_t i = 0; i < 20; ++i) {
            std::string row = i < lines.size() ? lines[i] : "";
            // resize also cuts: "First line      of one" has 22 characters, so it is compared up
            // to "of o". It counts bytes, so lines passed in must be ASCII for 20 bytes to be 20
            // cells.
            row.resize(20, ' ');
            rows.push_back(row);
        }
        return Shows(2, 3, rows);
    }
    ::testing::AssertionResult Prompting() { return Shows(65, 24, {"Press any key !"}); }

    testsupport::TempDir temp_{"qd-help"};
    // Bound to what temp_ returns, so temp_ must stay declared above it: members are initialised
    // in declaration order.
    const fs::path& dir_ = temp_.Path();
};

std::vector<std::string> Lines(int first, int last) {
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

TEST_F(HelpTest, ShowsATopicInTheWorkWindow) {
    // Without this flag the test would pass if ShowHelp returned without pausing, as none of the
    // checks in the callback would run.
    bool waited = false;
    AtNextWait([&] {
        waited = true;
        EXPECT_TRUE(Shows(1, 2, {"┌───"}));
        EXPECT_TRUE(Shows(35, 2, {"─HELP 1─"}));  // the title, centred in the top line
        // "First line" fills ten cells, so its tab runs to column 16 and leaves six blanks.
        EXPECT_TRUE(Page({"First line      of one", "Second line"}));
        EXPECT_TRUE(Prompting());
        EXPECT_TRUE(InHelp());
        // No key is queued yet, so this nested call has to return without waiting for one.
        ShowHelp(1);  // a second viewer does not open
        EXPECT_TRUE(Prompting());
        Keys({'x'});
    });
    ShowHelp(1);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(InHelp());
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
    EXPECT_TRUE(Shows(1, 2, {"      "}));
}

TEST_F(HelpTest, PagesAfterNineteenLines) {
    int pauses = 0;
    AtNextWait([&] {
        ++pauses;
        EXPECT_TRUE(Page(Lines(1, 19)));
        EXPECT_TRUE(Prompting());
        Keys({'x'});
        // Registered from inside the running callback, so that it applies to the next pause and
        // not to this one.
        AtNextWait([&] {
            ++pauses;
            EXPECT_TRUE(Page(Lines(20, 38)));  // the window was cleared
            Keys({input::RETURN});
            AtNextWait([&] {
                ++pauses;
                EXPECT_TRUE(Page(Lines(39, 40)));
                EXPECT_TRUE(Prompting());
                Keys({'x'});
            });
        });
    });
    ShowHelp(2);
    EXPECT_EQ(pauses, 3);
}

TEST_F(HelpTest, EscapeAtAPauseEndsAtOnce) {
    int pauses = 0;
    AtNextWait([&] {
        ++pauses;
        Keys({input::ESC});
        // Stands for a pause that must not come. If it did, the ESC would still end the viewer,
        // and the count would be 2.
        AtNextWait([&] {
            ++pauses;
            Keys({input::ESC});
        });
    });
    ShowHelp(2);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
    EXPECT_FALSE(InHelp());
}

TEST_F(HelpTest, EmptyAndMissingTopics) {
    // Topic 3 has a header but no lines, topic 9 has no header at all; both show an empty page.
    for (int topic : {3, 9}) {
        SCOPED_TRACE(topic);
        AtNextWait([&] {
            EXPECT_TRUE(Page({}));
            EXPECT_TRUE(Prompting());
            Keys({'x'});
        });
        ShowHelp(topic);
    }
    AtNextWait([&] {
        EXPECT_TRUE(Page({"four"}));
        Keys({'x'});
    });
    ShowHelp(4);
}

// A help file that is not there, or is no file at all (a FIFO), shows the titled window empty.
TEST_F(HelpTest, MissingHelpFileShowsTheEmptyTopic) {
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so the viewer must get past it without waiting.
    ASSERT_EQ(mkfifo((dir_ / "fifo.hlp").c_str(), 0600), 0);
    for (const char* name : {"missing.hlp", "no/such/dir.hlp", "fifo.hlp"}) {
        SCOPED_TRACE(name);
        SetHelpFile((dir_ / name).string());
        AtNextWait([&] {
            EXPECT_TRUE(Shows(35, 2, {"─HELP 1─"}));
            EXPECT_TRUE(Page({}));
            EXPECT_TRUE(Prompting());
            Keys({'x'});
        });
        ShowHelp(1);
        EXPECT_FALSE(InHelp());
        EXPECT_EQ(screen::CurrentWindow(), nullptr);
    }
}

// One that is there but cannot be read is reported.
TEST_F(HelpTest, UnreadableHelpFileIsReported) {
    struct Case {
        fs::path file;
        const char* reason;
    };
    // The directory itself serves as a path that exists but cannot be read as a file.
    std::vector<Case> cases = {{dir_, "Is a directory"}};
    if (geteuid() != 0) {  // root reads a file without read permission
        fs::permissions(dir_ / "quilldeck.hlp", fs::perms::none);
        cases.push_back({dir_ / "quilldeck.hlp", "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SetHelpFile(c.file.string());
        AtNextWait([&] {
            EXPECT_NE(Dump().find(std::string("cannot be read: ") + c.reason), std::string::npos) << Dump();
            EXPECT_EQ(Dump().find("HELP 1"), std::string::npos);
            Keys({'x'});
        });
        ShowHelp(1);
        EXPECT_FALSE(InHelp());
        EXPECT_EQ(screen::CurrentWindow(), nullptr);
    }
    fs::permissions(dir_ / "quilldeck.hlp", fs::perms::owner_all);
}

TEST_F(HelpTest, PushAndPopHelpTopic) {
    screen::TextWindow* window = nullptr;
    ASSERT_EQ(screen::OpenWindow(window, 1, 1, 20, 5, 0x07, 0x07, 26), 0);
    // The topic belongs to the window: the push replaces 5 with 66 and the pop brings the 5 back.
    window->helpContext = 5;
    PushHelpTopic(66);
    EXPECT_EQ(window->helpContext, 66);
    PopHelpTopic();
    EXPECT_EQ(window->helpContext, 5);
}

TEST(HelpFileFormat, Headers) {
    struct Case {
        const char* line;
        bool isHeader;
        int topic;
    } cases[] = {
        {">12", true, 12},     {"  >\t 7 Copying files", true, 7}, {">", true, -1},
        {">x1", true, -1},     {">1234567890", true, -1},          {"x >1", false, -1},
        {"", false, -1},       {"text", false, -1},
    };
    for (const Case& c : cases) {
        const HelpHeader header = ParseHelpHeader(c.line);
        EXPECT_EQ(header.isHeader, c.isHeader) << c.line;
        EXPECT_EQ(header.topic, c.topic) << c.line;
    }
}

TEST(HelpFileFormat, LinesAreCutOnCharacterBoundaries) {
    // The é takes bytes 198 and 199, so a cut between them would split it and the line ends before
    // it. The rest of the line is dropped: the next read gives "short".
    std::string text = std::string(198, 'a') + "é and more\n";  // é starts at byte 198
    text += "short\r\n";
    text += "last without a line feed";
    std::istringstream in(text);
    std::string line;
    ASSERT_TRUE(ReadHelpLine(in, line));
    EXPECT_EQ(line, std::string(198, 'a'));
    ASSERT_TRUE(ReadHelpLine(in, line));
    EXPECT_EQ(line, "short");
    ASSERT_TRUE(ReadHelpLine(in, line));
    EXPECT_EQ(line, "last without a line feed");
    EXPECT_FALSE(ReadHelpLine(in, line));
    // Tab stops lie every 8 cells: "a" is filled up to 8, and "bc", ending at 10, up to 16.
    EXPECT_EQ(ExpandTabs("a\tbc\td"), "a       bc      d");
    // Stops are counted in characters: "äö" is four bytes but two cells, so six blanks follow.
    EXPECT_EQ(ExpandTabs("äö\tx"), "äö      x");
}

}  // namespace
