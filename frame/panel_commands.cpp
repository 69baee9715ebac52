// The commands of the panel loop that move through directories, select entries, change the view
// and leave the loop. Keys without a command, and commands whose subsystem the program does not
// have, are ignored.
#include <algorithm>
#include <cstring>
#include <string>

#include "editor/editor.hpp"
#include "exec/archive_runs.hpp"
#include "exec/panel_runs.hpp"
#include "exec/user_menu.hpp"
#include "fileops/attributes.hpp"
#include "frame/key_layout.hpp"
#include "frame/panel_file_commands.hpp"
#include "frame/panel_loop.hpp"
#include "frame/panel_run.hpp"
#include "frame/panel_selection.hpp"
#include "frame/panel_tools.hpp"
#include "frame/setup_dialogs.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/form.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "input/mask.hpp"
#include "menus/help.hpp"
#include "menus/menu.hpp"
#include "panels/directory.hpp"
#include "panels/display.hpp"
#include "panels/drive_window.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/program_path.hpp"
#include "platform/user_file.hpp"
#include "screen/box.hpp"
#include "tools/compare.hpp"
#include "tools/print.hpp"
#include "tools/split.hpp"

namespace frame {

namespace {

using panels::FileNode;
using panels::FilePanel;

constexpr auto IsDirectory = panels::IsDirectoryNode;
constexpr auto IsParent = panels::IsParentEntry;
constexpr auto Selectable = panels::IsRealEntry;

// Changes A to Z alone ('M' 77 becomes 'm' 109), so the bytes of multi-byte characters stay as
// they are.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

void Redraw(LoopState& loop) { DrawPanelList(*loop.panel, FileListLevel()); }

// The windows a command opens take their help topic from the current window, which need not be
// the panel's own: it carries the command's topic while the command runs.
class CommandTopic {
  public:
    // Takes the window that is current at this moment; with no window the object does nothing, and
    // the destructor checks for that again.
    explicit CommandTopic(int topic) : window_(screen::CurrentWindow()) {
        if (!window_) return;
        saved_ = window_->helpContext;
        window_->helpContext = topic;
    }
    ~CommandTopic() {
        // The command may have closed the window or left another one current. Comparing the
        // pointers first avoids writing through one that may no longer be valid.
        if (window_ && screen::CurrentWindow() == window_) window_->helpContext = saved_;
    }
    // A copy would restore the topic a second time, so copying is ruled out.
    CommandTopic(const CommandTopic&) = delete;
    CommandTopic& operator=(const CommandTopic&) = delete;

  private:
    screen::TextWindow* window_;
    int saved_ = 0;
};

// A prompt box standing at the panel window's left column + 5 on the middle screen row.
int AskLine(LoopState& loop, std::string& text, const char* prompt, int width, int maxLength) {
    // Without a panel window the box starts at column 1 + 5 = 6.
    const int col = (loop.panel->window ? loop.panel->window->left + 1 : 1) + 5;
    const int row = screen::Screen().screenRows / 2;
    input::InsertOn();
    return input::InputBox(text, prompt, col, row, width, maxLength);
}

// Back from a nested run: a restart or the user menu ends this loop too; otherwise the panel
// returns to its directory and is read again.
void AfterNestedRun(LoopState& loop, int result) {
    // A restart or user menu request passes outwards: each loop that gets this result from a
    // nested run ends with the same result, until the outermost one returns it. The directory is
    // not restored, since this loop is over.
    if (result == kRunRestart || result == kRunUserMenu) {
        loop.result = result;
        loop.quit = true;
        return;
    }
    // The nested run may have changed the process's current directory, and several commands here
    // pass bare file names that depend on it.
    EnterPanelDirectory(*loop.panel);
    loop.post = PostAction::NestedRunEnded;
    loop.placement = 1;
    loop.fullRedraw = true;
}

// Inside an archive panel the mask holds the archive name, "/", the inner directory (each level
// followed by "/") and the file mask.
void EnterArchiveDirectory(LoopState& loop, const std::string& name) {
    FilePanel& p = *loop.panel;
    const std::size_t last = p.mask.find_last_of('/');
    if (last == std::string::npos) return;
    p.mask.insert(last + 1, name + "/");
    loop.post = PostAction::Reread;
    loop.placement = 0;
}

// The reverse of EnterArchiveDirectory: the last inner level is cut out of the mask and remembered
// as the directory that was left.
void LeaveArchiveDirectory(LoopState& loop) {
    FilePanel& p = *loop.panel;
    const std::size_t first = p.mask.find('/');
    const std::size_t last = p.mask.find_last_of('/');
    if (first == std::string::npos || last == first) return;  // the archive's top level
    const std::size_t previous = p.mask.find_last_of('/', last - 1);
    loop.leftDirectory = p.mask.substr(previous + 1, last - previous - 1);
    p.mask.erase(previous + 1, last - previous);
    loop.post = PostAction::Reread;
    loop.placement = 3;
}

void OpenArchive(LoopState& loop) {
    FilePanel& p = *loop.panel;
    if (!p.cursor || IsDirectory(p.cursor)) return;
    DrawCursorLine(p, false);
    // The archive is shown by a nested panel run, and this loop waits until that ends.
    // AfterNestedRun then decides whether this loop ends as well or reads its list again.
    AfterNestedRun(loop, OpenArchivePanel(loop.mode, static_cast<int>(loop.firstPanel->layout), p.cursor->entry.name));
    // The archive panel may have changed the archive: the other list of this directory follows.
    if (!loop.quit && loop.otherAction == 0) loop.otherAction = 2;
}

// Yes: the directory is current and the caller must ask for a reread. Closed: everything is done,
// by a nested run or an error box, and the caller leaves the loop state alone. Failed: no such
// directory could be found, and each caller decides what follows.
enum class Entered { Yes, Closed, Failed };

// Makes a directory current. One that is there but cannot be entered (no search permission) is
// reported: the panel cannot show it and stays where it is. A global list keeps its directory and
// shows the other one in a nested run instead.
Entered EnterPath(LoopState& loop, const std::string& path) {
    if (loop.global) {
        // The path is resolved before the nested run starts, and both lists of that run begin in
        // it.
        const std::string full = ResolvedPath(path);
        DrawCursorLine(*loop.panel, false);
        AfterNestedRun(loop, PanelRun(loop.mode, Setup().panelLayout, &full, &full));
        return Entered::Closed;
    }
    if (panels::ChangeDirectory(path) == 0) return Entered::Yes;
    std::string full;
    platform::FindEntry info;
    // Reached when the change of directory failed. If the path cannot be resolved or queried, or
    // is no directory, the result is Failed; what remains is a directory that exists but refused
    // entry.
    if (platform::FullPath(path, full) != platform::OsError::NoError ||
        platform::QueryPathInfo(full, info, 0) != platform::OsError::NoError || !platform::IsDirectory(info)) {
        return Entered::Failed;
    }
    screen::MessageBox("ACCESS ERROR");
    return Entered::Closed;
}

void EnterDirectory(LoopState& loop, const std::string& name) {
    if (EnterPath(loop, name) == Entered::Closed) return;
    // Also when the directory vanished since the list was read: the list is read again.
    loop.post = PostAction::Reread;
    // Placement 0 goes with a newly entered directory; going up uses 3 together with
    // leftDirectory.
    loop.placement = 0;
}

// Goes up one level in three ways: by shortening the mask in an archive panel, by a nested run in
// a global list, and by changing the directory otherwise. At "/" or with an empty path it does
// nothing.
void GoToParent(LoopState& loop) {
    if (loop.panel->archiveType != 0) {
        LeaveArchiveDirectory(loop);
        return;
    }
    const std::string path = loop.panel->path;
    const std::size_t slash = path.find_last_of('/');
    if (path.empty() || path == "/" || slash == std::string::npos) return;
    // For "/home/u" this is "u", the name the list of the parent is to be placed by.
    const std::string left = path.substr(slash + 1);
    // The parent is cut from the path text here: "/home/u" gives "/home", while "/home" has its
    // slash at 0 and would give an empty string, so "/" is put in.
    if (loop.global) {
        (void)EnterPath(loop, slash == 0 ? std::string("/") : path.substr(0, slash));
        return;
    }
    // ".." is relative, so the panel's directory has to be the current one. If the change fails,
    // the loop state stays untouched.
    if (panels::ChangeDirectory("..") != 0) return;
    loop.post = PostAction::Reread;
    loop.placement = 3;
    loop.leftDirectory = left;
}

void ToggleSelection(LoopState& loop, bool moveDown) {
    FilePanel& p = *loop.panel;
    // An entry that cannot be selected keeps its marks, but the cursor still moves on, so holding
    // the key runs through the list.
    if (Selectable(p.cursor)) {
        p.cursor->marks ^= panels::kMarkSelected;
        // The selected count is tested by the key translation and the text search, so each change
        // of marks has to be followed by a recount.
        panels::Recount(*p.list, p);
    }
    if (moveDown) MoveCursorBy(p, 1);
    Redraw(loop);
}

void SelectByPattern(LoopState& loop, bool inverse) {
    FilePanel& p = *loop.panel;
    std::string pattern = "*.*";
    std::uint16_t add = 0;
    input::Form form = input::FormAt(10, 5, 0, inverse ? " Inverse Select " : " Select ");
    form.fields.push_back({inverse ? "Inverse Select :" : "Select :", &pattern, nullptr, nullptr, 260,
                           input::FieldKind::Text, kHelpSelect});
    form.fields.push_back({"Add Selection ?", nullptr, &add, nullptr, 0, input::FieldKind::Check, kHelpSelect});
    form.fields.push_back(input::KeysLineField());
    // Anything but RETURN leaves the form without touching a mark.
    if (input::RunForm(form) != input::RETURN) return;
    input::TrimRight(pattern);
    if (pattern.empty()) pattern = "*.*";
    if (p.nameCase == 0) pattern = LowerAscii(pattern);
    auto invertFiles = [&] {
        for (FileNode* n = *p.list; n; n = n->next) {
            if (Selectable(n) && !IsDirectory(n)) n->marks ^= panels::kMarkSelected;
        }
    };
    // Without "Add Selection" the old selection is dropped first. This includes directories, which
    // the pattern below does not mark again.
    if (!add) {
        for (FileNode* n = *p.list; n; n = n->next) {
            if (!panels::IsErrorEntry(n)) n->marks &= ~panels::kMarkSelected;
        }
    }
    if (inverse) invertFiles();
    for (FileNode* n = *p.list; n; n = n->next) {
        // Patterns apply to files alone; a directory is selected with the toggle command.
        if (!Selectable(n) || IsDirectory(n)) continue;
        if (input::MatchMasks(pattern, n->entry.name, false)) {
            if (inverse) {
                n->marks &= ~panels::kMarkSelected;
            } else {
                n->marks |= panels::kMarkSelected;
            }
        }
    }
    if (inverse) invertFiles();
    panels::Recount(*p.list, p);
    Redraw(loop);
}

// Removes the selected (or the unselected) entries from the list; nothing is deleted on disk.
void RemoveEntries(LoopState& loop, bool selected) {
    // Directories are removed like files, while entries that are not selectable stay. An entry
    // goes when its mark equals `selected`, so false removes the unmarked ones.
    FilePanel& p = *loop.panel;
    FileNode* node = *p.list;
    while (node && node->next != nullptr) {
        const bool marked = (node->marks & panels::kMarkSelected) != 0;
        if (Selectable(node) && marked == selected) {
            // RemoveNode supplies the node to go on with; the removed one must not be used to find
            // its successor.
            node = panels::RemoveNode(p, node);
        } else {
            node = node->next;
        }
    }
    // The loop stops at the node without a successor, so the last entry gets the same test here. A
    // list of one entry is handled by this line alone.
    if (node && Selectable(node) && ((node->marks & panels::kMarkSelected) != 0) == selected) panels::RemoveNode(p, node);
    panels::Recount(*p.list, p);
    // The entry under the cursor may have been removed, so the cursor goes to the head of the
    // list.
    PlaceCursorOn(p, *p.list);
    Redraw(loop);
}

// One routine for Goto and its repetition: the first asks for a path or the beginning of a name,
// the second goes on with the name stored last.
void Goto(LoopState& loop, bool next) {
    FilePanel& p = *loop.panel;
    if (!next) {
        std::string text = loop.lastGoto;
        if (AskLine(loop, text, "Goto :", 40, 80) != input::RETURN) return;
        input::TrimRight(text);
        if (text.empty()) return;
        // A colon in second place, a slash anywhere or a leading "~" makes the text a path. A path
        // is not stored in lastGoto, so the repetition keeps the last name.
        if ((text.size() > 1 && text[1] == ':') || text.find('/') != std::string::npos || text[0] == '~') {
            const std::string full = ResolvedPath(text);
            if (EnterPath(loop, full) == Entered::Yes) {
                loop.post = PostAction::Reread;
                loop.placement = 0;
            }
            return;
        }
        loop.lastGoto = text;
    }
    // The repetition does nothing until a name has been entered.
    if (loop.lastGoto.empty()) return;
    // The text matches as a beginning: "re" becomes "re*" and finds "readme".
    const std::string pattern = loop.lastGoto + "*";
    auto matches = [&](const FileNode* n) { return Selectable(n) && input::MatchMasks(pattern, n->entry.name, false); };
    FileNode* found = nullptr;
    // The search starts behind the cursor and then wraps from the head up to the cursor. With a1,
    // b, a2 and the cursor on a1, "a" finds a2 and the repetition returns to a1. The current entry
    // itself is not tested, so a sole match under the cursor leaves everything as it is.
    for (FileNode* n = p.cursor ? p.cursor->next : nullptr; n && !found; n = n->next) {
        if (matches(n)) found = n;
    }
    for (FileNode* n = *p.list; n && n != p.cursor && !found; n = n->next) {
        if (matches(n)) found = n;
    }
    if (!found) return;
    PlaceCursorOn(p, found);
    Redraw(loop);
}

void AskMask(LoopState& loop) {
    FilePanel& p = *loop.panel;
    std::string mask = p.mask;
    if (AskLine(loop, mask, "Mask :", 20, 80) != input::RETURN) return;
    input::TrimRight(mask);
    // An empty input means all files, not an empty list.
    if (mask.empty()) mask = "*.*";
    if (p.nameCase == 0) mask = LowerAscii(mask);
    p.mask = mask;
    // Besides the panel's own copy, the first panel's mask is written through loop.mask when that
    // is set; the second panel's mask is not.
    if (loop.mask && &p == loop.firstPanel) *loop.mask = mask;
    // The same directory read again: entries the new mask keeps keep their marks.
    loop.post = PostAction::Reread;
    loop.placement = 0;
}

void QuickSearch(LoopState& loop) {
    FilePanel& p = *loop.panel;
    // Takes the letter that the key translation left behind. It is used up even when no entry
    // matches.
    const int letter = TakeQuickSearchLetter();
    if (letter == 0) return;
    const char lower = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter + 32 : letter);
    // Starts at the head each time, so the same letter leads to the same entry again instead of
    // the next one. Both letters are lowered first, so 'R' (82) and 'r' (114) are equal.
    for (FileNode* n = *p.list; n; n = n->next) {
        if (!Selectable(n) || n->entry.name.empty()) continue;
        char first = n->entry.name[0];
        if (first >= 'A' && first <= 'Z') first = static_cast<char>(first + 32);
        if (first == lower) {
            PlaceCursorOn(p, n);
            Redraw(loop);
            return;
        }
    }
}

void SetDisplayForm(LoopState& loop, int fileDisplay) {
    FilePanel& p = *loop.panel;
    const std::uint32_t form = fileDisplay == 1 ? panels::kDisplayFull
                               : fileDisplay == 2 ? panels::kDisplayLong
                                                  : panels::kDisplayShort;
    // The form bits are replaced and the other flags kept, among them those for the state panel
    // and the global list.
    p.displayFlags = (p.displayFlags & ~panels::kDisplayFormBits) | form;
    Setup().fileDisplay = static_cast<std::uint16_t>(fileDisplay);
    // The old scroll position belongs to the old form. The list starts again at its head, and
    // PlaceCursorOn brings the same entry back under the cursor.
    p.topNode = *p.list;
    p.topIndex = 0;
    PlaceCursorOn(p, p.cursor);
    Redraw(loop);
}

void CycleDisplayForm(LoopState& loop) {
    const std::uint32_t form = loop.panel->displayFlags & panels::kDisplayFormBits;
    // Steps short, full, long and back to short; a form that is neither short nor full also goes
    // to short.
    SetDisplayForm(loop, form == panels::kDisplayShort ? 1 : form == panels::kDisplayFull ? 2 : 0);
}

void SortBy(LoopState& loop, int mode) {
    Setup().sortMode = static_cast<std::uint16_t>(mode);
    // Sorting itself is left to the loop, which finds the request after the command has returned.
    loop.post = PostAction::Resort;
}

void ChangeDirectoryDialog(LoopState& loop) {
    static std::vector<std::string> labels;
    static std::vector<menus::MenuItem> items;
    labels.clear();
    items.clear();
    // Maps menu rows to hotkey numbers, because unset hotkeys are left out. With hotkeys 1 and 4
    // set, slots is {0, 3}, and choosing row 2 gives slots[1] = 3, the fourth hotkey.
    std::vector<int> slots;
    for (int i = 0; i < kDirectoryHotkeys; ++i) {
        const char* dir = Setup().directoryHotkeys[i];
        if (dir[0] == '\0') continue;
        labels.push_back(screen::FormatText(" CTRL-F%d  %s ", i + 1, dir));
        slots.push_back(i);
    }
    if (labels.empty()) {
        screen::MessageBox("No directories defined (Setup, Directories)");
        return;
    }
    // A second loop is needed because the items keep pointers into the labels: adding another
    // label could move the strings and leave those pointers dangling.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        items.push_back({labels[i].c_str(), nullptr, nullptr, 604, static_cast<int>(i) + 1});
    }
    menus::Pulldown menu;
    menu.x = 10;
    menu.y = 5;
    menu.label = " Change Directory ";
    menu.showTitle = true;
    menu.items = items;
    int chosen = 0;
    // Items are numbered from 1, so the initial 0 stands for no choice.
    if (menus::RunPulldown(menu, chosen) != menus::PulldownResult::Chosen || chosen < 1) return;
    const std::string dir = Setup().directoryHotkeys[slots[chosen - 1]];
    if (EnterPath(loop, ResolvedPath(dir)) == Entered::Yes) loop.post = PostAction::Reread;
}

void DirectoryHotkey(LoopState& loop, int index) {
    if (index < 0 || index >= kDirectoryHotkeys) return;
    const std::string dir = Setup().directoryHotkeys[index];
    // A hotkey without a directory does nothing.
    if (dir.empty()) return;
    if (EnterPath(loop, ResolvedPath(dir)) == Entered::Yes) {
        loop.post = PostAction::Reread;
        loop.placement = 0;
    }
}

void RootDirectory(LoopState& loop) {
    platform::Drive drive;
    // "Root" is the mount point of the drive that holds the panel's path, which need not be "/".
    // Without a matching drive nothing happens.
    if (!platform::FindDrive(platform::DriveOfPath(loop.panel->path), drive)) return;
    // A root that cannot be entered says "ACCESS ERROR"; a global list opens it in a run of its own.
    if (EnterPath(loop, drive.mountPoint) == Entered::Yes) loop.post = PostAction::Reread;
}

void Leave(LoopState& loop) {
    // A sum of 1 means that this is the outermost run. Nested runs end without a question, since
    // the run below them goes on.
    if (FileListLevel() + GlobalListLevel() != 1) {
        loop.quit = true;
        return;
    }
    if (Option(1) && screen::YesNoBox(1, " Exit QUILLDECK ? ") != 'Y') return;
    loop.quit = true;
}

void NextFileList(LoopState& loop) {
    FilePanel& p = *loop.panel;
    FilePanel* other = OtherPanel(loop);
    const std::string left = p.path;
    // With one panel both lists of the new run start in the same directory. The paths are copied
    // before the run starts.
    const std::string right = other ? other->path : p.path;
    loop.previousPath = p.path;
    DrawCursorLine(p, false);
    AfterNestedRun(loop, PanelRun(loop.mode, static_cast<int>(loop.firstPanel->layout), &left, &right));
    loop.otherAction = 3;
}

void About() {
    menus::ShowHelp(kHelpAbout);
    screen::MessageBox("QUILLDECK 0.1\nA two-panel file manager for Linux terminals.");
}

void ApplyLayout(LoopState& loop) {
    FilePanel* first = loop.firstPanel;
    // Global lists and a panel with an open autoview keep their layout, although the setup may
    // already hold the new one.
    if (loop.global || viewer::AutoviewOpen(loop.autoview)) return;
    const std::uint32_t wanted = Setup().panelLayout;
    if (first->layout == wanted) return;
    // The tree-oriented list holds no directories: it is read with them again.
    if (first->layout == panels::kLayoutTreeOriented) loop.post = PostAction::Reread;
    // One step back in the cycle, then the cycle: the panel ends in the stored layout (2 gives 1).
    switch (wanted) {
        // For two lists the panel is set to the tree layout, from which CycleLayout goes on to two
        // lists. A change in the order of that cycle has to be repeated in these cases.
        case panels::kLayoutSingle: first->layout = panels::kLayoutTwoLists; break;
        case panels::kLayoutTwoLists: first->layout = panels::kLayoutTree; break;
        default: first->layout = panels::kLayoutSingle; break;
    }
    CycleLayout(loop);
}

// The attribute dialog on the entry under the cursor. After a change the entry is looked up again
// and redrawn (re-read with the list when it no longer passes the panel's filter), and the other
// panel follows when it shows the same directory.
void EditCurrentAttributes(LoopState& loop) {
    FilePanel& p = *loop.panel;
    if (!p.cursor || panels::IsErrorEntry(p.cursor)) return;
    // A false result ends the command here, so neither list is touched.
    if (!fileops::EditAttributes(p.cursor->entry.name, p.cursor->entry.attributes)) return;
    // Set before the entry is looked up again, because the other panel has to follow in both
    // outcomes below.
    loop.otherAction = 2;
    if (panels::RefreshEntry(p.cursor, p) != platform::OsError::NoError) {
        loop.post = PostAction::Reread;
        loop.placement = 1;
        return;
    }
    Redraw(loop);
}

// The internal editor on the file under the cursor; the list is read again afterwards, since the
// file's size and time may have changed.
void EditCurrentFile(LoopState& loop) {
    FilePanel& p = *loop.panel;
    if (!p.cursor || panels::IsErrorEntry(p.cursor) || IsDirectory(p.cursor)) return;
    if (p.archiveType != 0) return;
    // The full path is built from the panel's path, so the editor does not depend on the current
    // directory.
    std::string name = platform::JoinPath(std::string(p.path), std::string(p.cursor->entry.name));
    (void)editor::EditFile(name, 0, true);
    loop.post = PostAction::Reread;
    loop.placement = 1;
    loop.otherAction = 2;
    loop.fullRedraw = true;
}

// 'e' runs the editor program; with none configured, or one that does not exist, the internal
// editor.
bool NoEditorProgram() {
    // The field is read up to its size at most, so it may be full without a terminator. The check
    // runs at each use, so a program removed meanwhile is noticed.
    const std::string program(Setup().editorProgram, strnlen(Setup().editorProgram, sizeof Setup().editorProgram));
    return program.empty() || !platform::CheckProgramExists(program);
}

void MoveCursor(LoopState& loop, int delta) {
    FilePanel& p = *loop.panel;
    // The bar has to be taken off before the move, while the cursor still points to the old entry.
    DrawCursorLine(p, false);
    const int oldTop = p.topIndex;
    MoveCursorBy(p, delta);
    // An unchanged top means that the list did not scroll: the new bar and the figures are enough.
    // Otherwise every visible row has shifted and the whole list is drawn.
    if (p.topIndex != oldTop) {
        Redraw(loop);
    } else {
        DrawCursorLine(p, true);
        panels::DrawPanelFigures(FiguresWindow(p), p.cursor, p, FileListLevel());
    }
}

bool IsPlainFile(const FileNode* node) {
    return Selectable(node) && !IsDirectory(node);
}

void PrintCurrentFile(LoopState& loop) {
    FilePanel& p = *loop.panel;
    // Archive members are printed by the archive panel's own commands, from an unpacked copy.
    if (p.archiveType != 0 || !IsPlainFile(p.cursor)) return;
    (void)tools::AskAndPrint(std::string(p.cursor->entry.name));
}

// Split and build write new files into directories that either panel may show.
void SplitOrBuild(LoopState& loop, bool split) {
    FilePanel& p = *loop.panel;
    if (p.archiveType != 0 || !IsPlainFile(p.cursor)) return;
    // The bare name is passed on, so the panel's directory has to be the current one.
    const std::string name(p.cursor->entry.name);
    (void)(split ? tools::SplitFile(name) : tools::BuildFile(name));
    // The lists are read again whatever the result, since a run that failed midway may have left
    // files behind.
    loop.post = PostAction::Reread;
    loop.placement = 1;
    loop.otherAction = 3;
}

// The two lists compared and marked; both are drawn again with their new marks and figures.
void CompareDirectories(LoopState& loop, bool byContent) {
    FilePanel* first = loop.firstPanel;
    // The first panel stays the first argument whichever list holds the cursor: from the first
    // list the partner is looked up, from the second it is the active panel itself. Without a
    // second list the command ends.
    FilePanel* second = loop.panel == first ? OtherPanel(loop) : loop.panel;
    if (!first || !second || first == second) return;
    DrawCursorLine(*loop.panel, false);
    (void)tools::CompareDirectories(*first, *second, byContent);
    // The last argument tells whether the list drawn is the active one, as both are drawn here and
    // one of them holds the cursor.
    DrawPanelList(*first, FileListLevel(), first == loop.panel);
    DrawPanelList(*second, FileListLevel(), second == loop.panel);
}

}  // namespace

// Runs one translated key. The checks come first and drop a refused command before any state
// changes; then the help topic is set, an archive panel gets the first chance, and the switch does
// the rest. Work on the lists is mostly left as requests in the loop state.
void Dispatch(LoopState& loop, int key) {
    FilePanel& p = *loop.panel;
    // Tab is handled before the table lookup: the autoview gets the key first, and the panels are
    // switched when it does not take it.
    if (key == input::TAB || key == input::SH_TAB) {
        if (!RunAutoview(loop)) SwitchPanels(loop);
        return;
    }
    const CommandEntry* entry = FindCommand(key);
    if (!entry) return;
    if (!CommandAllowed(*entry, p.archiveType != 0, loop.global, p.layout)) return;
    if ((entry->flags & kNotOnParent) && IsParent(p.cursor)) return;
    const int topic = entry->helpTopic != 0 ? entry->helpTopic : kHelpPanels;
    // The panel window is given the topic before CommandTopic saves anything. If it is also the
    // current window, the saved value is this topic, so it stays after the command.
    if (p.window) p.window->helpContext = topic;
    CommandTopic commandTopic(topic);
    // Commands that an archive panel carries out in its own way end here. False lets the command
    // run through the ordinary cases, which therefore must cope with an archive panel themselves.
    if (p.archiveType != 0 && exec::ArchivePanelCommand(loop, *entry)) return;
    // Raised to at least 1, so that the column commands still move when no column size is known.
    const int perColumn = std::max(p.entriesPerColumn, 1);
    switch (entry->command) {
        case Command::Enter:
            // The parent entry is tested before the directories, because GoToParent remembers the
            // directory being left and EnterDirectory does not.
            if (IsParent(p.cursor)) {
                GoToParent(loop);
            } else if (IsDirectory(p.cursor)) {
                if (p.archiveType != 0) {
                    EnterArchiveDirectory(loop, p.cursor->entry.name);
                } else {
                    EnterDirectory(loop, p.cursor->entry.name);
                }
            } else {
                ToggleSelection(loop, true);
            }
            break;
        case Command::Parent: GoToParent(loop); break;
        case Command::ToggleSelection: ToggleSelection(loop, true); break;
        case Command::Leave: Leave(loop); break;
        case Command::CycleDisplayForm: CycleDisplayForm(loop); break;
        case Command::DisplayForm: SetDisplayForm(loop, entry->argument); break;
        case Command::SortDialog:
            if (SortDialog()) loop.post = PostAction::Resort;
            break;
        case Command::SortBy: SortBy(loop, entry->argument); break;
        case Command::RemoveSelected: RemoveEntries(loop, true); break;
        case Command::RemoveUnselected: RemoveEntries(loop, false); break;
        case Command::InvertSelection:
            for (FileNode* n = *p.list; n; n = n->next) {
                // Directories keep their marks: the inversion concerns files.
                if (Selectable(n) && !IsDirectory(n)) n->marks ^= panels::kMarkSelected;
            }
            panels::Recount(*p.list, p);
            Redraw(loop);
            break;
        case Command::ClearMarks:
            for (FileNode* n = *p.list; n; n = n->next) {
                // Every mark except the one for a known size is cleared, so directory sizes
                // already worked out are not lost.
                if (!panels::IsErrorEntry(n)) n->marks &= panels::kMarkSizeKnown;
            }
            panels::Recount(*p.list, p);
            Redraw(loop);
            break;
        case Command::Select: SelectByPattern(loop, false); break;
        case Command::InverseSelect: SelectByPattern(loop, true); break;
        case Command::ChangeDirectoryDialog: ChangeDirectoryDialog(loop); break;
        case Command::UserMenuRestart:
            loop.result = kRunUserMenu;
            loop.quit = true;
            break;
        case Command::Restart:
            loop.result = kRunRestart;
            loop.quit = true;
            break;
        case Command::DriveInformation:
            panels::ShowDriveInformation();
            break;
        case Command::DriveSelection:
            panels::ChooseDrive();
            loop.post = PostAction::Reread;
            loop.placement = 1;
            break;
        case Command::Goto: Goto(loop, false); break;
        case Command::GotoNext: Goto(loop, true); break;
        case Command::Mask: AskMask(loop); break;
        case Command::StatePanel:
            p.displayFlags ^= panels::kDisplayStatePanel;
            loop.fullRedraw = true;
            break;
        case Command::WriteFileList:
            // A reread is needed just after success, when the written file may have to appear in
            // the list.
            if (panels::WriteFileList(*p.list, p, "_ZB_.LST") == 0) loop.post = PostAction::Reread;
            break;
        case Command::Reread:
            loop.post = PostAction::Reread;
            loop.placement = 1;
            break;
        case Command::NextFileList: NextFileList(loop); break;
        case Command::LayoutCycle: CycleLayout(loop); break;
        case Command::ApplyLayout: ApplyLayout(loop); break;
        case Command::DirectoryHotkey: DirectoryHotkey(loop, entry->argument); break;
        case Command::NextUserPage:
            // Page 0 means that no user page is active; after page 3 the cycle returns to it.
            loop.userPage = loop.userPage >= 3 ? 0 : loop.userPage + 1;
            break;
        case Command::FirstEntry: MoveCursor(loop, -p.cursorIndex); break;
        // A step of 1073741824 is beyond any list, so this relies on MoveCursorBy stopping at the
        // last entry.
        case Command::LastEntry: MoveCursor(loop, 1 << 30); break;
        case Command::PreviousEntry: MoveCursor(loop, -1); break;
        case Command::NextEntry: MoveCursor(loop, 1); break;
        case Command::ColumnBack: MoveCursor(loop, -perColumn); break;
        case Command::ColumnForward: MoveCursor(loop, perColumn); break;
        case Command::RootDirectory: RootDirectory(loop); break;
        case Command::Attributes:
            // Commands with two forms share this pattern: Current acts on the entry under the
            // cursor, while Selected passes the operation number from the table entry to the
            // runner.
            if (entry->scope == Scope::Current) {
                EditCurrentAttributes(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::InternalEditor:
            if (entry->scope == Scope::Current) {
                EditCurrentFile(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::EditorProgram:
            if (entry->scope != Scope::Current) {
                // The fallback to the internal editor holds for selected files too, so the
                // operation from the table is replaced when no program can be run.
                RunOnSelectedEntries(loop, NoEditorProgram() ? Operation::InternalEditor : OperationOf(*entry));
            } else if (NoEditorProgram()) {
                EditCurrentFile(loop);
            } else {
                exec::RunEditorProgram(loop);
            }
            break;
        case Command::About: About(); break;
        case Command::OpenArchive: OpenArchive(loop); break;
        case Command::TextView:
        case Command::HexView:
            if (entry->scope == Scope::Current) {
                ViewCurrentFile(loop, entry->command == Command::HexView);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::Autoview: ToggleAutoview(loop); break;
        case Command::QuickSearch: QuickSearch(loop); break;
        case Command::Tree: TreeCommand(loop); break;
        case Command::Print:
            if (entry->scope == Scope::Current) {
                PrintCurrentFile(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::SplitFile: SplitOrBuild(loop, true); break;
        case Command::BuildFile: SplitOrBuild(loop, false); break;
        case Command::CompareDirectories: CompareDirectories(loop, false); break;
        case Command::BinaryCompare: CompareDirectories(loop, true); break;
        case Command::Redraw: loop.fullRedraw = true; break;
        // The inner command runs first, and its result decides whether this loop ends or reads its
        // list again.
        case Command::FileFind: AfterNestedRun(loop, FileFindCommand(loop)); break;
        case Command::TextSearchRecursive: AfterNestedRun(loop, TextSearchRecursiveCommand(loop)); break;
        case Command::TextSearch:
            if (entry->scope == Scope::Current) {
                TextSearchCurrent(loop);
            } else if (p.selectedCount > 0 && AskSearchText()) {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            } else if (p.selectedCount == 0) {
                RunOnSelectedEntries(loop, OperationOf(*entry));  // " No files selected ! "
            }
            break;
        case Command::CommandRecursive: RecursiveCommandDialog(loop); break;
        case Command::DirectorySize: DirectorySizeCommand(loop); break;
        case Command::AllDirectorySizes:
            AllDirectorySizesCommand(loop);
            // Called after the sizes have been worked out; argument 1 is the full form.
            SetDisplayForm(loop, 1);
            break;
        case Command::ExecuteCommandLine: exec::ExecuteCommandLine(loop); break;
        case Command::QuickStart: exec::QuickStart(loop); break;
        case Command::CommandPrompt: exec::CommandPrompt(loop); break;
        case Command::Run:
            if (entry->scope == Scope::Current) {
                exec::RunCurrentFile(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::History: exec::RunFromHistory(loop); break;
        case Command::ViewerProgram:
            if (entry->scope == Scope::Current) {
                exec::RunViewerProgram(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::WordProcessor:
            if (entry->scope == Scope::Current) {
                exec::RunWordProcessor(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::CompareFiles:
        case Command::FileDifferences:
            RunOnSelectedEntries(loop, OperationOf(*entry));
            break;
        case Command::Shell: exec::ShellCommand(loop); break;
        case Command::UserFunctionKey: exec::RunUserFunctionKey(loop, entry->argument); break;
        case Command::Compress: exec::CompressFiles(loop, entry->scope == Scope::Selected); break;
        case Command::Extract: exec::ExtractArchiveCommand(loop); break;
        case Command::UserMenu:
            exec::PickUserMenu();
            loop.post = PostAction::Reread;
            loop.placement = 1;
            loop.otherAction = 3;
            break;
        case Command::MakeDirectory: MakeDirectoryInPanel(loop); break;
        case Command::Rename: RenameCurrent(loop); break;
        case Command::Delete:
            if (entry->scope == Scope::Current) {
                DeleteCurrent(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        case Command::Copy:
            if (entry->scope != Scope::Current) {
                // A directory under the cursor is copied through the mask routine, but a link to a
                // directory goes to CopyCurrent like a file.
                RunOnSelectedEntries(loop, OperationOf(*entry));
            } else if (IsDirectory(p.cursor) && !p.cursor->entry.isLink) {
                CopyWithMask(loop, false);
            } else {
                CopyCurrent(loop);
            }
            break;
        case Command::CopyWithMask: CopyWithMask(loop, true); break;
        case Command::Move:
            if (entry->scope == Scope::Current) {
                MoveCurrent(loop);
            } else {
                RunOnSelectedEntries(loop, OperationOf(*entry));
            }
            break;
        // A command without a case here, such as Ignore, does nothing.
        default:
            break;
    }
}

}  // namespace frame
