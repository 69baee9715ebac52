// The editor's menus and key bars as tables. Each item returns the code of the key that runs the
// same command.
#include "editor/editor_menus.hpp"

#include "input/keys.hpp"

namespace editor {

namespace {

using menus::kSeparator;
using menus::MenuItem;
using menus::Pulldown;
using namespace input;

// Next file and Previous file share the number 205, so only the last field, F10 or SH_F10, tells
// them apart. Commands without a plain key carry codes from the header, such as kPrintFile.
const MenuItem kFileItems[] = {
    {" ^Save      ", nullptr, nullptr, 200, F2},
    {" Save+e^xit ", nullptr, nullptr, 202, F4},
    kSeparator,
    {" ^Rename    ", nullptr, nullptr, 203, F7},
    {" ^Load      ", nullptr, nullptr, 204, F8},
    {" ^Next file ", nullptr, nullptr, 205, F10},
    {" ^Previous file ", nullptr, nullptr, 205, SH_F10},
    {" ^Command mode  ", nullptr, nullptr, 206, kMenuCommandMode},
    {" Edited ^files ", nullptr, nullptr, 243, ALT_P},
    {" ^Print", nullptr, nullptr, 208, kPrintFile},
    {" ^Keywords ", nullptr, nullptr, 209, kKeywordsCommand},
    {" ^Help on current word        [CTRL_F1] ", nullptr, nullptr, 246, CTRL_F1},
    {" ^Edit file in line           [CTRL_Y] ", nullptr, nullptr, 248, kCtrlY},
    kSeparator,
    {" S^hell", nullptr, nullptr, 207, kShellCommand},
    kSeparator,
    {" ^Exit      ", nullptr, nullptr, 201, F3},
};

const MenuItem kBlockItems[] = {
    {" ^Copy      ", nullptr, nullptr, 220, kAltC},  {" ^Delete    ", nullptr, nullptr, 221, ALT_D},
    {" ^Move      ", nullptr, nullptr, 222, ALT_M},  {" ^Mark      ", nullptr, nullptr, 223, ALT_L},
    {" ^Unmark    ", nullptr, nullptr, 224, kAltU},  {" ^Write     ", nullptr, nullptr, 225, kAltW},
    {" ^Print", nullptr, nullptr, 226, kPrintBlock},
};

const MenuItem kLineItems[] = {
    {" ^Delete line          [CTRL_BS] ", nullptr, nullptr, 230, kCtrlBs},
    {" ^Go to line       ", nullptr, nullptr, 232, kAltG},
    {" ^Execute line as command     [ALT_X] ", nullptr, nullptr, 247, kAltX},
};

const MenuItem kSearchItems[] = {
    {" ^Search (Sensitiv)", nullptr, nullptr, 240, CTRL_S},
    {" S^earch (Ignore)  ", nullptr, nullptr, 241, kCtrlI},
    {" Search ^again     ", nullptr, nullptr, 242, kCtrlF},
    {" Search ^bracket   ", nullptr, nullptr, 244, kAltK},
    {" Search ^current word  [CTRL_W]", nullptr, nullptr, 245, kCtrlW},
};

// Writable, since the menu bar gets non-const pointers to these entries.
Pulldown gMenus[] = {
    {0, 0, 0, 0, "^File ", false, nullptr, nullptr, kFileItems},
    {0, 0, 0, 0, " ^Block ", false, nullptr, nullptr, kBlockItems},
    {0, 0, 0, 0, " L^ine ", false, nullptr, nullptr, kLineItems},
    {0, 0, 0, 0, " ^Search ", false, nullptr, nullptr, kSearchItems},
};

// The menu bar reaches the pulldowns through these pointers, so a menu added to gMenus needs its
// pointer here too.
Pulldown* const gMenuPointers[] = {&gMenus[0], &gMenus[1], &gMenus[2], &gMenus[3]};

}  // namespace

// With the carets left out, the 2 stands in column 9 and the 3 in column 17, where the boxes of
// kBar in EditorAreas start. Labels and boxes have to move together.
const char* const kKeyBars[3] = {
    " ^1Help   ^2Save   ^3Mark  ^4Unmark^5Copy  ^6Move    ^7Search ^8Delete  ^9Pulldown^1^0Quit",
    " ^1       ^2SaveQui^3Load  ^4      ^5      ^6GoLine  ^7SeIgnor^8PrintBlo^9        ^1^0N\u00e4ch",
    " ^1       ^2       ^3Pickli^4      ^5      ^6        ^7MatchPa^8Print   ^9        ^1^0Vori",
};

menus::MenuBar& EditorMenuBar() {
    // Built on the first call and shared by later ones, so a change made through the reference
    // lasts.
    static menus::MenuBar bar{1, 1, 80, 0, gMenuPointers};
    return bar;
}

std::vector<screen::MouseArea> EditorAreas() {
    using screen::MouseArea;
    std::vector<MouseArea> areas = {
        {1, 0, 5, 0, kAltF, 0, 0},
        {7, 0, 13, 0, kAltB, 0, 0},
        {16, 0, 20, 0, kAltI, 0, 0},
        {23, 0, 28, 0, kAltS, 0, 0},
    };
    // First and last column of each key's box. The index is added to F1, so {9, 14} at index 1
    // gives F2; this needs consecutive codes from F1 to F10.
    constexpr int kBar[10][2] = {{1, 6},   {9, 14},  {17, 21}, {24, 28}, {31, 35},
                                 {38, 44}, {47, 52}, {55, 61}, {64, 70}, {73, 78}};
    for (int i = 0; i < 10; ++i) {
        areas.push_back({static_cast<std::uint8_t>(kBar[i][0]), 101, static_cast<std::uint8_t>(kBar[i][1]),
                         101, F1 + i, 0, 0});
    }
    // This area spans 1 to 102 and so takes in the 101 of the key boxes; it stands behind them in
    // the list.
    areas.push_back({0, 1, 79, 102, screen::kMouseListClick, screen::kMouseListRightClick, 0});
    // The corner gives F3 (exit) for a click and F4 (save and exit) for a right click, in the
    // fields used the same way above.
    areas.push_back({0, 0, 1, 0, F3, F4, 0});
    // The default entry ends the list, so new areas go before it.
    areas.push_back(MouseArea{});
    return areas;
}

}  // namespace editor
