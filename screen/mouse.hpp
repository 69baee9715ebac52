// The mouse: screens install tables of click areas, each naming the KeyCode a left and a right
// click produce; mouse reports from the console become those keys through one pending-key slot,
// with held buttons, double clicks and auto-repeat. The terminal draws the pointer itself, so
// hiding and showing it only track the level.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/console.hpp"

namespace screen {

struct MouseArea {
    std::uint8_t left = 255;  // first column; 255 ends the table
    std::uint8_t top = 255;   // first row: 0-100 absolute, 101.. counted from the bottom, 255 catch-all
    std::uint8_t right = 0;   // last column, inclusive
    std::uint8_t bottom = 0;  // last row, inclusive, coded like top
    std::int32_t leftKey = -1;
    std::int32_t rightKey = 0;  // 0: none
    std::uint8_t mode = 0;      // 0 plain, 1 auto-repeat, 255 disabled
};

inline constexpr std::uint8_t kMouseAreaPlain = 0;
inline constexpr std::uint8_t kMouseAreaRepeat = 1;
inline constexpr std::uint8_t kMouseAreaDisabled = 255;
// The terminator every table ends with.
inline constexpr MouseArea kMouseAreaEnd{255, 255, 0, 0, -1, 0, 0};

// Key codes the mouse produces beyond ordinary keys.
inline constexpr int kMouseListClick = 0xFE0D;
inline constexpr int kMouseListRightClick = 0xFD0D;
inline constexpr int kMouseListDoubleClick = 0x7E0D;
inline constexpr int kMouseItemBase = 0x500;
inline constexpr int kMouseItemLast = 0x51E;

struct MouseState {
    bool available = false;
    int pointerLevel = 0;  // 0 shown, 3 hidden by the program
    std::atomic<int> pendingKey{0};
    int lastCol = 0;
    int lastRow = 0;
    std::uint32_t lastTimeMs = 0;
    std::uint8_t clickCol = 0;  // where the last click landed, read by list screens
    std::uint8_t clickRow = 0;
    bool held[3] = {false, false, false};
    int columnMoveThreshold = 200;
    std::uint32_t doubleClickMs = 300;
    MouseArea* areas = nullptr;
    bool autoRepeat = false;
    std::uint32_t nextRepeatMs = 0;
    platform::MouseEvent lastEvent;  // replayed by the repeat ticks
};

MouseState& Mouse();

// Makes the table current, rewriting rows 101-254 in place to count from the screen bottom.
int InstallMouseAreas(MouseArea* table);
int ClearMouseAreas(MouseArea* table);
// The first enabled area holding the cell, the catch-all terminator, or nullptr.
const MouseArea* FindMouseArea(int row, int col);

void StartMouse();
void StopMouse();
void HidePointer();
void ShowPointer();
int PointerLevel();

// One mouse report: may put a key into the pending slot.
void HandleMouseEvent(const platform::MouseEvent& event);
// Milliseconds until the next auto-repeat tick is due, or -1 when no button repeats.
int MouseRepeatDelay(std::uint32_t nowMs);
// Replays the last report as a repeat tick when one is due.
void MouseRepeatTick(std::uint32_t nowMs);
// Takes the pending key (0 = none) with one atomic exchange.
int TakePendingMouseKey();

// Area fields for a 0-based screen cell: rows past 100 are given counted from the bottom.
std::uint8_t MouseAreaRow(int row);
std::uint8_t MouseAreaCol(int col);

// Installs a table of mouse areas for its lifetime and puts the previous table back afterwards.
class MouseAreaGuard {
  public:
    explicit MouseAreaGuard(MouseArea* table) : previous_(Mouse().areas) { InstallMouseAreas(table); }
    ~MouseAreaGuard() { InstallMouseAreas(previous_); }
    MouseAreaGuard(const MouseAreaGuard&) = delete;
    MouseAreaGuard& operator=(const MouseAreaGuard&) = delete;

  private:
    MouseArea* previous_;
};

}  // namespace screen
