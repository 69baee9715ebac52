#include "viewer/viewer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/viewer_colouring.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "platform/text.hpp"
#include "screen/video.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "viewer/row_painter.hpp"
#include "viewer/search.hpp"

namespace {

using namespace input;

constexpr int CTRL_F2 = 0x15F;
constexpr int CTRL_I = 0x409;

// The viewer on the whole 80 x 25 screen: the status on row 0, 23 text rows from row 1, the key
// bar on row 24. Each step runs when the viewer waits for a key the script does not have.
class ViewerTest : public testsupport::ScriptedScreenTest {
  protected:
    ViewerTest() : ScriptedScreenTest({ESC, ESC}) {}
    void SetUp() override {
        ScriptedScreenTest::SetUp();
        viewer::Modes() = {};
        viewer::SharedSearch() = {};
        platform::SetCurrentDirectory(dir_.Path().string());
    }
    int View(const std::string& name, bool hex = false, const std::string* search = nullptr, int show = 1) {
        const int result = viewer::ViewFile(name, nullptr, viewer::kOwnScreen, hex, search, show);
        EXPECT_EQ(StepsLeft(), 0u) << "steps did not run";
        return result;
    }
    void Write(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    // Text row i of the viewer, the whole width.
    std::string Row(int i) { return Console().Text(1 + i); }
    // Whole text rows from row `first` on (blank to the right edge).
    ::testing::AssertionResult RowsAre(int first, const std::vector<std::string>& rows) {
        std::vector<std::string> padded;
        for (const std::string& row : rows) {
            int cells = 0;
            for (char32_t ch : platform::FromUtf8(row)) cells += platform::CharWidth(ch);
            padded.push_back(row + std::string(static_cast<std::size_t>(std::max(80 - cells, 0)), ' '));
        }
        return Shows(0, 1 + first, padded);
    }
    // The start of a text row.
    ::testing::AssertionResult RowStarts(int row, const std::string& text) {
        return Shows(0, 1 + row, {text});
    }
    std::string Status() { return Console().Text(0); }
    // The cells of text row i from col on that show the search highlight.
    int HighlightedCells(int row) {
        int count = 0;
        for (int c = 0; c < 80; ++c)
            count += Console().Attr(c, 1 + row) == screen::Colour(screen::ColourSlot::pulldown);
        return count;
    }
    // Types a search text into the text search form and confirms it.
    void ThenSearchFor(const std::string& text) {
        Then([this, text] {
            EXPECT_NE(Dump().find("Define Textsearch"), std::string::npos) << Dump();
            Type(text);
            Keys({RETURN});
        });
    }

    testsupport::TempDir dir_{"qd-viewer"};
};

TEST_F(ViewerTest, TextRowsOfLineEndsControlsUtf8AndInvalidBytes) {
    Write("a.txt",
          "first\r\nsecond\rthird\nfourth\n\n"
          "tab\tx\x01\x7f\n"
          "\xc3\xa4\xe2\x82\xac\xe6\x97\xa5!\xff\xc3(\n"
          "abcde\tX\n"
          "abcdefgh\tX\n"
          "ab\bZ\n"
          "end");
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {"first", "second", "third", "fourth", "", "tab     x☺⌂", "ä€日!\u00a0├(",
                                "abcde   X", "abcdefgh        X", "aZ", "end", ""}));
        EXPECT_EQ(Status(),
                  "a.txt                          Delta      0 Size     76  [ ] [ ]" + std::string(16, ' '));
        EXPECT_TRUE(AttrIs(0, 1, 80, 23, screen::Colour(screen::ColourSlot::infoWindow)));
        EXPECT_TRUE(Shows(
            0, 24, {" 1Help   2Wrap   3      4Hex   5Filter6        7Search 8        9PullDn  10Quit"}));
        Keys({DOWN, DOWN});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {"third"}));
        EXPECT_NE(Status().find("Delta     14 "), std::string::npos) << Status();
        Keys({ESC});
    });
    EXPECT_EQ(View("a.txt"), viewer::kViewEscape);
    EXPECT_TRUE(Shows(0, 1, {"      "}));  // the screen underneath is back
}

TEST_F(ViewerTest, HexRowsOfSixteenBytesAndOfAnEmptyFile) {
    Write("h.bin", std::string("Hello, hex!\r\n\0\x01\xfe", 16));
    Write("empty", "");
    const std::string bar = "│ ";
    Then([&] {
        EXPECT_TRUE(RowsAre(
            0, {"00000000 48 65 6c 6c 6f 2c 20 68-65 78 21 0d 0a 00 01 fe " + bar + "Hello, hex!♪◙ ☺■",
                "-------- " + std::string(48, ' ') + bar + std::string(16, ' ')}));
        Keys({'*'});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(
            0, {"00000000 48 65 6c 6c 6f 2c 20 68-65 78 21 0d 0a 00 01 fe " + bar + "Hello, hex!....■"}));
        EXPECT_NE(Status().find("[*] [ ]"), std::string::npos);
        Keys({END});  // a file smaller than a page: from offset 0
    });
    Then([&] {
        EXPECT_TRUE(RowStarts(0, "00000000 48 65"));
        Keys({'*', 'h'});  // text: CR LF ends the row, NUL shows blank
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {"Hello, hex!", " ☺■"}));
        Keys({F10});
    });
    EXPECT_EQ(View("h.bin", true), viewer::kViewEscape);

    Then([&] {
        EXPECT_TRUE(
            RowsAre(0, {"-------- " + std::string(48, ' ') + bar, "-------- " + std::string(48, ' ') + bar}));
        EXPECT_NE(Status().find("Delta      0 Size      0"), std::string::npos);
        Keys({END, DOWN, PGDN, UP, 'h'});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {"", ""}));
        EXPECT_NE(Status().find("Delta      0 Size      0"), std::string::npos);
        Keys({CTRL_F2});
    });
    EXPECT_EQ(View("empty", true), viewer::kViewEscape);
}

TEST_F(ViewerTest, FiltersAndWordWrapOutliveTheCall) {
    std::string line;
    for (int i = 0; i < 600; ++i) line += static_cast<char>('0' + i % 10);
    Write("f.txt",
          "A\x80\x81"
          "B\x01"
          "C\n" +
              line + "\n");
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {"AÇüB☺C", line.substr(0, 80), line.substr(498, 80)}));
        Keys({'a'});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {"AÇBC"}));  // 0x80 stays, 0x81 and the control go
        EXPECT_NE(Status().find("[A] [ ]"), std::string::npos);
        Keys({'*'});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {"AÇüB.C"}));
        Keys({'w'});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(1, {line.substr(0, 80), line.substr(80, 80)}));
        EXPECT_NE(Status().find("[*] [W]"), std::string::npos);
        Keys({'w', DOWN, DOWN});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {line.substr(498, 80)}));  // the continuation row of the long line
        Keys({RIGHT, RIGHT, RIGHT, TAB});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {line.substr(498 + 11, 80)}));
        Keys({SH_TAB, LEFT, HOME});
    });
    Then([&] {
        EXPECT_TRUE(RowsAre(0, {"AÇüB.C"}));
        Keys({'W', RETURN});
    });
    EXPECT_EQ(View("f.txt"), viewer::kViewReturn);
    Then([&] {
        EXPECT_NE(Status().find("[*] [W]"), std::string::npos);
        Keys({ESC});
    });
    EXPECT_EQ(View("f.txt"), viewer::kViewEscape);
}

// 20 000 numbered lines of 7 bytes: 140 000 bytes, two reading windows and more.
class LongFileTest : public ViewerTest {
  protected:
    void SetUp() override {
        ViewerTest::SetUp();
        std::string text;
        for (int i = 1; i <= 20000; ++i) text += Line(i) + "\n";
        Write("long.txt", text);
    }
    static std::string Line(int i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "L%05d", i);
        return buffer;
    }
    void QueueKeys(int key, int count) {
        for (int i = 0; i < count; ++i) Keys({key});
    }
};

TEST_F(LongFileTest, PagesHomeAndEndAcrossWindowRefills) {
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(1), Line(2)}));
        QueueKeys(PGDN, 430);  // 430 x 22 rows: past the end of the first window
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(1 + 430 * 22), Line(2 + 430 * 22)}));
        EXPECT_TRUE(RowsAre(22, {Line(23 + 430 * 22)}));
        QueueKeys(PGUP, 429);
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(23)}));
        Keys({PGUP, PGUP});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(1)}));
        Keys({END});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(19979)}));
        EXPECT_TRUE(RowsAre(21, {Line(20000), ""}));
        EXPECT_NE(Status().find("Delta 139846 Size 140000"), std::string::npos) << Status();
        Keys({UP});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(19978)}));
        QueueKeys(DOWN, 22);
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(20000), ""}));  // the last rows scroll off
        Keys({DOWN, DOWN});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {""}));
        Keys({HOME});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(1)}));
        Keys({'h', END});
    });
    Then([this] {
        EXPECT_TRUE(
            RowsAre(21, {"000222d0 38 0a 4c 31 39 39 39 39-0a 4c 32 30 30 30 30 0a │ 8◙L19999◙L20000◙"}));
        QueueKeys(UP, 4100);  // back over the window start in hex mode
    });
    Then([this] {
        EXPECT_TRUE(RowStarts(0, "00012140 30 35 37 39 0a"));
        std::ofstream(dir_ / "long.txt", std::ios::app) << "grown\n";
        Keys({'h', END});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(20, {"L20000", "grown", ""}));  // End takes the size the file has now
        EXPECT_NE(Status().find("Size 140006"), std::string::npos) << Status();
        Keys({ESC});
    });
    EXPECT_EQ(View("long.txt"), viewer::kViewEscape);
}

TEST_F(LongFileTest, UpFromAWindowThatStartsFarIntoTheFile) {
    // After 18 570 rows down the window was read again from the top row, 129 990 bytes into the
    // file; Up runs into its start and re-reads 32 KB earlier.
    Then([this] { QueueKeys(DOWN, 18570); });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(18571)}));
        Keys({UP});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {Line(18570), Line(18571)}));
        Keys({ESC});
    });
    EXPECT_EQ(View("long.txt"), viewer::kViewEscape);
}

TEST_F(ViewerTest, SearchWithAndWithoutCaseAndAgain) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\n";
    text += "the Needle here\n";
    for (int i = 0; i < 50; ++i) text += "more " + std::to_string(i) + "\n";
    text += "a needle again and NEEDLE\n";
    Write("s.txt", text);
    Then([this] { Keys({CTRL_S}); });
    ThenSearchFor("needle");
    Then([this] {
        // Case sensitive: the lower-case one, its row the third.
        EXPECT_TRUE(RowsAre(0, {"more 48", "more 49", "a needle again and NEEDLE"}));
        EXPECT_EQ(HighlightedCells(2), 6);
        Keys({CTRL_I});
    });
    ThenSearchFor("NEEDLE");
    Then([this] {
        EXPECT_TRUE(RowsAre(2, {"a needle again and NEEDLE"}));  // from the first shown byte on
        EXPECT_EQ(HighlightedCells(2), 12);                      // both, without regard to case
        Keys({'n'});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(2, {"a needle again and NEEDLE"}));  // the second match, same row
        Keys({'n'});
    });
    Then([this] {
        EXPECT_NE(Dump().find("String 'NEEDLE' not found ! "), std::string::npos) << Dump();
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(2, {"a needle again and NEEDLE"}));  // the view stays
        Keys({HOME, SPACE});  // again after scrolling: from the first shown byte
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {"line 48", "line 49", "the Needle here"}));
        EXPECT_TRUE(viewer::SharedSearch().ignoreCase);
        EXPECT_EQ(viewer::SharedSearch().text, "NEEDLE");
        Keys({ESC});
    });
    EXPECT_EQ(View("s.txt"), viewer::kViewEscape);
}

TEST_F(ViewerTest, SearchFindsAMatchAcrossABlockEnd) {
    // One long line without line ends, the text starting two bytes before the first block ends.
    Write("b.txt", std::string(viewer::kSearchBlock - 2, 'x') + "NEEDLE" + std::string(100, 'x'));
    viewer::SharedSearch().text = "NEEDLE";
    Then([this] { Keys({'n'}); });  // no match yet: the form, prefilled
    Then([this] { Keys({RETURN}); });
    Then([this] {
        EXPECT_TRUE(RowStarts(0, "0000effe 4e 45 45 44 4c 45 78 78-78 78"));
        EXPECT_EQ(HighlightedCells(0), 6) << Dump();
        Keys({ESC});
    });
    EXPECT_EQ(View("b.txt", true), viewer::kViewEscape);
}

TEST(SearchFileTest, EveryPlaceAroundBlockEndsAndCase) {
    testsupport::TempDir dir("qd-search");
    struct Case {
        std::size_t at;
        const char* text;
        bool ignoreCase;
        bool found;
    };
    const std::size_t b = viewer::kSearchBlock;
    const Case cases[] = {
        {0, "Needle", false, true},     {b - 6, "Needle", false, true},
        {b - 5, "Needle", false, true}, {b - 1, "Needle", false, true},
        {b, "Needle", false, true},     {2 * b - 8, "Needle", false, true},
        {b - 3, "nEEDLE", true, true},  {b - 3, "nEEDLE", false, false},
        {3 * b, "N", false, true},      {4 * b - 6, "nEEDLE", true, true},
        {4 * b - 1, "n", true, true},
    };
    for (const Case& c : cases) {
        std::string data(4 * b, 'e');
        std::string needle = "Needle";
        data.replace(c.at, std::string(c.text).size() == 1 ? 1 : needle.size(),
                     std::string(c.text).size() == 1 ? "N" : needle);
        std::ofstream(dir / "f", std::ios::binary | std::ios::trunc) << data;
        platform::ContentFile file;
        ASSERT_EQ(file.Open(dir / "f"), platform::OsError::NoError);
        const viewer::FileSearch found = viewer::SearchFile(file, 0, c.text, c.ignoreCase);
        EXPECT_EQ(found.found, c.found) << c.at << " " << c.text;
        if (c.found) {
            EXPECT_EQ(found.match, c.at) << c.text;
        }
        EXPECT_FALSE(viewer::SearchFile(file, c.at + 1, c.text, c.ignoreCase).found) << c.at;
    }
}

TEST_F(ViewerTest, AFileOfFiveGigabytesWithMarkersBeyondFourGigabytes) {
    constexpr std::uint64_t kGiB = 1ull << 30;
    constexpr std::uint64_t kSize = 5 * kGiB;
    const std::string path = dir_ / "sparse";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kSize)), 0);
    ASSERT_EQ(pwrite(fd, "MARKER-AFTER-4G\n", 16, static_cast<off_t>(4 * kGiB + 100)), 16);
    ASSERT_EQ(pwrite(fd, "LAST-LINE\n", 10, static_cast<off_t>(kSize - 10)), 10);
    close(fd);
    Then([this] { Keys({END}); });
    Then([this] {
        EXPECT_NE(Status().find("Delta 5368698365 Size 5368709120"), std::string::npos) << Status();
        Keys({'h', END});
    });
    Then([this] {
        EXPECT_TRUE(RowStarts(0, "13ffffea0 00 00"));
        EXPECT_TRUE(
            RowsAre(21, {"13ffffff0 00 00 00 00 00 00 4c 41-53 54 2d 4c 49 4e 45 0a │       LAST-LINE◙"}));
        Keys({HOME, CTRL_S});
    });
    ThenSearchFor("MARKER-AFTER");
    Then([this] {
        EXPECT_TRUE(
            RowsAre(0, {"100000064 4d 41 52 4b 45 52 2d 41-46 54 45 52 2d 34 47 0a │ MARKER-AFTER-4G◙"}));
        Keys({ESC});
    });
    EXPECT_EQ(View("sparse"), viewer::kViewEscape);
}

TEST_F(ViewerTest, AFifoIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0644), 0);
    Then([this] {
        EXPECT_NE(Dump().find("File open error pipe"), std::string::npos) << Dump();
        Keys({RETURN});
    });
    EXPECT_EQ(View("pipe"), viewer::kViewOpenError);
    // Drawn once into a window, nothing is shown.
    screen::TextWindow* window = nullptr;
    ASSERT_EQ(
        screen::OpenWindow(window, 1, 1, 40, 10, 0x07, 0x07, screen::kStyleSingle | screen::kStyleClear), 0);
    EXPECT_EQ(viewer::ViewFile("pipe", window, viewer::kDrawOnce, false, nullptr, 1), viewer::kViewOpenError);
    EXPECT_EQ(Dump().find("File open error"), std::string::npos);
    EXPECT_EQ(screen::CurrentWindow(), window);
    screen::DestroyWindow(window);
}

TEST_F(ViewerTest, SearchModeReportsOrShowsTheFirstMatch) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "row " + std::to_string(i) + "\n";
    Write("m.txt", text);
    const std::string present = "row 17";
    const std::string absent = "row 99";
    const int pushes = Console().Pushes();
    EXPECT_EQ(View("m.txt", false, &present, 0), viewer::kViewFound);
    EXPECT_EQ(View("m.txt", false, &absent, 0), viewer::kViewDone);
    EXPECT_EQ(View("m.txt", false, &absent, 1), viewer::kViewDone);
    EXPECT_EQ(Console().Pushes(), pushes);  // nothing was drawn
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {"row 15", "row 16", "row 17"}));
        EXPECT_TRUE(
            Shows(0, 23, {"Abort = ESC     File skip   Hexdump   Search only   Edit   Invalid   CTRL_F"}));
        Keys({'x', 'z', 'F'});  // unknown keys beep, 'z' means nothing outside a window
    });
    EXPECT_EQ(View("m.txt", false, &present, 1), 'F');
    EXPECT_EQ(Console().Beeps(), 1);
}

TEST_F(ViewerTest, MenusAndMouseAreas) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "row " + std::to_string(i) + "\n";
    Write("m.txt", text);
    Then([this] { Keys({0x119}); });  // Alt-P: the Position menu
    Then([this] {
        EXPECT_NE(Dump().find("End of file  END"), std::string::npos) << Dump();
        Keys({'e'});
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {"row 78"}));
        Click(40, 2);  // the top band: Up
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {"row 77"}));
        Click(40, 20, 1000, platform::kMouseRight);  // the bottom band, right button: PgDn
    });
    Then([this] {
        EXPECT_TRUE(RowsAre(0, {"row 99"}));
        Click(33, 24);  // "5Filter" on the key bar: F5, the print filter
    });
    Then([this] {
        EXPECT_NE(Status().find("[*] [ ]"), std::string::npos) << Status();
        Keys({ESC});
    });
    EXPECT_EQ(View("m.txt"), viewer::kViewEscape);
}

}  // namespace

namespace {

int gLoads = 0;
int gReleases = 0;
std::string gLoadedName;

// A keyword stage that colours digits, as a keyword table would colour its words.
void ColourDigits(const viewer::DisplayRow& row, std::vector<std::uint8_t>& attrs, std::uint8_t, int&) {
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        if (row.cells[c] >= U'0' && row.cells[c] <= U'9') attrs[c] = 0x0E;
    }
}

TEST_F(ViewerTest, TheKeywordStageColoursRowsBeforeTheSearchHighlight) {
    Write("k.txt", "abc 123 abc\n");
    viewer::SharedSearch().text = "c 1";
    viewer::SetKeywordColouring(
        {[](const std::string& name) { ++gLoads, gLoadedName = name; }, [] { ++gReleases; }, ColourDigits});
    const std::uint8_t info = screen::Colour(screen::ColourSlot::infoWindow);
    const std::uint8_t highlight = screen::Colour(screen::ColourSlot::pulldown);
    Then([&] {
        EXPECT_EQ(gLoads, 1);
        EXPECT_EQ(gLoadedName, "k.txt");
        EXPECT_TRUE(AttrIs(0, 1, 2, 1, info));
        EXPECT_TRUE(AttrIs(2, 1, 3, 1, highlight));  // "c 1": the shared text, highlighted
        EXPECT_TRUE(AttrIs(5, 1, 2, 1, 0x0E));       // "23": the keyword stage
        EXPECT_TRUE(AttrIs(7, 1, 4, 1, info));
        Keys({ESC});
    });
    EXPECT_EQ(View("k.txt"), viewer::kViewEscape);
    viewer::SetKeywordColouring({});
    EXPECT_EQ(gReleases, 1);
}

}  // namespace

namespace {

TEST_F(ViewerTest, ANewScreenSizeLaysTheViewerOutAgain) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "row " + std::to_string(i) + "\n";
    Write("r.txt", text);
    Then([this] { Console().PushResize(100, 30); });
    Then([this] {
        EXPECT_TRUE(Shows(0, 29, {" 1Help   2Wrap"})) << Dump();
        EXPECT_TRUE(Shows(0, 28, {"row 27"}));  // 28 text rows now
        EXPECT_NE(Status().find("Delta      0 Size    690"), std::string::npos) << Status();
        Keys({ESC});
    });
    EXPECT_EQ(View("r.txt"), viewer::kViewEscape);
}

}  // namespace

namespace {

// The viewer with the real keyword colouring of a C file: a block comment colours no keyword on
// any of its rows, also when its opener lies above the screen or before the bytes read.
class ViewerCommentTest : public ViewerTest {
  protected:
    void SetUp() override {
        ViewerTest::SetUp();
        frame::SetSettingsPath(settings_ / "quilldeck.SET");
        std::ofstream(settings_ / "quilldeck.COL") << "F> C\n/*,20\n*/,22\n//,21\nint,1\n";
        editor::InstallViewerColouring();
    }
    void TearDown() override {
        viewer::SetKeywordColouring({});
        ViewerTest::TearDown();
    }
    // Whether the cells of "int" at col of text row i show the keyword colour.
    bool Keyword(int col, int row) {
        EXPECT_EQ(Console().Text(col, 1 + row, 3), "int") << Dump();
        return Console().Attr(col, 1 + row) != screen::Colour(screen::ColourSlot::infoWindow) &&
               Console().Attr(col + 2, 1 + row) == Console().Attr(col, 1 + row);
    }
    testsupport::TempDir settings_{"qd-viewer-settings"};
};

TEST_F(ViewerCommentTest, BlockCommentsRunFromRowToRow) {
    std::string text = "int a;\n/* open\n";
    for (int i = 0; i < 30; ++i) text += "int inside\n";
    text += "still */ int after // int not\nint b /* int c */ int d\n";
    Write("main.c", text);
    Then([this] {
        EXPECT_TRUE(Keyword(0, 0));
        for (int row = 2; row < 23; ++row) EXPECT_FALSE(Keyword(0, row)) << row;
        Keys({DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN});
    });
    Then([this] {
        // The opener has left the screen; the rows below it are still comment.
        EXPECT_TRUE(RowStarts(0, "int inside")) << Dump();
        for (int row = 0; row < 20; ++row) EXPECT_FALSE(Keyword(0, row)) << row;
        EXPECT_TRUE(RowStarts(20, "still */ int after // int not")) << Dump();
        EXPECT_TRUE(Keyword(9, 20));
        EXPECT_FALSE(Keyword(22, 20));
        EXPECT_TRUE(Keyword(0, 21));
        EXPECT_FALSE(Keyword(9, 21));
        EXPECT_TRUE(Keyword(18, 21));
        Keys({ESC});
    });
    EXPECT_EQ(View("main.c"), viewer::kViewEscape);
}

TEST_F(ViewerCommentTest, AnOpenerBeforeTheBytesReadIsFound) {
    // 100 KB of other text, the opener, 35 KB of comment, and the match that the viewer opens at:
    // it reads its window from shortly before the match.
    std::string text;
    for (int i = 0; i < 51200; ++i) text += "x\n";
    text += "/* long\n";
    for (int i = 0; i < 5000; ++i) text += "int in\n";
    text += "MARK */ int out\n";
    Write("big.c", text);
    const std::string search = "MARK";
    Then([this] {
        EXPECT_TRUE(RowStarts(2, "MARK */ int out")) << Dump();
        EXPECT_FALSE(Keyword(0, 0));
        EXPECT_FALSE(Keyword(0, 1));
        EXPECT_TRUE(Keyword(8, 2));
        Keys({ESC});
    });
    EXPECT_EQ(View("big.c", false, &search), viewer::kViewEscape);
}

}  // namespace
