// The mouse pointer level that every screen update brackets. The terminal draws the pointer
// itself, so hiding and showing only track the level.
#pragma once

namespace screen {

void HidePointer();
void ShowPointer();
// 0 while the pointer is shown, 3 while the program has hidden it.
int PointerLevel();
void StopMouse();

}  // namespace screen
