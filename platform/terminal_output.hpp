// The screen side of the real terminal: a copy of what the terminal shows and an encoder that turns
// a cell buffer into the fewest escape sequences that make the terminal show it. No system calls:
// the console writes the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.hpp"

namespace platform {

class TerminalOutput {
public:
    // The Linux console shows a bright background only through the blink bit (SGR 5 with 40-47)
    // and sets its cursor shape with CSI ? n c instead of DECSCUSR.
    void SetLinuxConsole(bool on) { linuxConsole_ = on; }
    // Wraps every non-empty frame in synchronized output (CSI ?2026h ... CSI ?2026l).
    void SetSyncOutput(bool on) { syncOutput_ = on; }
    // The terminal's real size (0 for unknown): cells beyond it are not sent, so that nothing
    // wraps or scrolls. A change forces a full resend.
    void SetScreenSize(int cols, int rows);

    // Forgets what the terminal shows: the next push clears it and resends every cell.
    void Invalidate();

    // The hardware cursor wanted after each frame (a position off the screen hides it).
    void SetCursor(int col, int row);
    void SetCursorShape(CursorShape shape);

    // Appends the bytes that make the terminal show the rectangle of the cols x rows buffer
    // (every cell of it after Invalidate or a change of size), then the cursor.
    void Push(std::string& out, const Cell* cells, int cols, int rows, int left, int top, int width,
              int height);
    // Appends only what the cursor position, shape or visibility needs (nothing before the
    // first frame).
    void PushCursor(std::string& out);

private:
    Cell Shown(const Cell* line, int cols, int col) const;
    void PushRow(std::string& out, const Cell* line, int cols, int row, int first, int last);
    void PutCell(std::string& out, int row, int col, Cell cell, int width);
    void MoveTo(std::string& out, int row, int col);
    void SetAttr(std::string& out, std::uint8_t attr);
    void Overwrite(int row, int first, int last);
    void AppendCursor(std::string& out);

    std::vector<Cell> front_;  // what the terminal shows, frontCols_ x frontRows_
    int frontCols_ = 0;
    int frontRows_ = 0;
    int screenCols_ = 0;
    int screenRows_ = 0;
    bool fullPending_ = true;  // the next push clears the screen and resends everything
    int attr_ = -1;            // SGR attribute in effect, -1 unknown
    int curRow_ = -1;          // terminal cursor, -1 unknown
    int curCol_ = -1;
    int cursorCol_ = 0;        // wanted cursor
    int cursorRow_ = 0;
    CursorShape cursorShape_ = CursorShape::Underline;
    int shownVisible_ = -1;    // 1 shown, 0 hidden, -1 unknown
    int shownShape_ = -1;      // CursorShape sent, -1 unknown
    bool linuxConsole_ = false;
    bool syncOutput_ = false;
};

}  // namespace platform
