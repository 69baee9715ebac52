// The panel menus as tables.
#include "frame/panel_menus.hpp"

#include "frame/commands.hpp"
#include "input/keys.hpp"

namespace frame {

namespace {

using menus::kSeparator;
using menus::MenuItem;
using menus::Pulldown;
using namespace input;
using namespace keys;

// The panel menus are fixed tables of items hung on one menu bar, and an item works in one of two
// ways. Most carry a command code that the command loop receives when the item is chosen, while
// Setup items carry RunSetupItem and a pointer to their number, which goes to the dispatcher kept
// here. The dispatcher starts out null, so SetSetupDispatcher has to run before a Setup item can
// open anything. The bar and PanelMenu reach the same pulldown records, so a change made through
// one shows in the other.
SetupDispatcher gSetupDispatcher = nullptr;

// The arguments of the Setup items: each points at its own setup number.
int gSetupNumber[30] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                        15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// Shared action of the Setup items: the argument points at an int, so " ^Colors" with
// &gSetupNumber[8] calls the dispatcher with 8. With no dispatcher or no argument the result is 0.
int RunSetupItem(void* argument) {
    if (!gSetupDispatcher || !argument) return 0;
    return gSetupDispatcher(*static_cast<int*>(argument));
}

// The key names inside the labels are plain text; only the last field decides what the loop gets.
// The codes of the last three items are turned back into keys by OnePass and sent through
// TranslateLayoutKey again, unlike other menu codes.
const MenuItem kWindowItems[] = {
    {" ^Short", nullptr, nullptr, 20, kCmdDisplayShort},
    {" ^Full", nullptr, nullptr, 21, kCmdDisplayFull},
    {" ^Long", nullptr, nullptr, 22, kCmdDisplayLong},
    {" ^Tree", nullptr, nullptr, 23, kCmdTree},
    {" ^Autoview", nullptr, nullptr, 24, kCmdAutoview},
    kSeparator,
    {" ^Name                  CTRL-F3", nullptr, nullptr, 25, kCmdSortName},
    {" ^Extension             CTRL-F4", nullptr, nullptr, 26, kCmdSortExtension},
    {" ^Date                  CTRL-F5", nullptr, nullptr, 27, kCmdSortDate},
    {" ^Size                  CTRL-F6", nullptr, nullptr, 28, kCmdSortSize},
    {" ^Unsorted              CTRL-F7", nullptr, nullptr, 29, kCmdSortUnsorted},
    {" ^Mode                  ", nullptr, nullptr, 30, kCmdSortMode},
    kSeparator,
    {" ^Refresh list           CTRL-R", nullptr, nullptr, 31, kCmdRefresh},
    {" ^Mask ", nullptr, nullptr, 32, kCmdMask},
    {" ^Drive                 ALT-F1", nullptr, nullptr, 33, kCmdDrive},
    {" ^Window on/off         CTRL-F1", nullptr, nullptr, 34, kCmdWindowOnOff},
    {" Window  ^big/small     CTRL-Q", nullptr, nullptr, 35, kCmdWindowBigSmall},
    {" A^ll windows off/on    CTRL-O", nullptr, nullptr, 36, kCmdAllWindowsOff},
};

// Some items return an ordinary key value instead of a command code: " ^Rename" yields 'r', just
// as if that key had reached Dispatch. The hotkey letters are all different here, so a new item
// needs one that is still free.
const MenuItem kFileItems[] = {
    {" ^Attribute", nullptr, nullptr, 61, kCmdMenuAttribute},
    {" ^Edit", nullptr, nullptr, 72, kCmdMenuEdit},
    {" ^Copy", nullptr, nullptr, 62, kCmdMenuCopy},
    {" ^Delete", nullptr, nullptr, 63, kCmdMenuDelete},
    {" ^Move", nullptr, nullptr, 71, kCmdMenuMove},
    {" ^Rename", nullptr, nullptr, 68, 'r'},
    {" ^Print", nullptr, nullptr, 82, kCmdPrint},
    {" Spl^it file", nullptr, nullptr, kHelpSplitFile, kCmdSplitFile},
    {" B^uild file", nullptr, nullptr, kHelpBuildFile, kCmdBuildFile},
    {" ^Text search ", nullptr, nullptr, 64, kCmdMenuTextSearch},
    {" File mas^k", nullptr, nullptr, 66, 'k'},
    {" ^Shell", nullptr, nullptr, 50, kCmdShell},
    {" ^Hexview", nullptr, nullptr, 80, 'h'},
    {" Se^lect", nullptr, nullptr, 83, kCmdSelect},
    {" E^xecute", nullptr, nullptr, 86, kCmdMenuExecute},
    {" ^Goto .. ", nullptr, nullptr, 86, kCmdGoto},
    kSeparator,
    {" A^bout QUILLDECK", nullptr, nullptr, 51, kCmdAbout},
    kSeparator,
    {" ^Quit QUILLDECK", nullptr, nullptr, 60, ESC},
};

// The first six items return function key codes, so menu and keyboard meet in the same dispatch. A
// code chosen here skips the TranslateLayoutKey step that a typed key passes first.
const MenuItem kDirectoryItems[] = {
    {" ^Directory size   ", nullptr, nullptr, 74, F2},
    {" ^All directory sizes ", nullptr, nullptr, 76, SH_F2},
    {" ^Refresh directory", nullptr, nullptr, 75, F3},
    {" ^Change display mode ", nullptr, nullptr, 79, SH_F3},
    {" ^Next file list       ", nullptr, nullptr, 77, F4},
    {" ^Make directory      ", nullptr, nullptr, 78, SH_F5},
    {" C^ompare directories", nullptr, nullptr, 84, kCmdCompareDirectories},
    {" Com^pare directories binary", nullptr, nullptr, 84, kCmdBinaryCompare},
    {" Compare ^files", nullptr, nullptr, kHelpCompareFiles, kCmdCompareFiles},
    {" F^ile differences", nullptr, nullptr, kHelpFileDifferences, kCmdFileDifferences},
};

// Three Setup items stand among the command items, which is why SetupNumberOf looks at an item's
// action and not at the menu it belongs to.
const MenuItem kSpecialItems[] = {
    {" ^Filefind ", nullptr, nullptr, 402, kCmdFileFind},
    {" C^opy with subdir.", nullptr, nullptr, 73, kCmdCopyWithMask},
    {" Auto^view", nullptr, nullptr, 81, '*'},
    {" Display ^mode", RunSetupItem, &gSetupNumber[17], 114, 0},
    {" Command ^recursive", nullptr, nullptr, 404, kCmdCommandRecursive},
    {" ^Text search recursive", nullptr, nullptr, 405, kCmdTextSearchRecursive},
    {" ^Preferences", RunSetupItem, &gSetupNumber[15], 113, 0},
    {" ^Define userpulldown", RunSetupItem, &gSetupNumber[19], 52, 0},
    {" ^Write filelist ", nullptr, nullptr, 408, ALT_Y},
    {" ^User pulldown  ", nullptr, nullptr, 409, ALT_F7},
    kSeparator,
    {" Open a^rchive   ", nullptr, nullptr, 410, kCmdOpenArchive},
    {" C^ompress files      ALT_F5", nullptr, nullptr, 411, kCmdCompressSelected},
    {" Deco^mpress files    ALT_F6", nullptr, nullptr, 414, kCmdExtract},
    {" ^Driveinformationon      ?", nullptr, nullptr, 412, kCmdDriveInformation},
};

// The index into gSetupNumber is the setup number, not the row: the first row runs 29 and the last
// runs 11. Rows can therefore move freely as long as each keeps its own pointer.
const MenuItem kSetupItems[] = {
    {" ^Programs", RunSetupItem, &gSetupNumber[29], 124, 0},
    kSeparator,
    {" ^Colors", RunSetupItem, &gSetupNumber[8], 107, 0},
    {" S^ort", RunSetupItem, &gSetupNumber[12], 109, 0},
    {" Da^rk screen", RunSetupItem, &gSetupNumber[13], 110, 0},
    {" ^Function keys", RunSetupItem, &gSetupNumber[16], 112, 0},
    {" ^Directories", RunSetupItem, &gSetupNumber[20], 115, 0},
    {" File displa^y", RunSetupItem, &gSetupNumber[22], 117, 0},
    {" Comm^and window", RunSetupItem, &gSetupNumber[21], 116, 0},
    {" Video^mode ", RunSetupItem, &gSetupNumber[23], 118, 0},
    {" Prin^ter ", RunSetupItem, &gSetupNumber[24], 119, 0},
    {" Arc^hiver", RunSetupItem, &gSetupNumber[26], 121, 0},
    {" ^Confirmations", RunSetupItem, &gSetupNumber[28], 123, 0},
    kSeparator,
    {" ^Save setup ", RunSetupItem, &gSetupNumber[11], 108, 0},
};

// The order must match kWindowMenu to kSetupMenu, since PanelMenu uses those as indexes: 3 has to
// be " ^Special ". The records are not const because they hold the highlighted item between calls.
Pulldown gMenus[kPanelMenuCount] = {
    {0, 0, 0, 0, " Wi^ndow", false, nullptr, nullptr, kWindowItems},
    {0, 0, 0, 0, " ^File", false, nullptr, nullptr, kFileItems},
    {0, 0, 0, 0, " Di^rectory", false, nullptr, nullptr, kDirectoryItems},
    {0, 0, 0, 0, " ^Special ", false, nullptr, nullptr, kSpecialItems},
    {0, 0, 0, 0, " Se^tup", false, nullptr, nullptr, kSetupItems},
};

// A further menu needs its pointer added here as well; raising kPanelMenuCount alone would leave a
// null entry at the end.
Pulldown* const gMenuPointers[kPanelMenuCount] = {&gMenus[0], &gMenus[1], &gMenus[2], &gMenus[3], &gMenus[4]};

}  // namespace

// The bar is built on the first call and the same object is returned from then on, so its
// highlight survives from one pass of the loop to the next.
menus::MenuBar& PanelMenuBar() {
    static menus::MenuBar bar{1, 1, 80, 0, gMenuPointers};
    return bar;
}

// The index is not checked: it must lie between 0 and kPanelMenuCount - 1.
menus::Pulldown& PanelMenu(int index) {
    return gMenus[index];
}

// Replaces the previous dispatcher; nullptr turns the Setup items off again. CommandLoop sets it
// through InstallHooks before its first pass.
void SetSetupDispatcher(SetupDispatcher dispatcher) {
    gSetupDispatcher = dispatcher;
}

// Only reads the number and runs nothing: " ^Preferences" gives 15. As 0 is itself an entry of
// gSetupNumber, -1 marks the items without a number.
int SetupNumberOf(const menus::MenuItem& item) {
    if (item.action != RunSetupItem || !item.argument) return -1;
    return *static_cast<const int*>(item.argument);
}

// Alt-N matches through the marked n of " Wi^ndow". OnePass opens the bar only on true; other Alt
// keys go on to the panel commands.
bool IsMenuBarHotkey(int key) {
    const int letter = AltLetter(key, false);
    if (letter == 0) return false;
    for (const Pulldown& menu : gMenus) {
        if (menus::LabelHotkey(menu.label) == letter) return true;
    }
    return false;
}

}  // namespace frame
