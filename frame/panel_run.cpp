// The panel run and its command loop: panels are created and read, their windows opened, and
// each pass carries out the follow-up action of the last command, reads one key through the
// command line, the key translation and the menu bar, and dispatches it.
#include "frame/panel_run.hpp"

#include <algorithm>
#include <memory>

#include "archive/archive_list.hpp"
#include "archive/archive_type.hpp"
#include "exec/panel_runs.hpp"
#include "exec/user_screen.hpp"
#include "frame/key_bar.hpp"
#include "frame/key_layout.hpp"
#include "frame/panel_loop.hpp"
#include "frame/panel_menus.hpp"
#include "frame/settings.hpp"
#include "frame/setup_dialogs.hpp"
#include "frame/startup.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "menus/menu.hpp"
#include "panels/directory.hpp"
#include "panels/display.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/signals.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "viewer/search.hpp"

namespace frame {

namespace {

int gFileListLevel = 0;
int gGlobalListLevel = 0;
panels::FilePanel* gCurrentPanel = nullptr;

int ScreenGeneration() { return screen::Screen().sizeGeneration; }

std::uint32_t DisplayFormOf(int fileDisplay) {
    return fileDisplay == 1 ? panels::kDisplayFull : fileDisplay == 2 ? panels::kDisplayLong : panels::kDisplayShort;
}

// Makes a start directory current: its full path when it exists, else the current directory stays.
void EnterStartDirectory(const std::string* directory) {
    if (!directory || directory->empty()) return;
    const std::string full = ResolvedPath(*directory);
    platform::FindEntry info;
    if (platform::QueryPathInfo(full, info, 0) != platform::OsError::NoError || !platform::IsDirectory(info)) return;
    panels::ChangeDirectory(full);
}

std::unique_ptr<panels::FilePanel> NewPanel(std::uint32_t layout) {
    auto panel = std::make_unique<panels::FilePanel>();
    panel->layout = layout;
    panel->displayFlags = DisplayFormOf(Setup().fileDisplay);
    panel->path = platform::CurrentDirectory();
    panel->mask = "*.*";
    return panel;
}

void FreePanel(panels::FilePanel* panel) {
    if (!panel) return;
    panels::FreeList(*panel->list);
}

// Runs the command loop on a run's panels, then returns to the directory the run started in when
// an outer loop goes on, and frees the panels.
int RunAndFree(int mode, std::unique_ptr<panels::FilePanel> first, const std::string& saved) {
    std::string mask = first->mask;
    const int result = CommandLoop(mode, mask, *first->list, *first);
    if (FileListLevel() >= 1) panels::ChangeDirectory(saved);
    std::unique_ptr<panels::FilePanel> second(first->next);
    FreePanel(second.get());
    FreePanel(first.get());
    return result;
}

int DriveIndexOf(const std::string& path) {
    const int drive = platform::DriveOfPath(path);
    return drive >= 1 && drive <= 26 ? drive - 1 : 2;
}

// The name the cursor stands on, for the drive's remembered-name slot.
void RememberCursor(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    if (p.cursor) loop.remembered[DriveIndexOf(p.path)] = p.cursor->entry.name;
}

void PlaceAfterReread(LoopState& loop, panels::FilePanel& panel) {
    panels::FileNode* head = *panel.list;
    panels::FileNode* target = nullptr;
    if (loop.placement == 3 && !loop.leftDirectory.empty()) {
        target = FindNodeByName(head, loop.leftDirectory);
    } else if (loop.placement == 1 || loop.placement == 2) {
        target = FindNodeByName(head, loop.remembered[DriveIndexOf(panel.path)]);
    }
    PlaceCursorOn(panel, target);
    loop.placement = 0;
    loop.leftDirectory.clear();
}

void DrawLoopScreen(LoopState& loop) {
    panels::FilePanel* first = loop.firstPanel;
    panels::FilePanel* second = first->next;
    for (panels::FilePanel* p : {first, second}) {
        if (!p || !p->window) continue;
        // While the partner shows the drive state in this window, its list stays hidden.
        const panels::FilePanel* partner = p == first ? second : first;
        if (partner && (partner->displayFlags & panels::kDisplayStatePanel)) continue;
        // The frame too: the state panel may have drawn its own into this window.
        screen::SetWindowTitle(p->window, p->window->title);
        DrawPanelList(*p, FileListLevel(), p == loop.panel);
    }
    DrawTreeColumn(loop);
    if (Option(13)) (void)menus::RunMenuBar(PanelMenuBar(), true, 0);
}

// Reads the list of a panel of the current directory again: an archive panel from its archive,
// else a refresh keeping the marks, or a full read when the directory changed.
void ReloadPanelList(panels::FilePanel& panel, bool keepMarks) {
    const std::string now = platform::CurrentDirectory();
    const bool changed = now != panel.path;
    panel.path = now;
    if (panel.archiveType != 0) {
        archive::ReadArchiveList(*panel.list, panel);
    } else if (keepMarks && !changed) {
        panels::RefreshDirectory(*panel.list, panel.mask, panel);
    } else {
        panels::ReadDirectory(*panel.list, panel.mask, panel);
    }
    BuildSearchSpec(panel);
}

// The other panel's follow-up: re-read it when asked, then come back to this panel.
void CarryOutOtherAction(LoopState& loop) {
    panels::FilePanel* other = OtherPanel(loop);
    int action = loop.otherAction;
    loop.otherAction = 0;
    if (!other || other == loop.panel || loop.global || loop.panel->layout != panels::kLayoutTwoLists) return;
    if (action == 2) action = other->path == loop.panel->path ? 1 : 0;
    if (action != 1 && action != 3) return;
    if (!EnterPanelDirectory(*other)) return;
    // The refresh may free the nodes the other panel's cursor and view point to: find its entry again.
    const std::string cursorName = other->cursor ? other->cursor->entry.name.str() : "";
    ReloadPanelList(*other, true);
    PlaceCursorOn(*other, FindNodeByName(*other->list, cursorName));
    DrawPanelList(*other, FileListLevel(), false);
    EnterPanelDirectory(*loop.panel);
}

// listed: the directory the panel's list was read from, before this pass took the current one.
void CarryOutPostAction(LoopState& loop, const std::string& listed) {
    panels::FilePanel& p = *loop.panel;
    PostAction post = loop.post;
    loop.post = PostAction::None;
    if (post == PostAction::None) return;
    if (post != PostAction::Redraw) {
        const int drive = platform::DriveOfPath(p.path);
        if (platform::SelectDrive(drive) != platform::OsError::NoError) {
            platform::SelectDrive(3);
            loop.fullRedraw = true;
            screen::MessageBox("Drive not ready");
        }
    }
    if (post == PostAction::NestedRunEnded) {
        panels::ChangeDirectory(p.path);
        post = PostAction::Reread;
    }
    if (post == PostAction::CheckDrive) {
        panels::QueryDriveInfo(0, p.drive);
        if (platform::CurrentDirectory() == p.path) return;
        post = PostAction::Reread;
    }
    switch (post) {
        case PostAction::Reread:
            // Marks are kept only when the list is read again in the same directory.
            p.path = listed;
            RereadPanel(loop, p, true);
            break;
        case PostAction::Recount:
            panels::Recount(*p.list, p);
            break;
        case PostAction::Resort:
            panels::ResortList(*p.list);
            PlaceCursorOn(p, p.cursor);
            break;
        default:
            break;
    }
    DrawPanelList(p, FileListLevel());
}

// The command window: the command line and the key bar below the panels. Without it the panels
// reach the bottom of the screen and the keys go straight to the panels' commands.
bool CommandWindowShown() { return Setup().commandWindowOff == 0; }

// Reads one key, through the command line when the command window is shown.
int ReadPanelKey(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    const Geometry g = ComputeGeometry(loop);
    const bool commandWindow = CommandWindowShown();
    if (commandWindow) DrawKeyBar(loop.userPage);
    std::vector<screen::MouseArea> areas;
    // Area fields are bytes, and rows above 100 count from the bottom: larger screens clip the areas.
    const auto col = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 254)); };
    const auto row = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 100)); };
    if (p.window) {
        const screen::TextWindow& w = *p.window;
        areas.push_back({col(w.left + 1), row(w.top + 1), col(w.left + w.width - 2), row(w.top + p.entriesPerColumn),
                         screen::kMouseListClick, screen::kMouseListRightClick, 0});
    }
    if (panels::FilePanel* other = OtherPanel(loop); other && other != &p && other->window) {
        const screen::TextWindow& w = *other->window;
        areas.push_back({col(w.left), row(w.top), col(w.left + w.width - 1), row(w.top + w.height - 1), input::TAB,
                         input::TAB, 0});
    }
    if (loop.tree && loop.tree->window) {
        const screen::TextWindow& w = *loop.tree->window;
        areas.push_back({col(w.left), row(w.top), col(w.left + w.width - 1), row(w.top + w.height - 1), input::TAB,
                         input::TAB, 0});
    }
    if (commandWindow) AddKeyBarAreas(areas);
    areas.push_back(screen::kMouseAreaEnd);
    input::MouseAreaGuard guard(areas.data());
    const input::DarkScreenGuard dark(Setup().screenSaverMinutes);
    const int kind = Setup().allWindowsOff ? 2 : 3;
    if (!commandWindow) screen::SetCursorShape(screen::CursorKind::Hidden);
    int key = 0;
    for (;;) {
        key = commandWindow ? input::CommandLine(loop.commandLine, p.path, 1, g.commandRow,
                                                 screen::Screen().screenCols, 260, kind)
                            : input::ReadKey();
        // A new size (also one that came while a box or menu waited): the next pass lays the
        // windows out for it.
        if (key == input::KEY_SHIFT_CHANGE && (input::TakeResize() || loop.screenGeneration != ScreenGeneration())) {
            key = 0;
            break;
        }
        if (key != input::KEY_SHIFT_CHANGE && key != input::KEY_IDLE) break;
        if (platform::BreakRequest() == 2) {
            key = 0;  // the pass asks about the break from outside
            break;
        }
        if (commandWindow) DrawKeyBar(loop.userPage);
    }
    screen::SetCursorShape(screen::CursorKind::Hidden);
    // Without the command window there is no command line for the history and Ctrl-J to fill.
    if (!commandWindow && (key == input::CTRL_E || key == keys::CTRL_X || key == keys::CTRL_J)) key = 0;
    return key;
}

// Clicks on the list: the cursor goes to the entry under the pointer.
panels::FileNode* NodeUnderPointer(panels::FilePanel& panel, int& index) {
    if (!panel.window) return nullptr;
    const int col = screen::Mouse().clickCol - panel.window->left - 1;
    const int row = screen::Mouse().clickRow - panel.window->top - 1;
    if (col < 0 || row < 0 || row >= panel.entriesPerColumn || panel.columnWidth <= 0) return nullptr;
    // Beyond the last column (the scroll bar of a one-column form) there is no entry.
    if (col / panel.columnWidth >= ListColumns(panel)) return nullptr;
    const int rel = (col / panel.columnWidth) * panel.entriesPerColumn + row;
    panels::FileNode* node = panel.topNode;
    index = panel.topIndex;
    for (int i = 0; i < rel && node; ++i, ++index) node = node->next;
    return node;
}

int HandleMouseKey(LoopState& loop, int key) {
    panels::FilePanel& p = *loop.panel;
    if (key != screen::kMouseListClick && key != screen::kMouseListRightClick && key != screen::kMouseListDoubleClick &&
        key != 0x7D0D) {
        return key;
    }
    int index = 0;
    panels::FileNode* node = NodeUnderPointer(p, index);
    if (!node) return 0;
    const bool directory = (node->entry.attributes & panels::kAttrDirectory) != 0;
    if (key == screen::kMouseListRightClick || (key == 0x7D0D && directory)) {
        if (node->entry.name != ".." && !panels::IsErrorEntry(node)) {
            node->marks ^= panels::kMarkSelected;
            panels::Recount(*p.list, p);
            DrawPanelList(p, FileListLevel());
        }
        return 0;
    }
    DrawCursorLine(p, false);
    p.cursor = node;
    p.cursorIndex = index;
    ClampView(p);
    DrawCursorLine(p, true);
    panels::DrawPanelFigures(FiguresWindow(p), p.cursor, p, FileListLevel());
    if (key == screen::kMouseListDoubleClick) return directory ? input::RETURN : 'q';
    if (key == 0x7D0D) return 'o';
    return 0;
}

bool ToggleStatePanel(panels::FilePanel& panel) {
    panel.displayFlags ^= panels::kDisplayStatePanel;
    const bool on = (panel.displayFlags & panels::kDisplayStatePanel) != 0;
    if (on) panels::DrawStatePanel(panel);
    return on;
}

void InstallHooks() {
    Hooks().toggleAllWindows = exec::RunAllWindowsOff;
    Hooks().toggleStatePanel = ToggleStatePanel;
    SetSetupDispatcher(SetupDispatch);
    exec::InstallRunHooks();
}

// The outermost loop lies on a background window; after a new screen size every loop lays its
// own, since the windows of the loops below it were laid out for the old size.
void OpenBackground(LoopState& loop, bool always = false) {
    if (!always && gFileListLevel + gGlobalListLevel != 1) return;
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::background);
    (void)screen::OpenWindow(loop.background, 1, 1, screen::Screen().screenCols, screen::Screen().screenRows, attr, attr,
                             screen::kStylePattern);
}

void CloseBackground(LoopState& loop) {
    if (!loop.background) return;
    screen::DestroyWindow(loop.background);
    loop.background = nullptr;
}

// The terminal changed its size: every window of the loop is opened again for the new one.
void RebuildLoopScreen(LoopState& loop) {
    screen::BeginDeferredRefresh(2);
    input::CloseCommandLine();
    const bool autoview = viewer::AutoviewOpen(loop.autoview);
    CloseAutoview(loop);
    CloseLoopWindows(loop);
    CloseBackground(loop);
    loop.screenGeneration = ScreenGeneration();
    OpenBackground(loop, true);
    OpenLoopWindows(loop);
    for (panels::FilePanel* panel : {loop.firstPanel, loop.firstPanel->next}) {
        if (panel) PlaceCursorOn(*panel, panel->cursor);
    }
    DrawLoopScreen(loop);
    if (autoview) ToggleAutoview(loop);
    screen::EndDeferredRefresh(2);
    screen::ShowAll();
}

void OnePass(LoopState& loop) {
    if (loop.screenGeneration != ScreenGeneration()) RebuildLoopScreen(loop);
    panels::FilePanel& p = *loop.panel;
    if (p.window) p.window->helpContext = kHelpPanels;
    gCurrentPanel = &p;
    const std::string listed = p.path;
    p.path = platform::CurrentDirectory();
    CarryOutOtherAction(loop);
    CarryOutPostAction(loop, listed);
    if (loop.fullRedraw) {
        loop.fullRedraw = false;
        DrawLoopScreen(loop);
    }
    BuildSearchSpec(p);
    ClampView(p);
    DrawCursorLine(p, true);
    RememberCursor(loop);
    panels::DrawPanelFigures(FiguresWindow(p), p.cursor, p, FileListLevel());
    if (HasTreeColumn(loop) && loop.treeShown != p.path && !loop.treeFocus) DrawTreeColumn(loop);
    AskAbortOnBreak();
    ShowAutoview(loop);

    int key = loop.treeFocus && HasTreeColumn(loop) ? RunTreeFocus(loop) : ReadPanelKey(loop);
    if (key == input::KEY_SHIFT_CHANGE) key = 0;  // the tree column saw a new size: the next pass lays it out
    key = TranslateLayoutKey(key, loop.commandLine, p.cursor, p, loop.userPage != 0);
    if (key != 0 && IsMenuBarHotkey(key)) {
        const int code = menus::RunMenuBar(PanelMenuBar(), false, key);
        if (Option(13)) (void)menus::RunMenuBar(PanelMenuBar(), true, 0);
        key = code;
        if (key == kCmdWindowOnOff || key == kCmdWindowBigSmall || key == kCmdAllWindowsOff) {
            key = TranslateLayoutKey(MenuCodeToKey(key), loop.commandLine, p.cursor, p, loop.userPage != 0);
        }
    }
    loop.post = static_cast<PostAction>(p.requestedAction);
    p.requestedAction = 0;
    if (p.pendingCommand == static_cast<std::uint32_t>(kCmdRestart)) {
        key = kCmdRestart;
        p.pendingCommand = 0;
    }
    if (key != 0) key = TranslateMenuCommand(key, p);
    key = HandleMouseKey(loop, key);
    key = ViewerProgramFallback(key);
    if (key != 0) Dispatch(loop, key);
}

}  // namespace

int FileListLevel() { return gFileListLevel; }
int GlobalListLevel() { return gGlobalListLevel; }
panels::FilePanel* CurrentPanel() { return gCurrentPanel; }

panels::FilePanel* OtherPanel(LoopState& loop) {
    panels::FilePanel* p = loop.panel;
    if (p->next) return p->next;
    if (p->prev) return p->prev;
    return p;
}

bool EnterPanelDirectory(panels::FilePanel& panel) {
    const int drive = platform::DriveOfPath(panel.path);
    if (drive != platform::CurrentDrive() && platform::SelectDrive(drive) != platform::OsError::NoError) {
        screen::MessageBox("Drive not ready");
        return false;
    }
    if (panels::ChangeDirectory(panel.path) == 0) return true;
    // The directory is gone (or closed): the nearest one above it.
    return platform::SetNearestDirectory(panel.path) == platform::OsError::NoError;
}

// A global list is never read from a directory: each entry is looked up again, and one that is
// gone leaves the list.
void RefreshGlobalList(panels::FilePanel& panel) {
    panels::FileNode* node = *panel.list;
    while (node) {
        panels::FileNode* following = node->next;
        if (panels::RefreshEntry(node, panel) != platform::OsError::NoError) {
            panels::FileNode* place = panels::RemoveNode(panel, node);
            if (place == node) break;  // the last one stays as ".."
        }
        node = following;
    }
    panels::Recount(*panel.list, panel);
}

void RereadPanel(LoopState& loop, panels::FilePanel& panel, bool keepMarks) {
    if (loop.global) {
        // The cursor's node may go: the cursor finds its entry again by name.
        const std::string cursorName = panel.cursor ? std::string(panel.cursor->entry.name) : std::string();
        panel.cursor = nullptr;
        panels::ApplyGlobalMask(panel);
        RefreshGlobalList(panel);
        PlaceCursorOn(panel, FindNodeByName(*panel.list, cursorName));
        BuildSearchSpec(panel);
        return;
    }
    ReloadPanelList(panel, keepMarks);
    PlaceAfterReread(loop, panel);
    if (&panel == loop.firstPanel) TreeFollowsList(loop);
}

panels::FilePanel* EnsureSecondPanel(LoopState& loop) {
    panels::FilePanel* first = loop.firstPanel;
    if (first->next) return first->next;
    auto second = NewPanel(panels::kLayoutTwoLists);
    second->displayFlags = first->displayFlags & panels::kDisplayFormBits;
    second->prev = first;
    first->next = second.release();
    panels::ReadDirectory(*first->next->list, first->next->mask, *first->next);
    return first->next;
}

void OpenLoopWindows(LoopState& loop) {
    const int cols = screen::Screen().screenCols;
    const int half = cols / 2;
    panels::FilePanel* first = loop.firstPanel;
    if (Setup().allWindowsOff) return;
    if (loop.global) {
        OpenListWindow(loop, *first, 1, cols - 15);
        OpenInfoWindow(loop);
        return;
    }
    switch (first->layout) {
        case panels::kLayoutSingle:
            OpenListWindow(loop, *first, half + 1, half);
            break;
        case panels::kLayoutTwoLists: {
            OpenListWindow(loop, *first, 1, half);
            panels::FilePanel* second = EnsureSecondPanel(loop);
            OpenListWindow(loop, *second, half + 1, half);
            break;
        }
        default:
            OpenListWindow(loop, *first, 1, half);  // the tree column opens when it is drawn
            break;
    }
}

void CloseLoopWindows(LoopState& loop) {
    panels::FilePanel* first = loop.firstPanel;
    panels::FilePanel* second = first->next;
    // The upper window of the stack first.
    CloseInfoWindow(loop);
    CloseTreeColumn(loop);
    if (second) CloseListWindow(*second);
    CloseListWindow(*first);
}

void SwitchPanels(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    if (HasTreeColumn(loop)) {
        if (!viewer::AutoviewOpen(loop.autoview)) loop.treeFocus = !loop.treeFocus;
        return;
    }
    if (p.layout != panels::kLayoutTwoLists || loop.global) return;
    panels::FilePanel* other = p.next ? p.next : p.prev;
    if (!other) other = EnsureSecondPanel(loop);
    DrawCursorLine(p, false);
    RememberCursor(loop);
    loop.panel = other;
    if (!EnterPanelDirectory(*other)) {
        loop.panel = &p;
        EnterPanelDirectory(p);
        return;
    }
    // Its directory was gone: the panel shows the one it went to instead.
    if (platform::CurrentDirectory() != other->path) {
        loop.post = PostAction::Reread;
        loop.placement = 0;
    }
    gCurrentPanel = other;
}

void CycleLayout(LoopState& loop) {
    panels::FilePanel* first = loop.firstPanel;
    if (Setup().allWindowsOff || loop.global || viewer::AutoviewOpen(loop.autoview)) return;
    // 0 -> 1 (list and tree), 1 or 2 -> 3 (two lists), 3 -> 0.
    const std::uint32_t was = first->layout;
    const std::uint32_t next = was == panels::kLayoutSingle ? panels::kLayoutTree
                               : was == panels::kLayoutTwoLists ? panels::kLayoutSingle
                                                                : panels::kLayoutTwoLists;
    loop.treeFocus = false;
    DrawCursorLine(*loop.panel, false);
    CloseLoopWindows(loop);
    if (loop.panel != first) {
        loop.panel = first;
        EnterPanelDirectory(*first);
    }
    first->layout = next;
    if (first->next) first->next->layout = next;
    Setup().panelLayout = static_cast<std::uint16_t>(next);
    // The tree-oriented list holds no directories: leaving it, the list is read with them again.
    if (was == panels::kLayoutTreeOriented) loop.post = PostAction::Reread;
    OpenLoopWindows(loop);
    DrawLoopScreen(loop);
}

int CommandLoop(int mode, std::string& mask, panels::FileNode*& head, panels::FilePanel& panel) {
    if (gFileListLevel + gGlobalListLevel >= kMaxNestedLoops) return 0;
    InstallHooks();
    LoopState loop;
    loop.mode = mode;
    loop.panel = &panel;
    loop.firstPanel = &panel;
    loop.mask = &mask;
    loop.global = (panel.displayFlags & panels::kDisplayGlobal) != 0;
    panel.list = &head;
    int& level = loop.global ? gGlobalListLevel : gFileListLevel;
    ++level;
    loop.title = screen::FormatText("%s Nr. %d", loop.global ? "Global List" : " Files ", level);
    panel.mask = mask;
    panels::FilePanel* previousCurrent = gCurrentPanel;
    gCurrentPanel = &panel;

    loop.screenGeneration = ScreenGeneration();
    OpenBackground(loop);
    OpenLoopWindows(loop);
    PlaceCursorOn(panel, head);
    if (panel.next) PlaceCursorOn(*panel.next, *panel.next->list);
    DrawLoopScreen(loop);
    // Settings saved with all windows off: the mode starts over the panels just opened.
    if (Setup().allWindowsOff && Hooks().toggleAllWindows) {
        Setup().allWindowsOff = 0;
        Dispatch(loop, Hooks().toggleAllWindows(panel));
    }

    while (!loop.quit) OnePass(loop);

    input::CloseCommandLine();
    CloseAutoview(loop);
    CloseLoopWindows(loop);
    CloseBackground(loop);
    WritePreviousDirectories(loop.firstPanel->path, loop.firstPanel->next ? loop.firstPanel->next->path : std::string());
    --level;
    gCurrentPanel = previousCurrent;
    return loop.result;
}

int OpenArchivePanel(int mode, int layout, const std::string& archiveName) {
    const int type = archive::ArchiveType(archiveName);
    if (type == archive::kNotArchive) return 0;
    const std::string saved = platform::CurrentDirectory();
    // The archive's name ends at the first "/" of the mask, so an archive named by a path (an
    // entry of a global list, an absolute name) is opened from its own directory.
    std::string name = archiveName;
    if (const std::size_t slash = archiveName.rfind('/'); slash != std::string::npos) {
        const std::string directory = slash == 0 ? "/" : archiveName.substr(0, slash);
        if (platform::SetCurrentDirectory(directory) != platform::OsError::NoError) return 0;
        name = archiveName.substr(slash + 1);
    }
    auto first = NewPanel(static_cast<std::uint32_t>(layout));
    first->archiveType = static_cast<std::uint32_t>(type);
    first->mask = name + "/*.*";
    archive::ReadArchiveList(*first->list, *first);
    if (layout == static_cast<int>(panels::kLayoutTwoLists)) {
        auto second = NewPanel(panels::kLayoutTwoLists);
        second->displayFlags = first->displayFlags;
        panels::ReadDirectory(*second->list, second->mask, *second);
        second->prev = first.get();
        first->next = second.release();
    }
    return RunAndFree(mode, std::move(first), saved);
}

int PanelRun(int mode, int layout, const std::string* left, const std::string* right) {
    viewer::SharedSearch().text.clear();  // every panel run starts without a search text
    const std::string saved = platform::CurrentDirectory();
    auto first = NewPanel(static_cast<std::uint32_t>(layout));
    EnterStartDirectory(left);
    first->path = platform::CurrentDirectory();
    panels::ReadDirectory(*first->list, first->mask, *first);
    if (layout == static_cast<int>(panels::kLayoutTwoLists)) {
        auto second = NewPanel(panels::kLayoutTwoLists);
        second->displayFlags = first->displayFlags;
        EnterStartDirectory(right);
        second->path = platform::CurrentDirectory();
        // Both panels in one directory: the directory is read once.
        if (second->path == first->path && second->mask == first->mask && !panels::DirectoryTrace() &&
            panels::SearchAttributes(second.get()) == panels::SearchAttributes(first.get())) {
            panels::CopyDirectoryList(*second->list, *second, *first);
        } else {
            panels::ReadDirectory(*second->list, second->mask, *second);
        }
        second->prev = first.get();
        first->next = second.release();
        panels::ChangeDirectory(first->path);
    }
    return RunAndFree(mode, std::move(first), saved);
}

}  // namespace frame
