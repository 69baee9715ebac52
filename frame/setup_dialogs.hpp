// The Setup dialogs the panels need now: the sort mode choice and saving the settings. Setup
// numbers without a dialog do nothing.
#pragma once

namespace frame {

// The "^Sortmode" choice; true when a mode was chosen (then stored in the settings).
bool SortDialog();
// Runs the dialog of a Setup menu item by its number; returns KEY_CLOSE_MENUS so that the menus
// close behind it.
int SetupDispatch(int setupNumber);

}  // namespace frame
