// The single-entry file commands and what the panels do afterwards: a made directory re-reads
// both panels, a renamed entry re-reads the list with the cursor on the entry after it, a deleted
// or moved entry leaves the list, and the other panel is re-read when the change shows there.
#include "frame/panel_file_commands.hpp"

#include <string>

#include "fileops/entry_commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/panel_selection.hpp"
#include "panels/directory.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"

namespace frame {

namespace {

using panels::FileNode;
using panels::FilePanel;
using panels::IsParentEntry;
using panels::IsRealEntry;

// Drops the entry under the cursor from the list after it left the directory.
void DropCurrent(LoopState& loop) {
    FilePanel& p = *loop.panel;
    FileNode* next = panels::RemoveNode(p, p.cursor);
    if (!*p.list || (IsParentEntry(*p.list) && !(*p.list)->next)) {
        loop.post = PostAction::Reread;
        return;
    }
    PlaceCursorOn(p, next);
    DrawPanelList(p, FileListLevel());
}

}  // namespace

void MakeDirectoryInPanel(LoopState& loop) {
    if (!fileops::MakeDirectoryCommand()) return;
    TreeFollowsDirectoryChange(loop);
    FilePanel& p = *loop.panel;
    loop.post = PostAction::Reread;
    loop.placement = 3;
    loop.leftDirectory = p.cursor ? p.cursor->entry.name : "";
    loop.otherAction = 3;
}

// In a global list the entry is renamed inside its own directory and keeps its place in the list.
void RenameInGlobalList(LoopState& loop) {
    FilePanel& p = *loop.panel;
    const std::string path(p.cursor->entry.name);
    const panels::EntryPathParts parts = panels::SplitEntryPath(path);
    const std::string directory(parts.directory);
    const std::string kept = platform::CurrentDirectory();
    if (!directory.empty() && panels::ChangeDirectory(directory) != 0) return;
    std::string newName;
    const bool renamed = fileops::RenameCommand(parts.name, newName);
    panels::ChangeDirectory(kept);
    if (!renamed) return;
    p.cursor->entry.name = directory.empty() ? newName : platform::JoinPath(directory, newName);
    loop.post = PostAction::Reread;
}

void RenameCurrent(LoopState& loop) {
    FilePanel& p = *loop.panel;
    if (!IsRealEntry(p.cursor) || p.archiveType != 0) return;
    if (loop.global) {
        RenameInGlobalList(loop);
        return;
    }
    const FileNode* after = p.cursor->next ? p.cursor->next : p.cursor->prev;
    const std::string next = after ? after->entry.name : "";
    std::string newName;
    if (!fileops::RenameCommand(p.cursor->entry.name, newName)) return;
    loop.post = PostAction::Reread;
    loop.placement = 3;
    loop.leftDirectory = next;
    loop.otherAction = 2;
}

void DeleteCurrent(LoopState& loop) {
    FilePanel& p = *loop.panel;
    if (!IsRealEntry(p.cursor) || p.archiveType != 0) return;
    const panels::FileEntry& e = p.cursor->entry;
    const fileops::EntryToDelete entry{e.name, (e.attributes & panels::kAttrDirectory) != 0, e.isLink};
    const bool gone = fileops::DeleteCommand(entry);
    if (entry.isDirectory && !entry.isLink) TreeFollowsDirectoryChange(loop);  // the tree drops the branch
    // A tree delete that stopped part-way may have removed some of it: the list is read again.
    if (gone) {
        DropCurrent(loop);
    } else if (entry.isDirectory && !entry.isLink) {
        loop.post = PostAction::Reread;
        loop.placement = 3;
        loop.leftDirectory = e.name;
    }
    loop.otherAction = 2;
}

void CopyCurrent(LoopState& loop) {
    FilePanel& p = *loop.panel;
    if (!IsRealEntry(p.cursor) || p.archiveType != 0 || (p.cursor->entry.attributes & panels::kAttrDirectory))
        return;
    const int promptCol = (p.window ? p.window->left + 1 : 1) + 5;
    std::string destination;
    if (!fileops::CopyFileCommand(p.cursor->entry.name, OtherPanelDirectory(loop), promptCol, destination))
        return;
    AfterTransfer(loop, destination);
}

void MoveCurrent(LoopState& loop) {
    FilePanel& p = *loop.panel;
    if (!IsRealEntry(p.cursor) || p.archiveType != 0) return;
    std::string destination;
    if (!fileops::MoveCommand(p.cursor->entry.name, p.cursor->entry.attributes, OtherPanelDirectory(loop),
                              destination))
        return;
    DropCurrent(loop);
    AfterTransfer(loop, destination);
}

}  // namespace frame
