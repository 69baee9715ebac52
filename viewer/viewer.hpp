// The file viewer: one file shown read-only as text or as a hexadecimal dump, on the whole screen
// or inside a window of the caller (the autoview window of the panels), through a reading window
// of 64 KB, so that a file of any size opens at once. It can start with a search text and open
// at the first match (the search mode of the file text search).
#pragma once

#include <string>

#include "screen/window.hpp"

namespace viewer {

// Where the viewer draws.
inline constexpr int kOwnScreen = 0;    // the whole screen, interactive
inline constexpr int kDrawOnce = 1;     // the first screen into the host window, then back at once
inline constexpr int kInteractive = 2;  // interactive inside the host window

// Results besides a key of the search mode or of the interactive host window.
inline constexpr int kViewOpenError = -1;  // "File open error %s \n" was shown
inline constexpr int kViewNoMemory = -2;
inline constexpr int kViewDone = 0;
inline constexpr int kViewFound = 33;    // not shown, and the search text was found
inline constexpr int kViewEscape = 42;   // ESC or Ctrl-F2
inline constexpr int kViewReturn = 336;  // RETURN: the Down key, so a list caller moves on

inline constexpr int kHelpViewer = 260;

// The modes that outlive a call.
struct ViewerModes {
    int filterMode = 0;  // 0 none, 1 print filter, 2 ASCII filter
    int wordWrap = 0;
};
ViewerModes& Modes();

// Views fileName. searchText (may be nullptr) is searched first; show other than 1 only opens,
// searches and reports. A placement-1 call never shows a message: a file it cannot open leaves
// the host window as it is.
[[nodiscard]] int ViewFile(const std::string& fileName, screen::TextWindow* hostWindow, int placement,
                           bool startInHex, const std::string* searchText, int show);

}  // namespace viewer
