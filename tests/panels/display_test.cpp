// The file list display on the headless screen: the three forms at 80 and 132 columns, line
// colours and cursor markers, the status area, the info window, the state panel, the dates of
// the lists and the list file.
#include "panels/display.hpp"

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace panels {
namespace {

using screen::ColourSlot;
using screen::TextWindow;
using testsupport::ScreenTest;

// Text attribute that OpenPanel gives the windows and that the colour cases build on. The cases
// for hidden and system entries expect it with bit 0x08 flipped: 0x17 ^ 0x08 = 0x1F.
constexpr std::uint8_t kNormal = 0x17;

// Packs a date as entries hold it: years since 1980 from bit 9 up, the month in bits 5-8, the day
// in bits 0-4. For 15 March 2024 that is 44 << 9 | 3 << 5 | 15 = 22528 + 96 + 15 = 22639.
// Arguments are not checked, so a day above 31 would spill into the month.
constexpr std::uint32_t PackDate(int year, int month, int day) {
    return static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Hours start at bit 11 and minutes at bit 5; the five bits below stay zero. 14:07 packs to 28672
// + 224 = 28896.
constexpr std::uint32_t PackTime(int hours, int minutes) {
    return static_cast<std::uint32_t>((hours << 11) | (minutes << 5));
}

// Fixture that builds a doubly linked file list by hand and hangs it on one panel. Tests add
// entries in display order with Add and Dir, open a window, then call the drawing code and compare
// screen cells. The setup record, the frame sets and the directory resolver are shared by the
// whole program, so TearDown puts them back.
class DisplayTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The copy has to be taken before the two fields below are changed, because TearDown
        // writes it back whole.
        saved_ = frame::Setup();
        // With 1 the expected dates read 15.03.24 14:07; tests that set 0 expect 03-15-24 02:07p.
        frame::Setup().clockFlags = 1;
        frame::Setup().halfHeight = 0;
        SetColours();
    }
    void TearDown() override {
        frame::Setup() = saved_;
        // CursorMarkers switches the frame sets and leaves them switched, so the reset here keeps
        // its characters out of later tests.
        screen::ResetFrameSets();
        SetTreeDirectoryResolver(nullptr);
        ScreenTest::TearDown();
    }
    // Must run before a window is opened beyond column 80. The colours are set again after the new
    // screen is started, so the expected attributes hold whatever StartScreen does to the colour
    // table.
    void StartWide() {
        StartScreen(132, 25);
        SetColours();
    }
    // Distinct colours for the slots the lines use.
    static void SetColours() {
        // On a cursor line a selected directory is expected in 0x70 and a selected file in the
        // questionWindow colour 0x71; an unselected entry there takes 0x4F. Two slots with the
        // same value would let a wrong choice of slot pass unnoticed.
        auto& c = screen::Screen().colours;
        c[static_cast<int>(ColourSlot::executableFiles)] = 0x1A;
        c[static_cast<int>(ColourSlot::directories)] = 0x13;
        c[static_cast<int>(ColourSlot::selectedFiles)] = 0x0E;
        c[static_cast<int>(ColourSlot::selectedDirectories)] = 0x70;
        c[static_cast<int>(ColourSlot::questionWindow)] = 0x71;
        c[static_cast<int>(ColourSlot::fileCursor)] = 0x4F;
    }

    // Appends one entry to the list of panel_ and returns its node, so a test can still change the
    // date, time, size or treeNode before drawing. An entry that is not changed shows as 15.03.24
    // 14:07. Calls made in sequence give the order on the screen.
    FileNode* Add(const std::string& name, std::uint32_t attributes = 0, std::int64_t size = 0,
                  std::uint32_t marks = 0) {
        FileEntry& e = entries_.emplace_back();
        e.name = name;
        e.attributes = attributes;
        e.size = size;
        e.date = PackDate(2024, 3, 15);
        e.time = PackTime(14, 7);
        FileNode& n = nodes_.emplace_back();
        n.entry = e;
        n.marks = marks;
        // An empty tail_ means an empty list, and then the node becomes the panel's head.
        // Otherwise both links are set, next on the old tail and prev on the new node.
        if (tail_) {
            tail_->next = &n;
            n.prev = tail_;
        } else {
            panel_.listHead = &n;
        }
        tail_ = &n;
        return &n;
    }
    // The size of 0 is not what the lists show: a directory reads <DIR> or <D> until
    // kMarkSizeKnown is among its marks.
    FileNode* Dir(const std::string& name, std::uint32_t marks = 0) {
        return Add(name, kAttrDirectory, 0, marks);
    }

    // Opens a framed window in the top row and makes it the window of panel_. Window columns and
    // rows count from 1 while Shows counts from 0, so a panel opened at column 41 is checked from
    // column 40. A failure is only recorded, since ASSERT_EQ cannot be used in a function that
    // returns a value.
    TextWindow* OpenPanel(int col, int width, int height) {
        TextWindow* handle = nullptr;
        EXPECT_EQ(screen::OpenWindow(handle, col, 1, width, height, kNormal, 0x1E,
                                     screen::kStyleSingle | screen::kStyleClear),
                  0);
        // DrawListLine gets no window argument, only the panel, so tests that call it need this to
        // be set first.
        panel_.window = handle;
        return handle;
    }

    frame::SetupRecord saved_{};
    // Deques, because emplace_back at the end leaves existing elements where they are. In a
    // vector, growth would invalidate the next, prev and head pointers as well as the nodes handed
    // out by Add.
    std::deque<FileEntry> entries_;
    std::deque<FileNode> nodes_;
    // Last node added, null while the list is empty. Some tests also use it to adjust the entry
    // they have just added.
    FileNode* tail_ = nullptr;
    FilePanel panel_;
};

// Ten drawn entries fill two columns of five rows, and the last two start the third. The columns
// take 13 + 13 + 12 of the 38 inside cells: the third has no room for its status cell, so the old
// mark of zeta.txt does not appear. Names are split into 8 + 4 cells at the extension, but
// x.tar.gz with its two dots stays in one piece, and the long name is cut at 12 cells, with the
// two wide letters counting two each.
TEST_F(DisplayTest, ShortFormFillsColumnsAndBlanksTheRestOfTheLast) {
    TextWindow* w = OpenPanel(1, 40, 8);
    // The stars show which cells DrawList touches: the three free rows of the third column must
    // turn blank, while the row below the list must keep its stars.
    screen::FillWindow(w, U'*');
    Dir("..");
    Dir("src");
    Dir("docs", kMarkOld);
    Add("readme.txt");
    Add("Error:   5", kAttrDirectory, 0, kMarkError);  // never drawn, takes no row
    Add("build.sh");
    Add("a.c", 0, 0, kMarkNew);
    Add("notes.md", 0, 0, kMarkLeftNewer);
    Add("Makefile", 0, 0, kMarkRightNewer);
    Add("x.tar.gz", 0, 0, kMarkAttention);
    Add("LICENSE", 0, 0, kMarkDifferent);
    Add("zeta.txt", 0, 0, kMarkOld);
    Add("naïve-名前-long.txt");
    panel_.displayFlags = kDisplayShort;
    // The 40 and the 7 include the frame, so the list gets 7 - 2 = 5 rows although the window has
    // room for six.
    DrawList(panel_.listHead, 1, 1, 13, 40, 7, w, panel_);
    EXPECT_TRUE(Shows(0, 0,
                      {
                          "┌──────────────────────────────────────┐",
                          "│..           a       .c  ↑zeta    .txt│",
                          "│src          notes   .md <naïve-名前-l│",
                          "│docs        ↓Makefile    >            │",
                          "│readme  .txt x.tar.gz    !            │",
                          "│build   .sh  LICENSE     -            │",
                          "│**************************************│",
                          "└──────────────────────────────────────┘",
                      }));
}

// Checks the unpacking apart from any drawing. Years lose their century once: 1999 gives 99, 2000
// gives 0, and 2107, the last year seven bits can hold, gives 107. On the twelve-hour clock 13:05
// becomes 1:05 with 'p', whereas 12:30 keeps its 12 with 'a' and midnight stays 0. With 24 hours
// the half is 0 and the hour is untouched.
TEST_F(DisplayTest, ListDatesTwoDigitYearsAndTwelveHourClock) {
    const struct {
        std::uint32_t date;
        std::uint32_t time;
        bool hours24;
        ListDate expected;
    } cases[] = {
        {PackDate(2000, 1, 1), PackTime(12, 30), false, {1, 1, 0, 12, 30, 'a'}},
        {PackDate(1999, 12, 31), PackTime(13, 5), false, {31, 12, 99, 1, 5, 'p'}},
        {PackDate(1980, 1, 1), PackTime(0, 0), false, {1, 1, 80, 0, 0, 'a'}},
        {PackDate(2024, 3, 15), PackTime(23, 59), false, {15, 3, 24, 11, 59, 'p'}},
        {PackDate(2024, 3, 15), PackTime(23, 59), true, {15, 3, 24, 23, 59, 0}},
        {PackDate(2107, 12, 31), PackTime(0, 0), true, {31, 12, 107, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const ListDate d = UnpackListDate(c.date, c.time, c.hours24);
        EXPECT_EQ(d.day, c.expected.day) << c.date;
        EXPECT_EQ(d.month, c.expected.month) << c.date;
        EXPECT_EQ(d.year, c.expected.year) << c.date;
        EXPECT_EQ(d.hours, c.expected.hours) << c.time;
        EXPECT_EQ(d.minutes, c.expected.minutes) << c.time;
        EXPECT_EQ(d.half, c.expected.half) << c.time;
    }
}

// The 38 inside cells hold 14 for the name, 8 for the size, the date and the time, with one cell
// left at the end. A size of 99999999 uses its field fully and so touches the cut name. There is
// no room for the status, so the new mark of readme.txt leaves no trace.
TEST_F(DisplayTest, FullFormInAHalfScreenPanel) {
    TextWindow* w = OpenPanel(1, 40, 7);
    Dir("..");
    Add("readme.txt", kAttrArchive, 1234, kMarkNew);
    // With its size marked as known, the directory shows 40960 in place of <DIR>.
    Dir("build", kMarkSizeKnown)->entry.size = 40960;
    Add("a-very-long-file-name.txt", 0, 99'999'999);
    tail_->entry.time = PackTime(13, 5);
    panel_.displayFlags = kDisplayFull;
    DrawList(panel_.listHead, 1, 1, NameColumnWidth(panel_, false), 40, 7, w, panel_);
    EXPECT_TRUE(Shows(0, 1,
                      {
                          "│..               <DIR> 15.03.24 14:07 │",
                          "│readme  .txt      1234 15.03.24 14:07 │",
                          "│build            40960 15.03.24 14:07 │",
                          "│a-very-long-fi99999999 15.03.24 13:05 │",
                          "│                                      │",
                      }));
    // Only the fourth line is drawn again, over its old contents. The twelve-hour clock needs one
    // cell more for the 'p', which takes the cell that was blank before.
    frame::Setup().clockFlags = 0;
    DrawListLine(*panel_.listHead->next->next->next, 1, 4, 37, kNormal, kLineNormal, panel_);
    EXPECT_TRUE(Shows(0, 4, {"│a-very-long-fi99999999 03-15-24 01:05p│"}));
}

// The wide form has room for the attributes, in the order H S R A with a dot for one that is not
// set, and for a three-character status such as NEW, <<< or !!!. The times cover both ends of the
// twelve-hour clock, and the year 2000 must print as 00 with its leading zero.
TEST_F(DisplayTest, FullFormAt132ColumnsShowsAttributesAndStatus) {
    StartWide();
    // Column 67 plus 66 cells ends exactly at column 132, hence the wide screen first.
    TextWindow* w = OpenPanel(67, 66, 6);
    frame::Setup().clockFlags = 0;
    Add("config.sys", kAttrHidden | kAttrSystem | kAttrReadOnly | kAttrArchive, 512, kMarkNew)->entry.time =
        PackTime(12, 30);
    Add("old.txt", 0, 7, kMarkLeftNewer)->entry.date = PackDate(1999, 12, 31);
    tail_->entry.time = PackTime(0, 0);
    Add("y2k.txt", 0, 7, kMarkAttention)->entry.date = PackDate(2000, 1, 1);
    panel_.displayFlags = kDisplayFull;
    EXPECT_EQ(NameColumnWidth(panel_, false), 61);
    DrawList(panel_.listHead, 1, 1, 61, 66, 6, w, panel_);
    EXPECT_TRUE(Shows(66, 1,
                      {
                          "│config  .sys       512 03-15-24 12:30aHSRA  NEW                 │",
                          "│old     .txt         7 12-31-99 00:00a....  <<<                 │",
                          "│y2k     .txt         7 01-01-00 02:07p....  !!!                 │",
                      }));
}

// Resolver for global lists. The tests store the address of a std::string in treeNode and this
// turns it back, so the string must outlive the drawing, and an entry without a treeNode must not
// reach it.
std::string TreeDirectory(const void* treeNode) {
    return *static_cast<const std::string*>(treeNode);
}

// A global list puts the directory before the name: "/home/ann" and the name are joined with a
// slash, while "/" gets no second one, giving /ETC. The name case 0 turns the names to capitals
// but leaves the directory as it is.
TEST_F(DisplayTest, LongFormGlobalListShowsDirectoriesOnlyThere) {
    StartWide();
    SetTreeDirectoryResolver(TreeDirectory);
    const std::string home = "/home/ann";
    const std::string root = "/";
    TextWindow* w = OpenPanel(1, 117, 5);
    // The cast only serves the type of the field; TreeDirectory reads the string and does not
    // change it.
    Add("notes.txt", kAttrArchive, 10, kMarkOld)->treeNode = const_cast<std::string*>(&home);
    Dir("etc")->treeNode = const_cast<std::string*>(&root);
    panel_.displayFlags = kDisplayLong | kDisplayGlobal;
    panel_.nameCase = 0;
    DrawList(panel_.listHead, 1, 1, NameColumnWidth(panel_, true), 117, 5, w, panel_);
    // The detail block ends two cells left of the frame: 107-114 and 104-114.
    EXPECT_TRUE(Shows(0, 1,
                      {"│/home/ann/NOTES.TXT" + std::string(87, ' ') + "  ...A ↓ │",
                       "│/ETC" + std::string(99, ' ') + " <D> ....   │"}));
    // The short form of the same list shows the names alone.
    panel_.displayFlags = kDisplayShort | kDisplayGlobal;
    // Width 16 is the short column of a 132-column screen: 12 cells of name, three blanks and the
    // status in the last cell.
    DrawListLine(*panel_.listHead, 1, 1, 16, kNormal, kLineNormal, panel_);
    EXPECT_TRUE(Shows(0, 1, {"│NOTES   .TXT   ↓"}));
}

// The long form keeps the name in one piece and cuts it at 29 cells here, so that the attributes
// and the one-character status still fit into the 38 cells. The directory with a known size is
// expected without the <D>.
TEST_F(DisplayTest, LongFormInAHalfScreenPanel) {
    TextWindow* w = OpenPanel(41, 40, 5);
    Add("a-name-longer-than-the-short-column.tar.gz", kAttrReadOnly, 1, kMarkRightNewer);
    Dir("lib", kMarkSizeKnown);
    panel_.displayFlags = kDisplayLong;
    DrawList(panel_.listHead, 1, 1, NameColumnWidth(panel_, false), 40, 5, w, panel_);
    EXPECT_TRUE(Shows(
        40, 1, {"│a-name-longer-than-the-short-  ..R. > │", "│lib                            ....   │"}));
}

// The table fixes which rule wins. Off the cursor, a hidden or system file flips 0x08 even if its
// name ends in .exe, and selection overrides that flip for files but not for directories: 0x0E
// stays for hidden.txt, and the read-only "ro" gets 0x0E ^ 0x08 = 0x06. A directory ignores the
// executable flag. A file counts as executable by that flag or by its last extension in either
// case, so archive.exe.gz and a bare "exe" do not. On the cursor line nothing is flipped.
TEST_F(DisplayTest, LineColoursFollowKindAndState) {
    OpenPanel(1, 40, 5);
    const struct {
        std::uint32_t attributes;
        std::uint32_t marks;
        const char* name;
        bool executable;
        int mode;
        std::uint8_t colour;
    } cases[] = {
        {0, 0, "plain.txt", false, kLineNormal, kNormal},
        {kAttrHidden | kAttrReadOnly, 0, "hidden.txt", false, kLineNormal, kNormal ^ 0x08},
        {kAttrHidden | kAttrReadOnly, kMarkSelected, "hidden.txt", false, kLineNormal, 0x0E},
        {kAttrSystem, 0, "tool.exe", false, kLineNormal, kNormal ^ 0x08},
        {0, 0, "TOOL.EXE", false, kLineNormal, 0x1A},
        {0, 0, "x.Com", false, kLineNormal, 0x1A},
        {0, 0, "run.cmd", false, kLineNormal, 0x1A},
        {0, 0, "setup.bat", false, kLineNormal, 0x1A},
        {0, 0, "exe", false, kLineNormal, kNormal},
        {0, 0, "archive.exe.gz", false, kLineNormal, kNormal},
        {0, 0, "configure", true, kLineNormal, 0x1A},
        {0, kMarkSelected, "configure", true, kLineNormal, 0x0E},
        {kAttrDirectory, 0, "src", true, kLineNormal, 0x13},
        {kAttrDirectory, kMarkSelected, "src", false, kLineNormal, 0x0E},
        {kAttrDirectory | kAttrHidden, 0, ".git", false, kLineNormal, 0x13 ^ 0x08},
        {kAttrDirectory | kAttrReadOnly, kMarkSelected, "ro", false, kLineNormal, 0x0E ^ 0x08},
        {kAttrDirectory, kMarkSelected, "src", false, kLineCursor, 0x70},
        {0, kMarkSelected, "plain.txt", false, kLineCursor, 0x71},
        {kAttrHidden, 0, "tool.exe", true, kLineCursor, 0x4F},
    };
    for (const auto& c : cases) {
        FileEntry entry;
        entry.name = c.name;
        entry.attributes = c.attributes;
        entry.executable = c.executable;
        FileNode node;
        node.entry = entry;
        node.marks = c.marks;
        for (std::uint32_t form : {kDisplayShort, kDisplayFull}) {
            panel_.displayFlags = form;
            // The full form is passed 37 but colours 38 cells, the extra one being the cell that
            // holds the 'p' or the cursor marker; the short form colours just its 13.
            DrawListLine(node, 1, 2, form == kDisplayShort ? 13 : 37, kNormal, c.mode, panel_);
            EXPECT_TRUE(AttrIs(1, 2, form == kDisplayShort ? 13 : 38, 1, c.colour))
                << c.name << " form " << form;
        }
        // DrawListLine has to leave the window's attribute as it found it, or whatever is written
        // next would take the colour of the last line.
        EXPECT_EQ(panel_.window->textAttr, kNormal);
    }
}

// The cursor line ends in a marker, '+' for a directory and '◄' for a file, so the cursor does not
// depend on colour alone.
TEST_F(DisplayTest, CursorMarkers) {
    OpenPanel(1, 40, 5);
    FileNode* dir = Dir("src");
    FileNode* file = Add("main.cpp", 0, 5);
    panel_.displayFlags = kDisplayFull;
    DrawListLine(*dir, 1, 1, 37, kNormal, kLineCursor, panel_);
    DrawListLine(*file, 1, 2, 37, kNormal, kLineCursor, panel_);
    EXPECT_TRUE(Shows(38, 1, {"+", "◄"}));
    panel_.displayFlags = kDisplayShort;
    DrawListLine(*file, 14, 3, 13, kNormal, kLineCursor, panel_);  // at the status place
    // Starting at 27, the thirteenth cell would fall on the frame at 39. The marker moves to 38
    // and covers the last letter of the name.
    DrawListLine(*file, 27, 3, 13, kNormal, kLineCursor, panel_);  // last column: at the right edge
    EXPECT_TRUE(Shows(14, 3, {"main    .cpp◄main    .cp◄"}));
    screen::ResetFrameSets();
    // With the other character set the file marker becomes '#', while '+' stays the same. TearDown
    // undoes the switch.
    screen::InitFrameSets(true);
    DrawListLine(*file, 1, 3, 13, kNormal, kLineCursor, panel_);
    DrawListLine(*dir, 1, 4, 13, kNormal, kLineCursor, panel_);
    EXPECT_TRUE(Shows(1, 3, {"main    .cpp#", "src         +"}));
}

// The short form depends on the screen alone, 13 cells at 80 columns and 16 at 132, whatever the
// window width. The other two forms follow the window: 40 - 3 = 37 and 65 - 3 = 62 at 80 columns,
// 66 - 5 = 61 at 132.
TEST_F(DisplayTest, NameColumnWidths) {
    const struct {
        int screenCols;
        std::uint32_t layout;
        std::uint32_t form;
        bool global;
        int windowWidth;
        int expected;
    } cases[] = {
        {80, kLayoutTwoLists, kDisplayShort, false, 40, 13},
        {80, kLayoutSingle, kDisplayShort, false, 40, 13},
        {132, kLayoutTree, kDisplayShort, false, 66, 16},
        {132, kLayoutTwoLists, kDisplayShort, true, 117, 16},
        {80, kLayoutTwoLists, kDisplayFull, false, 40, 37},
        {80, kLayoutSingle, kDisplayLong, true, 65, 62},
        {132, kLayoutTwoLists, kDisplayFull, false, 66, 61},
        {132, kLayoutSingle, kDisplayLong, false, 66, 61},
    };
    for (const auto& c : cases) {
        screen::Screen().screenCols = c.screenCols;
        FilePanel panel;
        panel.layout = c.layout;
        panel.displayFlags = c.form;
        panel.width = c.windowWidth;
        EXPECT_EQ(NameColumnWidth(panel, c.global), c.expected)
            << c.screenCols << " " << c.layout << " " << c.form;
    }
    // The loop wrote straight into the shared screen record and ended with 132, so 80 must be back
    // before the fixture is taken down.
    screen::Screen().screenCols = 80;
}

// The figures go into the last two rows inside the frame, 9 and 10 of a window 12 high. Large
// sizes are in decimal units and cut, not rounded: 16,777,216 bytes read 16.7 MB. Smaller numbers
// are written out with a dot between the thousands, as in 2.048.
TEST_F(DisplayTest, StatusAreaShowsTheCursorEntryAndTheCounters) {
    TextWindow* w = OpenPanel(1, 40, 12);
    FileNode* file = Add("readme.txt", kAttrArchive, 123'456'789);
    FileNode* dir = Dir("src");
    panel_.selectedCount = 3;
    panel_.entryCount = 1234;
    panel_.selectedBytes = 2048;
    panel_.totalBytes = 16'777'216;
    DrawPanelFigures(w, file, panel_);
    EXPECT_TRUE(Shows(
        0, 9, {"│readme  .txt  123.4 MB 15.03.24 14:07 │", "│       3/1.234    2.048/16.7 MB  ...A │"}));
    frame::Setup().clockFlags = 0;
    // Drawn over the first entry without clearing, so the shorter name must also wipe what is left
    // of the longer one.
    DrawPanelFigures(w, dir, panel_);
    EXPECT_TRUE(Shows(
        0, 9, {"│src              <DIR> 03-15-24 02:07p│", "│       3/1.234    2.048/16.7 MB  .... │"}));
    EXPECT_TRUE(AttrIs(1, 9, 38, 2, kNormal));
}

// Both heights carry the same figures. The full window has 19 inside rows; the compact one drops
// the five dividing lines and adds a blank row above the volume name, which makes 15. The free
// space is the product 50 * 8 * 512 = 204,800, and the 2 passed last appears as [2].
TEST_F(DisplayTest, InfoWindowOfGlobalListsInBothHeights) {
    panel_.displayFlags = kDisplayShort | kDisplayGlobal;
    panel_.entryCount = 12;
    panel_.totalBytes = 5'000'000'000;
    panel_.selectedCount = 2;
    panel_.selectedBytes = 1023;
    panel_.drive = {100, 50, 8, 512, kFsHpfs, "DATA"};
    FileNode* file = Add("big.iso", 0, 4'700'000'000);
    for (int half : {0, 1}) {
        frame::Setup().halfHeight = static_cast<std::uint16_t>(half);
        TextWindow* info = nullptr;
        ASSERT_EQ(screen::OpenWindow(info, 66, 1, 15, half ? 17 : 21, kNormal, kNormal,
                                     screen::kStyleSingle | screen::kStyleClear),
                  0);
        // Labels and figures come from separate calls, and the expected picture needs both.
        DrawInfoWindowLabels(info);
        DrawPanelFigures(info, file, panel_, 2);
        const std::vector<std::string> full = {
            "┌─────────────┐", "│TOTAL  FILES │", "│          12 │", "├─────────────┤", "│ TOTAL  SIZE │",
            "│      5.0 GB │", "├─────────────┤", "│SELECT FILES │", "│           2 │", "├─────────────┤",
            "│SELECT  SIZE │", "│       1.023 │", "├─────────────┤", "│  FILESIZE   │", "│      4.7 GB │",
            "├─────────────┤", "│  DISKFREE   │", "│     204.800 │", "│DATA         │", "│[2]          │",
            "└─────────────┘",
        };
        const std::vector<std::string> compact = {
            "┌─────────────┐", "│TOTAL  FILES │", "│          12 │", "│ TOTAL  SIZE │", "│      5.0 GB │",
            "│SELECT FILES │", "│           2 │", "│SELECT  SIZE │", "│       1.023 │", "│  FILESIZE   │",
            "│      4.7 GB │", "│  DISKFREE   │", "│     204.800 │", "│             │", "│DATA         │",
            "│[2]          │", "└─────────────┘",
        };
        EXPECT_TRUE(Shows(65, 0, half ? compact : full)) << "half height " << half;
        // Closed in every round, since the next one opens a window of another height at the same
        // place.
        screen::DestroyWindow(info);
    }
}

// A scratch directory and a one-volume mount table, both gone afterwards.
class DisplayFileTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        dir_ = temp_.Path().string();
        platform::MountSource source;
        // One line in the format of the system's mount table: device, mount point, type, options.
        // The state panel test expects its ext4 as the file system name.
        source.tableText = "/dev/sda1 / ext4 rw 0 0\n";
        // This directory is not created, so no volume labels come from the machine the test runs
        // on.
        source.labelDir = dir_ + "/no-labels";
        platform::SetMountSource(source);
    }
    void TearDown() override {
        platform::SetMountSource(platform::MountSource{});
        DisplayTest::TearDown();
    }
    // A file that cannot be opened also gives an empty string, so a test for absence has to ask
    // the file system instead.
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    testsupport::TempDir temp_{"qd-display"};
    std::string dir_;
};

// While panel_ has the state flag, DrawList also paints into the window of its neighbour, which it
// reaches through the panel links. The counts leave out ".." and the error entry, giving 2 files
// and 1 directory. Free space is 1000 * 8 * 512 = 4,096,000, and the file system is EXT4 from the
// mount table, not the kind stored in the drive record.
TEST_F(DisplayFileTest, StatePanelFillsTheOtherWindowAndGivesItBack) {
    FilePanel other;
    panel_.next = &other;
    other.prev = &panel_;
    OpenPanel(1, 40, 20);
    TextWindow* otherWindow = nullptr;
    ASSERT_EQ(screen::OpenWindow(otherWindow, 41, 1, 40, 20, kNormal, 0x1E,
                                 screen::kStyleSingle | screen::kStyleClear, " right "),
              0);
    other.window = otherWindow;
    Dir("..");
    Dir("src");
    Add("a.txt", 0, 100'000);
    Add("b.txt", 0, 23'456);
    Add("Error:   5", kAttrDirectory, 0, kMarkError);
    panel_.totalBytes = 123'456;
    panel_.path = "/work/project";
    panel_.drive = {100, 1000, 8, 512, kFsHpfs, "ROOT"};
    panel_.displayFlags = kDisplayShort | kDisplayStatePanel;
    DrawList(panel_.listHead, 1, 1, 13, 40, 17, panel_.window, panel_);
    EXPECT_TRUE(Shows(40, 0,
                      {
                          "╔══════════════ State  ════════════════╗",
                          "║ QUILLDECK                            ║",
                          "║ two-panel file manager               ║",
                          "╠══════════════════════════════════════╣",
                          "║ 2 Files  , 1 Directories             ║",
                          "║123.456 Bytes total size              ║",
                          "║ in /work/project                     ║",
                          "╠══════════════════════════════════════╣",
                          "║ Free on drive     C:  4.096.000      ║",
                          "║ Drivename          :  ROOT           ║",
                          "║ Filesystem         :  EXT4           ║",
                          "╠══════════════════════════════════════╣",
                      }));
    // The amount of free memory differs from run to run, so only the label is compared.
    EXPECT_TRUE(Shows(40, 12, {"║ Free Memory "}));
    EXPECT_TRUE(Shows(40, 13, {"║                                      ║"}));
    EXPECT_TRUE(Shows(40, 18, {"║                                      ║"}));
    // The double frame and the State title exist only on the screen. The window record must have
    // its own title, style and frame characters again, or the next redraw of the right panel would
    // use the wrong ones.
    EXPECT_EQ(otherWindow->title, " right ");
    EXPECT_EQ(otherWindow->style, screen::kStyleSingle | screen::kStyleClear);
    EXPECT_EQ(otherWindow->frameChars, &screen::gSingleFrame);
}

// Every entry is written with a line break before it and none after the last, and the error entry
// is left out. In the full form kLayoutSingle puts two blanks between the fields where two lists
// have one, and the twelve-hour letter takes one of the blanks after the time. An entry without a
// mark still gets blanks in its place.
TEST_F(DisplayFileTest, WriteFileListInEachForm) {
    Dir("..");
    Add("readme.txt", kAttrArchive, 1234, kMarkNew)->entry.time = PackTime(13, 5);
    Add("Error:   5", kAttrDirectory, 0, kMarkError);
    Dir("src", kMarkOld);
    panel_.path = dir_;
    panel_.nameCase = 0;
    const struct {
        std::uint32_t flags;
        std::uint32_t layout;
        bool hours24;
        const char* expected;
    } cases[] = {
        {kDisplayShort, kLayoutTwoLists, true,
         "\n..                \n"
         "README.TXT       ↑\n"
         "SRC              ↓"},
        {kDisplayFull, kLayoutSingle, true,
         "\n..                  <DIR>  15.03.24  14:07  ....    \n"
         "README.TXT           1234  15.03.24  13:05  ...A NEW\n"
         "SRC                 <DIR>  15.03.24  14:07  .... OLD"},
        {kDisplayFull, kLayoutTwoLists, false,
         "\n..                  <DIR> 03-15-24 02:07p....    \n"
         "README.TXT           1234 03-15-24 01:05p...A NEW\n"
         "SRC                 <DIR> 03-15-24 02:07p.... OLD"},
        {kDisplayFull, kLayoutSingle, false,
         "\n..                  <DIR>  03-15-24  02:07p ....    \n"
         "README.TXT           1234  03-15-24  01:05p ...A NEW\n"
         "SRC                 <DIR>  03-15-24  02:07p .... OLD"},
        {kDisplayLong, kLayoutTwoLists, true,
         "\n..                  <DIR> ....  \n"
         "README.TXT           1234 ...A ↑\n"
         "SRC                 <DIR> .... ↓"},
    };
    const std::string listFile = dir_ + "/_ZB_.LST";
    for (const auto& c : cases) {
        panel_.displayFlags = c.flags;
        panel_.layout = c.layout;
        frame::Setup().clockFlags = c.hours24 ? 1 : 0;
        // WriteFileList asks for the file name, so the key that accepts the default must be queued
        // before the call.
        Keys({input::RETURN});
        EXPECT_EQ(WriteFileList(panel_.listHead, panel_, "_ZB_.LST"), 0);
        // The whole file is compared, which also proves that each round replaces the list of the
        // round before and does not append to it.
        EXPECT_EQ(Read(listFile), c.expected) << c.flags << " " << c.layout;
    }
}

// The sizes must line up on the screen, so padding counts cells and not bytes. The first name has
// 10 bytes but 9 cells and the second 10 bytes but 8, so counting bytes would move their sizes by
// one and two cells.
TEST_F(DisplayFileTest, WriteFileListPadsNamesByCells) {
    Add("\xc3\xa4pfel.txt", 0, 5);       // two-byte letters, one cell each
    Add("\xe6\x97\xa5\xe6\x9c\xac.txt", 0, 6);  // wide characters, two cells each
    Add("e\xcc\x81t\xc3\xa9", 0, 7);    // a combining accent takes no cell
    Add("plain.txt", 0, 8);
    panel_.path = dir_;
    panel_.nameCase = 2;
    panel_.displayFlags = kDisplayLong;
    Keys({input::RETURN});
    ASSERT_EQ(WriteFileList(panel_.listHead, panel_, "_ZB_.LST"), 0);
    EXPECT_EQ(Read(dir_ + "/_ZB_.LST"),
              "\n\xc3\xa4pfel.txt               5 ....  "
              "\n\xe6\x97\xa5\xe6\x9c\xac.txt                6 ....  "
              "\ne\xcc\x81t\xc3\xa9                     7 ....  "
              "\nplain.txt               8 ....  ");
}

TEST_F(DisplayFileTest, WriteFileListGlobalLongFormAndFailures) {
    SetTreeDirectoryResolver(TreeDirectory);
    const std::string etc = "/etc";
    Add("hosts", 0, 7)->treeNode = const_cast<std::string*>(&etc);
    panel_.displayFlags = kDisplayLong | kDisplayGlobal;
    panel_.path = dir_;
    // END puts the cursor behind the default name, so the typed text is appended to it.
    Keys({input::END});
    Type("/global.lst");
    Keys({input::RETURN});
    // The typed name goes after the default: a path below the panel's directory that is not there.
    AtNextWait([&] {
        EXPECT_NE(Dump().find("File open error " + dir_ + "/_ZB_.LST/global.lst"), std::string::npos)
            << Dump();
        // Runs when the program next waits for a key, with the message on the screen; the key then
        // ends that wait.
        Keys({'x'});
    });
    EXPECT_EQ(WriteFileList(panel_.listHead, panel_, "_ZB_.LST"), 1);
    // Giving up at the prompt returns 1 like a failed write, and after both attempts no list file
    // may exist.
    Keys({input::ESC});
    EXPECT_EQ(WriteFileList(panel_.listHead, panel_, "_ZB_.LST"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/_ZB_.LST"));
    Keys({input::RETURN});
    EXPECT_EQ(WriteFileList(panel_.listHead, panel_, "_ZB_.LST"), 0);
    EXPECT_EQ(Read(dir_ + "/_ZB_.LST"), "\n/etc/hosts                        7 ....  ");
}

// A list that does not fit the disk (a file-size limit, SIGXFSZ ignored) leaves the old list file
// whole, and a FIFO or a read-only file of the list's name is never replaced by a file.
TEST_F(DisplayFileTest, WriteFileListKeepsTheOldListOnAFullDiskAndLeavesAFifoAndAReadOnlyListAlone) {
    // Full-form lines are about fifty characters long, so 200 of them come to some 10,000 bytes,
    // well above the limit of 4096 set below.
    for (int i = 0; i < 200; ++i) Add("entry-with-a-longer-name-" + std::to_string(i) + ".txt", 0, i);
    panel_.path = dir_;
    panel_.displayFlags = kDisplayFull;
    const std::string listFile = dir_ + "/_ZB_.LST";
    // The temporary stream is closed at the end of this statement, so the old text is in the file
    // before the first attempt.
    std::ofstream(listFile) << "the old list";
    // Each write that fails shows its message; the function says it failed.
    const auto refused = [&](std::string_view defaultName, const std::string& message) {
        // The first RETURN accepts the name; the one queued in the callback answers the error
        // message.
        Keys({input::RETURN});
        AtNextWait([&] {
            EXPECT_NE(Dump().find(message), std::string::npos) << Dump();
            Keys({input::RETURN});
        });
        EXPECT_EQ(WriteFileList(panel_.listHead, panel_, defaultName), 1) << message;
    };
    {
        // The limit object lives only in this block, so the later steps run after it is gone.
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        refused("_ZB_.LST", " Write error ! ");
    }
    EXPECT_EQ(Read(listFile), "the old list");
    // Exactly one directory entry, the old list. This count has to come before mkfifo, which adds
    // a second.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              1)
        << "a temporary file was left";

    const std::string fifo = dir_ + "/list.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    refused("list.fifo", "File open error " + fifo);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // A read-only list file stays, as the program could not write into it.
    ASSERT_EQ(chmod(listFile.c_str(), 0444), 0);
    // Renaming a new file over this one would need write permission on the directory only, so the
    // file's mode alone would not stop a replacement. The refusal and the unchanged text are
    // therefore both checked.
    refused("_ZB_.LST", "File open error " + listFile);
    EXPECT_EQ(Read(listFile), "the old list");
}

}  // namespace
}  // namespace panels
