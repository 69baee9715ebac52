// The key translation and the menu-code translation of the panel layout.
#include "frame/key_layout.hpp"

#include <algorithm>
#include <cctype>

#include "frame/commands.hpp"
#include "frame/panel_menus.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "screen/box.hpp"

namespace frame {

namespace {

using namespace input;
using namespace keys;

// Carries the letter from OtherKey to the quick search command, because the translation can return
// just one key code. There is a single slot: a new letter replaces one not yet taken.
int gQuickSearchLetter = 0;

// Keys the translation looks up; anything outside passes unchanged (mouse codes among them).
constexpr int kFirstLookedUp = 13;
// 20011 is 0x4E2B, the code of PAD_PLUS, so a lower limit would cut that key off from the switch
// below.
constexpr int kLastLookedUp = 20011;

bool HasSelection(const panels::FilePanel& panel) {
    return panel.selectedCount > 0;
}
bool GlobalList(const panels::FilePanel& panel) {
    return (panel.displayFlags & panels::kDisplayGlobal) != 0;
}
bool AllWindowsOff() {
    return Setup().allWindowsOff != 0;
}

// Accepts a null node, which the translation passes when there is no current entry.
bool IsDirectory(const panels::FileNode* node) {
    return node && (node->entry.attributes & panels::kAttrDirectory);
}

// The choice between the current file and the selected files: 'A', 'S' or 0 for anything else.
int AskActualOrSelected() {
    // ChoiceBox answers with the letter marked by the caret. Cancelling gives neither letter and
    // becomes 0, which the callers hand on as "nothing to dispatch".
    const int answer = screen::ChoiceBox("   < ^Actual File >   < ^Select Files >", "%s", "");
    return answer == 'A' || answer == 'S' ? answer : 0;
}

int RecallHistory(int key, int direction, std::string& commandLine) {
    if (!Hooks().recallHistory) return key;
    Hooks().recallHistory(direction, commandLine);
    return 0;
}

// The order decides what Enter means: a typed command line comes first (blanks alone do not
// count), then hidden panels swallow the key, and just then does the entry matter. Directories and
// an empty list keep RETURN, an archive such as "a.zip" gives ALT_O, another file 'q'.
int EnterKey(const std::string& commandLine, const panels::FileNode* cursor) {
    if (commandLine.find_first_not_of(' ') != std::string::npos) return kCmdExecuteCommandLine;
    if (AllWindowsOff()) return 0;
    if (!cursor) return RETURN;
    if (IsDirectory(cursor)) return RETURN;
    return HasArchiveExtension(cursor->entry.name) ? ALT_O : 'q';
}

// Does its work here instead of returning a command: the mode goes into the setup, the panel is
// left a Resort request for the loop, and 0 says that no key remains.
int SortKey(int mode, panels::FilePanel& panel) {
    Setup().sortMode = static_cast<std::uint16_t>(mode);
    panel.requestedAction = static_cast<std::uint32_t>(PostAction::Resort);
    return 0;
}

// Ctrl-F1: one list or two.
int ToggleTwoLists(panels::FilePanel& panel) {
    if (GlobalList(panel)) return 0;
    // Layouts 0 to 2 become 3, and 3 becomes 0. This changes the setup alone; the returned code
    // makes the panel follow it.
    Setup().panelLayout = Setup().panelLayout <= 2 ? 3 : 0;
    return kCmdApplyLayout;
}

// Ctrl-Q: half-height mode; the restart builds the screen with the new rows below the panels.
int ToggleHalfHeight(const panels::FilePanel& panel) {
    if (GlobalList(panel) || AllWindowsOff()) return 0;
    Setup().halfHeight = Setup().halfHeight ? 0 : 1;
    return kCmdRestart;
}

// Ctrl-J: a blank and the entry's name, quoted where the shell would split or expand it and
// with "./" before a leading "-" (no program takes it for options); typing goes on after it.
int AppendCurrentName(std::string& commandLine, const panels::FileNode* cursor) {
    // With the panels hidden or no current entry nothing is appended, yet the key still counts as
    // handled. The "./" stands before the quoted argument, and the shell joins both into one word.
    if (!AllWindowsOff() && cursor) {
        commandLine += ' ';
        if (cursor->entry.name.view().starts_with('-')) commandLine += "./";
        commandLine += ShellArgument(cursor->entry.name);
        input::CommandLineCursorToEnd();
    }
    return 0;
}

int OtherKey(int key) {
    const int letter = AltLetter(key, false);
    // Alt plus a menu bar hotkey is left for the menu bar, and one that has a command of its own
    // for that command: only the other Alt letters search.
    if (letter == 0 || IsMenuBarHotkey(key) || FindCommand(key) || Recording()) return key;
    // The letter must be stored before the code is returned, since the quick search command does
    // nothing without one.
    gQuickSearchLetter = letter;
    return kCmdQuickSearch;
}

}  // namespace

// The hooks are built on the first call, so they can be filled in from any start-up code, and each
// pointer is null until then.
LayoutHooks& Hooks() {
    static LayoutHooks hooks;
    return hooks;
}

// Looks at the last dot, so "a.tar.zip" counts and "a.zip.txt" does not; case is ignored. The
// lambda takes unsigned char because tolower is undefined for negative values.
bool HasArchiveExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".zip" || ext == ".lha" || ext == ".lzh" || ext == ".zoo" || ext == ".arj";
}

// A key is translated exactly once and the result must not be passed in again: F2 gives ALT_F7 as
// a command key, but ALT_F7 as a pressed key means the recursive text search. CTRL_R and F3 are
// related in the same way.
int TranslateLayoutKey(int key, std::string& commandLine, const panels::FileNode* cursor,
                       panels::FilePanel& panel, bool userPageActive) {
    // Must come before the switch, which would otherwise give F5 to F10 their standard meaning
    // while a user page is active.
    if (userPageActive && key >= F5 && key <= F10) return key;
    if (key < kFirstLookedUp || key > kLastLookedUp) return key;
    // Several keys have two forms: with a selection F5 gives ALT_C for the selected files, without
    // one 'c' for the current file.
    const bool selected = HasSelection(panel);
    switch (key) {
        case RETURN:
            return EnterKey(commandLine, cursor);
        case ESC:
        case F10:
            return ESC;
        case F2:
            return ALT_F7;
        case F3:
        case ALT_F3:
            return 'v';
        case F4:
        case ALT_F4:
            return 'e';
        case F5:
            return selected ? ALT_C : 'c';
        case F6: {
            if (screen::ChoiceBox("   < ^Rename >   < ^Move >", "%s", "") == 'R') return 'r';
            return selected ? ALT_M : 'm';
        }
        case F7:
            return SH_F5;
        case F8:
        case DEL:
            return selected ? ALT_D : DEL;
        case F9:
            return ALT_N;
        case ALT_F1:
            return SPACE;
        case ALT_F2:
            return 'l';
        case ALT_F7:
            return kCmdTextSearchRecursive;
        case ALT_F8:
            return ALT_F8;
        case ALT_F9:
            return '.';
        case ALT_F10:
            return 't';
        case CTRL_F1:
            return ToggleTwoLists(panel);
        case CTRL_F2:
            return '*';
        case CTRL_F3:
            return SortKey(kSortName, panel);
        case CTRL_F4:
            return SortKey(kSortExtension, panel);
        case CTRL_F5:
            return SortKey(kSortDate, panel);
        case CTRL_F6:
            return SortKey(kSortSize, panel);
        case CTRL_F7:
            return SortKey(kSortUnsorted, panel);
        case CTRL_F8:
            return SH_F3;
        case CTRL_F9: {
            // Without a selection there is nothing to choose, so the question is skipped.
            if (!selected) return kCmdPrint;
            const int answer = AskActualOrSelected();
            return answer == 'S' ? kCmdPrintSelected : answer == 'A' ? kCmdPrint : 0;
        }
        case CTRL_F10:
            // As a command key INS steps through the user pages; the pressed Ins key is translated
            // to a selection key further down.
            return INS;
        case CTRL_PGUP:
            return BS;
        case INS:
            // A directory gets '!', since RETURN would enter it instead of selecting it. On a file
            // RETURN toggles the selection too.
            return IsDirectory(cursor) ? '!' : RETURN;
        case UP:
        case DOWN:
            // With the panels hidden there is no cursor bar to move, so the arrows walk through
            // the command history.
            return AllWindowsOff() ? RecallHistory(key, key == UP ? -1 : 1, commandLine) : key;
        case CTRL_E:
            return RecallHistory(key, -1, commandLine);
        case CTRL_X:
            return RecallHistory(key, 1, commandLine);
        case CTRL_R:
            return F3;
        case CTRL_Q:
            return ToggleHalfHeight(panel);
        case CTRL_O:
            return Hooks().toggleAllWindows ? Hooks().toggleAllWindows(panel) : key;
        case CTRL_L: {
            if (!Hooks().toggleStatePanel) return key;
            // Switched on, nothing more is dispatched; switched off, the screen is drawn anew.
            return Hooks().toggleStatePanel(panel) ? 0 : kCmdRedraw;
        }
        case CTRL_J:
            return AppendCurrentName(commandLine, cursor);
        case PAD_PLUS:
            return 's';
        case PAD_MINUS:
            return 'u';
        case PAD_STAR:
            return '-';
        default:
            return OtherKey(key);
    }
}

// Searches a table of codes with their current-file and selected-files forms. The question is
// asked just when files are selected, and cancelling it returns 0. ALT_F5 and kCmdCompressSelected
// lead to the same pair.
int TranslateMenuCommand(int code, panels::FilePanel& panel) {
    struct Forms {
        int code;
        int current;
        int selected;
    };
    static constexpr Forms kForms[] = {
        {kCmdMenuAttribute, 'a', ALT_A},
        {kCmdMenuEdit, 'e', ALT_E},
        {kCmdMenuCopy, 'c', ALT_C},
        {kCmdMenuDelete, 'd', ALT_D},
        {kCmdMenuMove, 'm', ALT_M},
        {kCmdMenuTextSearch, 'i', ALT_I},
        {kCmdPrint, kCmdPrint, kCmdPrintSelected},
        {kCmdMenuExecute, 'x', ALT_X},
        {kCmdCompressSelected, kCmdCompress, kCmdCompressSelected},
        {ALT_F5, kCmdCompress, kCmdCompressSelected},
    };
    for (const Forms& forms : kForms) {
        if (forms.code != code) continue;
        if (!HasSelection(panel)) return forms.current;
        switch (AskActualOrSelected()) {
            case 'A':
                return forms.current;
            case 'S':
                return forms.selected;
            default:
                return 0;
        }
    }
    return code;
}

int MenuCodeToKey(int code) {
    switch (code) {
        case kCmdWindowOnOff:
            return CTRL_F1;
        case kCmdWindowBigSmall:
            return CTRL_Q;
        case kCmdAllWindowsOff:
            return CTRL_O;
        default:
            return code;
    }
}

// Clearing the slot keeps a later quick search without a new letter from repeating the old one.
int TakeQuickSearchLetter() {
    const int letter = gQuickSearchLetter;
    gQuickSearchLetter = 0;
    return letter;
}

}  // namespace frame
