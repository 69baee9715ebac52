// The editor's key codes beyond the shared ones, its key bars, its menu bar and its mouse areas.
#pragma once

#include <vector>

#include "menus/menu.hpp"
#include "screen/mouse.hpp"

namespace editor {

inline constexpr int kAltW = 0x111;
inline constexpr int kAltU = 0x116;
inline constexpr int kAltI = 0x117;
inline constexpr int kAltS = 0x11F;
inline constexpr int kAltF = 0x121;
inline constexpr int kAltG = 0x122;
inline constexpr int kAltH = 0x123;
inline constexpr int kAltK = 0x125;
inline constexpr int kAltX = 0x12D;
inline constexpr int kAltC = 0x12E;
inline constexpr int kAltB = 0x130;
inline constexpr int kCtrlF3 = 0x160;
inline constexpr int kCtrlF7 = 0x164;
inline constexpr int kCtrlF8 = 0x165;
inline constexpr int kAltF2 = 0x169;
inline constexpr int kAltF3 = 0x16A;
inline constexpr int kAltF4 = 0x16B;
inline constexpr int kAltF6 = 0x16D;
inline constexpr int kAltF7 = 0x16E;
inline constexpr int kAltF8 = 0x16F;
inline constexpr int kCtrlF = 0x406;
inline constexpr int kCtrlI = 0x409;
inline constexpr int kCtrlN = 0x40E;
inline constexpr int kCtrlW = 0x417;
inline constexpr int kCtrlY = 0x419;
inline constexpr int kKeywordsCommand = 0x1017;
inline constexpr int kShellCommand = 0x1001;
inline constexpr int kCtrlBs = 0x47F;
inline constexpr int kPrintFile = 0x1015;
inline constexpr int kPrintBlock = 0x1024;
inline constexpr int kMenuCommandMode = 0x1B;

// The bars shown with no modifier, while Alt is held and while Ctrl is held.
extern const char* const kKeyBars[3];

menus::MenuBar& EditorMenuBar();
// The click areas of the editor screen, ended.
std::vector<screen::MouseArea> EditorAreas();

}  // namespace editor
