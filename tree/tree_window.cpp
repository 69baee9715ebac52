// The tree window: drawing the visible part of the tree list, its key window and click areas, and
// the key loop of every call mode.
#include "tree/tree_window.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "fileops/delete.hpp"
#include "fileops/paths.hpp"
#include "frame/commands.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "panels/drive_window.hpp"
#include "panels/file_list.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tree/tree_file.hpp"
#include "tree/tree_scan.hpp"

namespace tree {

namespace {

constexpr int kColumnStyle = screen::kStyleSingle | screen::kStyleClear | screen::kStyleVerticalBar;  // 274
constexpr int kBoxStyle = screen::kStyleDouble | screen::kStyleClear | screen::kStyleVerticalBar;     // 273
constexpr int kKeyWindowStyle = screen::kStyleClear;                                                  // 16
constexpr const char* kKeyLabels =
    " ^1Help   ^2       ^3Read  ^4Search^5Expand^6Collaps ^7MkDir  ^8Delete  ^9PullDn  ^1^0    ";
// The key each label of the key line gives when clicked, in the order of the labels.
constexpr int kLabelKeys[] = {',', 0x16E, input::F3, input::F4, '+', '-', input::F2, input::DEL, input::F9, input::ESC};
constexpr int kOptionRefreshWithoutQuestion = 6;
constexpr std::size_t kMaxSearch = 40;
constexpr int kPauseUnits = 10;  // 320 ms

// Keys of the tree window that the key reader has no name for.
constexpr int ALT_F2 = 0x169;
constexpr int ALT_F7 = 0x16E;
constexpr int ALT_F9 = 0x170;
constexpr int SH_F3 = 0x156;
constexpr int CTRL_R = 0x412;
constexpr int CTRL_ENTER = 0x40A;
constexpr int CTRL_BACKSPACE = 0x47F;
constexpr int PAD_STAR = 0x372A;
constexpr int PAD_MINUS = 0x4A2D;
constexpr int PAD_PLUS = 0x4E2B;

bool PanelLayout(int layout) { return layout == 1 || layout == 2; }

class WindowSelection {
  public:
    explicit WindowSelection(screen::TextWindow* window) : previous_(screen::CurrentWindow()) {
        screen::SelectWindow(window);
    }
    ~WindowSelection() { screen::SelectWindow(previous_); }
    WindowSelection(const WindowSelection&) = delete;
    WindowSelection& operator=(const WindowSelection&) = delete;

  private:
    screen::TextWindow* previous_;
};

struct View {
    View(DirectoryTree& t, int m, int l) : tree(t), mode(m), layout(l) {}
    DirectoryTree& tree;
    int mode;
    int layout;
    TreeNode* cursor = nullptr;
    TreeNode* top = nullptr;
    std::string search;
    std::string startDirectory;
    int resultKey = 0;
    bool done = false;
    std::optional<std::string> result;
    int generation = screen::Screen().sizeGeneration;  // the screen size the window was drawn for

    int Rows() const { return std::max(tree.window->height - 2, 1); }
};

void DrawLine(const View& v, const TreeNode* node, int row, bool cursor) {
    screen::TextWindow* w = v.tree.window;
    const int interior = w->width - 2;
    screen::WriteField("", 1, row, interior - 1, screen::kFieldPad);
    if (!node) return;
    const int prefix = 2 * node->level + 2;
    screen::WriteField(node->graphics, 1, row, std::min(prefix, interior) - 1, 0);
    const int nameCol = prefix + 1;
    const int room = interior - nameCol + 1;
    const int cells = std::min(screen::TextLength(node->name) + 1, room);
    if (cells <= 0) return;
    const std::uint8_t attr = cursor ? screen::Colour(screen::ColourSlot::selectedFiles) : w->textAttr;
    screen::WriteFieldAttr(node->name, nameCol, row, cells - 1, screen::kFieldPad, attr);
}

void DrawScrollBar(const View& v) {
    const int count = std::max(v.tree.count, 1);
    const int index = IndexOfNode(v.cursor);
    screen::DrawScrollBars(v.tree.window, count > 1 ? std::min(index * 100 / (count - 1), 100) : 0);
}

void DrawAll(const View& v) {
    WindowSelection selection(v.tree.window);
    screen::BeginDeferredRefresh(2);
    const TreeNode* node = v.top;
    for (int row = 1; row <= v.Rows(); ++row) {
        DrawLine(v, node, row, node && node == v.cursor);
        if (node) node = node->next;
    }
    DrawScrollBar(v);
    screen::EndDeferredRefresh(2);
    screen::ShowWindowArea(*v.tree.window);
}

// The row of a node inside the window when it is visible, else 0.
int VisibleRow(const View& v, const TreeNode* node) {
    const TreeNode* n = v.top;
    for (int row = 1; n && row <= v.Rows(); ++row, n = n->next) {
        if (n == node) return row;
    }
    return 0;
}

// Puts the top so that the cursor stands on row (fewer rows above it near the start).
void PlaceOnRow(View& v, int row) {
    row = std::clamp(row, 1, v.Rows());
    int steps = 0;
    v.top = MoveNodes(v.cursor, -(row - 1), &steps);
    v.tree.cursorRow = steps + 1;
}

// The row a cursor that left the visible part goes to.
int RowAfterJump(const View& v, int previousRow) {
    if (v.cursor->level == 0) return 1;
    if (PanelLayout(v.layout)) return previousRow;
    return 2;
}

void MoveTo(View& v, TreeNode* target) {
    if (!target || target == v.cursor) return;
    TreeNode* old = v.cursor;
    const int oldRow = VisibleRow(v, old);
    v.cursor = target;
    if (const int row = VisibleRow(v, target)) {
        v.tree.cursorRow = row;
        WindowSelection selection(v.tree.window);
        if (oldRow) DrawLine(v, old, oldRow, false);
        DrawLine(v, target, row, true);
        DrawScrollBar(v);
        return;
    }
    PlaceOnRow(v, RowAfterJump(v, oldRow ? oldRow : v.tree.cursorRow));
    DrawAll(v);
}

// After a change of the list: the cursor on node, drawn again.
void Reposition(View& v, TreeNode* node) {
    v.cursor = node ? node : &v.tree.root;
    const int row = v.cursor->level == 0 ? 1 : PanelLayout(v.layout) ? v.tree.cursorRow : 2;
    PlaceOnRow(v, row);
    DrawAll(v);
}

// Whether a tree that no longer matches the disk is read again: without a question when "Refresh
// tree automatic without question" is on, after one otherwise.
bool ReadAgainAllowed() {
    return frame::Option(kOptionRefreshWithoutQuestion) ||
           screen::YesNoBox(1, " %s, Read Tree  ? ", " Directory access error ") == 'Y';
}

// The node of the current directory, reading towards it when the tree does not hold it yet; the
// whole tree is read again when the directory lies elsewhere, without a question when "Refresh
// tree automatic without question" is on and after one otherwise. The root when nothing is found.
TreeNode* FindCurrent(DirectoryTree& tree, int layout) {
    const std::string current = platform::CurrentDirectory();
    if (TreeNode* node = FindNodeByPath(tree, current)) return node;
    if (FindNearestAncestor(tree, current)) {
        if (TreeNode* node = ReadTowards(tree, current)) return node;
    }
    if (!ReadAgainAllowed()) return &tree.root;
    TreeScan().recursive = false;
    LoadTree(tree, kLoadScan, layout);
    TreeNode* node = ReadTowards(tree, current);
    return node ? node : &tree.root;
}

void ShowKeyWindow(const View& v) {
    screen::TextWindow* k = v.tree.keyWindow;
    if (!k) return;
    WindowSelection selection(k);
    const int cols = k->width;
    const int pathRow = v.mode == kTreeFocus ? 1 : 2;
    const int labelRow = v.mode == kTreeFocus ? 2 : 3;
    const int searchCol = std::max(cols - 24, 1);
    screen::WriteField(NodePath(v.cursor), 1, pathRow, searchCol - 2, screen::kFieldPad);
    screen::WriteField(screen::FormatText("Search: %-15s", v.search.c_str()), searchCol, pathRow, cols - searchCol,
                       screen::kFieldPad);
    screen::WriteText(1, labelRow, kKeyLabels, cols - 1, screen::kTextNoWrap);
}

void OpenKeyWindow(View& v) {
    if (v.tree.keyWindow) return;
    const int rows = v.mode == kTreeFocus ? 2 : 3;
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::pulldown);
    const int screenRows = screen::Screen().screenRows;
    WindowSelection selection(screen::CurrentWindow());
    (void)screen::OpenWindow(v.tree.keyWindow, 1, screenRows - rows + 1, screen::Screen().screenCols, rows, attr, attr,
                             kKeyWindowStyle);
}

void CloseKeyWindow(DirectoryTree& tree) {
    if (!tree.keyWindow) return;
    screen::DestroyWindow(tree.keyWindow);
    tree.keyWindow = nullptr;
}

std::vector<screen::MouseArea> ClickAreas(const View& v) {
    using screen::MouseAreaCol;
    using screen::MouseAreaRow;
    const screen::TextWindow& w = *v.tree.window;
    std::vector<screen::MouseArea> areas;
    const int bottom = w.top + w.height - 1;
    const int bar = w.left + w.width - 1;
    areas.push_back({MouseAreaCol(bar), MouseAreaRow(w.top + 1), MouseAreaCol(bar), MouseAreaRow(w.top + 1),
                     input::PGUP, 0, screen::kMouseAreaRepeat});
    areas.push_back({MouseAreaCol(bar), MouseAreaRow(w.top + 2), MouseAreaCol(bar), MouseAreaRow(w.top + 2),
                     input::HOME, 0, screen::kMouseAreaPlain});
    areas.push_back({MouseAreaCol(bar), MouseAreaRow(bottom - 2), MouseAreaCol(bar), MouseAreaRow(bottom - 2),
                     input::END, 0, screen::kMouseAreaPlain});
    areas.push_back({MouseAreaCol(bar), MouseAreaRow(bottom - 1), MouseAreaCol(bar), MouseAreaRow(bottom - 1),
                     input::PGDN, 0, screen::kMouseAreaRepeat});
    // With the focus in a panel layout the list area spans the screen: a click beside the tree
    // gives the focus back.
    const int left = v.mode == kTreeFocus ? 0 : w.left + 1;
    const int right = v.mode == kTreeFocus ? screen::Screen().screenCols - 1 : w.left + w.width - 2;
    areas.push_back({MouseAreaCol(left), MouseAreaRow(w.top + 1), MouseAreaCol(right), MouseAreaRow(bottom - 1),
                     screen::kMouseListClick, screen::kMouseListRightClick, screen::kMouseAreaPlain});
    if (const screen::TextWindow* k = v.tree.keyWindow) {
        // Each "^" and digit begins a label, except the "^0" of "^1^0"; the "^"s take no cell.
        const int row = k->top + k->height - 1;
        const std::string_view labels = kKeyLabels;
        int col = 0;
        int label = -1;
        int start = 0;
        const auto close = [&] {
            if (label < 0 || label >= static_cast<int>(std::size(kLabelKeys))) return;
            areas.push_back({MouseAreaCol(start), MouseAreaRow(row), MouseAreaCol(col - 1), MouseAreaRow(row),
                             kLabelKeys[label], 0, screen::kMouseAreaPlain});
        };
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] != '^') {
                ++col;
                continue;
            }
            if (i >= 2 && labels[i - 2] == '^' && labels[i - 1] == '1') continue;
            close();
            ++label;
            start = label == 0 ? 0 : col;
        }
        close();
    }
    areas.push_back(screen::kMouseAreaEnd);
    return areas;
}

int TranslateKey(int key) {
    switch (key) {
        case input::F5: return '+';
        case input::F6: return '-';
        case input::F7: return input::F2;
        case input::F8: return input::DEL;
        case input::ALT_F1:
        case ALT_F2: return ',';
        case ALT_F9: return '.';
        case CTRL_R: return input::F3;
        case input::F2: return ALT_F7;
        default: return key;
    }
}

// The keys that end the window and go to the caller: F3, F4, F9, F10, Ctrl+Enter and the Alt
// letters (as the plain upper-case letter).
int CallerKey(int key) {
    if (key == input::F3 || key == input::F4 || key == input::F9 || key == input::F10 || key == CTRL_ENTER) return key;
    if (key == input::ALT_P || key == input::ALT_D || key == input::ALT_L) return 0;
    return input::AltLetter(key, false);
}

void Finish(View& v, int resultKey, std::optional<std::string> result) {
    v.resultKey = resultKey;
    v.result = std::move(result);
    v.done = true;
}

// RETURN: the stand-alone window changes into the directory; the other modes hand it back.
void Choose(View& v) {
    const std::string path = NodePath(v.cursor);
    if (v.mode == kTreeStandalone) {
        if (platform::SetCurrentDirectory(path) == platform::OsError::NoError) {
            Finish(v, 0, path);
            return;
        }
        // The directory is gone: the tree no longer matches the disk.
        if (ReadAgainAllowed()) {
            TreeScan().recursive = false;
            LoadTree(v.tree, kLoadScan, v.layout);
        }
        Reposition(v, FindCurrent(v.tree, v.layout));
        return;
    }
    (void)platform::SetCurrentDirectory(v.startDirectory);
    Finish(v, input::TAB, path);
}

void Escape(View& v) {
    // The chooser and the stand-alone window end without a directory: Esc picks nothing.
    if (v.mode == kTreeStandalone || v.mode == kTreeChooser) {
        (void)platform::SetCurrentDirectory(v.startDirectory);
        Finish(v, 0, std::nullopt);
        return;
    }
    const std::string path = NodePath(v.cursor);
    (void)platform::SetCurrentDirectory(v.startDirectory);
    Finish(v, v.layout != 0 ? input::ESC : 0, path);
}

void Expand(View& v, int depth) {
    Reposition(v, RereadSubtree(v.tree, v.cursor, depth));
}

void Collapse(View& v) {
    if (v.cursor == &v.tree.root) {
        TreeScan().recursive = false;
        LoadTree(v.tree, kLoadScan, v.layout);
        Reposition(v, &v.tree.root);
        return;
    }
    RemoveDescendants(v.tree, v.cursor);
    RecomputeLinks(v.tree);
    Reposition(v, v.cursor);
}

void MakeDirectory(View& v) {
    std::string name;
    const screen::TextWindow& w = *v.tree.window;
    input::InsertOn();
    if (input::InputBox(name, "Dirname :", w.left + 1, w.top + 1, 22, 260) != input::RETURN) return;
    input::TrimRight(name);
    if (name.empty()) return;
    const std::string path = platform::JoinPath(NodePath(v.cursor), name);
    if (fileops::MakePath(path) != fileops::MakePathResult::Created) {
        screen::MessageBox(" Directory access error ");
        return;
    }
    // The new directory shows under the name it was created with, in its sorted place.
    TreeNode* cursor = v.cursor;
    RefreshChildren(v.tree, cursor);
    Reposition(v, cursor);
}

void DeleteBelow(View& v) {
    const std::string path = NodePath(v.cursor);
    platform::FindEntry info;
    if (platform::QueryPathInfo(path, info, 0) != platform::OsError::NoError || !platform::IsDirectory(info)) return;
    if (screen::YesNoBox(0, " Delete all directories below '%s' ?", path.c_str()) != 'Y') return;
    if (screen::YesNoBox(0, " ATTENTION, ALL FILES AND DIRECTORIES BELOW '%s' WILL BE DELETED !", path.c_str()) != 'Y') {
        return;
    }
    (void)fileops::DeleteSubdirectories(path);
    TreeNode* cursor = v.cursor;
    if (cursor == &v.tree.root) {
        TreeScan().recursive = false;
        LoadTree(v.tree, kLoadScan, v.layout);
    } else {
        // What could not be deleted stays in the tree.
        RemoveDescendants(v.tree, cursor);
        RecomputeLinks(v.tree);
        RefreshChildren(v.tree, cursor);
        SaveTree(v.tree);
    }
    Reposition(v, cursor);
}

void ChangeDrive(View& v) {
    if (panels::ChooseDrive() == 0) return;
    LoadTree(v.tree, kLoadFromFile, v.layout);
    screen::SetWindowTitle(v.tree.window, " " + v.tree.root.name + " ");
    Reposition(v, FindCurrent(v.tree, v.layout));
}

void SearchAgain(View& v) {
    const std::string mask = v.search + "*";
    TreeNode* found = FindByMask(v.cursor->next, mask);
    if (!found) found = FindByMask(&v.tree.root, mask);
    if (!found) {
        platform::ActiveConsole().Beep(3000, 1);
        return;
    }
    MoveTo(v, found);
}

void TypeSearch(View& v, int key) {
    if (v.search.size() >= kMaxSearch) return;
    v.search += static_cast<char>(key);
    const std::string mask = v.search + "*";
    TreeNode* found = FindByMask(v.cursor, mask);
    if (!found) found = FindByMask(&v.tree.root, mask);
    if (!found) {
        v.search.pop_back();
        return;
    }
    MoveTo(v, found);
}

void Click(View& v, int key) {
    const screen::TextWindow& w = *v.tree.window;
    const int col = screen::Mouse().clickCol;
    if (col < w.left || col >= w.left + w.width) {
        if (key == screen::kMouseListClick) Finish(v, input::TAB, std::nullopt);
        return;
    }
    const int row = screen::Mouse().clickRow - w.top;
    if (row < 1 || row > v.Rows()) return;
    int steps = 0;
    TreeNode* node = MoveNodes(v.top, row - 1, &steps);
    if (steps != row - 1) return;
    MoveTo(v, node);
    if (key == screen::kMouseListDoubleClick) Choose(v);
}

// Carries out one key; false when the key is none of the window's own.
bool Act(View& v, int key) {
    TreeNode* c = v.cursor;
    switch (key) {
        case input::DOWN:
        case input::RIGHT: MoveTo(v, c->next); return true;
        case input::UP: MoveTo(v, c->prev); return true;
        case input::LEFT:
        case input::BS: MoveTo(v, ParentNode(c)); return true;
        case input::CTRL_PGUP: MoveTo(v, PreviousSameLevel(c)); return true;
        case input::CTRL_PGDN: MoveTo(v, NextSameLevel(c)); return true;
        case input::PGDN:
        case input::PGUP: {
            const int page = key == input::PGDN ? v.Rows() : -v.Rows();
            TreeNode* target = MoveNodes(c, page);
            if (target != c) {
                v.cursor = target;
                PlaceOnRow(v, target->level == 0 ? 1 : v.tree.cursorRow);
                DrawAll(v);
            }
            return true;
        }
        case input::HOME:
        case CTRL_BACKSPACE: MoveTo(v, &v.tree.root); return true;
        case input::END: MoveTo(v, LastNode(c)); return true;
        case screen::kMouseListClick:
        case screen::kMouseListDoubleClick: Click(v, key); return true;
        case screen::kMouseListRightClick: return true;
        case input::RETURN: Choose(v); return true;
        case input::ESC: Escape(v); return true;
        case input::TAB:
        case input::SH_TAB: Finish(v, input::TAB, std::nullopt); return true;
        case SH_F3: Finish(v, SH_F3, std::nullopt); return true;
        case '+':
        case PAD_PLUS: Expand(v, c->level == 0 ? 2 : 1); return true;
        case '*':
        case PAD_STAR: Expand(v, 0); return true;
        case '-':
        case PAD_MINUS: Collapse(v); return true;
        case input::F3:
            LoadTree(v.tree, kLoadScan, v.layout);
            Reposition(v, FindCurrent(v.tree, v.layout));
            return true;
        case input::F2: MakeDirectory(v); return true;
        case input::DEL: DeleteBelow(v); return true;
        case input::F4: SearchAgain(v); return true;
        case ',': ChangeDrive(v); return true;
        case '?': panels::ShowDriveInformation(); return true;
        case input::ALT_P: WriteTreeText(v.tree, v.startDirectory, "_zb_.tre"); return true;
        case input::ALT_D: v.search.clear(); return true;
        case input::ALT_L:
            if (!v.search.empty()) v.search.pop_back();
            return true;
        case ALT_F7:
        case input::KEY_IDLE:
        case input::KEY_SHIFT_CHANGE: return true;
        default: break;
    }
    if (key >= 32 && key <= 127) {
        TypeSearch(v, key);
        return true;
    }
    return false;
}

// The next key of the loop: in mode 6 each key after the first waits at most the pause, and
// none (0) ends the window so that the list follows the cursor.
int NextKey(View& v, bool first) {
    for (;;) {
        const int key = v.mode == kTreeFocus && !first ? screen::DelayUnlessKey(kPauseUnits) : input::ReadKey();
        // A SIGINT from outside is asked about at once, as the panels do.
        if (key == input::KEY_SHIFT_CHANGE && frame::AskAbortOnBreak()) continue;
        if (key == input::KEY_SHIFT_CHANGE && v.mode == kTreeFocus &&
            (input::TakeResize() || v.generation != screen::Screen().sizeGeneration)) {
            return key;
        }
        if (key != input::KEY_IDLE && key != input::KEY_SHIFT_CHANGE) return key;
        if (v.mode == kTreeFocus && !first) return 0;
    }
}

void RunLoop(View& v) {
    bool first = true;
    while (!v.done) {
        std::vector<screen::MouseArea> areas = ClickAreas(v);
        screen::MouseAreaGuard guard(areas.data());
        ShowKeyWindow(v);
        int key = NextKey(v, first);
        first = false;
        if (key == 0) {
            Finish(v, 0, std::nullopt);
            break;
        }
        if (key == input::KEY_SHIFT_CHANGE) {  // a new terminal size: the caller lays the screen out again
            Finish(v, key, std::nullopt);
            break;
        }
        // Keys typed ahead stay: a search typed quickly keeps every character.
        screen::SetCursorShape(screen::CursorKind::Hidden);
        // Beside the list these keys are the panel's; alone the window reads and searches with them.
        if (const int passed = v.mode == kTreeFocus ? CallerKey(key) : 0) {
            Finish(v, passed, std::nullopt);
            break;
        }
        key = TranslateKey(key);
        if (!Act(v, key) && v.mode == kTreeFocus) Finish(v, key, std::nullopt);
    }
}

// The frame of the tree column: double while it has the focus, single otherwise.
void SetTreeFrame(const View& v, int frameBits) {
    screen::TextWindow* w = v.tree.window;
    if ((w->style & screen::kStyleFrameBits) == frameBits) return;
    screen::SetFrameStyle(w, frameBits);
    screen::SetWindowTitle(w, w->title);
    DrawScrollBar(v);
}

// The end of the tree column with the focus: the program changes into the cursor's directory
// unless the focus went back with TAB, and asks for a re-read of the list when no key is left.
void EndFocus(View& v) {
    if (v.resultKey == input::TAB || v.resultKey == input::KEY_SHIFT_CHANGE) return;
    if (platform::SetCurrentDirectory(NodePath(v.cursor)) != platform::OsError::NoError) {
        screen::MessageBox(" Directory access error ");
        v.resultKey = kTreeAccessError;
        return;
    }
    if (v.resultKey == 0) v.resultKey = CTRL_R;
}

}  // namespace

std::optional<std::string> TreeWindow(DirectoryTree& tree, int mode, int& resultKey, int layout) {
    resultKey = 0;
    if (!tree.window) return std::nullopt;
    View v(tree, mode, layout);
    v.startDirectory = platform::CurrentDirectory();
    v.cursor = FindCurrent(tree, layout);
    PlaceOnRow(v, v.cursor->level == 0 ? 1 : PanelLayout(layout) ? tree.cursorRow : 2);
    if (mode == kTreeFocus) SetTreeFrame(v, screen::kStyleDouble);
    DrawAll(v);
    if (mode == kTreeDrawOnly) return NodePath(v.cursor);
    OpenKeyWindow(v);
    RunLoop(v);
    if (mode == kTreeFocus) EndFocus(v);
    const bool keepKeys = mode == kTreeFocus && v.resultKey != input::TAB && v.resultKey != SH_F3 &&
                          v.resultKey != input::KEY_SHIFT_CHANGE;
    if (!keepKeys) {
        if (mode == kTreeFocus) SetTreeFrame(v, screen::kStyleSingle);
        CloseKeyWindow(tree);
    }
    resultKey = v.resultKey;
    return v.result;
}

std::optional<std::string> OpenTreeWindow(const std::string& panelPath, int mode, bool keep, DirectoryTree& tree,
                                          int& resultKey, int layout, const TreePlace& place) {
    const bool column = PanelLayout(layout) && keep;
    const char letter = platform::DriveLetter(platform::DriveOfPath(panelPath));
    if (!column || tree.drive != letter || tree.root.name.empty()) LoadTree(tree, kLoadFromFile, layout);
    screen::TextWindow* previous = screen::CurrentWindow();
    if (!tree.window) {
        const std::uint8_t text = screen::Colour(screen::ColourSlot::treeWindow);
        const std::uint8_t frame = screen::Colour(screen::ColourSlot::treeFrame);
        if (screen::OpenWindow(tree.window, place.col, place.row, place.width, place.height, text, frame,
                               column ? kColumnStyle : kBoxStyle, " " + tree.root.name + " ") != 0) {
            tree.window = nullptr;
            resultKey = 0;
            return std::nullopt;
        }
        tree.window->helpContext = frame::kHelpTree;
    } else {
        screen::SelectWindow(tree.window);
        if (tree.window->title != " " + tree.root.name + " ") screen::SetWindowTitle(tree.window, " " + tree.root.name + " ");
    }
    std::optional<std::string> path = TreeWindow(tree, mode, resultKey, layout);
    if (keep) {
        if (previous && previous != tree.window && previous->isOpen) screen::SelectWindow(previous);
        return path;
    }
    CloseTreeWindow(tree);
    ClearTree(tree);
    return path;
}

void CloseTreeWindow(DirectoryTree& tree) {
    CloseKeyWindow(tree);
    if (!tree.window) return;
    screen::DestroyWindow(tree.window);
    tree.window = nullptr;
}

std::optional<std::string> ChooseDirectory(const panels::FilePanel& panel) {
    const int cols = screen::Screen().screenCols;
    const int rows = screen::Screen().screenRows;
    TreePlace place;
    place.row = 1;
    place.height = std::max(rows - 3, 3);
    if (panel.layout == panels::kLayoutTwoLists) {
        // The screen half of the other panel.
        const bool rightPanel = panel.leftCol > cols / 2 - 1;
        place.col = rightPanel ? 1 : cols / 2 + 1;
        place.width = rightPanel ? cols / 2 : cols - cols / 2;
    } else {
        place.col = panel.window ? panel.leftCol : 1;
        place.width = panel.window ? panel.width : cols / 2;
    }
    DirectoryTree tree;
    int resultKey = 0;
    return OpenTreeWindow(platform::CurrentDirectory(), kTreeChooser, false, tree, resultKey,
                          static_cast<int>(panel.layout), place);
}

}  // namespace tree
