// The panel run: one life of the file panels. It creates the panels, reads their directories,
// opens their windows and runs the command loop until the user leaves; runs nest (F4, archive
// panels, global lists) up to 20 deep.
#pragma once

#include <string>

#include "panels/file_list.hpp"

namespace frame {

inline constexpr int kMaxNestedLoops = 20;
inline constexpr int kInitialRunMode = 15;

// Runs the panels with the layout and the start directories (either may be absent). Returns the
// run result: 170 restart, 187 user menu then restart, anything else ends.
int PanelRun(int mode, int layout, const std::string* left, const std::string* right);
// Runs the command loop on a prepared panel whose list head is `head`.
int CommandLoop(int mode, std::string& mask, panels::FileNode*& head, panels::FilePanel& panel);

// The panel run of an archive: its members listed like a directory in a nested loop. Returns the
// loop's result, or 0 when the file is no known archive.
int OpenArchivePanel(int mode, int layout, const std::string& archiveName);

// Nesting of ordinary file lists and of global lists.
int FileListLevel();
int GlobalListLevel();
// The panel the innermost loop works on (dialogs write requestedAction and pendingCommand there).
panels::FilePanel* CurrentPanel();

}  // namespace frame
