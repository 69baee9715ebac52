// The user menu: a pop-up list of commands defined in a text file beside the settings file ("P>"
// the title, "E>" an entry, "D>" a setting, other lines the entry's command line); choosing an
// entry runs its commands and the menu stays open until Esc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exec {

inline constexpr std::size_t kUserMenuEntries = 24;
inline constexpr std::size_t kUserMenuLineMax = 199;
inline constexpr std::size_t kUserMenuTitleMax = 39;
inline constexpr int kSeparatorEntry = 32767;

struct UserMenuEntry {
    std::string label;
    int swap = 0;  // 1 console, 0 captured, kSeparatorEntry a separator line
    int window = 0;
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int cursor = 0;
    int wait = 0;
    int parameter = 0;
    std::string command;
};

struct UserMenuDefinition {
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    std::vector<UserMenuEntry> entries;
    std::vector<std::string> errors;  // the messages of the lines that were skipped, in order
    bool accepted = false;            // at least one "D>" and one "E>" line
};

// Reads a menu file's text; problems become messages and the line is skipped.
UserMenuDefinition ParseUserMenu(std::string_view text);

// The menu file of a settings (or menu) file: its extension replaced by "DAT".
std::string UserMenuFileOf(const std::string& path);

// Shows the menu of that file; the key that closed it, or -1 when the file cannot be opened.
int ShowUserMenu(const std::string& path);
// Lets the user choose a "*.dat" file beside the settings file and shows its menu.
void PickUserMenu();

}  // namespace exec
