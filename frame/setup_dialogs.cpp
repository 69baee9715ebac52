// The sort mode choice, " ^Save setup ", and the companion files opened in the editor.
#include "frame/setup_dialogs.hpp"

#include <array>

#include "editor/editor.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "menus/menu.hpp"
#include "screen/box.hpp"

namespace frame {

namespace {

constexpr int kSetupSave = 11;
constexpr int kSetupSort = 12;
constexpr int kSetupPreferences = 15;
constexpr int kSetupArchiver = 26;
constexpr int kSortTopic = 200;

// The choice's item codes carry the sort mode plus one, so that 0 stays "nothing chosen".
constexpr std::array<menus::MenuItem, 6> kSortItems = {{
    {"^Alphabetic", nullptr, nullptr, kSortTopic, 1 + kSortName},
    {"^Size", nullptr, nullptr, kSortTopic, 1 + kSortSize},
    {"^Date", nullptr, nullptr, kSortTopic, 1 + kSortDate},
    {"^Extension", nullptr, nullptr, kSortTopic, 1 + kSortExtension},
    {"^Mode ", nullptr, nullptr, kSortTopic, 1 + kSortMode},
    {"^Unsorted", nullptr, nullptr, kSortTopic, 1 + 8},
}};

}  // namespace

bool SortDialog() {
    menus::Pulldown menu;
    menu.x = 20;
    menu.y = 10;
    menu.label = "^Sortmode";
    menu.showTitle = true;
    menu.items = kSortItems;
    menu.selected = Setup().sortMode > 4 ? 5 : Setup().sortMode;
    int chosen = 0;
    if (menus::RunPulldown(menu, chosen) != menus::PulldownResult::Chosen || chosen < 1) return false;
    const int mode = chosen - 1;
    Setup().sortMode = static_cast<std::uint16_t>(mode > 4 ? kSortUnsorted : mode);
    return true;
}

int SetupDispatch(int setupNumber) {
    switch (setupNumber) {
        case kSetupSort:
            if (SortDialog()) {
                if (panels::FilePanel* panel = CurrentPanel()) {
                    panel->requestedAction = static_cast<std::uint32_t>(PostAction::Resort);
                }
            }
            break;
        case kSetupPreferences:
        case kSetupArchiver: {
            // The file-type associations and the archiver definitions are edited as text.
            std::string name = CompanionPath(setupNumber == kSetupPreferences ? ".pre" : ".ase");
            (void)editor::EditFile(name, 0, false);
            break;
        }
        case kSetupSave:
            if (!SaveSettings(SettingsPath())) screen::MessageBox("The settings could not be saved:\n%s", SettingsPath().c_str());
            break;
        default:
            break;
    }
    return input::KEY_CLOSE_MENUS;  // a dialog that ran closes the menus
}

}  // namespace frame
