// The LVB, the show operations, video modes, colour slots, cursor, scrolling, snapshots and locks.
#include "screen/video.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "input/keys.hpp"
#include "platform/text.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"

namespace screen {

// Indexed by the ColourSlot number, so the order must match the enum. The high four bits of an
// attribute are the background and the low four the foreground, numbered as in kColourNames: 0x1E
// is yellow on blue.
const std::array<ColourSlotInfo, kDefaultedSlots> kColourSlotTable = {{
    {"^Message window", 0x1E, 0x0F},
    {"E^xecutable files", 0x1E, 0x0F},
    {"^Main window", 0x17, 0x0F},
    {"M^ain window frame", 0x1E, 0x0F},
    {"^Question window", 0x71, 0x0F},
    {nullptr, 0x71, 0x0F},
    {"^Error window", 0x4E, 0x0F},
    {"^Pulldown frame", 0x1E, 0x0F},
    {"P^ulldown", 0x1E, 0x0F},
    {"^Act. filecursor", 0x4F, 0x70},
    {"^Select files", 0x0E, 0x70},
    {"S^elect direct.", 0x70, 0x71},
    {"^Normalcolor", 0x17, 0x0F},
    {"^Info window", 0x1F, 0x78},
    {nullptr, 0x1F, 0x78},
    {"^Hotkey", 0x0B, 0x70},
    {"Pu^lldown line", 0x0E, 0x70},
    {"^Directories", 0x1B, 0x78},
    {"^Tree window", 0x17, 0x0F},
    {"Tree ^frame", 0x1E, 0x0F},
    {"^Lineeditor", 0x17, 0x0F},
    {"^Background", 0x1B, 0x70},
}};

// Slots 5, 14 and 22 are left out, the first two having no label and the last no table entry.
const std::array<ColourSlot, 20> kColourDialogOrder = {
    ColourSlot::mainWindow,      ColourSlot::mainWindowFrame, ColourSlot::pulldownFrame,
    ColourSlot::pulldown,        ColourSlot::pulldownLine,    ColourSlot::hotkey,
    ColourSlot::selectedFiles,   ColourSlot::directories,     ColourSlot::selectedDirectories,
    ColourSlot::messageWindow,   ColourSlot::executableFiles, ColourSlot::questionWindow,
    ColourSlot::errorWindow,     ColourSlot::fileCursor,      ColourSlot::normal,
    ColourSlot::infoWindow,      ColourSlot::treeWindow,      ColourSlot::treeFrame,
    ColourSlot::lineEditor,      ColourSlot::background,
};

const std::array<const char*, 16> kColourNames = {
    "Black",     "Blue",       "Green",       "Cyan",      "Red",          "Magenta",
    "Brown",     "Light grey", "Dark grey",   "Ligth blue", "Light green", "Light cyan",
    "Light red", "Light magenta", "Yellow",   "White",
};

// ScreenState::videoMode indexes this table, and the range check in SetVideoMode (0 to 6) must
// follow its size.
const std::array<VideoModeInfo, 7> kVideoModes = {{
    {" 80 * 25", 80, 25, 3},
    {" 80 * 50", 80, 50, 3},
    {" 80 * 60", 80, 60, 3},
    {"132 * 25", 132, 25, 4},
    {"132 * 28", 132, 28, 4},
    {"132 * 44", 132, 44, 4},
    {"132 * 50", 132, 50, 4},
}};

namespace {

platform::Console& Con() { return platform::ActiveConsole(); }

std::array<std::timed_mutex, kScreenLocks>& Locks() {
    static std::array<std::timed_mutex, kScreenLocks> locks;
    return locks;
}

// A buffer of the new size with the old one's cells where the sizes overlap; a wide character
// cut by the new right edge becomes a blank.
std::vector<Cell> Refitted(const std::vector<Cell>& old, int oldCols, int cols, int rows) {
    // Without a usable old width the rows cannot be told apart, so the result is all blank.
    std::vector<Cell> fitted(static_cast<std::size_t>(cols) * rows, Cell{});
    if (oldCols <= 0) return fitted;
    const int oldRows = static_cast<int>(old.size()) / oldCols;
    const int width = std::min(cols, oldCols);
    for (int r = 0; r < std::min(rows, oldRows); ++r) {
        Cell* line = fitted.data() + static_cast<std::size_t>(r) * cols;
        std::copy_n(old.data() + static_cast<std::size_t>(r) * oldCols, width, line);
        // Going from 100 to 80 columns, a tail in old column 80 means that its character starts in
        // column 79, which would be left as half a character.
        if (width < oldCols && old[static_cast<std::size_t>(r) * oldCols + width].ch == platform::kWideTail) {
            line[width - 1].ch = U' ';
        }
    }
    return fitted;
}

// Makes the real buffer match the screen size (oldCols: the width the buffer had).
void FitLvb(int oldCols = 0) {
    ScreenState& s = Screen();
    const std::size_t cells = static_cast<std::size_t>(s.screenCols) * s.screenRows;
    // The cell count alone misses a change of shape: 80 x 50 and 100 x 40 both have 4000 cells,
    // but their rows start at different offsets. That is why a caller that knows the old width
    // passes it.
    if (s.realBuffer.size() != cells || (oldCols != 0 && oldCols != s.screenCols)) {
        s.realBuffer = Refitted(s.realBuffer, oldCols, s.screenCols, s.screenRows);
        // Both buffers must change together, and the pointers have to be taken again because the
        // new vectors have other storage.
        if (s.offscreen) {
            s.offscreenBuffer = Refitted(s.offscreenBuffer, oldCols, s.screenCols, s.screenRows);
            s.lvb = s.offscreenBuffer.data();
            s.savedLvb = s.realBuffer.data();
        }
    }
    if (s.offscreen) {
        s.savedLvb = s.realBuffer.data();
    } else {
        s.lvb = s.realBuffer.data();
    }
}

}  // namespace

ScreenState& Screen() {
    static ScreenState state = [] {
        ScreenState s;
        s.realBuffer.assign(static_cast<std::size_t>(s.screenCols) * s.screenRows, Cell{});
        // This points into the vector's heap storage, which stays in place when the finished state
        // is moved out of the lambda.
        s.lvb = s.realBuffer.data();
        for (int i = 0; i < kDefaultedSlots; ++i) s.colours[i] = kColourSlotTable[i].colour;
        return s;
    }();
    return state;
}

// A full start loads the default colours, clears the buffer and prepares the error window;
// otherwise only the mode is set again and the colours stay as they are.
void InitScreen(bool full) {
    ScreenState& s = Screen();
    ForgetCurrentWindow();
    if (s.screenCols == 0) s.screenCols = 80;
    if (s.screenRows == 0) s.screenRows = 25;
    s.adapterClass = QueryAdapterClass();
    SetBackgroundIntensity();
    if (full) LoadColourDefaults(s.adapterClass);
    SetVideoMode();
    if (!full) {
        SetBackgroundIntensity();
        return;
    }
    AcquireLvb(true);
    SetBackgroundIntensity();
    // The error window is prepared in the private buffer, where ShowRect pushes nothing, so it
    // does not flash up on the console.
    BeginOffscreen();
    PrepareErrorWindow();
    EndOffscreen();
    InitFrameSets(FrameSetsAscii());
}

void ShutdownScreen() {
    SetBlink();
    StopMouse();
}

int QueryAdapterClass() {
    // A terminal shows 16 colours on 16 backgrounds and any size: a VGA-class display or better.
    return 4;
}

void SetVideoMode() {
    ScreenState& s = Screen();
    if (s.adapterClass < 3) {
        s.screenRows = 25;
        FitLvb();
        return;
    }
    const int mode = s.videoMode;
    // The size is a request the console may not follow, so it is read back below and the buffer is
    // fitted to what the console reports. Clearing modeChosen limits each choice to one request.
    if (s.modeChosen && mode >= 0 && mode <= 6 && s.adapterClass >= kVideoModes[mode].neededClass) {
        Con().RequestSize(kVideoModes[mode].cols, kVideoModes[mode].rows);
    }
    s.modeChosen = false;
    QueryScreenSize(s.screenCols, s.screenRows);
    FitLvb();
}

void QueryScreenSize(int& cols, int& rows) {
    Con().QuerySize(cols, rows);
    if (cols <= 0 || rows <= 0) {
        cols = 80;
        rows = 25;
    }
}

void SetBackgroundIntensity() {
    // Attribute bit 7 always selects a bright background here: the console draws 16 backgrounds.
}

void SetBlink() {}

// Kind 1 selects the monochrome column and other kinds the colour column. Slot 22 lies beyond the
// loop and keeps its value.
void LoadColourDefaults(int kind) {
    ScreenState& s = Screen();
    for (int i = 0; i < kDefaultedSlots; ++i) {
        s.colours[i] = kind == 1 ? kColourSlotTable[i].monochrome : kColourSlotTable[i].colour;
    }
}

void AcquireLvb(bool clear) {
    ScreenState& s = Screen();
    FitLvb();
    // This clears the real buffer even while off-screen drawing is on; the private one is not
    // touched.
    if (clear) std::fill(s.realBuffer.begin(), s.realBuffer.end(), Cell{});
}

bool FollowConsoleSize() {
    ScreenState& s = Screen();
    int cols = 0;
    int rows = 0;
    QueryScreenSize(cols, rows);
    if (cols == s.screenCols && rows == s.screenRows) return false;
    // The old width is needed to find the rows of the existing picture, while FitLvb takes the new
    // size from the state, so the state must be updated first. Nothing is pushed to the console
    // here.
    const int oldCols = s.screenCols;
    s.screenCols = cols;
    s.screenRows = rows;
    FitLvb(oldCols);
    ++s.sizeGeneration;
    return true;
}

void ShowRect(int left, int top, int width, int height) {
    ScreenState& s = Screen();
    if (s.offscreen) return;
    // The far edges are computed before left and top are clamped, or a box starting off-screen
    // would grow: left -1 with width 10 gives right 9, so columns 0 to 8 are shown.
    const int right = std::min(left + width, s.screenCols);
    const int bottom = std::min(top + height, s.screenRows);
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (right <= left || bottom <= top) return;
    HidePointer();
    Con().Push(s.lvb, s.screenCols, s.screenRows, left, top, right - left, bottom - top);
    ShowPointer();
}

void ShowAll() { ShowRect(0, 0, Screen().screenCols, Screen().screenRows); }

void ShowLines(int first, int count) { ShowRect(0, first, Screen().screenCols, count); }

void ShowSpan(int col, int row, int count) {
    // A span may run on past the end of its row, as a buffer offset and length would.
    const int cols = Screen().screenCols;
    // On 80 columns, 25 cells from column 70 are shown as 10 cells on this row and 15 from column
    // 0 of the next. Whatever runs past the last row is dropped.
    while (count > 0 && row < Screen().screenRows) {
        const int here = std::min(count, cols - col);
        ShowRect(col, row, here, 1);
        count -= here;
        col = 0;
        ++row;
    }
}

// One cell more on either side: opening and closing a window may change half of a wide
// character just outside it.
void ShowWindowArea(const TextWindow& window) {
    // With left 10 and width 20 this shows columns 9 to 31.
    ShowRect(window.left - 1, window.top, window.width + 3, window.height + 1);
}

// The first level set stays in force and is returned; calls are not counted, so Begin(1) twice is
// undone by a single End(1).
int BeginDeferredRefresh(int level) {
    ScreenState& s = Screen();
    if (s.refreshDeferral == 0) s.refreshDeferral = level;
    return s.refreshDeferral;
}

// Level 2 ends only with level 2: after Begin(2) and Begin(1), End(1) leaves 2 in force and End(2)
// gives 0. Ending a deferral shows nothing by itself, so the caller has to do that.
int EndDeferredRefresh(int level) {
    ScreenState& s = Screen();
    if (!(s.refreshDeferral == 2 && level != 2)) s.refreshDeferral = 0;
    return s.refreshDeferral;
}

int RefreshDeferred() { return Screen().refreshDeferral; }

// Drawing moves to a blank private buffer, and show calls do nothing until EndOffscreen. A second
// call changes nothing, so pairs do not nest: the first EndOffscreen ends it for all.
void BeginOffscreen() {
    ScreenState& s = Screen();
    if (s.offscreen) return;
    s.offscreenBuffer.assign(static_cast<std::size_t>(s.screenCols) * s.screenRows, Cell{});
    s.savedLvb = s.lvb;
    s.lvb = s.offscreenBuffer.data();
    s.offscreen = true;
}

void EndOffscreen() {
    ScreenState& s = Screen();
    if (!s.offscreen) return;
    // The private picture is discarded, not copied to the real buffer; whoever wants to keep it
    // must save it first, for instance with SaveScreen.
    s.lvb = s.savedLvb;
    s.savedLvb = nullptr;
    s.offscreenBuffer.clear();
    s.offscreenBuffer.shrink_to_fit();
    s.offscreen = false;
}

int SetCursorShape(CursorKind kind) {
    // The kind is recorded so that WakeScreen can set it again.
    Screen().cursorKind = kind;
    switch (kind) {
        case CursorKind::Underline:
            Con().SetCursorShape(platform::CursorShape::Underline);
            break;
        case CursorKind::HalfBlock:
            Con().SetCursorShape(platform::CursorShape::HalfBlock);
            break;
        case CursorKind::Hidden:
            Con().SetCursorShape(platform::CursorShape::Hidden);
            break;
        case CursorKind::Parked:
            // Row 80 is below the last row of every mode in kVideoModes. The position is recorded
            // like any other, so GetCursorPos then returns it.
            SetCursorPos(0, 80);
            Con().SetCursorShape(platform::CursorShape::Underline);
            break;
    }
    return 0;
}

int SetCursorPos(int col, int row) {
    ScreenState& s = Screen();
    s.cursorCol = col;
    s.cursorRow = row;
    Con().SetCursor(col, row);
    return 0;
}

void GetCursorPos(int& col, int& row) {
    col = Screen().cursorCol;
    row = Screen().cursorRow;
}

namespace {

// Moves rows [from, to) of the rectangle by one row (delta -1 up, +1 down) and blanks the row
// that is left over.
void ScrollRect(int left, int top, int right, int bottom, std::uint8_t attr, int delta) {
    // All four edges are inclusive. They are clipped first, so the blank row appears at the
    // visible edge; a rectangle one row high is simply blanked.
    ScreenState& s = Screen();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, s.screenCols - 1);
    bottom = std::min(bottom, s.screenRows - 1);
    if (left > right || top > bottom) return;
    const int width = right - left + 1;
    auto rowStart = [&](int row) { return s.lvb + row * s.screenCols + left; };
    if (delta < 0) {
        // Scrolling up copies from the top down and scrolling down from the bottom up, so each row
        // is read before it is overwritten.
        for (int row = top; row < bottom; ++row) std::copy_n(rowStart(row + 1), width, rowStart(row));
        std::fill_n(rowStart(bottom), width, Cell{U' ', attr});
    } else {
        for (int row = bottom; row > top; --row) std::copy_n(rowStart(row - 1), width, rowStart(row));
        std::fill_n(rowStart(top), width, Cell{U' ', attr});
    }
    if (RefreshDeferred() == 0) ShowRect(left, top, width, bottom - top + 1);
}

}  // namespace

void ScrollUp(int left, int top, int right, int bottom, std::uint8_t attr) {
    ScrollRect(left, top, right, bottom, attr, -1);
}

void ScrollDown(int left, int top, int right, int bottom, std::uint8_t attr) {
    ScrollRect(left, top, right, bottom, attr, +1);
}

SavedScreen SaveScreen() {
    ScreenState& s = Screen();
    HidePointer();
    SavedScreen saved;
    saved.cols = s.screenCols;
    saved.rows = s.screenRows;
    // The copy comes from the buffer in use, which is the private one while off-screen drawing is
    // on.
    saved.cells.assign(s.lvb, s.lvb + static_cast<std::size_t>(s.screenCols) * s.screenRows);
    ShowPointer();
    return saved;
}

namespace {

// Copies the overlapping part of a whole-screen copy into the LVB.
void CopyIntoLvb(const SavedScreen& saved, int col, int row, int width, int count) {
    ScreenState& s = Screen();
    for (int r = row; r < row + count && r < s.screenRows && r < saved.rows; ++r) {
        if (r < 0) continue;
        const int first = std::max(col, 0);
        const int last = std::min({col + width, s.screenCols, saved.cols});
        if (last <= first) continue;
        // The two sides have different row lengths when the screen was resized after the copy was
        // made, so each offset uses its own width. A 100-column copy on an 80-column screen gives
        // the first 80 cells of each row.
        std::copy_n(saved.cells.data() + r * saved.cols + first, last - first, s.lvb + r * s.screenCols + first);
    }
}

}  // namespace

void RestoreScreen(SavedScreen&& saved) {
    CopyIntoLvb(saved, 0, 0, saved.cols, saved.rows);
    // The caller's copy is emptied at once, so it can be restored only once.
    saved = SavedScreen{};
    if (RefreshDeferred() == 0) ShowAll();
}

// Column and row are 1-based and 0 is taken as 1; column 5 means buffer column 4. The rectangle
// has the same place in the copy and on the screen.
void RestoreScreenRect(const SavedScreen& saved, int col, int row, int width, int count) {
    if (col == 0) col = 1;
    if (row == 0) row = 1;
    CopyIntoLvb(saved, col - 1, row - 1, width, count);
    if (RefreshDeferred() == 0) ShowAll();
}

void TakeSnapshot() {
    ScreenState& s = Screen();
    const std::size_t cells = static_cast<std::size_t>(s.screenCols) * s.screenRows;
    s.snapshot.assign(s.lvb, s.lvb + cells);
    // The size is stored with the cells because the screen may have changed by the time
    // ShowSnapshot runs. The snapshot is kept after showing and can be shown again.
    s.snapshotCols = s.screenCols;
    s.snapshotRows = s.screenRows;
}

void ShowSnapshot() {
    ScreenState& s = Screen();
    if (s.snapshot.empty()) return;
    SavedScreen view{s.snapshot, s.snapshotCols, s.snapshotRows};
    CopyIntoLvb(view, 0, 0, view.cols, view.rows);
    if (RefreshDeferred() == 0) ShowAll();
}

// Returns 0 once the lock is held, otherwise kLockTimeout or kLockBadSlot. A std::timed_mutex is
// not recursive, so a thread must not lock a slot it already holds.
int LockScreen(int slot, int timeoutMs) {
    if (slot < 0 || slot >= kScreenLocks) return kLockBadSlot;
    auto& lock = Locks()[slot];
    if (timeoutMs < 0) {
        lock.lock();
        return 0;
    }
    return lock.try_lock_for(std::chrono::milliseconds(timeoutMs)) ? 0 : kLockTimeout;
}

int UnlockScreen(int slot) {
    if (slot < 0 || slot >= kScreenLocks) return kLockBadSlot;
    // Has to be called by the thread that holds the lock, as the mutex requires.
    Locks()[slot].unlock();
    return 0;
}

// Tests whether the lock can be had within the time and releases it again. A result of 0 therefore
// does not mean that the caller holds it.
int TryLockScreen(int slot, int timeoutMs) {
    const int result = LockScreen(slot, timeoutMs);
    if (result == 0) UnlockScreen(slot);
    return result;
}

void DarkenScreen() {
    ScreenState& s = Screen();
    if (s.dark || s.offscreen) return;
    s.dark = true;
    const std::vector<Cell> blank(static_cast<std::size_t>(s.screenCols) * s.screenRows, Cell{U' ', 0});
    HidePointer();
    // The blank cells go straight to the console, and the cursor is hidden there without
    // SetCursorShape, so the LVB and the recorded cursor kind survive for WakeScreen.
    Con().Push(blank.data(), s.screenCols, s.screenRows, 0, 0, s.screenCols, s.screenRows);
    Con().SetCursorShape(platform::CursorShape::Hidden);
}

void WakeScreen() {
    ScreenState& s = Screen();
    if (!s.dark) return;
    s.dark = false;
    ShowAll();
    SetCursorPos(s.cursorCol, s.cursorRow);
    SetCursorShape(s.cursorKind);
}

int DelayUnlessKey(int units) {
    const std::uint32_t start = Con().NowMs();
    // Three units make 96 ms; negative counts are taken as 0.
    const std::uint32_t total = static_cast<std::uint32_t>(std::max(units, 0)) * 32;
    for (;;) {
        // Polling comes before the time check, so a waiting key is returned even for a delay of 0.
        // The remaining time is worked out anew on each turn, so a wait that ends early without a
        // key does not shorten the delay.
        if (int key = input::PollKey()) return key;
        const std::uint32_t passed = Con().NowMs() - start;
        if (passed >= total) return 0;
        input::WaitForInput(static_cast<int>(total - passed));
    }
}

void PutCell(int col, int row, char32_t ch, std::uint8_t attr) {
    ScreenState& s = Screen();
    if (!OnScreen(col, row)) return;
    Cell* line = s.lvb + row * s.screenCols;
    // Breaking into half of a wide character leaves a blank in its other half.
    if (line[col].ch == platform::kWideTail && col > 0) line[col - 1].ch = U' ';
    // A tail to the right means that the character being overwritten is the wide one it belongs
    // to.
    if (col + 1 < s.screenCols && line[col + 1].ch == platform::kWideTail) line[col + 1].ch = U' ';
    if (platform::CharWidth(ch) == 2) {
        // A wide character has no room in the last column, so a blank in its colour takes its
        // place.
        if (col + 1 >= s.screenCols) {
            line[col] = Cell{U' ', attr};
            return;
        }
        // The second half may land on the first half of another wide character: writing at column
        // 10 over one that starts at 11 leaves its tail in 12, which becomes a blank.
        if (col + 2 < s.screenCols && line[col + 2].ch == platform::kWideTail) line[col + 2].ch = U' ';
        line[col] = Cell{ch, attr};
        line[col + 1] = Cell{platform::kWideTail, attr};
        return;
    }
    line[col] = Cell{ch, attr};
}

void PutAttr(int col, int row, std::uint8_t attr) {
    if (!OnScreen(col, row)) return;
    Cell& cell = CellAt(col, row);
    cell.attr = attr;
    // The given cell may be either half: a tail passes the attribute on to its left neighbour, and
    // a first half to the tail on its right.
    if (cell.ch == platform::kWideTail && col > 0) CellAt(col - 1, row).attr = attr;
    if (col + 1 < Screen().screenCols && CellAt(col + 1, row).ch == platform::kWideTail) {
        CellAt(col + 1, row).attr = attr;
    }
}

}  // namespace screen
