// The key layout of the file panels: how function keys, Ctrl and Alt combinations and the keys the
// command line hands back become keys of the command vocabulary, and how the File menu's codes
// become the current-file or selected-files form of their command.
#pragma once

#include <string>

#include "panels/file_list.hpp"

namespace frame {

// Services of other layers that some translations use. A missing one leaves its key unchanged,
// so that the dispatcher ignores it.
struct LayoutHooks {
    // Up/Down with all windows off, Ctrl-E, Ctrl-X: the previous (-1) or next (+1) command of the
    // history into the command line.
    void (*recallHistory)(int direction, std::string& commandLine) = nullptr;
    // Ctrl-O: hides the panels behind the user screen or brings them back; returns the key to
    // dispatch (F3 once the panels are back).
    int (*toggleAllWindows)(panels::FilePanel& panel) = nullptr;
    // Ctrl-L: the state panel on or off; returns whether it is on now.
    bool (*toggleStatePanel)(panels::FilePanel& panel) = nullptr;
};
LayoutHooks& Hooks();

// The key translation. Returns the key to dispatch, or 0 when the key was fully handled.
// userPageActive: a user function-key page is active, so F5-F10 run its commands.
[[nodiscard]] int TranslateLayoutKey(int key, std::string& commandLine, const panels::FileNode* cursor,
                                     panels::FilePanel& panel, bool userPageActive);

// The menu-code translation: File menu codes act on the current file, or after the choice
// " ^Actual File " / " ^Select Files " on the selected ones. Returns the key to dispatch, or 0 when
// the user cancelled the choice. Other codes come back unchanged.
[[nodiscard]] int TranslateMenuCommand(int code, panels::FilePanel& panel);

// The Window menu's codes that stand for keys: 0x1040 Ctrl-F1, 0x1041 Ctrl-Q, 0x1042 Ctrl-O;
// anything else unchanged. The result goes through TranslateLayoutKey.
int MenuCodeToKey(int code);

// The letter the last quick search queued (0x1027), taken once; 0 when none.
int TakeQuickSearchLetter();

// Whether a file name has the extension of an archive the panels open on Enter.
bool HasArchiveExtension(const std::string& name);

}  // namespace frame
