// The directory tree in the panel run: the tree column of the layouts 1 and 2 with its focus,
// the tree kept in step with the list and with directories made and deleted from it, and the
// stand-alone tree window of the tree command.
#include <string_view>
#include <vector>

#include "frame/panel_loop.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "panels/directory.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "tree/tree_scan.hpp"
#include "tree/tree_window.hpp"
#include "viewer/autoview.hpp"

namespace frame {

namespace {

tree::TreePlace ColumnPlace(const LoopState& loop) {
    const Geometry g = ComputeGeometry(loop);
    const int cols = screen::Screen().screenCols;
    tree::TreePlace place;
    place.col = cols / 2 + 1;
    place.row = g.top;
    place.width = cols - cols / 2;
    place.height = g.height;
    return place;
}

int LayoutOf(const LoopState& loop) { return static_cast<int>(loop.firstPanel->layout); }

tree::DirectoryTree& TreeOf(LoopState& loop) {
    if (!loop.tree) loop.tree = std::make_unique<tree::DirectoryTree>();
    return *loop.tree;
}

}  // namespace

bool HasTreeColumn(const LoopState& loop) {
    const std::uint32_t layout = loop.firstPanel->layout;
    return !loop.global && !Setup().allWindowsOff &&
           (layout == panels::kLayoutTree || layout == panels::kLayoutTreeOriented);
}

void CloseTreeColumn(LoopState& loop) {
    loop.treeShown.clear();
    if (loop.tree) tree::CloseTreeWindow(*loop.tree);
}

void DrawTreeColumn(LoopState& loop) {
    if (!HasTreeColumn(loop)) return;
    // The autoview window lies over the tree: the tree is drawn again once it has closed.
    if (viewer::AutoviewOpen(loop.autoview)) {
        loop.treeShown.clear();
        return;
    }
    // The list's directories are the subdirectories of the marked one: the tree takes them before
    // it is drawn, so that it is drawn once.
    tree::DirectoryTree& t = TreeOf(loop);
    if (t.drive != platform::DriveLetter(platform::DriveOfPath(loop.panel->path)) || t.root.name.empty()) {
        tree::LoadTree(t, tree::kLoadFromFile, LayoutOf(loop));
    }
    TreeFollowsList(loop);
    int resultKey = 0;
    (void)tree::OpenTreeWindow(loop.panel->path, tree::kTreeDrawOnly, true, t, resultKey, LayoutOf(loop),
                               ColumnPlace(loop));
    loop.treeShown = loop.panel->path;
}

int RunTreeFocus(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    int resultKey = 0;
    std::optional<std::string> chosen;
    {
        // The tree column with the focus is a wait of the panels: it goes dark like the list.
        const input::DarkScreenGuard dark(Setup().screenSaverMinutes);
        chosen = tree::OpenTreeWindow(p.path, tree::kTreeFocus, true, TreeOf(loop), resultKey, LayoutOf(loop),
                                      ColumnPlace(loop));
    }
    // RETURN hands the chosen directory to the list and the focus back to it.
    if (chosen && resultKey == input::TAB) (void)panels::ChangeDirectory(*chosen);
    const std::string now = platform::CurrentDirectory();
    loop.treeShown = now;
    // The loop takes its follow-up from the panel's request once the key is read.
    if (now != p.path) {
        p.requestedAction = static_cast<std::uint32_t>(PostAction::Reread);
        loop.placement = 0;
    }
    switch (resultKey) {
        case input::TAB:
            loop.treeFocus = false;
            return 0;
        case keys::CTRL_R:
        case tree::kTreeAccessError:
            return 0;
        default:
            return resultKey;
    }
}

void TreeFollowsList(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    if (!loop.tree || !HasTreeColumn(loop) || p.layout != panels::kLayoutTree || p.archiveType != 0) return;
    if (p.mask != "*.*" && p.mask != "*") return;  // a mask may hide directories
    std::vector<std::string> names;
    for (const panels::FileNode* n = *p.list; n; n = n->next) {
        if (panels::IsErrorEntry(n) || !(n->entry.attributes & panels::kAttrDirectory)) continue;
        const std::string_view name = n->entry.name.view();
        if (name == ".." || n->entry.isLink) continue;
        names.emplace_back(name);
    }
    // An unreadable directory lists ".." alone: that tells nothing about its subdirectories.
    if (*p.list && panels::IsErrorEntry(*p.list)) return;
    tree::DirectoryTree& t = *loop.tree;
    if (t.drive != platform::DriveLetter(platform::DriveOfPath(p.path))) return;  // the column loads that drive
    if (!tree::FindNodeByPath(t, p.path)) tree::ReadTowards(t, p.path);
    if (tree::SyncChildren(t, p.path, std::move(names))) loop.treeShown.clear();
}

void TreeFollowsDirectoryChange(LoopState& loop) {
    if (!loop.tree || !HasTreeColumn(loop)) return;
    if (tree::TreeNode* node = tree::FindNodeByPath(*loop.tree, loop.panel->path)) {
        if (tree::RefreshChildren(*loop.tree, node)) loop.treeShown.clear();
    }
}

void TreeCommand(LoopState& loop) {
    if (HasTreeColumn(loop)) {
        if (!viewer::AutoviewOpen(loop.autoview)) loop.treeFocus = true;
        return;
    }
    panels::FilePanel& p = *loop.panel;
    const Geometry g = ComputeGeometry(loop);
    tree::TreePlace place;
    place.col = p.window ? p.leftCol : 1;
    place.row = g.top;
    place.width = p.window ? p.width : screen::Screen().screenCols / 2;
    place.height = std::max(std::min(g.height, screen::Screen().screenRows - 3 - g.top + 1), 3);
    tree::DirectoryTree standalone;
    int resultKey = 0;
    DrawCursorLine(p, false);
    const std::optional<std::string> chosen = tree::OpenTreeWindow(p.path, tree::kTreeStandalone, false, standalone,
                                                                   resultKey, LayoutOf(loop), place);
    if (chosen) {
        loop.post = PostAction::Reread;
        loop.placement = 0;
    }
}

}  // namespace frame
