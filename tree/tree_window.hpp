// The tree window: the directory tree of the current drive as indented lines with their line
// drawing, moved through with the cursor keys, searched by typing, expanded, collapsed, re-read,
// changed (make and delete directories) and switched to another drive, until a directory is
// picked. It runs stand-alone, as the tree column of the panel layouts (drawn only, or with the
// focus) and as the directory chooser of the copy and move questions.
#pragma once

#include <optional>
#include <string>

#include "tree/tree.hpp"

namespace panels {
struct FilePanel;
}

namespace tree {

// Call modes.
inline constexpr int kTreeStandalone = 2;  // RETURN changes into the directory and ends
inline constexpr int kTreeChooser = 3;     // RETURN returns the directory; the current one stays
inline constexpr int kTreeDrawOnly = 5;    // the tree column, drawn with the current directory marked
inline constexpr int kTreeFocus = 6;       // the tree column with the focus: the list follows its cursor

// The result key of a tree column whose directory change failed.
inline constexpr int kTreeAccessError = 255;

// Where the window goes (1-based outer column and row, outer size).
struct TreePlace {
    int col = 1;
    int row = 1;
    int width = 40;
    int height = 20;
};

// Runs the window tree.window (opened by the caller) until it ends. Returns the chosen path or
// nothing; resultKey receives the key the caller must act on (0 when none). layout is the panel
// layout (0 single list, 1 list and tree, 2 tree-oriented, 3 two lists).
std::optional<std::string> TreeWindow(DirectoryTree& tree, int mode, int& resultKey, int layout);

// Opens (or reselects) the tree window at place and runs it: in the panel layouts the tree is
// loaded only when the drive of panelPath differs from the tree's. With keep the window stays
// open for the next call; otherwise the window is destroyed and the list cleared.
std::optional<std::string> OpenTreeWindow(const std::string& panelPath, int mode, bool keep, DirectoryTree& tree,
                                          int& resultKey, int layout, const TreePlace& place);
// Closes the tree column of a panel layout and its key window.
void CloseTreeWindow(DirectoryTree& tree);

// The directory chooser of the destination questions, starting at the current directory: over
// the screen half of the other panel in the two-list layout, else over the panel. The current
// directory stays; nothing after Esc.
std::optional<std::string> ChooseDirectory(const panels::FilePanel& panel);

}  // namespace tree
