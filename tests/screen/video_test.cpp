/*
 * Drives the screen's cell buffer through a headless console and checks both sides: what the
 * buffer holds (CellAt) and what reached the console (Shows, Attr, Pushes). PutCell only fills the
 * buffer; ShowAll or a call that shows by itself brings it out. Unless a test calls StartScreen,
 * it runs on the 80 by 25 screen made by the base fixture. Cells count from 0, but
 * RestoreScreenRect counts from 1.
 */
#include "screen/video.hpp"

#include "input/keys.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using screen::Screen;
using testsupport::ScreenTest;

class VideoTest : public ScreenTest {};

// The inputs of one mode choice and the size expected after it; where nothing is asked, the size
// may still differ from the console's, as in the row that ends at 100 by 25.
struct ModeCase {
    int adapterClass;
    int videoMode;
    bool asks;  // whether the console is asked for the mode's size
    int cols;
    int rows;
};

TEST_F(VideoTest, VideoModeFollowsTableAndReadsSizeBack) {
    const ModeCase cases[] = {
        {4, 1, true, 80, 50},   {4, 6, true, 132, 50}, {3, 3, false, 100, 40},
        {3, 2, true, 80, 60},   {4, 7, false, 100, 40}, {2, 6, false, 100, 25},
    };
    for (const ModeCase& c : cases) {
        // A new console for each case clears the recorded request, so a non-zero RequestedCols can
        // only come from this case. 100 by 40 shows which dimensions were left alone.
        StartScreen(100, 40);
        Console().AllowModeChange(true);
        Screen().adapterClass = c.adapterClass;
        Screen().videoMode = c.videoMode;
        Screen().modeChosen = true;
        screen::SetVideoMode();
        EXPECT_EQ(Console().RequestedCols() != 0, c.asks) << "mode " << c.videoMode << " class " << c.adapterClass;
        EXPECT_EQ(Screen().screenCols, c.cols) << "mode " << c.videoMode;
        EXPECT_EQ(Screen().screenRows, c.rows) << "mode " << c.videoMode;
        // The buffer must be resized with the mode, one element per cell: 80 by 50 needs 4000.
        EXPECT_EQ(Screen().realBuffer.size(), static_cast<std::size_t>(c.cols) * c.rows);
    }
}

TEST_F(VideoTest, TerminalSizeWinsOverTheStoredMode) {
    StartScreen(120, 33);
    Console().AllowModeChange(true);
    Screen().videoMode = 0;
    screen::SetVideoMode();  // a stored mode does not resize the user's terminal
    EXPECT_EQ(Console().RequestedCols(), 0);
    EXPECT_EQ(Screen().screenCols, 120);
    Console().AllowModeChange(false);
    Screen().modeChosen = true;
    screen::SetVideoMode();  // a chosen mode asks; a terminal that refuses keeps its size
    EXPECT_EQ(Console().RequestedCols(), 80);
    EXPECT_EQ(Screen().screenCols, 120);
    EXPECT_EQ(Screen().screenRows, 33);
}

TEST_F(VideoTest, ColourDefaultColumns) {
    // The argument picks a set of defaults: the same two slots read 0x70 and 0x0F after 1, then
    // 0x4F and 0x17 after 4.
    screen::LoadColourDefaults(1);
    EXPECT_EQ(screen::Colour(screen::ColourSlot::fileCursor), 0x70);
    EXPECT_EQ(screen::Colour(screen::ColourSlot::mainWindow), 0x0F);
    screen::LoadColourDefaults(4);
    EXPECT_EQ(screen::Colour(screen::ColourSlot::fileCursor), 0x4F);
    EXPECT_EQ(screen::Colour(screen::ColourSlot::mainWindow), 0x17);
}

TEST_F(VideoTest, DeferredRefreshLevels) {
    // Begin returns the level in force, and a lower request does not reduce it. Level 2 survives
    // End(0) and End(1) and ends only with End(2), while level 1 already ends with End(0).
    EXPECT_EQ(screen::BeginDeferredRefresh(2), 2);
    EXPECT_EQ(screen::BeginDeferredRefresh(1), 2);
    EXPECT_EQ(screen::EndDeferredRefresh(0), 2);
    EXPECT_EQ(screen::EndDeferredRefresh(1), 2);
    EXPECT_EQ(screen::EndDeferredRefresh(2), 0);
    EXPECT_EQ(screen::BeginDeferredRefresh(1), 1);
    EXPECT_EQ(screen::EndDeferredRefresh(0), 0);
}

TEST_F(VideoTest, OffscreenDrawingShowsNothingAndLeavesTheScreen) {
    screen::PutCell(3, 3, U'A', 0x17);
    screen::ShowAll();
    // The count is taken after the first ShowAll, so a later difference could only come from the
    // offscreen part.
    const int pushes = Console().Pushes();
    screen::BeginOffscreen();
    screen::PutCell(3, 3, U'B', 0x17);
    screen::ShowSpan(0, 3, 10);
    screen::ShowAll();
    EXPECT_EQ(Console().Pushes(), pushes);
    screen::EndOffscreen();
    EXPECT_EQ(screen::CellAt(3, 3).ch, U'A');
    EXPECT_TRUE(Shows(3, 3, {"A"}));
}

TEST_F(VideoTest, ScreenLocks) {
    // Slot 19 is accepted and slot 20 is refused by both calls.
    EXPECT_EQ(screen::LockScreen(20, 0), screen::kLockBadSlot);
    EXPECT_EQ(screen::UnlockScreen(20), screen::kLockBadSlot);
    EXPECT_EQ(screen::LockScreen(19, -1), 0);
    EXPECT_EQ(screen::UnlockScreen(19), 0);
    // No unlock stands between these two calls on slot 1, so the first success must not make the
    // second one fail.
    EXPECT_EQ(screen::TryLockScreen(1, 10), 0);
    EXPECT_EQ(screen::LockScreen(1, 10), 0);
    EXPECT_EQ(screen::UnlockScreen(1), 0);
}

TEST_F(VideoTest, SaveRestoreAndSnapshot) {
    screen::PutCell(0, 0, U'x', 0x1E);
    screen::ShowAll();
    screen::SavedScreen saved = screen::SaveScreen();
    screen::TakeSnapshot();
    screen::PutCell(0, 0, U'y', 0x1E);
    screen::PutCell(5, 5, U'z', 0x1E);
    screen::ShowAll();
    EXPECT_TRUE(Shows(0, 0, {"y"}));
    screen::RestoreScreenRect(saved, 1, 1, 1, 1);  // only the top-left cell
    EXPECT_TRUE(Shows(0, 0, {"x"}));
    EXPECT_TRUE(Shows(5, 5, {"z"}));
    // The saved screen is moved away here, so the partial restore has to come before it. The z was
    // drawn after the save and therefore vanishes.
    screen::RestoreScreen(std::move(saved));
    EXPECT_TRUE(Shows(5, 5, {" "}));
    screen::PutCell(0, 0, U'q', 0x1E);
    // The snapshot dates from before the y was drawn, so it brings back x and overrides the q
    // still waiting in the buffer.
    screen::ShowSnapshot();
    EXPECT_TRUE(Shows(0, 0, {"x"}));
}

TEST_F(VideoTest, ScrollRectangles) {
    for (int r = 0; r < 4; ++r) screen::PutCell(2, r, U'0' + r, 0x07);
    // Rows 0 to 3 hold the digits 0 to 3. Scrolling up drops the 0 and blanks row 3 in the given
    // attribute; scrolling down then blanks row 0. No ShowAll follows, so the scroll itself must
    // show its rectangle.
    screen::ScrollUp(2, 0, 2, 3, 0x1F);
    EXPECT_TRUE(Shows(2, 0, {"1", "2", "3", " "}));
    EXPECT_EQ(Console().Attr(2, 3), 0x1F);
    screen::ScrollDown(2, 0, 2, 3, 0x2F);
    EXPECT_TRUE(Shows(2, 0, {" ", "1", "2", "3"}));
}

TEST_F(VideoTest, DelayUnlessKeyReturnsAKeyOrTimesOut) {
    const std::uint32_t start = Console().NowMs();
    // With no key queued, 10 units last at least 320 ms on the console's clock and give 0.
    EXPECT_EQ(screen::DelayUnlessKey(10), 0);
    EXPECT_GE(Console().NowMs() - start, 320u);
    Console().PushKey(testsupport::KeyEventFromCode('k'), 100);
    const std::uint32_t second = Console().NowMs();
    EXPECT_EQ(screen::DelayUnlessKey(10), 'k');
    EXPECT_LT(Console().NowMs() - second, 320u);
}

TEST_F(VideoTest, WideCharactersKeepTheirHalvesTogether) {
    screen::PutCell(10, 1, U'\u65E5', 0x07);  // wide
    // A wide character fills two cells, and the second holds a marker. Overwriting either half
    // alone would leave a broken glyph, so writing into column 11 blanks column 10.
    EXPECT_EQ(screen::CellAt(11, 1).ch, platform::kWideTail);
    screen::PutCell(11, 1, U'a', 0x07);  // into its right half
    EXPECT_EQ(screen::CellAt(10, 1).ch, U' ');
    // Column 79 is the last of 80, so a blank is stored instead of half a character.
    screen::PutCell(79, 1, U'\u65E5', 0x07);  // no room for the right half
    EXPECT_EQ(screen::CellAt(79, 1).ch, U' ');
    screen::ShowAll();
    EXPECT_TRUE(Shows(10, 1, {" a"}));
}

TEST_F(VideoTest, ParkedCursorLeavesTheScreen) {
    screen::SetCursorPos(4, 4);
    EXPECT_TRUE(Console().CursorVisible());
    screen::SetCursorShape(screen::CursorKind::Parked);
    EXPECT_FALSE(Console().CursorVisible());
    screen::SetCursorShape(screen::CursorKind::Hidden);
    EXPECT_EQ(Console().Shape(), platform::CursorShape::Hidden);
}

}  // namespace
