// The terminal encoder: exact bytes for the small cases, and a small VT interpreter as the screen
// for the rest, so that what the terminal would show is compared with what was pushed.
#include "platform/terminal_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text.hpp"

namespace platform {
namespace {

// Just enough of a VT: UTF-8 text with cell widths, the cursor moves, SGR in the forms the
// encoder sends, clear, cursor modes. Anything else, any control in the text, and any wrap or
// scroll is recorded as an error.
class MiniTerminal {
public:
    // One screen cell. attr has the foreground in the low four bits and the background above them,
    // as in Cell; the right half of a wide character holds kWideTail.
    struct Glyph {
        char32_t ch = U' ';
        int attr = -1;  // -1: the terminal's default colours
        bool operator==(const Glyph&) const = default;
    };

    MiniTerminal(int cols, int rows, bool linuxConsole = false)
        : cols_(cols), rows_(rows), linux_(linuxConsole), grid_(cols * rows) {}

    // Puts foreign content on the screen without moving the cursor, so that a cell the encoder
    // forgets to send is noticed.
    void Fill(char32_t ch) {
        for (Glyph& g : grid_) g = {ch, 0x70};
    }

    // Runs the bytes through the interpreter; position, colour and pending wrap carry over from
    // one call to the next. A sequence must be complete within one call, as Escape records an
    // unfinished one as an error.
    void Feed(const std::string& bytes) {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            unsigned char b = bytes[pos];
            if (b == 0x1B) {
                pos = Escape(bytes, pos);
            } else if (b == '\r') {
                col_ = 0;
                wrap_ = false;
                ++pos;
            } else if (b < 0x20 || b == 0x7F) {
                // A line feed ends up here as well: it could scroll, so rows may be changed only
                // by cursor sequences.
                Error("control byte " + std::to_string(b));
                ++pos;
            } else {
                bool invalid = false;
                // DecodeUtf8 moves pos on. Code points from 0x80 to 0x9F are C1 controls and count
                // as errors even when their UTF-8 is valid.
                char32_t ch = DecodeUtf8(bytes, pos, &invalid);
                if (invalid || (ch >= 0x80 && ch < 0xA0)) Error("bad text");
                Print(ch);
            }
        }
    }

    std::u32string Row(int row) const {
        std::u32string text;
        for (int c = 0; c < cols_; ++c) text += At(c, row).ch;
        return text;
    }
    const Glyph& At(int col, int row) const { return grid_[row * cols_ + col]; }

    std::string errors;
    bool cursorVisible = true;
    std::string cursorShape;
    int col_ = 0;
    int row_ = 0;

private:
    void Error(const std::string& what) { errors += what + "; "; }

    // Returns the position behind the sequence. An ESC as the very last byte passes the first
    // test, then fails the length check and is reported as an unfinished CSI.
    std::size_t Escape(const std::string& s, std::size_t pos) {
        if (pos + 1 < s.size() && s[pos + 1] != '[') {
            Error("ESC " + std::string(1, s[pos + 1]));
            return pos + 2;
        }
        std::size_t end = pos + 2;
        while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
        if (end >= s.size()) {
            Error("unfinished CSI");
            return s.size();
        }
        std::string params = s.substr(pos + 2, end - pos - 2);
        Csi(params, s[end]);
        return end + 1;
    }

    // An omitted number becomes 0: "" gives {0} and ";4" gives {0, 4}. Csi has already turned away
    // everything but digits and semicolons, so the subtraction stays within 0 to 9.
    static std::vector<int> Numbers(const std::string& params) {
        std::vector<int> n{0};
        for (char c : params) {
            if (c == ';')
                n.push_back(0);
            else
                n.back() = n.back() * 10 + (c - '0');
        }
        return n;
    }

    // The private forms are handled first, because their question mark or space would fail the
    // digit check below. What passes that check is a plain cursor move, a clear or a colour.
    void Csi(const std::string& params, char final) {
        if (params == "?25" && (final == 'h' || final == 'l')) {
            cursorVisible = final == 'h';
            return;
        }
        // Frame marks only tell the terminal when to draw; the resulting picture is the same.
        if (params == "?2026" && (final == 'h' || final == 'l')) return;
        if (final == 'q' && !params.empty() && params.back() == ' ') {
            cursorShape = params;
            return;
        }
        // The Linux console sets its cursor shape with this form, as in ?2c; others use a number,
        // a space and q.
        if (final == 'c' && params.size() > 1 && params[0] == '?') {
            cursorShape = params;
            return;
        }
        if (params.find_first_not_of("0123456789;") != std::string::npos) {
            Error("CSI " + params + final);
            return;
        }
        std::vector<int> n = Numbers(params);
        // Missing and zero parameters both count as 1: ";4H" means row 1, column 4, stored as row
        // 0 and column 3.
        auto arg = [&](std::size_t i) { return i < n.size() && n[i] > 0 ? n[i] : 1; };
        wrap_ = false;
        switch (final) {
        case 'H': row_ = arg(0) - 1; col_ = arg(1) - 1; break;
        case 'G': col_ = arg(0) - 1; break;
        case 'C': col_ += arg(0); break;
        case 'D': col_ -= arg(0); break;
        case 'A': row_ -= arg(0); break;
        case 'B': row_ += arg(0); break;
        case 'J':
            if (n[0] != 2) Error("CSI J");
            // Cleared cells take the current attribute, so the colour reset has to come before the
            // clear if the blanks are to have the default colours.
            for (Glyph& g : grid_) g = {U' ', attr_};
            break;
        case 'm': Sgr(n); break;
        default: Error(std::string("CSI final ") + final);
        }
        // A move off the screen is recorded first and then clamped, so the test fails by its error
        // text while Print still gets a valid index.
        if (col_ < 0 || col_ >= cols_ || row_ < 0 || row_ >= rows_) Error("cursor off the screen");
        col_ = std::clamp(col_, 0, cols_ - 1);
        row_ = std::clamp(row_, 0, rows_ - 1);
    }

    // Accepts a lone 0, then 0;fg;bg, and on the Linux console also 0;5;fg;bg. Since each colour
    // form starts with a reset, the new attribute does not depend on the one before.
    void Sgr(const std::vector<int>& n) {
        if (n.size() == 1 && n[0] == 0) {
            attr_ = -1;
            return;
        }
        std::size_t i = 1;
        bool blink = false;
        if (n.size() == 4 && n[1] == 5 && linux_) {
            blink = true;
            i = 2;
        }
        if (n[0] != 0 || n.size() != i + 2) {
            Error("SGR form");
            return;
        }
        // ANSI and PC colours have red and blue exchanged, so bits 0 and 2 swap: ANSI 4, blue,
        // becomes PC 1, and ANSI 3, yellow, becomes 6.
        auto pc = [](int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); };
        int fg = n[i], bg = n[i + 1];
        int f = fg >= 90 && fg <= 97 ? 8 + pc(fg - 90) : fg >= 30 && fg <= 37 ? pc(fg - 30) : -1;
        // The Linux console has no 100 to 107 here; blink stands for the bright background. Thus 5
        // with 47 gives 7 + 8 = 15, the same as 107 elsewhere.
        int b = bg >= 100 && bg <= 107 && !linux_ ? 8 + pc(bg - 100)
                : bg >= 40 && bg <= 47           ? pc(bg - 40) + (blink ? 8 : 0)
                                                 : -1;
        if (f < 0 || b < 0) Error("SGR colour");
        // For 0;93;44 the foreground is 8 + 6 = 14 and the background 1, which makes 0x1E.
        attr_ = f | b << 4;
    }

    // Writes one character and moves the cursor by its width. Zero-width characters are refused
    // because they would join the cell before and put text and columns out of step.
    void Print(char32_t ch) {
        int width = CharWidth(ch);
        if (width == 0) {
            Error("zero-width character");
            return;
        }
        // Catches both ways to run over the edge: a character after the last column was filled,
        // and a wide one that starts in the last column.
        if (wrap_ || col_ + width > cols_) {
            Error("wrapped");
            return;
        }
        Glyph* line = &grid_[row_ * cols_];
        // Writing over half of a wide character blanks the other half.
        if (line[col_].ch == kWideTail && col_ > 0) line[col_ - 1].ch = U' ';
        int end = col_ + width;
        // A tail just behind the new character has lost its head, so it becomes a blank. Together
        // with the check above, no half of an overwritten wide character remains.
        if (end < cols_ && line[end].ch == kWideTail) line[end].ch = U' ';
        line[col_] = {ch, attr_};
        if (width == 2) line[col_ + 1] = {kWideTail, attr_};
        col_ = end;
        // As on a VT, the cursor stays on the last column after that column is written, and only
        // the next character would wrap. This lets the bottom right cell be filled without
        // scrolling.
        if (col_ >= cols_) {
            col_ = cols_ - 1;
            wrap_ = true;
        }
    }

    int cols_, rows_;
    bool linux_;
    std::vector<Glyph> grid_;
    int attr_ = -1;
    bool wrap_ = false;
};

constexpr char32_t T = kWideTail;

// One cell for each code point; a wide character therefore needs its T written out in the text, or
// the line is one cell short.
std::vector<Cell> Line(std::u32string_view text, std::uint8_t attr = 0x07) {
    std::vector<Cell> cells;
    for (char32_t ch : text) cells.push_back({ch, attr});
    return cells;
}

// Pushes the whole buffer as the rectangle and returns just the bytes of this push. The vector
// must hold at least cols * rows cells, since only its pointer is passed on.
std::string PushAll(TerminalOutput& out, const std::vector<Cell>& cells, int cols, int rows) {
    std::string bytes;
    out.Push(bytes, cells.data(), cols, rows, 0, 0, cols, rows);
    return bytes;
}

TEST(TerminalOutput, SendsOnlyWhatChanged) {
    TerminalOutput out;
    // With the cursor wanted at the top left, each push that sends something has to bring it back
    // there. That is the \x1b[H or, when the row is already right, the shorter \r at the end of
    // the expected bytes.
    out.SetCursor(0, 0);
    std::vector<Cell> cells(10 * 3, Cell{U'a', 0x07});
    PushAll(out, cells, 10, 3);
    EXPECT_EQ(PushAll(out, cells, 10, 3), "");

    struct Case {
        std::vector<std::pair<int, char32_t>> changes;  // cell index, new character
        std::string bytes;
    } cases[] = {
        {{{15, U'X'}}, "\x1b[2;6HX\x1b[H"},
        {{{15, U'X'}, {16, U'Y'}}, "\x1b[2;6HXY\x1b[H"},
        {{{15, U'X'}, {18, U'Y'}}, "\x1b[2;6HXaaY\x1b[H"},           // a short gap is resent
        {{{11, U'X'}, {18, U'Y'}}, "\x1b[2;2HX\x1b[9GY\x1b[H"},      // a longer one is skipped
        {{{15, U'X'}, {25, U'Y'}}, "\x1b[2;6HX\x1b[3;6HY\x1b[H"},
        {{{10, U'X'}}, "\x1b[BX\x1b[H"},
        {{{0, U'X'}, {1, U'Y'}}, "XY\r"},
        {{{29, U'X'}}, "\x1b[3;10HX\x1b[H"},
        {{{3, U'\u00e9'}}, "aaa\xc3\xa9\r"},
    };
    // Index 15 is row 1, column 5 of the ten columns, sent as 2;6. For index 3 in the top row,
    // resending three letters is shorter than a cursor sequence. The second push in the loop
    // restores the base screen, so each case starts from the same state.
    for (const Case& c : cases) {
        std::vector<Cell> changed = cells;
        for (auto [index, ch] : c.changes) changed[index].ch = ch;
        EXPECT_EQ(PushAll(out, changed, 10, 3), c.bytes) << c.bytes;
        PushAll(out, cells, 10, 3);
    }

    // Only the rectangle is compared: a change outside it waits for its own push.
    std::vector<Cell> changed = cells;
    // Index 25 lies in row 2, while the push below covers rows 0 and 1.
    changed[25].ch = U'X';
    std::string bytes;
    out.Push(bytes, changed.data(), 10, 3, 0, 0, 10, 2);
    EXPECT_EQ(bytes, "");
}

TEST(TerminalOutput, ColoursInBothForms) {
    struct Case {
        std::uint8_t attr;
        const char* xterm;
        const char* linuxConsole;
    } cases[] = {
        {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},
        {0x1E, "\x1b[0;93;44m", "\x1b[0;93;44m"},
        {0x4C, "\x1b[0;91;41m", "\x1b[0;91;41m"},
        {0x30, "\x1b[0;30;46m", "\x1b[0;30;46m"},
        {0xF0, "\x1b[0;30;107m", "\x1b[0;5;30;47m"},
        {0x9F, "\x1b[0;97;104m", "\x1b[0;5;97;44m"},
        {0xC1, "\x1b[0;34;101m", "\x1b[0;5;34;41m"},
        {0x8A, "\x1b[0;92;100m", "\x1b[0;5;92;40m"},
    };
    for (const Case& c : cases) {
        for (bool linuxConsole : {false, true}) {
            TerminalOutput out;
            out.SetLinuxConsole(linuxConsole);
            // A hidden cursor makes the end of the push the same in each case, whatever its
            // position.
            out.SetCursorShape(CursorShape::Hidden);
            std::vector<Cell> cells{{U'x', c.attr}, {U'y', c.attr}};
            std::string expected = std::string("\x1b[0m\x1b[2J\x1b[H") +
                                   (linuxConsole ? c.linuxConsole : c.xterm) + "xy\x1b[?25l";
            EXPECT_EQ(PushAll(out, cells, 2, 1), expected) << int(c.attr) << " linux " << linuxConsole;
        }
    }

    // Every attribute reaches the screen as itself, and a change of attribute alone is sent.
    for (bool linuxConsole : {false, true}) {
        TerminalOutput out;
        out.SetLinuxConsole(linuxConsole);
        MiniTerminal term(16, 16, linuxConsole);
        std::vector<Cell> cells(256);
        // Each of the 256 possible attributes gets one cell, at the index equal to its value.
        for (int a = 0; a < 256; ++a) cells[a] = {U'#', static_cast<std::uint8_t>(a)};
        term.Feed(PushAll(out, cells, 16, 16));
        // a and 255 - a are never equal, so each cell changes its attribute while its character
        // stays the same. An encoder that compared characters alone would send nothing here.
        for (Cell& c : cells) c.attr = static_cast<std::uint8_t>(255 - c.attr);
        term.Feed(PushAll(out, cells, 16, 16));
        EXPECT_EQ(term.errors, "");
        for (int a = 0; a < 256; ++a) EXPECT_EQ(term.At(a % 16, a / 16).attr, 255 - a);
    }
}

TEST(TerminalOutput, CellTextNeverCarriesControls) {
    const char32_t hostile[] = {0x1B, 0x07, 0x08, 0x0A, 0x0D, 0x00, 0x7F, 0x9B, 0x9D, 0x85,
                                0xD800, 0x110001, 0xFFFFFFFF, 0x202E, 0x0301};
    std::vector<Cell> cells;
    for (char32_t ch : hostile) cells.push_back({ch, 0x07});
    TerminalOutput out;
    std::string bytes = PushAll(out, cells, static_cast<int>(cells.size()), 1);
    MiniTerminal term(static_cast<int>(cells.size()), 1);
    term.Feed(bytes);
    EXPECT_EQ(term.errors, "");
    // The low controls show as their code page 437 glyphs, NUL as a blank and 0x7F as the house.
    // The C1 codes, the surrogate and the values beyond Unicode become U+FFFD, six in a row, and
    // the last two, the direction override and the combining accent, become blanks.
    EXPECT_EQ(term.Row(0), U"\u2190\u2022\u25D8\u25D9\u266A \u2302\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD  ");
    // Checks the raw bytes as well, independently of what the interpreter accepts. UTF-8 bytes
    // from 0x80 up pass; of the controls only ESC and carriage return may occur.
    for (char byte : bytes) {
        unsigned char b = byte;
        EXPECT_TRUE(b >= 0x20 || b == 0x1B || b == '\r') << int(b);
    }
}

TEST(TerminalOutput, WideCharactersStayWhole) {
    struct Case {
        std::u32string before;
        std::u32string after;
        int left, width;  // the pushed columns of `after`
        std::u32string shown;
    } cases[] = {
        {U"abcd", {U'a', U'中', T, U'd'}, 0, 4, U"a中\x110000" U"d"},
        {U"abcd", {U'中', T, U'x', U'中'}, 0, 4, U"中\x110000x "},      // head cut off at the edge
        {U"abcd", {U'a', U'中', U'x', U'd'}, 0, 4, U"a xd"},            // head without tail
        {U"abcd", {U'a', T, U'x', U'd'}, 0, 4, U"a xd"},                // tail without head
        {U"abcd", {U'a', U'中', T, U'd'}, 2, 1, U"a中\x110000" U"d"},       // only the tail pushed
        {U"abcd", {U'a', U'中', T, U'd'}, 1, 1, U"a中\x110000" U"d"},       // only the head pushed
        {U"abcd", {U'中', T, U'c', U'd'}, 2, 1, U"中\x110000" U"cd"},      // a tail beside the rectangle
        {{U'a', U'中', T, U'd'}, U"abcd", 2, 1, U"abcd"},               // right half overwritten
        {{U'a', U'中', T, U'd'}, U"abcd", 1, 1, U"abcd"},               // left half overwritten
        {{U'a', U'中', T, U'd'}, {U'a', U'字', T, U'd'}, 2, 1, U"a字\x110000" U"d"},
        {{U'中', T, U'中', T}, {U'x', U'中', T, U'x'}, 0, 4, U"x中\x110000" U"x"},
        {{U'中', T, U'中', T}, {U'x', U'中', T, U'x'}, 1, 2, U"x中\x110000" U"x"},
    };
    // Each case first shows before in full and then pushes a part of after. Where the rectangle
    // cuts through a wide character, the encoder has to go beyond it: pushing column 2 alone, the
    // tail, must still put the head in column 1 on the screen.
    for (const Case& c : cases) {
        TerminalOutput out;
        MiniTerminal term(4, 1);
        term.Feed(PushAll(out, Line(c.before), 4, 1));
        std::vector<Cell> after = Line(c.after);
        std::string bytes;
        out.Push(bytes, after.data(), 4, 1, c.left, 0, c.width, 1);
        term.Feed(bytes);
        EXPECT_EQ(term.errors, "");
        EXPECT_EQ(term.Row(0), c.shown) << bytes;
        // What the encoder believes the screen shows agrees with the screen: a full push then
        // gives the same picture as a fresh terminal.
        term.Feed(PushAll(out, after, 4, 1));
        // If the encoder remembered a wrong picture after the partial push, it would take a stale
        // cell for current and skip it in the full push, and the two rows would differ.
        TerminalOutput fresh;
        MiniTerminal freshTerm(4, 1);
        freshTerm.Feed(PushAll(fresh, after, 4, 1));
        EXPECT_EQ(term.Row(0), freshTerm.Row(0)) << bytes;
    }
}

// Random screens pushed through random rectangles must leave the terminal showing exactly what a
// fresh terminal shows after one full push.
TEST(TerminalOutput, IncrementalPushesMatchAFreshScreen) {
    // The pool mixes plain letters with the troublesome cells: wide characters, tails on their
    // own, controls and a combining accent.
    const char32_t pool[] = {U'a', U'b', U' ', 0, 0x1B, U'\u00e9', U'中', U'字', U'中', T,
                             U'\u0301', 0x9B, U'\u2550'};
    const std::uint8_t attrs[] = {0x07, 0x1E, 0xF0, 0x70};
    // The fixed seed gives the same screens in each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 rng(7);
    const int cols = 12, rows = 4;
    for (bool linuxConsole : {false, true}) {
        TerminalOutput out;
        out.SetLinuxConsole(linuxConsole);
        MiniTerminal term(cols, rows, linuxConsole);
        std::vector<Cell> cells(cols * rows);
        for (int round = 0; round < 400; ++round) {
            for (int n = std::uniform_int_distribution<>(1, 8)(rng); n > 0; --n) {
                Cell& cell = cells[rng() % cells.size()];
                cell = {pool[rng() % std::size(pool)], attrs[rng() % std::size(attrs)]};
                // Three times out of four a wide character gets its tail; otherwise it stays a
                // head without one. In the last column the tail falls into the next row, which
                // gives both kinds of halves, and the bound keeps the write inside the buffer.
                if ((cell.ch == U'中' || cell.ch == U'字') && rng() % 4 != 0 && &cell + 1 < cells.data() + cells.size())
                    (&cell)[1] = {T, cell.attr};
            }
            // Every fifth round pushes the full screen, which brings up to date the cells that
            // smaller rectangles have left waiting.
            const bool full = round % 5 == 4;
            int left = full ? 0 : static_cast<int>(rng() % cols);
            int top = full ? 0 : static_cast<int>(rng() % rows);
            // The width runs from 1 to what is left of the row, so the rectangle is neither empty
            // nor over the edge: with left 11 of 12 columns it can only be 1.
            int width = full ? cols : 1 + static_cast<int>(rng() % (cols - left));
            int height = full ? rows : 1 + static_cast<int>(rng() % (rows - top));
            // The column may be 12 or 13 here, beyond the last one, so that a cursor off the
            // screen is mixed in as well.
            out.SetCursor(static_cast<int>(rng() % (cols + 2)), static_cast<int>(rng() % rows));
            std::string bytes;
            out.Push(bytes, cells.data(), cols, rows, left, top, width, height);
            term.Feed(bytes);
            ASSERT_EQ(term.errors, "") << "round " << round;

            TerminalOutput fresh;
            fresh.SetLinuxConsole(linuxConsole);
            MiniTerminal freshTerm(cols, rows, linuxConsole);
            freshTerm.Feed(PushAll(fresh, cells, cols, rows));
            // Only the pushed rectangle is compared. Changes outside it need not have been sent
            // yet, and the fresh terminal already shows them.
            for (int r = top; r < top + height; ++r)
                for (int c = left; c < left + width; ++c)
                    ASSERT_EQ(term.At(c, r), freshTerm.At(c, r)) << "round " << round << " at " << c << "," << r;
        }
    }
}

TEST(TerminalOutput, InvalidateAndResizeResendEverything) {
    std::vector<Cell> cells = Line(U"hello world!");
    TerminalOutput out;
    out.SetCursorShape(CursorShape::Hidden);
    PushAll(out, cells, 6, 2);

    out.Invalidate();
    MiniTerminal term(6, 2);
    term.Fill(U'Z');  // whatever the screen showed meanwhile
    std::string bytes;
    // Invalidate means the screen's content is no longer known, so one requested cell must bring
    // the whole buffer; each Z that survived would show in the rows below.
    out.Push(bytes, cells.data(), 6, 2, 2, 1, 1, 1);  // a one-cell push after Invalidate
    term.Feed(bytes);
    EXPECT_EQ(term.errors, "");
    EXPECT_EQ(term.Row(0), U"hello ");
    EXPECT_EQ(term.Row(1), U"world!");
    EXPECT_FALSE(term.cursorVisible);

    // A buffer of another size clears the screen and goes out whole.
    MiniTerminal wide(4, 3);
    wide.Fill(U'Z');
    // The same twelve cells are now read as three rows of four, so the size alone has changed.
    bytes = PushAll(out, cells, 4, 3);
    EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u);
    wide.Feed(bytes);
    EXPECT_EQ(wide.errors, "");
    EXPECT_EQ(wide.Row(0) + wide.Row(1) + wide.Row(2), U"hello world!");

    // A terminal smaller than the buffer gets what fits, without wrapping or scrolling.
    out.SetScreenSize(3, 2);
    // From the rows "hell", "o wo" and "rld!" the first two remain, each cut to three columns:
    // "hel" and "o w".
    MiniTerminal small(3, 2);
    small.Feed(PushAll(out, cells, 4, 3));
    EXPECT_EQ(small.errors, "");
    EXPECT_EQ(small.Row(0) + small.Row(1), U"helo w");
}

TEST(TerminalOutput, CursorAndSyncFrames) {
    std::vector<Cell> cells(4 * 2, Cell{U'.', 0x07});
    struct Case {
        bool linuxConsole;
        bool startVisible;  // the cursor shown as an underline at 0,0 before
        CursorShape shape;
        int col, row;
        std::string bytes;
    } cases[] = {
        {false, false, CursorShape::Underline, 2, 1, "\x1b[2;3H\x1b[3 q\x1b[?25h"},
        {false, false, CursorShape::HalfBlock, 0, 0, "\x1b[H\x1b[1 q\x1b[?25h"},
        {false, true, CursorShape::HalfBlock, 0, 0, "\x1b[1 q"},
        {false, true, CursorShape::Underline, 2, 0, ".."},
        {false, true, CursorShape::Underline, 0, 1, "\x1b[B"},
        {false, true, CursorShape::Hidden, 2, 1, "\x1b[?25l"},
        {false, true, CursorShape::Underline, 4, 1, "\x1b[?25l"},  // off the screen
        {false, true, CursorShape::Underline, 1, -1, "\x1b[?25l"},
        {false, false, CursorShape::Hidden, 2, 1, ""},
        {true, false, CursorShape::Underline, 3, 0, "\x1b[;4H\x1b[?2c\x1b[?25h"},
        {true, false, CursorShape::HalfBlock, 3, 1, "\x1b[2;4H\x1b[?4c\x1b[?25h"},
    };
    for (const Case& c : cases) {
        TerminalOutput out;
        out.SetLinuxConsole(c.linuxConsole);
        out.SetCursor(0, 0);
        out.SetCursorShape(c.startVisible ? CursorShape::Underline : CursorShape::Hidden);
        // Brings the encoder to a known state first, so that PushCursor below has only the
        // difference to send. Moving two columns to the right resends two dots, for instance,
        // since that is shorter than a cursor sequence.
        PushAll(out, cells, 4, 2);
        std::string bytes;
        out.SetCursor(c.col, c.row);
        out.SetCursorShape(c.shape);
        out.PushCursor(bytes);
        EXPECT_EQ(bytes, c.bytes);
        bytes.clear();
        // A second call without a change must send nothing; the state has to be remembered as it
        // goes out.
        out.PushCursor(bytes);
        EXPECT_EQ(bytes, "");
    }

    TerminalOutput out;
    out.SetSyncOutput(true);
    out.SetCursorShape(CursorShape::Hidden);
    std::string bytes = PushAll(out, cells, 4, 2);
    EXPECT_EQ(bytes.rfind("\x1b[?2026h\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_TRUE(bytes.ends_with("\x1b[?25l\x1b[?2026l"));
    // Without a change there is not even an empty frame: the frame marks go out only around real
    // output.
    EXPECT_EQ(PushAll(out, cells, 4, 2), "");
    // Index 5 of four columns is row 1, column 1, sent as 2;2. With the cursor hidden, nothing has
    // to follow the x but the end of the frame.
    cells[5].ch = U'x';
    EXPECT_EQ(PushAll(out, cells, 4, 2), "\x1b[?2026h\x1b[2;2Hx\x1b[?2026l");
}

}  // namespace
}  // namespace platform
