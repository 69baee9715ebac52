// The panels' use of the viewer: the file under the cursor viewed as text or hexadecimal dump,
// the autoview window in the other panel's place that follows the cursor, and the fall-back of
// the viewer-program key to the internal viewer.
#include <string>
#include <string_view>

#include "frame/commands.hpp"
#include "frame/panel_loop.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "panels/directory.hpp"
#include "platform/file_system.hpp"
#include "platform/program_path.hpp"
#include "screen/window.hpp"
#include "viewer/autoview.hpp"
#include "viewer/viewer.hpp"

namespace frame {

namespace {

// The entry under the cursor when it is a file the viewer can read: not a directory, not the
// error entry, not an archive member (those are not on disk).
const panels::FileNode* ViewableCursor(const LoopState& loop) {
    const panels::FilePanel& p = *loop.panel;
    const panels::FileNode* node = p.cursor;
    if (!node || panels::IsErrorEntry(node) || p.archiveType != 0) return nullptr;
    if (node->entry.attributes & panels::kAttrDirectory) return nullptr;
    return node;
}

// The autoview window takes the other panel's place: its list window in two lists, else the
// half of the screen the list leaves free.
void OpenAutoviewWindow(LoopState& loop) {
    panels::FilePanel* other = OtherPanel(loop);
    if (other && other != loop.panel && other->window) {
        const screen::TextWindow& w = *other->window;
        viewer::OpenAutoview(loop.autoview, w.left + 1, w.top + 1, w.width, w.height);
        return;
    }
    const Geometry g = ComputeGeometry(loop);
    const int cols = screen::Screen().screenCols;
    const screen::TextWindow* own = loop.panel->window;
    const bool ownOnRight = own && own->left > 0;
    viewer::OpenAutoview(loop.autoview, ownOnRight ? 1 : cols / 2 + 1, g.top,
                         ownOnRight ? cols / 2 : cols - cols / 2, g.height);
}

// What the autoview shows for the entry: its name in the directory with the file's identity,
// size and time, so that a file written meanwhile is shown again; empty for no file.
std::string AutoviewSubject(const LoopState& loop, const panels::FileNode* node) {
    if (!node) return {};
    const std::string name(node->entry.name);
    std::string subject = loop.panel->path + '/' + name;
    platform::FindEntry info;
    if (platform::QueryPathInfo(name, info, 0) == platform::OsError::NoError) {
        subject += screen::FormatText("|%llu:%llu|%llu|%lld.%09ld", static_cast<unsigned long long>(info.device),
                                      static_cast<unsigned long long>(info.inode),
                                      static_cast<unsigned long long>(info.size),
                                      static_cast<long long>(info.modified.tv_sec), info.modified.tv_nsec);
    }
    return subject;
}

// The cells of the window's rectangle on the screen now.
std::vector<screen::Cell> WindowCells(const screen::TextWindow& w) {
    std::vector<screen::Cell> cells;
    for (int row = w.top; row < w.top + w.height; ++row) {
        for (int col = w.left; col < w.left + w.width; ++col) {
            if (screen::OnScreen(col, row)) cells.push_back(screen::CellAt(col, row));
        }
    }
    return cells;
}

}  // namespace

void ViewCurrentFile(LoopState& loop, bool hex) {
    const panels::FileNode* node = ViewableCursor(loop);
    if (!node) return;
    (void)viewer::ViewFile(std::string(node->entry.name), nullptr, viewer::kOwnScreen, hex, nullptr, 1);
}

void ToggleAutoview(LoopState& loop) {
    if (viewer::AutoviewOpen(loop.autoview)) {
        CloseAutoview(loop);
        loop.fullRedraw = true;
        return;
    }
    if (loop.global || Setup().allWindowsOff) return;
    OpenAutoviewWindow(loop);
}

void CloseAutoview(LoopState& loop) {
    viewer::CloseAutoview(loop.autoview);
    loop.autoviewShown.clear();
    loop.autoviewCells.clear();
}

// The window is drawn again when the entry or its file changed, or when something drew over it.
void ShowAutoview(LoopState& loop) {
    if (!viewer::AutoviewOpen(loop.autoview)) return;
    const panels::FileNode* node = ViewableCursor(loop);
    std::string subject = AutoviewSubject(loop, node);
    if (!loop.autoviewCells.empty() && subject == loop.autoviewShown &&
        WindowCells(*loop.autoview.window) == loop.autoviewCells) {
        return;
    }
    viewer::ShowInAutoview(loop.autoview, node ? std::string(node->entry.name) : std::string(),
                           node != nullptr);
    loop.autoviewShown = std::move(subject);
    loop.autoviewCells = WindowCells(*loop.autoview.window);
}

bool RunAutoview(LoopState& loop) {
    if (!viewer::AutoviewOpen(loop.autoview) || loop.panel->layout != panels::kLayoutTwoLists) return false;
    const panels::FileNode* node = ViewableCursor(loop);
    if (!node) return true;
    // The key that ended the viewer is carried out in the panels: '*' (42) closes the window,
    // Down (336) moves to the next entry, 'z' views the file on the whole screen.
    const int key = viewer::RunInAutoview(loop.autoview, std::string(node->entry.name));
    if (key != viewer::kViewDone) Dispatch(loop, key);
    return true;
}

int ViewerProgramFallback(int key) {
    if (key != 'V' && key != 'v' && key != input::ALT_V) return key;
    if (platform::CheckProgramExists(Setup().viewerProgram)) return key;
    return key == input::ALT_V ? input::ALT_Z : 'z';
}

}  // namespace frame
