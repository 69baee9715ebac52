// Menus: a bar record lists pulldown records, a pulldown lists item records. The routines here
// draw them and let the user choose with the cursor keys, "^" hotkey letters, Alt plus a bar
// hotkey or the mouse. A pulldown also serves on its own as a vertical choice list.
#pragma once

#include <span>

namespace menus {

// The action of an item or of a bar menu; its result is KeyCode-sized (KEY_CLOSE_MENUS closes
// every open menu).
using MenuAction = int (*)(void* argument);

struct MenuItem {
    const char* label = nullptr;  // "^" before the hotkey letter; nullptr for a separator
    MenuAction action = nullptr;  // when set, called with argument as the item is chosen
    void* argument = nullptr;
    int helpTopic = 0;    // shown by F1 while the item is highlighted
    int commandCode = 0;  // returned to the caller when the item has no action
};

// A separator line between items.
inline constexpr MenuItem kSeparator{};
inline bool IsSeparator(const MenuItem& item) { return item.label == nullptr; }

struct Pulldown {
    int x = 1;         // 1-based screen column and row of the window (set by the bar for bar menus)
    int y = 1;
    int width = 0;     // minimum width of the item column; widened to the longest label
    int selected = 0;  // the highlighted item, kept between calls
    const char* label = "";  // name on the bar with "^" before its hotkey; the title with showTitle
    bool showTitle = false;
    MenuAction action = nullptr;  // when set, choosing the menu on the bar runs it instead
    void* actionArgument = nullptr;
    std::span<const MenuItem> items;
};

struct MenuBar {
    int col = 1;  // 1-based screen column and row of the bar
    int row = 1;
    int width = 80;    // 80 means the screen width
    int selected = 0;  // the highlighted menu, kept between calls
    std::span<Pulldown* const> menus;
};

// What a pulldown ended with.
enum class PulldownResult : int {
    NotOpened = 0,      // its window could not be opened
    Closed = 0x1B,      // ESC: closed without a choice
    Left = 0x14B,       // the bar should move to the menu on the left
    Right = 0x14D,      // ... or on the right
    Chosen = 12345,     // a choice was made (or an action asked to close every menu)
};

// Opens, runs and closes one pulldown. commandOut receives the chosen item's commandCode, or 0
// when the item ran an action.
[[nodiscard]] PulldownResult RunPulldown(Pulldown& menu, int& commandOut);

// key 0 and drawOnly false: runs the bar interactively. With a key: if it is Alt plus a bar
// hotkey, that menu opens at once, otherwise the key comes back at once without drawing. With
// drawOnly and no key the bar is drawn and left on the screen. Returns the chosen command code,
// the passed key when no menu matched it, or 0.
[[nodiscard]] int RunMenuBar(MenuBar& bar, bool drawOnly, int key);

// Set while a pulldown runs without a bar above it: LEFT and RIGHT then do nothing.
void SetStandAlone(bool on);
bool StandAlone();

// The hotkey of a label: the character after its first "^", upper-cased, as a KeyCode; 0 = none.
int LabelHotkey(const char* label);
// Cells a label takes on the screen (its "^" takes none).
int LabelCells(const char* label);

}  // namespace menus
