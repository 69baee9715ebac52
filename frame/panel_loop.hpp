// The state of one command loop, shared by the loop, the list view and the commands.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "frame/commands.hpp"
#include "panels/file_list.hpp"
#include "screen/window.hpp"
#include "tree/tree.hpp"
#include "viewer/autoview.hpp"

namespace frame {

struct LoopState {
    int mode = 0;
    panels::FilePanel* panel = nullptr;       // the panel the loop works on now
    panels::FilePanel* firstPanel = nullptr;  // the loop's first panel
    std::string* mask = nullptr;
    bool global = false;                      // a global list
    bool quit = false;
    int result = 27;
    PostAction post = PostAction::None;
    int otherAction = 0;  // 0 none, 1 re-read the other panel, 2 if it shows the same directory, 3 always
    int placement = 0;    // 0 top, 1/2 the drive's remembered name, 3 the directory just left
    std::string leftDirectory;                // name of the directory just left
    std::array<std::string, 26> remembered;   // per drive letter: the name last under the cursor
    int userPage = 0;
    bool fullRedraw = false;
    std::string title;                        // "%s Nr. %d"
    std::string commandLine;
    std::string lastGoto;                     // the pattern of the last Goto, for Alt-G
    std::string previousPath;                 // the panel's path before a nested run
    screen::TextWindow* background = nullptr; // the outermost loop's background window
    int screenGeneration = 0;                 // the screen size the windows were laid out for
    std::unique_ptr<tree::DirectoryTree> tree;  // the tree of the layouts 1 and 2
    bool treeFocus = false;                   // the tree column has the focus
    std::string treeShown;                    // the directory the tree column was drawn for
    viewer::Autoview autoview;                // the autoview window, while it is on
    std::string autoviewShown;                // the file the autoview shows, with its size and time
    std::vector<screen::Cell> autoviewCells;  // the autoview window's cells as they were drawn
    screen::TextWindow* infoWindow = nullptr; // a global list's figures
};

// The list windows' geometry of the loop's layout.
struct Geometry {
    int top = 1;            // 1-based row of the list windows
    int height = 0;         // their height
    int perColumn = 0;      // entries per column
    int commandRow = 0;     // 1-based row of the command line
    int keyBarRow = 0;
};
Geometry ComputeGeometry(const LoopState& loop);

// The list view of a panel: cursor, visible part and drawing.
int ListColumns(const panels::FilePanel& panel);
int VisibleEntries(const panels::FilePanel& panel);
void ClampView(panels::FilePanel& panel);
void MoveCursorTo(panels::FilePanel& panel, int index);
void MoveCursorBy(panels::FilePanel& panel, int delta);
void PlaceCursorOn(panels::FilePanel& panel, panels::FileNode* node);
// Finds a node by name (case-insensitive); nullptr when none.
panels::FileNode* FindNodeByName(panels::FileNode* head, const std::string& name);
int IndexOf(const panels::FileNode* head, const panels::FileNode* node);
// The whole list window; only the active panel shows its cursor bar.
void DrawPanelList(panels::FilePanel& panel, int listLevel, bool active = true);
void DrawCursorLine(panels::FilePanel& panel, bool cursor);

// The window that shows a panel's figures: the info window of a global list, else its own.
screen::TextWindow* FiguresWindow(const panels::FilePanel& panel);

// Opens and closes the list windows of a loop (a global list's info window with them).
void OpenListWindow(LoopState& loop, panels::FilePanel& panel, int col, int width);
void CloseListWindow(panels::FilePanel& panel);
void OpenInfoWindow(LoopState& loop);
void CloseInfoWindow(LoopState& loop);
void OpenLoopWindows(LoopState& loop);
void CloseLoopWindows(LoopState& loop);
panels::FilePanel* OtherPanel(LoopState& loop);
// Creates the second panel of the two-list layout when there is none, reading the current directory.
panels::FilePanel* EnsureSecondPanel(LoopState& loop);

// Reads the panel's directory again (a refresh keeping marks, or a full read when the directory
// changed) and puts the cursor by the loop's placement rule.
void RereadPanel(LoopState& loop, panels::FilePanel& panel, bool keepMarks);
// The panel's path and mask joined.
void BuildSearchSpec(panels::FilePanel& panel);
// Makes the panel's drive and directory current, or the nearest directory above it when it is
// gone; false with "Drive not ready" when the drive cannot be selected.
bool EnterPanelDirectory(panels::FilePanel& panel);
void SwitchPanels(LoopState& loop);
void CycleLayout(LoopState& loop);

// A typed path made full ("~", drive letters, relative paths); the text itself when it cannot be.
std::string ResolvedPath(const std::string& text);

// The tree column of the layouts 1 and 2, beside the list: opened when it is first drawn with
// the loop's screen, drawn with the current directory marked, and given the focus by TAB. RunTreeFocus runs it with the
// focus until it ends and returns the key the loop must carry out (0 for none); it leaves the
// follow-up for the list in the loop.
bool HasTreeColumn(const LoopState& loop);
void CloseTreeColumn(LoopState& loop);
void DrawTreeColumn(LoopState& loop);
int RunTreeFocus(LoopState& loop);
// After the list was read in the list-and-tree layout: the tree takes the list's directories as
// the subdirectories of the panel's directory.
void TreeFollowsList(LoopState& loop);
// A directory was made or deleted from the list: the tree reads the subdirectories of the panel's
// directory again (the list of the tree-oriented layout holds no directories to follow).
void TreeFollowsDirectoryChange(LoopState& loop);
// The tree command: the focus to the tree column, or the stand-alone tree window.
void TreeCommand(LoopState& loop);
// The viewer in the panels: the file under the cursor on the whole screen; the autoview window
// on or off, closed, drawn for the cursor's file, and run
// interactively (false when it is not open in two lists, so that Tab switches panels).
void ViewCurrentFile(LoopState& loop, bool hex);
void ToggleAutoview(LoopState& loop);
void CloseAutoview(LoopState& loop);
void ShowAutoview(LoopState& loop);
bool RunAutoview(LoopState& loop);
// 'v', 'V' and Alt-V become the internal viewer's 'z' and Alt-Z when no viewer program is set or
// it does not exist.
int ViewerProgramFallback(int key);

// Carries out one key of the command vocabulary.
void Dispatch(LoopState& loop, int key);

}  // namespace frame
