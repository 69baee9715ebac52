// The selected-entries commands and the copy with a mask in the command loop.
#include "frame/panel_selection.hpp"

#include <string>
#include <string_view>

#include "fileops/entry_commands.hpp"
#include "fileops/paths.hpp"
#include "fileops/selection.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"

namespace frame {

namespace {

constexpr int kOptionRefreshAfterCommand = 12;

using panels::FileNode;
using panels::FilePanel;

bool IsSelected(const FileNode* node) {
    return (node->marks & panels::kMarkSelected) != 0;
}

// Delete and move take the selected entries out of the list: the cursor first goes to the nearest
// entry that is not selected, forward, then backward, else the first entry.
void MoveCursorOffSelection(FilePanel& p) {
    FileNode* place = nullptr;
    for (FileNode* n = p.cursor; n && !place; n = n->next)
        if (!IsSelected(n)) place = n;
    for (FileNode* n = p.cursor; n && !place; n = n->prev)
        if (!IsSelected(n)) place = n;
    PlaceCursorOn(p, place ? place : *p.list);
}

}  // namespace

bool IsSameOrBelowPath(std::string_view path, std::string_view directory) {
    if (directory == "/") return path.starts_with('/');
    return path == directory ||
           (path.size() > directory.size() && path.starts_with(directory) && path[directory.size()] == '/');
}

std::string OtherPanelDirectory(LoopState& loop) {
    FilePanel* other = OtherPanel(loop);
    if (loop.panel->layout != panels::kLayoutTwoLists || !other || other == loop.panel) return {};
    return other->path;
}

namespace {

// The default destination of copies: the other list's directory (an archive list's search spec)
// when two lists are shown.
std::string OtherDestination(LoopState& loop) {
    const FilePanel* other = OtherPanel(loop);
    if (other->archiveType != 0 && other != loop.panel && loop.panel->layout == panels::kLayoutTwoLists)
        return other->searchSpec;
    return OtherPanelDirectory(loop);
}

}  // namespace

void AfterTransfer(LoopState& loop, const std::string& destination) {
    FilePanel& p = *loop.panel;
    const bool here =
        destination == p.path || (fileops::DirectoryCreated() && IsSameOrBelowPath(destination, p.path));
    if (here) {
        loop.post = PostAction::Reread;
        loop.placement = 3;
        loop.leftDirectory = p.cursor ? std::string(p.cursor->entry.name) : std::string();
    }
    FilePanel* other = OtherPanel(loop);
    if (!other || other == &p) return;
    if (other->path == p.path || here || IsSameOrBelowPath(destination, other->path)) loop.otherAction = 3;
}

void RunOnSelectedEntries(LoopState& loop, Operation operation) {
    FilePanel& p = *loop.panel;
    const int op = static_cast<int>(operation);
    if (!fileops::SelectionOperationOffered(op, p)) return;
    const bool removes = operation == Operation::Delete || operation == Operation::Move;
    if (removes) MoveCursorOffSelection(p);
    if (operation == Operation::Delete && p.selectedCount > 0 && !fileops::ConfirmDeleteSelection()) return;
    const std::int64_t entriesBefore = p.entryCount;
    (void)fileops::RunOnSelection(p.list, op, p);
    // Directories removed here or copied in: the tree column follows.
    if (removes || (operation == Operation::Copy && fileops::DestinationBuffer() == p.path))
        TreeFollowsDirectoryChange(loop);
    // The entries that left the list may have held the top of the window.
    PlaceCursorOn(p, p.cursor);
    const FileNode* head = *p.list;
    if (!head || (panels::IsParentEntry(head) && !head->next && entriesBefore > 1)) {
        loop.post = PostAction::Reread;
        loop.placement = 0;
    } else {
        DrawPanelList(p, FileListLevel());
    }
    if (operation == Operation::Copy || operation == Operation::Move) {
        AfterTransfer(loop, fileops::DestinationBuffer());
        if (operation == Operation::Move && loop.otherAction == 0) loop.otherAction = 2;
    } else {
        loop.otherAction = 2;
    }
    // Programs may have made or changed files here; a member edited in an archive may be back in
    // it.
    const bool program = operation == Operation::Viewer || operation == Operation::Editor ||
                         operation == Operation::RunCommand || operation == Operation::FileDifferences ||
                         operation == Operation::WordProcessor;
    const bool edit = operation == Operation::Editor || operation == Operation::InternalEditor ||
                      operation == Operation::WordProcessor;
    if ((program && Option(kOptionRefreshAfterCommand)) || (p.archiveType != 0 && edit)) {
        loop.post = PostAction::Reread;
        loop.placement = 1;
    }
}

void CopyWithMask(LoopState& loop, bool wholeDirectory) {
    FilePanel& p = *loop.panel;
    if (!p.cursor || panels::IsErrorEntry(p.cursor) || p.archiveType != 0) return;
    const panels::FileEntry& e = p.cursor->entry;
    const bool directory = (e.attributes & panels::kAttrDirectory) != 0 && !e.isLink && e.name != "..";
    if (!directory && !wholeDirectory) return;
    const int promptCol = (p.window ? p.window->left + 1 : 1) + 5;
    std::string destination;
    // A copy that stopped part-way has made files too: the panels follow whatever the result.
    (void)fileops::CopyWithMaskCommand(directory ? std::string(e.name) : std::string(), p,
                                       OtherDestination(loop), promptCol, destination);
    if (!destination.empty()) AfterTransfer(loop, destination);
    if (destination == p.path) TreeFollowsDirectoryChange(loop);
    DrawPanelList(p, FileListLevel());
}

}  // namespace frame
