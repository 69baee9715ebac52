// The mouse pointer level.
#include "screen/mouse.hpp"

#include <atomic>

namespace screen {

namespace {
std::atomic<int> gPointerLevel{0};
}

void HidePointer() { gPointerLevel = 3; }
void ShowPointer() { gPointerLevel = 0; }
int PointerLevel() { return gPointerLevel; }
void StopMouse() { HidePointer(); }

}  // namespace screen
