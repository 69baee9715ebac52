// The editor proper: the screen of status row, text window and key bar, and the command loop that
// edits the current line with the line editor and dispatches every other key.
#pragma once

#include <string>

namespace editor {

// Loads the file (asking for one when name is empty) and edits it until every open file is left.
// startKey is dispatched first as if typed; with restorePosition the cursor goes where the state
// file recorded it. Returns 27 when the load was cancelled or the file could not be opened, 1 when
// a save was used, else 0. name receives the name of the last edited file.
int EditFile(std::string& name, int startKey, bool restorePosition);

// True while the editor runs (a second request then loads into its ring).
bool EditorRunning();

}  // namespace editor
