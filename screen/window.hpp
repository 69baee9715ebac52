// Windows: framed rectangles of the screen that save what lies beneath them, kept in a stack, and
// the text writers that draw relative to the current window.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/video.hpp"

namespace screen {

using FrameSet = std::array<char32_t, 10>;

// Style bits of a window.
inline constexpr int kStyleDouble = 0x01;
inline constexpr int kStyleSingle = 0x02;
inline constexpr int kStyleBlock = 0x04;
inline constexpr int kStyleFrameBits = 0x07;
inline constexpr int kStyleShadow = 0x08;
inline constexpr int kStyleClear = 0x10;
inline constexpr int kStylePattern = 0x20;
inline constexpr int kStyleKeepCursor = 0x40;
inline constexpr int kStyleHorizontalBar = 0x80;
inline constexpr int kStyleVerticalBar = 0x100;
inline constexpr int kStyleClearBits = 0xF0;

struct TextWindow {
    int left = 0;       // outer left edge, 0-based screen column
    int top = 0;        // outer top edge, 0-based screen row
    int cursorCol = 0;  // window cursor
    int cursorRow = 0;
    int width = 0;      // outer size, frame included
    int height = 0;
    std::uint8_t textAttr = 0;
    std::uint8_t frameAttr = 0;
    const FrameSet* frameChars = nullptr;
    int style = 0;
    std::vector<Cell> saveBuffer;  // (width + 1) x (height + 1) cells, row stride width + 1
    bool isOpen = false;
    TextWindow* previous = nullptr;
    std::string title;
    int helpContext = 0;
    int savedCols = 0;  // the part of saveBuffer that holds screen cells
    int savedRows = 0;
    // Per saved row the cells just left and right of the saved area, as they were before the
    // window covered them: half of a wide character there turns blank while the window stands.
    std::vector<Cell> edgeCells;
};

// Frame sets and the background pattern character.
extern FrameSet gDoubleFrame;
extern FrameSet gSingleFrame;
extern FrameSet gBlockFrame;
char32_t PatternChar();
// Fixes the frame sets once: ASCII frames when ascii is set. Later calls change nothing.
void InitFrameSets(bool ascii);
bool FrameSetsAscii();
// Forgets the choice so that a new start-up can make it again.
void ResetFrameSets();

// Scroll-bar glyphs.
inline constexpr std::uint8_t kBarTrack = 0xB0;
inline constexpr std::uint8_t kBarUp = 0x1E;
inline constexpr std::uint8_t kBarDown = 0x1F;
inline constexpr std::uint8_t kBarLeft = 0x11;
inline constexpr std::uint8_t kBarRight = 0x10;
inline constexpr std::uint8_t kBarThumb = 0xDB;

// col and row are the 1-based screen position of the outer top-left corner. A handle that points
// to a record reopens it with its old size and content.
[[nodiscard]] int OpenWindow(TextWindow*& handle, int col, int row, int width, int height, std::uint8_t textAttr,
                             std::uint8_t frameAttr, int style, std::string_view title = {});
void CloseWindow(TextWindow* window = nullptr);
void DestroyWindow(TextWindow* window = nullptr);
void DiscardWindow(TextWindow* window = nullptr);
void SelectWindow(TextWindow* window);
TextWindow* CurrentWindow();
// Forgets the window stack without touching the screen (a screen rebuild).
void ForgetCurrentWindow();
void SetWindowCursor(int col, int row);
void ClearWindow();
void FillWindow(TextWindow* window, char32_t ch);
void SetFrameStyle(TextWindow* window, int frameBits);
// Replaces the title and draws the frame with it again.
void SetWindowTitle(TextWindow* window, std::string_view title);
void DrawScrollBars(TextWindow* window, int percent);
void DrawSeparator(TextWindow* window, int col, int row);
void ScrollWindowUp();
void ScrollWindowDown();

// Field writer flags.
inline constexpr int kFieldPad = 0x01;
inline constexpr int kFieldAbsolute = 0x02;
inline constexpr int kFieldKeepAttr = 0x04;
inline constexpr int kFieldFrameAttr = 0x08;
inline constexpr int kFieldFileName = 0x10;
inline constexpr int kFieldHotkey = 0x80;

// WriteText modes.
inline constexpr int kTextPad = 1;
inline constexpr int kTextNoWrap = 32;

void WriteField(std::string_view text, int col, int row, int width, int flags);
// The same with an explicit attribute in place of the window's (buttons and marked lines).
void WriteFieldAttr(std::string_view text, int col, int row, int width, int flags, std::uint8_t attr);
void WriteAt(std::string_view text, int col, int row, int width);
void WriteCells(std::string_view bytes, int col, int row, int width, int flags, int count);
void WriteText(int col, int row, std::string_view text, int width, int mode);
void PutChar(char32_t ch);
void Printf(int col, int row, const char* format, ...) __attribute__((format(printf, 3, 4)));
void PrintfAtCursor(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ShortenText(std::string_view text, int length);
// The same measured in screen cells (a wide character takes two): at most cells cells.
std::string ShortenToCells(std::string_view text, int cells);
// While on, WriteField copies exactly the field length whatever the bytes are (the viewer's raw rows).
void SetRawWriteMode(bool on);
// Characters of UTF-8 text (an invalid byte counts as one character).
int TextLength(std::string_view text);
// Screen cells of UTF-8 text.
int TextCells(std::string_view text);

// printf-style formatting into a std::string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);

}  // namespace screen
