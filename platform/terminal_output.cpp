// Cell buffer to escape sequences. The front copy holds what the terminal shows, cell by cell, as
// it was sent (controls already replaced, broken wide characters already blanked), so a push
// compares the wanted cells against it and sends only the differences.
#include "platform/terminal_output.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/text.hpp"

namespace platform {

namespace {

constexpr Cell kUnknown{0xFFFFFFFF, 0};  // never equal to a cell that can be shown

int Digits(int n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

void AppendNumber(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(buf[--len]);
}

// CSI [n] final, with n left out when it is the default 1.
void AppendCsi(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) AppendNumber(out, n);
    out.push_back(final);
}

int CsiLength(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

// PC colour numbers have red and blue the other way round from ANSI.
int AnsiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// CharWidth, looked up once per character of the Basic Multilingual Plane: the comparison of
// every cell of a push against the front copy needs it for each cell.
int Width(char32_t ch) {
    static const std::vector<std::uint8_t> bmp = [] {
        std::vector<std::uint8_t> widths(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) widths[c] = static_cast<std::uint8_t>(CharWidth(c));
        return widths;
    }();
    return ch < 0x10000 ? bmp[ch] : CharWidth(ch);
}

}  // namespace

void TerminalOutput::SetScreenSize(int cols, int rows) {
    if (cols == screenCols_ && rows == screenRows_) return;
    screenCols_ = cols;
    screenRows_ = rows;
    fullPending_ = true;
}

void TerminalOutput::Invalidate() {
    fullPending_ = true;
    attr_ = -1;
    curRow_ = curCol_ = -1;
    shownVisible_ = -1;
    shownShape_ = -1;
}

void TerminalOutput::SetCursor(int col, int row) {
    cursorCol_ = col;
    cursorRow_ = row;
}

void TerminalOutput::SetCursorShape(CursorShape shape) { cursorShape_ = shape; }

// The cell as the terminal will show it: a blank for 0, a control or a zero-width character, and
// for either half of a wide character whose other half is missing or would fall off the screen.
Cell TerminalOutput::Shown(const Cell* line, int cols, int col) const {
    int limit = screenCols_ > 0 ? std::min(cols, screenCols_) : cols;
    Cell cell = line[col];
    if (cell.ch == kWideTail) {
        if (col > 0 && col < limit) {
            Cell head = Shown(line, cols, col - 1);
            if (head.ch != ' ' && Width(head.ch) == 2) return {kWideTail, head.attr};
        }
        return {U' ', cell.attr};
    }
    if (cell.ch >= 0x20 && cell.ch < 0x7F) return cell;
    char32_t ch = cell.ch == 0 ? U' ' : DisplayChar(cell.ch);
    if (IsControl(ch)) ch = U'?';
    switch (Width(ch)) {
    case 0:
        return {U' ', cell.attr};
    case 2:
        if (col + 1 < limit && line[col + 1].ch == kWideTail) return {ch, cell.attr};
        return {U' ', cell.attr};
    default:
        return {ch, cell.attr};
    }
}

void TerminalOutput::Push(std::string& out, const Cell* cells, int cols, int rows, int left, int top,
                          int width, int height) {
    if (cells == nullptr || cols <= 0 || rows <= 0) return;
    const std::size_t start = out.size();
    if (syncOutput_) out += "\x1b[?2026h";
    const std::size_t body = out.size();

    if (cols != frontCols_ || rows != frontRows_) fullPending_ = true;
    if (fullPending_) {
        front_.assign(static_cast<std::size_t>(cols) * rows, kUnknown);
        frontCols_ = cols;
        frontRows_ = rows;
        out += "\x1b[0m\x1b[2J";
        attr_ = -1;
        fullPending_ = false;
        left = top = 0;
        width = cols;
        height = rows;
    }

    const int limitCols = screenCols_ > 0 ? std::min(cols, screenCols_) : cols;
    const int limitRows = screenRows_ > 0 ? std::min(rows, screenRows_) : rows;
    // One cell more on each side, so that a wide character cut by the rectangle stays whole.
    const int first = std::max(0, left - 1);
    const int last = std::min(limitCols, left + std::max(0, width) + 1);
    const int bottom = std::min(limitRows, top + std::max(0, height));
    for (int row = std::max(0, top); row < bottom; ++row)
        PushRow(out, cells + static_cast<std::size_t>(row) * cols, cols, row, first, last);

    AppendCursor(out);
    if (syncOutput_) {
        if (out.size() == body)
            out.resize(start);
        else
            out += "\x1b[?2026l";
    }
}

// Until the first frame after Invalidate the screen is unknown: that frame sends the cursor too.
void TerminalOutput::PushCursor(std::string& out) {
    if (!fullPending_) AppendCursor(out);
}

void TerminalOutput::PushRow(std::string& out, const Cell* line, int cols, int row, int first, int last) {
    Cell* shown = &front_[static_cast<std::size_t>(row) * frontCols_];
    int col = first;
    while (col < last) {
        Cell want = Shown(line, cols, col);
        if (want == shown[col]) {
            ++col;
            continue;
        }
        if (want.ch == kWideTail) {  // the head of a changed tail goes out again
            --col;
            want = Shown(line, cols, col);
        }
        const int width = want.ch != U' ' && Width(want.ch) == 2 ? 2 : 1;
        PutCell(out, row, col, want, width);
        col += width;
    }
}

void TerminalOutput::PutCell(std::string& out, int row, int col, Cell cell, int width) {
    MoveTo(out, row, col);
    SetAttr(out, cell.attr);
    AppendUtf8(out, cell.ch);
    Overwrite(row, col, col + width);
    Cell* shown = &front_[static_cast<std::size_t>(row) * frontCols_];
    shown[col] = cell;
    if (width == 2) shown[col + 1] = {kWideTail, cell.attr};
    curRow_ = row;
    curCol_ = col + width;
    // At the right edge the terminal waits to wrap; a full move is the safe way on from there.
    const int limitCols = screenCols_ > 0 ? std::min(frontCols_, screenCols_) : frontCols_;
    if (curCol_ >= limitCols) curRow_ = curCol_ = -1;
}

// Writing over one half of a wide character blanks its other half on the terminal.
void TerminalOutput::Overwrite(int row, int first, int last) {
    Cell* shown = &front_[static_cast<std::size_t>(row) * frontCols_];
    if (first > 0 && shown[first].ch == kWideTail) shown[first - 1] = kUnknown;
    if (last < frontCols_ && shown[last].ch == kWideTail) shown[last] = kUnknown;
}

void TerminalOutput::MoveTo(std::string& out, int row, int col) {
    if (row == curRow_ && col == curCol_) return;
    enum class Move { Position, Return, Column, Forward, Back, Up, Down, Resend };
    Move move = Move::Position;
    int cost = 3 + (row == 0 ? 0 : Digits(row + 1)) + (col == 0 ? 0 : 1 + Digits(col + 1));
    auto consider = [&](Move candidate, int candidateCost) {
        if (candidateCost < cost) {
            move = candidate;
            cost = candidateCost;
        }
    };
    if (row == curRow_ && curCol_ >= 0) {
        if (col == 0) consider(Move::Return, 1);
        consider(Move::Column, CsiLength(col + 1));
        if (col > curCol_) {
            consider(Move::Forward, CsiLength(col - curCol_));
            // A short gap of plain characters in the current colours is cheaper sent again.
            const Cell* shown = &front_[static_cast<std::size_t>(row) * frontCols_];
            bool plain = attr_ >= 0;
            for (int c = curCol_; plain && c < col; ++c)
                plain = shown[c].ch >= 0x20 && shown[c].ch < 0x7F && shown[c].attr == attr_;
            if (plain) consider(Move::Resend, col - curCol_);
        } else {
            consider(Move::Back, CsiLength(curCol_ - col));
        }
    }
    if (col == curCol_ && curRow_ >= 0)
        consider(row < curRow_ ? Move::Up : Move::Down, CsiLength(std::abs(row - curRow_)));

    switch (move) {
    case Move::Position:
        out += "\x1b[";
        if (row != 0) AppendNumber(out, row + 1);
        if (col != 0) {
            out.push_back(';');
            AppendNumber(out, col + 1);
        }
        out.push_back('H');
        break;
    case Move::Return: out.push_back('\r'); break;
    case Move::Column: AppendCsi(out, col + 1, 'G'); break;
    case Move::Forward: AppendCsi(out, col - curCol_, 'C'); break;
    case Move::Back: AppendCsi(out, curCol_ - col, 'D'); break;
    case Move::Up: AppendCsi(out, curRow_ - row, 'A'); break;
    case Move::Down: AppendCsi(out, row - curRow_, 'B'); break;
    case Move::Resend: {
        const Cell* shown = &front_[static_cast<std::size_t>(row) * frontCols_];
        for (int c = curCol_; c < col; ++c) out.push_back(static_cast<char>(shown[c].ch));
        break;
    }
    }
    curRow_ = row;
    curCol_ = col;
}

void TerminalOutput::SetAttr(std::string& out, std::uint8_t attr) {
    if (attr_ == attr) return;
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    out += "\x1b[0;";
    if (linuxConsole_ && bg >= 8) out += "5;";
    AppendNumber(out, (fg >= 8 ? 90 : 30) + AnsiColour(fg));
    out.push_back(';');
    AppendNumber(out, (bg >= 8 && !linuxConsole_ ? 100 : 40) + AnsiColour(bg));
    out.push_back('m');
    attr_ = attr;
}

void TerminalOutput::AppendCursor(std::string& out) {
    const int cols = std::min(frontCols_ > 0 ? frontCols_ : cursorCol_ + 1,
                              screenCols_ > 0 ? screenCols_ : cursorCol_ + 1);
    const int rows = std::min(frontRows_ > 0 ? frontRows_ : cursorRow_ + 1,
                              screenRows_ > 0 ? screenRows_ : cursorRow_ + 1);
    const bool visible = cursorShape_ != CursorShape::Hidden && cursorCol_ >= 0 && cursorRow_ >= 0 &&
                         cursorCol_ < cols && cursorRow_ < rows;
    if (!visible) {
        if (shownVisible_ != 0) out += "\x1b[?25l";
        shownVisible_ = 0;
        return;
    }
    MoveTo(out, cursorRow_, cursorCol_);
    if (shownShape_ != static_cast<int>(cursorShape_)) {
        if (linuxConsole_)
            out += cursorShape_ == CursorShape::HalfBlock ? "\x1b[?4c" : "\x1b[?2c";
        else
            out += cursorShape_ == CursorShape::HalfBlock ? "\x1b[1 q" : "\x1b[3 q";
        shownShape_ = static_cast<int>(cursorShape_);
    }
    if (shownVisible_ != 1) out += "\x1b[?25h";
    shownVisible_ = 1;
}

}  // namespace platform
