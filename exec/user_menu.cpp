// Reading user menu files and running their entries.
#include "exec/user_menu.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "exec/command_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/file_selector.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "menus/menu.hpp"
#include "platform/regular_file.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace exec {

namespace {

// Turns a menu file into a pop-up menu and runs its entries. ShowUserMenu reads the file with a
// limit of 1 MiB, shows the messages ParseUserMenu collected and gives the entries to RunPulldown,
// with RunEntry as the action of those that are no separators. The menu items hold pointers into
// the parsed definition, so it must stay alive and unchanged until RunPulldown returns. The
// current directory is saved before the menu and restored after it, because commands run in
// between may change it.
constexpr std::size_t kFileMax = 1 << 20;
constexpr const char* kFileError = "DEFINITIONFILE ERROR \n%s";

// Changes only ASCII letters and keeps the length, so a position found in the line is valid in the
// result too; ParseUserMenu relies on that.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

std::string Message(const char* format, std::string_view text) {
    return screen::FormatText(format, std::string(text).c_str());
}

// The entry keys of "D>" lines and where they go.
int* EntryField(UserMenuEntry& e, std::string_view key) {
    if (key == "SWAP") return &e.swap;
    if (key == "WINDOW") return &e.window;
    if (key == "WINXPOS") return &e.windowX;
    if (key == "WINYPOS") return &e.windowY;
    if (key == "WINXWIDTH") return &e.windowWidth;
    if (key == "WINYWIDTH") return &e.windowHeight;
    if (key == "CURSOR") return &e.cursor;
    if (key == "WAIT") return &e.wait;
    if (key == "PARAMETER") return &e.parameter;
    return nullptr;
}

int* MenuField(UserMenuDefinition& menu, std::string_view key) {
    if (key == "XPOS") return &menu.x;
    if (key == "YPOS") return &menu.y;
    if (key == "XWIDTH") return &menu.width;
    return nullptr;
}

int ParseValue(std::string_view text) {
    // The copy gives strtol the closing NUL that a view may lack. Text without a number gives 0,
    // "12abc" gives 12, and the clamp keeps the cast to int within range.
    const std::string value(SkipBlanks(text));
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(parsed, -1000000, 1000000));
}

// Runs one entry: the parameter, the output window, the cursor, then its commands.
int RunEntry(void* argument) {
    const UserMenuEntry& e = *static_cast<const UserMenuEntry*>(argument);
    std::string parameter;
    if (e.parameter == 1) {
        const screen::TextWindow* w = screen::CurrentWindow();
        input::InsertOn();
        // A key other than Return leaves here, before the window is opened or the cursor changed,
        // so nothing has to be undone.
        if (input::InputBox(parameter, "Enter parameter  :", (w ? w->left : 1) + 10, (w ? w->top : 1) + 10, 40, 80) !=
            input::RETURN) {
            return 0;
        }
    }
    screen::TextWindow* window = nullptr;
    // Values that are missing or too small are raised, so a file without position and size still
    // asks for a window of 3 by 3 at 1, 1.
    if (e.window == 1) {
        (void)screen::OpenWindow(window, std::max(e.windowX, 1), std::max(e.windowY, 1), std::max(e.windowWidth, 3),
                                 std::max(e.windowHeight, 3), screen::Colour(screen::ColourSlot::mainWindow),
                                 screen::Colour(screen::ColourSlot::mainWindowFrame),
                                 screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear);
    }
    if (e.cursor == 1) screen::SetCursorShape(screen::CursorKind::Underline);
    ListOptions options;
    options.console = e.swap == 1;
    options.wait = e.wait == 1;
    options.quoteName = false;  // the parameter is typed text
    (void)RunCommandList(e.command, parameter, options);
    if (window) screen::DestroyWindow(window);
    if (e.cursor == 1) screen::SetCursorShape(screen::CursorKind::Hidden);
    return 0;
}

}  // namespace

UserMenuDefinition ParseUserMenu(std::string_view text) {
    UserMenuDefinition menu;
    bool hasSetting = false;
    bool entriesFull = false;  // an entry beyond the last slot: its lines have no place
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Cut before the trailing blanks are trimmed, so blanks left at the cut go too.
        if (line.size() > kUserMenuLineMax) line = line.substr(0, kUserMenuLineMax);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        const std::string_view trimmed = SkipBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // Taken anew for each line, as push_back may move the entries. It is null while
        // entriesFull holds, so that the command and settings of a refused entry are reported
        // instead of changing the last accepted one.
        UserMenuEntry* latest = menu.entries.empty() || entriesFull ? nullptr : &menu.entries.back();
        const std::size_t mark = line.find('>');
        if (mark == std::string_view::npos) {
            if (!latest) {
                menu.errors.push_back(Message(kFileError, line));
                continue;
            }
            // A further command line replaces the one before, so the last one of an entry counts.
            latest->command = std::string(trimmed);
            continue;
        }
        // The kind is the character right before the first ">", in upper case only: " E> List"
        // gives E and the label "List". A ">" in the first column gives NUL, which matches no
        // kind.
        const char kind = mark > 0 ? line[mark - 1] : '\0';
        const std::string_view rest = SkipBlanks(line.substr(mark + 1));
        if (kind == 'P') {
            menu.title = std::string(rest.substr(0, kUserMenuTitleMax));
        } else if (kind == 'E') {
            if (menu.entries.size() >= kUserMenuEntries) {
                entriesFull = true;
                menu.errors.push_back(Message(kFileError, line));
                continue;
            }
            entriesFull = false;
            UserMenuEntry entry;
            entry.label = std::string(rest);
            menu.entries.push_back(std::move(entry));
        } else if (kind == 'D') {
            const std::string upper = Upper(line);
            const std::size_t equals = upper.find('=', mark + 1);
            if (equals == std::string::npos) {
                menu.errors.push_back(Message(kFileError, line));
                continue;
            }
            // "D> WinXPos = 5" gives the key WINXPOS and the value 5: the key ends at its first
            // blank, the value begins after "=". The key is a view into upper, which must outlive
            // it.
            std::string_view key = SkipBlanks(std::string_view(upper).substr(mark + 1, equals - mark - 1));
            key = key.substr(0, key.find_first_of(" \t"));
            const int value = ParseValue(std::string_view(upper).substr(equals + 1));
            // Menu settings may stand before the first entry, while entry settings need one. The
            // probe entry only tells whether the key is known, so that a known key without an
            // entry and an unknown key get different messages.
            if (int* field = MenuField(menu, key)) {
                *field = value;
                hasSetting = true;
            } else if (UserMenuEntry probe; EntryField(probe, key) != nullptr) {
                if (!latest) {
                    menu.errors.push_back(Message(kFileError, line));
                    continue;
                }
                *EntryField(*latest, key) = value;
                hasSetting = true;
            } else {
                menu.errors.push_back(Message("DEFINITION ERROR \n%s", key));
            }
        } else {
            menu.errors.push_back(Message(kFileError, line));
        }
    }
    // Only a "D>" line whose value was stored counts as a setting; one with an unknown key does
    // not.
    menu.accepted = hasSetting && !menu.entries.empty();
    if (!menu.accepted) menu.errors.push_back(Message(kFileError, ""));
    return menu;
}

std::string UserMenuFileOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A dot counts only in the file name: "/a.b/menu" stays as it is, "/a.b/menu.cfg" becomes
    // "/a.b/menu.DAT".
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot + 1) + "DAT";
}

int ShowUserMenu(const std::string& path) {
    const std::string name = UserMenuFileOf(path);
    std::string text;
    if (!platform::ReadRegularFile(name, text, kFileMax)) {
        screen::MessageBox("File open error %s \n", name.c_str());
        return -1;
    }
    const UserMenuDefinition menu = ParseUserMenu(text);
    // The messages come up for an accepted menu too, one box each, before it opens.
    for (const std::string& error : menu.errors) screen::MessageBox("%s", error.c_str());
    if (!menu.accepted) return 0;
    std::vector<menus::MenuItem> items;
    items.reserve(menu.entries.size());
    for (const UserMenuEntry& e : menu.entries) {
        // "SWAP=32767" makes an entry a separator; its label and command are then not used.
        if (e.swap == kSeparatorEntry) {
            items.push_back(menus::kSeparator);
        } else {
            // The cast only fits the untyped argument: RunEntry turns it back into a pointer to
            // const and does not write to the entry.
            items.push_back({e.label.c_str(), RunEntry, const_cast<UserMenuEntry*>(&e), 0, 0});
        }
    }
    menus::Pulldown pulldown;
    pulldown.x = std::max(menu.x, 1);
    pulldown.y = std::max(menu.y, 1);
    pulldown.width = std::max(menu.width, 0);
    pulldown.label = menu.title.c_str();
    pulldown.showTitle = !menu.title.empty();
    pulldown.items = items;
    const std::string saved = SaveCurrentDirectory();
    int chosen = 0;
    const menus::PulldownResult result = menus::RunPulldown(pulldown, chosen);
    RestoreCurrentDirectory(saved);
    return static_cast<int>(result);
}

void PickUserMenu() {
    const std::string directory = frame::SettingsDirectory(frame::SettingsPath());
    const std::string chosen = input::ChooseFile(15, directory + "/*.dat", input::kChooseOneColumn);
    if (chosen.empty()) return;
    (void)ShowUserMenu(chosen);
}

}  // namespace exec
