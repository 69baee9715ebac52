// All windows off: the terminal's own screen in place of the panels, with a command line of its
// own at the cursor, commands running there on the console, and the history keys; Ctrl-O again
// brings the panels back.
#pragma once

#include <string>
#include <string_view>

#include "panels/file_list.hpp"

namespace exec {

// The command line drawn on the user screen: its text, where the cursor stands in it, and what
// the terminal gets to show it (the visible part of prompt and text, the cursor placed).
struct UserScreenLine {
    std::u32string text;
    std::size_t cursor = 0;
    // Carries out an editing key; false for a key it does not know.
    bool Edit(int key);
    std::string Render(std::string_view prompt, int cols) const;
};

// Runs the mode until Ctrl-O (or F10) and returns the key the panels carry out afterwards (F3:
// read the lists again).
int RunAllWindowsOff(panels::FilePanel& panel);

}  // namespace exec
