// The pulldown menus of the file panels: the bar with " Wi^ndow", " ^File", " Di^rectory",
// " ^Special " and " Se^tup", every item with its hotkey, help topic and command code. Setup
// items run the setup dialog of their number; every other item hands its code to the caller.
#pragma once

#include "menus/menu.hpp"

namespace frame {

// The bar at row 1 across the screen width. Its records keep the highlighted menu and items
// between calls.
menus::MenuBar& PanelMenuBar();

// The pulldowns of the bar, in bar order.
inline constexpr int kPanelMenuCount = 5;
menus::Pulldown& PanelMenu(int index);
inline constexpr int kWindowMenu = 0;
inline constexpr int kFileMenu = 1;
inline constexpr int kDirectoryMenu = 2;
inline constexpr int kSpecialMenu = 3;
inline constexpr int kSetupMenu = 4;

// The routine that runs a setup dialog by its number; its result goes back to the pulldown as an
// action's result (KEY_CLOSE_MENUS closes every menu). Without one, Setup items do nothing.
using SetupDispatcher = int (*)(int setupNumber);
void SetSetupDispatcher(SetupDispatcher dispatcher);

// The setup number a Setup item runs, or -1 for an item that returns a command code.
int SetupNumberOf(const menus::MenuItem& item);

// Whether the key is Alt plus the hotkey of a menu on the bar.
bool IsMenuBarHotkey(int key);

}  // namespace frame
