// The standard boxes: message box, key prompt, information box, yes/no box, button box and the
// prepared error window.
#pragma once

#include <cstdarg>
#include <string_view>

#include "screen/window.hpp"

namespace screen {

int MessageBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
int KeyPrompt(int placement, const char* format, ...) __attribute__((format(printf, 2, 3)));
void InfoBox(TextWindow*& handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CloseInfoBox(TextWindow*& handle);
void FlashInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns 'Y', 'N' or 0 (ESC).
int YesNoBox(int defaultYes, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns the letter of the chosen button or 0 (ESC).
int ChoiceBox(std::string_view buttons, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The error window, prepared once at start-up and only reopened afterwards.
void PrepareErrorWindow();
void OpenErrorWindow();
void CloseErrorWindow();
TextWindow* ErrorWindow();

// Makes running out of memory fatal: the error window shows "Memory allocation error !, Program
// abort", the terminal is given back and the program ends with exit code -1.
void InstallOutOfMemoryReport();

// Where a centred box of this text goes and how large it is (1-based column and row).
struct BoxPlace {
    int col;
    int row;
    int width;
    int height;
};
BoxPlace PlaceBox(std::string_view text, int extraRows);
// Moves a box of this size at the 1-based (col, row) so that it lies inside the screen, as far as
// it fits: boxes placed relative to another window would otherwise land beyond the screen edges.
void KeepOnScreen(int& col, int& row, int width, int height);

}  // namespace screen
