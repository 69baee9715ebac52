// The screen: the logical video buffer (LVB) all drawing goes into, the show operations that push
// changed cells to the console, video modes, the colour slots, cursor, scrolling, snapshots and the
// screen locks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/console.hpp"

namespace screen {

using platform::Cell;

struct TextWindow;

// The named colour slots, in the order of the colour table of the settings.
enum class ColourSlot : int {
    messageWindow = 0,
    executableFiles = 1,
    mainWindow = 2,
    mainWindowFrame = 3,
    questionWindow = 4,
    unlabelled5 = 5,
    errorWindow = 6,
    pulldownFrame = 7,
    pulldown = 8,
    fileCursor = 9,
    selectedFiles = 10,
    selectedDirectories = 11,
    normal = 12,
    infoWindow = 13,
    unlabelled14 = 14,
    hotkey = 15,
    pulldownLine = 16,
    directories = 17,
    treeWindow = 18,
    treeFrame = 19,
    lineEditor = 20,
    background = 21,
    unlabelled22 = 22,
};

inline constexpr int kColourSlots = 23;
inline constexpr int kDefaultedSlots = 22;  // slot 22 has no default and keeps what the settings hold

struct ColourSlotInfo {
    const char* label;  // dialog label, nullptr for the unlabelled slots
    std::uint8_t colour;
    std::uint8_t monochrome;
};
extern const std::array<ColourSlotInfo, kDefaultedSlots> kColourSlotTable;
// The labelled slots in the order the colour dialog lists them.
extern const std::array<ColourSlot, 20> kColourDialogOrder;
// The colour names the user sees, by colour number.
extern const std::array<const char*, 16> kColourNames;

struct VideoModeInfo {
    const char* label;
    int cols;
    int rows;
    int neededClass;
};
extern const std::array<VideoModeInfo, 7> kVideoModes;

enum class CursorKind : int { Underline = 0, HalfBlock = 1, Hidden = 2, Parked = 3 };

// The process-wide screen state.
struct ScreenState {
    int screenRows = 25;
    int screenCols = 80;
    int adapterClass = 4;
    Cell* lvb = nullptr;        // where drawing goes
    Cell* savedLvb = nullptr;   // the real LVB while off-screen drawing is on
    bool offscreen = false;
    int refreshDeferral = 0;
    int videoMode = 0;          // the mode asked for by the settings
    // A terminal window keeps the size its user gave it: only a mode chosen in this run (the
    // Setup dialog) makes the next SetVideoMode ask the console for the mode's size.
    bool modeChosen = false;
    std::array<std::uint8_t, kColourSlots> colours{};
    std::vector<Cell> realBuffer;       // storage of the real LVB
    std::vector<Cell> offscreenBuffer;  // storage of the private buffer
    std::vector<Cell> snapshot;
    int snapshotCols = 0;
    int snapshotRows = 0;
    int cursorCol = 0;
    int cursorRow = 0;
    CursorKind cursorKind = CursorKind::Underline;  // the shape last set
    bool dark = false;                              // the screen saver shows a dark screen
    TextWindow* currentWindow = nullptr;  // the top of the window stack
    int sizeGeneration = 0;  // counts the changes of the screen size; layouts compare it with their own
};

ScreenState& Screen();

inline std::uint8_t Colour(ColourSlot slot) { return Screen().colours[static_cast<int>(slot)]; }
inline Cell& CellAt(int col, int row) { return Screen().lvb[row * Screen().screenCols + col]; }
inline bool OnScreen(int col, int row) {
    return col >= 0 && row >= 0 && col < Screen().screenCols && row < Screen().screenRows;
}

void InitScreen(bool full);
void ShutdownScreen();
int QueryAdapterClass();
void SetVideoMode();
void QueryScreenSize(int& cols, int& rows);
void SetBackgroundIntensity();
void SetBlink();
void LoadColourDefaults(int kind);
void AcquireLvb(bool clear = true);
// Re-reads the console size and rebuilds the LVB when it changed (a terminal resize). The new
// LVB keeps the old picture where the two sizes overlap, so that a window waiting for its key
// stays visible; whoever owns the layout draws the screen again (sizeGeneration tells it).
bool FollowConsoleSize();

void ShowAll();
void ShowLines(int first, int count);
void ShowSpan(int col, int row, int count);
void ShowWindowArea(const TextWindow& window);
// Shows a rectangle of cells, clipped to the screen, unless off-screen drawing is on.
void ShowRect(int left, int top, int width, int height);

int BeginDeferredRefresh(int level);
int EndDeferredRefresh(int level);
int RefreshDeferred();

void BeginOffscreen();
void EndOffscreen();

int SetCursorShape(CursorKind kind);
int SetCursorPos(int col, int row);
void GetCursorPos(int& col, int& row);

void ScrollUp(int left, int top, int right, int bottom, std::uint8_t attr);
void ScrollDown(int left, int top, int right, int bottom, std::uint8_t attr);

// A copy of the whole screen as SaveScreen takes it.
struct SavedScreen {
    std::vector<Cell> cells;
    int cols = 0;
    int rows = 0;
};
SavedScreen SaveScreen();
void RestoreScreen(SavedScreen&& saved);
void RestoreScreenRect(const SavedScreen& saved, int col, int row, int width, int count);
void TakeSnapshot();
void ShowSnapshot();

inline constexpr int kScreenLocks = 20;
inline constexpr int kLockTimeout = 640;   // the wait ran out
inline constexpr int kLockBadSlot = 5000;  // no such lock
// timeoutMs -1 waits for ever.
int LockScreen(int slot, int timeoutMs);
int UnlockScreen(int slot);
int TryLockScreen(int slot, int timeoutMs);

// The screen saver: DarkenScreen shows every cell blank and black and hides the cursor, leaving
// the LVB as it is; WakeScreen shows the LVB and the cursor again exactly as they were.
void DarkenScreen();
void WakeScreen();

// Waits units x 32 ms unless a key arrives first; returns that key or 0.
int DelayUnlessKey(int units);

// Writes one cell into the LVB, keeping the halves of wide characters consistent.
void PutCell(int col, int row, char32_t ch, std::uint8_t attr);
// Sets only the attribute of a cell (both halves of a wide character).
void PutAttr(int col, int row, std::uint8_t attr);

}  // namespace screen
