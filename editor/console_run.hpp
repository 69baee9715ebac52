// Running a command from the editor on the terminal's own screen: the editor's screen steps aside,
// the command writes to the terminal, and after a key the editor's screen comes back.
#pragma once

#include <string>

namespace editor {

// Runs command; with wait, "Press any key !" waits for a key on the terminal's screen afterwards.
void RunOnConsole(const std::string& command, bool wait);

}  // namespace editor
