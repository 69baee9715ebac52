// The Setup dispatcher, its choice menus (sort, display mode, command window, file display,
// video mode), its prompt lines (dark screen, printer port), the companion files opened in the
// editor and " ^Save setup ".
#include "frame/setup_dialogs.hpp"

#include <array>
#include <charconv>
#include <span>

#include "editor/editor.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/file_selector.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "menus/menu.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"

namespace frame {

namespace {

// The companion files are edited in the internal editor; tests put a recorder in its place.
void EditInEditor(const std::string& path) {
    // The editor gets a string of its own, so whatever it does to the name leaves the caller's
    // path as it was.
    std::string name = path;
    (void)editor::EditFile(name, 0, false);
}

// May be null after SetSetupEditor(nullptr); EditCompanion and EditUserMenu test for that and then
// open nothing.
SetupEditor gSetupEditor = EditInEditor;

constexpr int kSortTopic = 200;

// The choices' item codes carry the value plus one, so that 0 stays "nothing chosen".
constexpr std::array<menus::MenuItem, 6> kSortItems = {{
    {"^Alphabetic", nullptr, nullptr, kSortTopic, 1 + kSortName},
    {"^Size", nullptr, nullptr, kSortTopic, 1 + kSortSize},
    {"^Date", nullptr, nullptr, kSortTopic, 1 + kSortDate},
    {"^Extension", nullptr, nullptr, kSortTopic, 1 + kSortExtension},
    {"^Mode ", nullptr, nullptr, kSortTopic, 1 + kSortMode},
    {"^Unsorted", nullptr, nullptr, kSortTopic, 1 + 8},
}};

// The values are panelLayout values, not row numbers: there is no 2, and the third row stands for
// 3. DisplayModeDialog has to map 3 back to row 2 when it preselects.
constexpr std::array<menus::MenuItem, 3> kDisplayModeItems = {{
    {"^Single filelist", nullptr, nullptr, 302, 1 + 0},
    {"^Filelist and directorytree", nullptr, nullptr, 303, 1 + 1},
    {"^Two filelists", nullptr, nullptr, 304, 1 + 3},
}};

// The value goes straight into commandWindowOff, so the row "with" has to carry 0 and the row
// "without" 1.
constexpr std::array<menus::MenuItem, 2> kCommandWindowItems = {{
    {"^With command window", nullptr, nullptr, 307, 1 + 0},
    {"Without command window", nullptr, nullptr, 308, 1 + 1},
}};

// Here value and row number agree, which lets FileDisplayDialog pass the stored setting as the row
// to preselect. A row added in the middle would break that.
constexpr std::array<menus::MenuItem, 3> kFileDisplayItems = {{
    {"^Short file display", nullptr, nullptr, 309, 1 + 0},
    {"^Long file display with attributes", nullptr, nullptr, 310, 1 + 1},
    {"Long ^file display without attributes", nullptr, nullptr, 311, 1 + 2},
}};

constexpr int kVideoModeTopic = 118;
// Value and row number agree here too. The value is stored in the settings and in the screen
// state, so the order of the rows fixes the meaning of a saved number.
constexpr std::array<menus::MenuItem, 7> kVideoModeItems = {{
    {" 80 * 25", nullptr, nullptr, kVideoModeTopic, 1 + 0},
    {" 80 * 50", nullptr, nullptr, kVideoModeTopic, 1 + 1},
    {" 80 * 60", nullptr, nullptr, kVideoModeTopic, 1 + 2},
    {"132 * 25", nullptr, nullptr, kVideoModeTopic, 1 + 3},
    {"132 * 28", nullptr, nullptr, kVideoModeTopic, 1 + 4},
    {"132 * 44", nullptr, nullptr, kVideoModeTopic, 1 + 5},
    {"132 * 50", nullptr, nullptr, kVideoModeTopic, 1 + 6},
}};

// A choice list at the 1-based (x, y); returns the chosen item's value, or -1 after ESC.
int RunChoice(int x, int y, const char* title, std::span<const menus::MenuItem> items, int selected) {
    // Built anew on each call, so a list keeps no selection of its own; the caller works out the
    // row to start on from the settings.
    menus::Pulldown menu;
    menu.x = x;
    menu.y = y;
    menu.label = title ? title : "";
    menu.showTitle = title != nullptr;
    menu.items = items;
    // A setting outside the list, say 9 for a list of seven rows, starts on the first row instead
    // of indexing past the end.
    menu.selected = selected >= 0 && selected < static_cast<int>(items.size()) ? selected : 0;
    int chosen = 0;
    // Code 0 counts as no choice, the same as a menu that was left. Otherwise the one added in the
    // tables comes off again: "^Two filelists" has code 4 and gives 3.
    if (menus::RunPulldown(menu, chosen) != menus::PulldownResult::Chosen || chosen < 1) return -1;
    return chosen - 1;
}

void DisplayModeDialog() {
    const int layout = Setup().panelLayout;
    // Layouts 0 and 1 are their own rows, 3 is row 2.
    const int value = RunChoice(20, 10, nullptr, kDisplayModeItems, layout == 3 ? 2 : layout);
    if (value < 0) return;
    Setup().panelLayout = static_cast<std::uint16_t>(value);
    // The layout has to be stored before the restart happens, because RunMainLoop reads
    // Setup().panelLayout afresh for each panel run.
    QueueSetupFollowUp(static_cast<int>(PostAction::Reread), true);
}

void CommandWindowDialog() {
    // Any stored value but 0 selects the second row; only 0 or 1 is written back.
    const int value = RunChoice(20, 17, nullptr, kCommandWindowItems, Setup().commandWindowOff ? 1 : 0);
    if (value < 0) return;
    Setup().commandWindowOff = static_cast<std::uint16_t>(value);
    QueueSetupFollowUp(static_cast<int>(PostAction::Reread), true);
}

// Used from the next panel run on; the Window menu changes the form of the current panel.
void FileDisplayDialog() {
    // No follow-up is queued here, unlike in the other layout dialogs. After ESC the value is -1,
    // which must not reach the cast, where it would become 65535.
    const int value = RunChoice(20, 17, nullptr, kFileDisplayItems, Setup().fileDisplay);
    if (value >= 0) Setup().fileDisplay = static_cast<std::uint16_t>(value);
}

void VideoModeDialog() {
    const int value = RunChoice(20, 17, nullptr, kVideoModeItems, Setup().videoMode);
    if (value < 0) return;
    Setup().videoMode = static_cast<std::uint16_t>(value);
    // The restart sets the mode: it asks the terminal for the mode's size.
    screen::Screen().videoMode = value;
    // Set even when the mode picked is the one already in the settings, so choosing it again also
    // requests it again.
    screen::Screen().modeChosen = true;
    QueueSetupFollowUp(static_cast<int>(PostAction::Reread), true);
}

// The whole text as a decimal number, or -1.
int ParseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars accepts no leading blanks, which is why the spaces are cut off first. It leaves
    // value alone on failure.
    int value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to reach the end of the text: "15" gives 15, while "15x" stops early and
    // gives -1, as does a number too large for int. A typed "-5" does come back as -5, so callers
    // must check the lower bound themselves.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return -1;
    return value;
}

void DarkScreenDialog() {
    std::string text = std::to_string(Setup().screenSaverMinutes);
    if (input::InputBox(text, "Time (min) :", 20, 10, 20, 8) != input::RETURN) return;
    const int minutes = ParseNumber(text);
    // ParseNumber's -1 falls under the same test as a typed 0. The upper limit keeps the cast to
    // 16 bits below from losing anything.
    if (minutes < 1 || minutes > 9999) {
        screen::MessageBox("Illegal time");
        return;
    }
    Setup().screenSaverMinutes = static_cast<std::uint16_t>(minutes);
}

// Printing knows the ports LPT1 to LPT8; any other number is not taken.
constexpr int kPrinterPorts = 8;

void PrinterDialog() {
    std::string text = std::to_string(Setup().printerPort);
    if (input::InputBox(text, "Printer Port LPT :", 20, 10, 25, 2) != input::RETURN) return;
    const int port = ParseNumber(text);
    // A number outside the range, or text that is no number, keeps the old port without a message,
    // whereas DarkScreenDialog reports it.
    if (port >= 1 && port <= kPrinterPorts) Setup().printerPort = static_cast<std::uint16_t>(port);
}

void EditCompanion(const char* extension) {
    if (gSetupEditor) gSetupEditor(CompanionPath(extension));
}

// A user menu definition beside the settings file, chosen with the file selector.
void EditUserMenu() {
    // Tested before the selector opens, so that nobody is asked for a file that nothing would then
    // edit.
    if (!gSetupEditor) return;
    const std::string mask = platform::JoinPath(SettingsDirectory(SettingsPath()), "*.dat");
    const std::string chosen = input::ChooseFile(15, mask, input::kChooseColumns);
    // An empty name means that no file was chosen.
    if (!chosen.empty()) gSetupEditor(chosen);
}

void SaveSetup() {
    // A failed save takes nothing back: the changed settings stay in force for this run, and the
    // item can be chosen again.
    if (!SaveSettings(SettingsPath()))
        screen::MessageBox("The settings could not be saved:\n%s", SettingsPath().c_str());
}

}  // namespace

// Leaves the request in the current panel instead of acting at once, since the dialog still runs
// inside that panel's menus. With no current panel the request is dropped, though the setting
// itself is already changed.
void QueueSetupFollowUp(int requestedAction, bool restart) {
    panels::FilePanel* panel = CurrentPanel();
    if (!panel) return;
    // Replaces an action queued earlier, also when the new one is 0, as ColourDialog passes it.
    panel->requestedAction = static_cast<std::uint32_t>(requestedAction);
    // Without restart a command already pending in the panel stays as it is.
    if (restart) panel->pendingCommand = static_cast<std::uint32_t>(kCmdRestart);
}

// Handing back the previous editor lets a caller put it back when it is done.
SetupEditor SetSetupEditor(SetupEditor editor) {
    const SetupEditor previous = gSetupEditor;
    gSetupEditor = editor;
    return previous;
}

bool SortDialog() {
    // A stored mode above 4 counts as unsorted and selects row 5, the last one.
    const int value = RunChoice(20, 10, "^Sortmode", kSortItems, Setup().sortMode > 4 ? 5 : Setup().sortMode);
    if (value < 0) return false;
    // The item "^Unsorted" yields 8, which is stored as kSortUnsorted; values 0 to 4 are stored
    // unchanged.
    Setup().sortMode = static_cast<std::uint16_t>(value > 4 ? kSortUnsorted : value);
    return true;
}

// A number without a case does nothing, yet still returns the key that closes the menus.
int SetupDispatch(int setupNumber) {
    switch (setupNumber) {
        case kSetupColours:
            ColourDialog();
            break;
        case kSetupSave:
            SaveSetup();
            break;
        case kSetupSort:
            // The queueing is done here and not in SortDialog, which only reports whether a mode
            // was chosen and leaves its callers to decide what follows. A new order needs no new
            // screen, so restart is false.
            if (SortDialog()) QueueSetupFollowUp(static_cast<int>(PostAction::Resort), false);
            break;
        case kSetupDarkScreen:
            DarkScreenDialog();
            break;
        case kSetupPreferences:
            EditCompanion(".pre");
            break;
        case kSetupFunctionKeys:
            FunctionKeysDialog();
            break;
        case kSetupDisplayMode:
            DisplayModeDialog();
            break;
        case kSetupUserMenu:
            EditUserMenu();
            break;
        case kSetupDirectories:
            DirectoriesDialog();
            break;
        case kSetupCommandWindow:
            CommandWindowDialog();
            break;
        case kSetupFileDisplay:
            FileDisplayDialog();
            break;
        case kSetupVideoMode:
            VideoModeDialog();
            break;
        case kSetupPrinter:
            PrinterDialog();
            break;
        case kSetupArchiver:
            EditCompanion(".ase");
            break;
        case kSetupConfirmations:
            ConfirmationsDialog();
            break;
        case kSetupPrograms:
            ProgramsDialog();
            break;
        default:
            break;
    }
    return input::KEY_CLOSE_MENUS;  // a dialog that ran closes the menus
}

}  // namespace frame
