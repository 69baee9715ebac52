// The headless console: an in-memory screen of any size and a script of keys, mouse reports and
// modifier changes, with a clock that moves only when the program waits. Tests drive whole
// screens through it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/key_decoder.hpp"

namespace platform {

class HeadlessConsole : public Console {
public:
    HeadlessConsole(int cols = 80, int rows = 25);

    // The script. Each item becomes available afterMs after the one before it.
    void PushKey(const KeyEvent& key, std::uint32_t afterMs = 0);
    void PushMouse(const MouseEvent& mouse, std::uint32_t afterMs = 0);
    // Ctrl and/or Alt held alone from now on (kShiftCtrl, kShiftAlt, or 0 for released).
    void PushShift(std::uint16_t state, std::uint32_t afterMs = 0);
    void PushResize(int cols, int rows, std::uint32_t afterMs = 0);
    // Terminal bytes, decoded as the terminal back end would decode them.
    void PushBytes(const std::string& bytes, std::uint32_t afterMs = 0);
    std::size_t ScriptLeft() const { return script_.size(); }
    // Called when the program waits for input the script no longer has; the default aborts. A
    // wait of a minute or more calls it too, and when it queues nothing the clock runs on by
    // the whole wait (so that a test sees the screen after a long idle time).
    void OnStarved(std::function<void()> handler) { starved_ = std::move(handler); }
    // Whether the program may resize the screen through RequestSize (a switchable display).
    void AllowModeChange(bool allow) { allowModeChange_ = allow; }

    // What the screen shows.
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    const Cell& At(int col, int row) const { return cells_[row * cols_ + col]; }
    // The text of a row (or part of it) as UTF-8; blanks and char 0 are spaces.
    std::string Text(int row) const { return Text(0, row, cols_); }
    std::string Text(int col, int row, int width) const;
    std::uint8_t Attr(int col, int row) const { return At(col, row).attr; }
    int CursorCol() const { return cursorCol_; }
    int CursorRow() const { return cursorRow_; }
    CursorShape Shape() const { return shape_; }
    bool CursorVisible() const;
    int Pushes() const { return pushes_; }
    int Beeps() const { return beeps_; }
    int RequestedCols() const { return requestedCols_; }
    int RequestedRows() const { return requestedRows_; }
    bool Suspended() const { return suspended_; }

    void QuerySize(int& cols, int& rows) override;
    void RequestSize(int cols, int rows) override;
    void Push(const Cell* cells, int cols, int rows, int left, int top, int width, int height) override;
    void SetCursor(int col, int row) override;
    void SetCursorShape(CursorShape shape) override;
    bool WaitInput(InputEvent& event, int timeoutMs) override;
    bool InputPending() override;
    std::uint16_t ShiftState() override { return shift_; }
    std::uint32_t NowMs() override { return now_; }
    void SleepMs(int ms) override;
    void Beep(int hz, int ms) override;
    void Suspend() override { suspended_ = true; }
    void Resume() override {
        suspended_ = false;
        userScreen_ = false;
    }
    void SetKeyboardRaw(bool raw) override { keyboardRaw_ = raw; }
    void ShowUserScreen(bool on) override { userScreen_ = on; }
    void WriteUserText(std::string_view text) override { userText_ += text; }
    bool UserScreenShown() const { return userScreen_; }
    // Everything written onto the user screen so far.
    const std::string& UserText() const { return userText_; }
    bool KeyboardRaw() const { return keyboardRaw_; }

private:
    struct Item {
        std::uint32_t atMs = 0;
        InputEvent event;
        std::uint16_t shift = 0;
        int cols = 0;
        int rows = 0;
    };
    void Schedule(Item item, std::uint32_t afterMs);
    void Resize(int cols, int rows);
    void Starve();

    int cols_;
    int rows_;
    std::vector<Cell> cells_;
    int cursorCol_ = 0;
    int cursorRow_ = 0;
    CursorShape shape_ = CursorShape::Underline;
    std::deque<Item> script_;
    std::uint32_t lastScheduled_ = 0;
    std::uint32_t now_ = 0;
    std::uint32_t idleSince_ = 0;
    std::uint16_t shift_ = 0;
    int pushes_ = 0;
    int beeps_ = 0;
    int requestedCols_ = 0;
    int requestedRows_ = 0;
    bool allowModeChange_ = false;
    bool suspended_ = false;
    bool keyboardRaw_ = true;
    bool userScreen_ = false;
    std::string userText_;
    std::function<void()> starved_;
    KeyDecoder decoder_;
};

}  // namespace platform
