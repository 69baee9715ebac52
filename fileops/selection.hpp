// Operations on the selected entries of a panel: the runner that asks an operation's questions
// once and then applies it to every selected entry with a status line at the bottom of the screen,
// the destination prompt that copy and move share, and the copy of a directory under the cursor
// with a mask and the choice of its subdirectories.
#pragma once

#include <string>
#include <string_view>

namespace panels {
struct FileNode;
struct FilePanel;
}  // namespace panels

namespace fileops {

// Operations of RunOnSelection.
inline constexpr int kOpCopy = 1;
inline constexpr int kOpDelete = 3;
inline constexpr int kOpMove = 4;
inline constexpr int kOpViewerProgram = 5;
inline constexpr int kOpEditorProgram = 6;
inline constexpr int kOpCommand = 7;
inline constexpr int kOpTextSearch = 8;
inline constexpr int kOpCompare = 10;
inline constexpr int kOpFileDifferences = 11;
inline constexpr int kOpAttributes = 12;
inline constexpr int kOpInternalEditor = 13;
inline constexpr int kOpPrint = 14;
inline constexpr int kOpWordProcessor = 16;
inline constexpr int kOpInternalViewer = 18;

// Whether the runner carries out the operation on this panel. In an archive panel only the
// operations that read a file's content are run, each on a member unpacked for it.
bool SelectionOperationOffered(int operation, const panels::FilePanel& panel);

// Runs the operation on every selected entry of the list. An entry that was dealt with is
// unselected, one that was deleted or moved away leaves the list, and one that was skipped,
// declined or failed stays selected. 1 when nothing was done (no selection, a question of the
// set-up refused), else the result of the last entry (0 for success).
int RunOnSelection(panels::FileNode** list, int operation, panels::FilePanel& panel);

// "Destination :" with the buffer as default: 1 with the buffer set to the full path of an
// existing directory (made on request), 0 when the user gave up. A path left with another key
// than Enter or ESC, or one that is no directory, opens the directory tree as a chooser over the
// other list's half of the screen (panel, else the command loop's current panel); the directory
// chosen there counts as typed.
int AskDestination(std::string& buffer, const panels::FilePanel* panel);

// " Delete ' all selected Files ' ? " when deletes and multiple deletes are to be confirmed; true
// when the selection may be deleted.
bool ConfirmDeleteSelection();

// The copy of a directory with a mask: "Destination :", "Mask :" and " Copy with subdirectories ? ",
// then the tree, or only the directory's own files that match. An empty directory (or "..") means
// the current directory. True when the copy went through; destination is the directory copied to.
bool CopyWithMaskCommand(std::string_view directory, const panels::FilePanel& panel,
                         std::string_view defaultDestination, int promptCol, std::string& destination);

}  // namespace fileops
