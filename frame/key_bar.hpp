// The key bars of the file panels on the bottom screen row: the normal bar, the bars shown while
// Ctrl or Alt is held alone, and the labels of the three pages of user function keys F5-F10 that
// Ins steps through. Each label is a click area that produces its function key.
#pragma once

#include <string>
#include <vector>

#include "frame/settings.hpp"
#include "screen/mouse.hpp"

namespace frame {

enum class KeyBarKind { Normal, Ctrl, Alt };

inline constexpr const char* kNormalKeyBar =
    " ^1Help   ^2Menue  ^3View  ^4Edit  ^5Copy  ^6RenMov  ^7MkDir  ^8Delete  ^9PullDn  ^1^0Quit";
inline constexpr const char* kCtrlKeyBar =
    " ^1Left   ^2Autovw ^3Name  ^4Exten ^5Time  ^6Size    ^7Unsort ^8Display ^9Print   ^1^0FKey";
inline constexpr const char* kAltKeyBar =
    " ^1FDispla^2Drive  ^3View  ^4Bearb ^5Compr ^6Decompr ^7Search ^8Stack   ^9Director^1^0Tree";

// Screen columns (1-based) of the labels F5 ... F10 of a user function-key page.
inline constexpr int kUserKeyColumns[kFunctionKeysPerPage] = {32, 39, 48, 56, 65, 74};
inline constexpr int kUserPages = 3;

// The bar that follows the modifier held alone now.
KeyBarKind HeldKeyBar();
const char* KeyBarText(KeyBarKind kind);

// Draws the bar into the bottom row across the screen width; with userPage 1-3 the normal bar
// carries that page's labels. The current window and the cursor stay as they were.
void DrawKeyBar(KeyBarKind kind, int userPage);
inline void DrawKeyBar(int userPage) {
    DrawKeyBar(HeldKeyBar(), userPage);
}

// Key index 0-5 (F5 ... F10) of page 1-3.
const UserFunctionKey& UserKey(int page, int index);
// The label text as drawn: the key digits and the comment padded to 9 characters, cut after 10
// characters (after 9 for F10, which keeps 5 characters of its comment).
std::string UserKeyLabel(int page, int index);
// The command of the key, empty when none is set.
std::string UserKeyCommand(int page, int index);
// Ins: off -> 1 -> 2 -> 3 -> off.
inline int NextUserPage(int page) {
    return page >= kUserPages ? 0 : page + 1;
}

// Appends the click areas of the ten labels on the bottom row, each producing its function key
// (the key reader turns a click with Ctrl or Alt held into the Ctrl or Alt key). The caller ends
// the table; installing it rewrites the rows, so tables are built afresh for every install.
void AddKeyBarAreas(std::vector<screen::MouseArea>& table);

}  // namespace frame
