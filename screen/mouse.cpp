// Mouse areas and the click logic. Terminals send mouse reports in the same byte stream as the
// keys, so the click logic runs inside the key wait instead of a thread of its own; the pending
// slot is still one atomic word.
#include "screen/mouse.hpp"

#include <algorithm>
#include <cstdlib>

#include "screen/video.hpp"

namespace screen {

namespace {

// Table scans stop after this many entries even if no end entry has turned up.
constexpr int kMaxScan = 500;
constexpr std::uint32_t kRepeatFirstMs = 200;  // a held button repeats about every 200 ms
constexpr std::uint32_t kRepeatEveryMs = 200;

// A table ends at its terminator or at a catch-all entry.
bool EndsTable(const MouseArea& area) { return area.left == 255 || area.top == 255; }

// Decodes a row counted from the bottom: on a 25-row screen 101 becomes 25 - 101 + 100 = 24, the
// last 0-based row, and 110 becomes 15. Rows that would lie above the screen become 0. Values up
// to 100 pass through unchanged, as does the 255 of the catch-all.
std::uint8_t FromBottom(std::uint8_t value) {
    if (value < 101 || value > 254) return value;
    const int row = Screen().screenRows - value + 100;
    return static_cast<std::uint8_t>(row < 0 ? 0 : row);
}

// The slot holds a single key, so a newer key replaces one that has not been taken yet.
void ProduceKey(int key) { Mouse().pendingKey.store(key); }

// The per-report step for one button. Returns whether an area was found.
void HandleButton(int index, const platform::MouseEvent& event, bool repeatTick) {
    MouseState& m = Mouse();
    const MouseArea* area = FindMouseArea(event.row, event.col);
    if (!area) {
        m.autoRepeat = false;
        return;
    }
    // The middle button yields no key, but its position is still recorded below for the list
    // screens.
    if (index == 2) {
        m.autoRepeat = false;
    } else {
        // A held button acts again when it reaches another row or jumps far enough sideways. With
        // the default threshold of 200, dragging from column 10 to 40 in the same row does not
        // count as movement.
        const bool moved = event.row != m.lastRow || std::abs(event.col - m.lastCol) >= m.columnMoveThreshold;
        if (!m.held[index] || moved || repeatTick) {
            const int key = index == 0 ? area->leftKey : area->rightKey;
            // Only a real press sets the first deadline; for ticks MouseRepeatTick has already set
            // the next one.
            if (area->mode == kMouseAreaRepeat && !repeatTick) {
                m.autoRepeat = true;
                m.nextRepeatMs = event.timeMs + kRepeatFirstMs;
            }
            if (key != 0) ProduceKey(key);
            m.held[index] = true;
            // The second press has just stored its own key. Within doubleClickMs and on the same
            // cell, a list click becomes the double-click code and an item key such as 0x505
            // becomes 0x0D. The exchange succeeds only while that key is still pending, so a key
            // already taken is not produced again.
            if (index == 0 && !repeatTick && event.timeMs - m.lastTimeMs < m.doubleClickMs &&
                event.col == m.lastCol && event.row == m.lastRow) {
                int expected = kMouseListClick;
                if (!m.pendingKey.compare_exchange_strong(expected, kMouseListDoubleClick)) {
                    const int pending = m.pendingKey.load();
                    if (pending >= kMouseItemBase && pending <= kMouseItemLast) {
                        m.pendingKey.compare_exchange_strong(expected = pending, 0x0D);
                    }
                }
            }
        } else {
            m.autoRepeat = false;
        }
    }
    m.lastCol = event.col;
    m.lastRow = event.row;
    m.lastTimeMs = event.timeMs;
    m.clickCol = static_cast<std::uint8_t>(event.col);
    m.clickRow = static_cast<std::uint8_t>(event.row);
}

void HandleReport(const platform::MouseEvent& event, bool repeatTick) {
    MouseState& m = Mouse();
    // A real report cancels the running repeat and becomes the one to replay; HandleButton starts
    // the repeat again if the press calls for it.
    if (!repeatTick) {
        m.autoRepeat = false;
        m.lastEvent = event;
    }
    constexpr std::uint8_t kBits[3] = {platform::kMouseLeft, platform::kMouseRight, platform::kMouseMiddle};
    for (int i = 0; i < 3; ++i) {
        if ((event.buttons & kBits[i]) == 0) {
            m.held[i] = false;
            continue;
        }
        HandleButton(i, event, repeatTick);
    }
}

}  // namespace

MouseState& Mouse() {
    static MouseState state;
    return state;
}

// The table is used in place, so it must stay alive while installed. Null removes the current
// table, after which FindMouseArea finds nothing.
int InstallMouseAreas(MouseArea* table) {
    Mouse().areas = table;
    if (!table) return 0;
    for (int i = 0; i < kMaxScan && !EndsTable(table[i]); ++i) {
        table[i].top = FromBottom(table[i].top);
        table[i].bottom = FromBottom(table[i].bottom);
    }
    return 0;
}

int ClearMouseAreas(MouseArea* table) {
    if (!table) return 0;
    // A cleared entry has no keys, and the end entry is left alone so that scans still stop there.
    for (int i = 0; i < kMaxScan && !EndsTable(table[i]); ++i) table[i] = MouseArea{0, 0, 0, 0, 0, 0, 0};
    return 0;
}

const MouseArea* FindMouseArea(int row, int col) {
    const MouseArea* area = Mouse().areas;
    if (!area) return nullptr;
    for (int scanned = 0; scanned < kMaxScan; ++scanned, ++area) {
        // The order of these two tests matters: the terminator has 255 in both fields, and only an
        // entry with a real left column is a catch-all.
        if (area->left == 255) return nullptr;
        if (area->top == 255) return area;
        if (area->mode != kMouseAreaDisabled && area->left <= col && col <= area->right && area->top <= row &&
            row <= area->bottom) {
            return area;
        }
    }
    return nullptr;
}

void StartMouse() {
    MouseState& m = Mouse();
    m.available = true;
    for (bool& held : m.held) held = false;
    m.autoRepeat = false;
}

void StopMouse() {
    HidePointer();
    Mouse().available = false;
    Mouse().autoRepeat = false;
}

void HidePointer() { Mouse().pointerLevel = 3; }
void ShowPointer() { Mouse().pointerLevel = 0; }
int PointerLevel() { return Mouse().pointerLevel; }

void HandleMouseEvent(const platform::MouseEvent& event) {
    if (event.wheel != 0) return;
    HandleReport(event, false);
}

int MouseRepeatDelay(std::uint32_t nowMs) {
    const MouseState& m = Mouse();
    if (!m.autoRepeat) return -1;
    // The signed difference stays right when the millisecond counter wraps: a deadline of 0x10
    // seen at 0xFFFFFFF0 is 32 ms away.
    const std::int32_t left = static_cast<std::int32_t>(m.nextRepeatMs - nowMs);
    return left > 0 ? left : 0;
}

void MouseRepeatTick(std::uint32_t nowMs) {
    MouseState& m = Mouse();
    if (!m.autoRepeat || static_cast<std::int32_t>(m.nextRepeatMs - nowMs) > 0) return;
    // Counting from now rather than from the old deadline keeps a late tick from being followed by
    // a burst of others.
    m.nextRepeatMs = nowMs + kRepeatEveryMs;
    platform::MouseEvent tick = m.lastEvent;
    tick.timeMs = nowMs;
    HandleReport(tick, true);
}

int TakePendingMouseKey() { return Mouse().pendingKey.exchange(0); }

std::uint8_t MouseAreaRow(int row) {
    if (row <= 100) return static_cast<std::uint8_t>(std::max(row, 0));
    // The inverse of FromBottom: on a 120-row screen row 110 is coded as 120 - 110 + 100 = 110,
    // which decodes to row 110 again.
    return static_cast<std::uint8_t>(std::clamp(Screen().screenRows - row + 100, 101, 254));
}

// The limit is 254 because 255 in the left field would end the table.
std::uint8_t MouseAreaCol(int col) { return static_cast<std::uint8_t>(std::clamp(col, 0, 254)); }

}  // namespace screen
