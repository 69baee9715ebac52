// The headless console.
#include "platform/headless_console.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/text.hpp"

namespace platform {

namespace {
// A program that waits this long with nothing left in the script is stuck.
constexpr std::uint32_t kStarveAfterMs = 10 * 60 * 1000;
// A wait of a minute or more is a wait for the user (the dark-screen time of the panels): the
// script is asked for its next input before the clock runs on.
constexpr int kUserWaitMs = 60 * 1000;
}  // namespace

HeadlessConsole::HeadlessConsole(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols) * rows, Cell{}) {}

// Delays add up from the last queued item: 100 then 50 fall due at 100 and 150. With an empty
// script they count from the clock, so 50 pushed at 400 is due at 450. Due times therefore never
// fall along the queue, and readers check only its front.
void HeadlessConsole::Schedule(Item item, std::uint32_t afterMs) {
    const std::uint32_t base = script_.empty() ? std::max(lastScheduled_, now_) : script_.back().atMs;
    item.atMs = base + afterMs;
    lastScheduled_ = item.atMs;
    script_.push_back(item);
}

void HeadlessConsole::PushKey(const KeyEvent& key, std::uint32_t afterMs) {
    Item item;
    item.event.kind = InputKind::Key;
    item.event.key = key;
    Schedule(item, afterMs);
}

void HeadlessConsole::PushMouse(const MouseEvent& mouse, std::uint32_t afterMs) {
    Item item;
    item.event.kind = InputKind::Mouse;
    item.event.mouse = mouse;
    Schedule(item, afterMs);
}

void HeadlessConsole::PushShift(std::uint16_t state, std::uint32_t afterMs) {
    Item item;
    item.event.kind = InputKind::ShiftChange;
    // The state travels with the item and reaches shift_ only on delivery.
    item.shift = state;
    Schedule(item, afterMs);
}

void HeadlessConsole::PushResize(int cols, int rows, std::uint32_t afterMs) {
    Item item;
    item.event.kind = InputKind::Resize;
    item.cols = cols;
    item.rows = rows;
    Schedule(item, afterMs);
}

// Bytes are decoded now, not on delivery, and the resulting events are queued like any other
// items.
void HeadlessConsole::PushBytes(const std::string& bytes, std::uint32_t afterMs) {
    const std::uint32_t at = (script_.empty() ? std::max(lastScheduled_, now_) : script_.back().atMs) + afterMs;
    bool first = true;
    // One byte at a time, so that each modifier change carries the shift state of its moment.
    auto drain = [&] {
        InputEvent event;
        while (decoder_.Next(event)) {
            Item item;
            item.event = event;
            if (event.kind == InputKind::ShiftChange) item.shift = decoder_.ShiftState();
            // Only the first event carries the delay: "ab" with 50 on a fresh console gives two
            // keys, both due at 50.
            Schedule(item, first ? afterMs : 0);
            first = false;
        }
    };
    for (char byte : bytes) {
        decoder_.Feed(&byte, 1, at);
        drain();
    }
    // This plays a second of silence, so a trailing lone ESC becomes an Esc key if the decoder's
    // timeout is no longer than that. An open bracketed paste does not expire and may go on in the
    // next call.
    decoder_.Expire(at + 1000);
    drain();
}

// Only the right edge is clipped; col and row must lie on the screen. Wide tails are skipped
// because their head already gave the character, so the text may hold fewer characters than width.
std::string HeadlessConsole::Text(int col, int row, int width) const {
    std::string out;
    for (int c = col; c < col + width && c < cols_; ++c) {
        const char32_t ch = At(c, row).ch;
        if (ch == kWideTail) continue;
        AppendUtf8(out, ch == 0 ? U' ' : ch);
    }
    return out;
}

// SetCursor stores positions unchecked and a resize leaves them alone, so the bounds are tested
// here.
bool HeadlessConsole::CursorVisible() const {
    return shape_ != CursorShape::Hidden && cursorCol_ >= 0 && cursorRow_ >= 0 && cursorCol_ < cols_ &&
           cursorRow_ < rows_;
}

void HeadlessConsole::QuerySize(int& cols, int& rows) {
    cols = cols_;
    rows = rows_;
}

void HeadlessConsole::RequestSize(int cols, int rows) {
    // The request is recorded even when refused, so that a test can see it.
    requestedCols_ = cols;
    requestedRows_ = rows;
    if (allowModeChange_) Resize(cols, rows);
}

// Every cell is reset, so the program must push its screen again afterwards.
void HeadlessConsole::Resize(int cols, int rows) {
    cols_ = std::max(cols, 1);
    rows_ = std::max(rows, 1);
    cells_.assign(static_cast<std::size_t>(cols_) * rows_, Cell{});
}

void HeadlessConsole::Push(const Cell* cells, int cols, int rows, int left, int top, int width, int height) {
    ++pushes_;
    for (int r = top; r < top + height && r < rows && r < rows_; ++r) {
        for (int c = left; c < left + width && c < cols && c < cols_; ++c) {
            // Source and screen may differ in width, so each uses its own stride: with 80 source
            // and 100 screen columns, column 2 of row 1 is read at 82 and written at 102.
            const Cell* line = cells + r * cols;
            Cell cell = line[c];
            if (cell.ch != kWideTail) cell.ch = DisplayChar(cell.ch);
            // Half of a wide character without its other half shows as a blank, as on a terminal.
            const bool head = cell.ch != kWideTail && CharWidth(cell.ch) == 2;
            // Neighbours come from the source row, not the pushed rectangle, so a rectangle that
            // begins or ends inside a pair keeps its half. The column tests come first to stay
            // within the row.
            if (head && (c + 1 >= std::min(cols, cols_) || line[c + 1].ch != kWideTail)) cell.ch = U' ';
            if (cell.ch == kWideTail && (c == 0 || line[c - 1].ch == kWideTail || CharWidth(line[c - 1].ch) != 2)) {
                cell.ch = U' ';
            }
            cells_[r * cols_ + c] = cell;
        }
    }
}

void HeadlessConsole::SetCursor(int col, int row) {
    cursorCol_ = col;
    cursorRow_ = row;
}

void HeadlessConsole::SetCursorShape(CursorShape shape) { shape_ = shape; }

// Returns only when a handler is set; otherwise the abort ends a run that could not go on.
void HeadlessConsole::Starve() {
    if (starved_) {
        starved_();
        return;
    }
    std::fprintf(stderr, "headless console: the program waits for input the script does not have\n");
    std::abort();
}

// Waiting only moves the clock. With an item due at 100 and the clock at 0, a timeout of 30
// returns false at 30; a following one of 200 delivers at 100. A negative timeout has no limit.
bool HeadlessConsole::WaitInput(InputEvent& event, int timeoutMs) {
    if (script_.empty() && timeoutMs >= kUserWaitMs && starved_) {
        starved_();
        // Restarting the idle count keeps the check below from calling the handler again in this
        // wait. Items it queued are handled further down.
        idleSince_ = now_;
    }
    if (script_.empty()) {
        // Catches programs that poll with short timeouts: the clock keeps adding up until an item
        // is delivered.
        if (timeoutMs < 0 || now_ - idleSince_ > kStarveAfterMs) {
            Starve();
            idleSince_ = now_;
            // Items the handler queued are left for the next call.
            return false;
        }
        now_ += static_cast<std::uint32_t>(timeoutMs);
        return false;
    }
    const Item& next = script_.front();
    if (next.atMs > now_) {
        // An item due exactly when the timeout ends is still delivered.
        if (timeoutMs >= 0 && now_ + static_cast<std::uint32_t>(timeoutMs) < next.atMs) {
            now_ += static_cast<std::uint32_t>(timeoutMs);
            return false;
        }
        now_ = next.atMs;
    }
    event = next.event;
    if (event.kind == InputKind::ShiftChange) shift_ = next.shift;
    // The decoder knows nothing of modifiers set by PushShift, so they are released here.
    if (event.kind == InputKind::FocusLost) shift_ = 0;
    if (event.kind == InputKind::Resize) Resize(next.cols, next.rows);
    // A time already set, as by the decoder, is kept.
    if (event.kind == InputKind::Mouse && event.mouse.timeMs == 0) event.mouse.timeMs = now_;
    // next refers to the front item, so it must not be used after this.
    script_.pop_front();
    idleSince_ = now_;
    return true;
}

// This does not move the clock: an item still ahead becomes due only through WaitInput or SleepMs.
bool HeadlessConsole::InputPending() { return !script_.empty() && script_.front().atMs <= now_; }

void HeadlessConsole::SleepMs(int ms) {
    // A negative value would turn into a huge unsigned step.
    if (ms > 0) now_ += static_cast<std::uint32_t>(ms);
}

void HeadlessConsole::Beep(int, int) { ++beeps_; }

}  // namespace platform
