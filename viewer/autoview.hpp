// The autoview window: a framed window in the place of the other panel that shows the file under
// the panel cursor, drawn again as the cursor moves, and viewed interactively when asked.
#pragma once

#include <string>

#include "screen/window.hpp"

namespace viewer {

struct Autoview {
    screen::TextWindow* window = nullptr;
};

inline bool AutoviewOpen(const Autoview& view) {
    return view.window != nullptr;
}
// Opens the window at the 1-based column and row; false when it could not be opened.
bool OpenAutoview(Autoview& view, int col, int row, int width, int height);
void CloseAutoview(Autoview& view);
// The first screen of the file (isFile false, or a file that cannot be viewed: an empty window).
// The window that was current stays current.
void ShowInAutoview(Autoview& view, const std::string& name, bool isFile);
// The viewer inside the window until a key ends it; its result (0 for TAB, 42 for ESC, 336 for
// RETURN, 'Z' or 'z').
int RunInAutoview(Autoview& view, const std::string& name);

}  // namespace viewer
