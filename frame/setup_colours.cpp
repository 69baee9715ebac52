// The colour selection of Setup: the choice of a colour slot, the FG/BG window in which the
// cursor keys step its foreground and background, and the default and monochrome colour sets.
#include <array>
#include <cstdint>

#include "frame/setup_dialogs.hpp"
#include "input/keys.hpp"
#include "menus/menu.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace frame {

namespace {

constexpr int kColoursTopic = 107;
constexpr int kSlotItems = static_cast<int>(screen::kColourDialogOrder.size());
constexpr int kDefaultSetItem = kSlotItems;
constexpr int kMonochromeSetItem = kSlotItems + 1;

// The slots in dialog order, then the two colour sets; each item's code is its index plus one.
const std::array<menus::MenuItem, kSlotItems + 2>& ColourItems() {
    static const std::array<menus::MenuItem, kSlotItems + 2> items = [] {
        std::array<menus::MenuItem, kSlotItems + 2> all{};
        for (int i = 0; i < kSlotItems; ++i) {
            const int slot = static_cast<int>(screen::kColourDialogOrder[i]);
            all[i] = {screen::kColourSlotTable[slot].label, nullptr, nullptr, kColoursTopic, i + 1};
        }
        all[kDefaultSetItem] = {"^Default-colors", nullptr, nullptr, kColoursTopic, kDefaultSetItem + 1};
        all[kMonochromeSetItem] = {"M^onochrome-colors", nullptr, nullptr, kColoursTopic,
                                   kMonochromeSetItem + 1};
        return all;
    }();
    return items;
}

menus::Pulldown& ColourMenu() {
    static menus::Pulldown menu = [] {
        menus::Pulldown m;
        m.x = 10;
        m.y = 2;
        m.label = "^Color";
        m.showTitle = true;
        m.items = ColourItems();
        return m;
    }();
    return menu;
}

// The window showing the names of the foreground and background, drawn in the colour itself.
void DrawColourWindow(screen::TextWindow*& window, std::uint8_t colour) {
    if (window) screen::DestroyWindow(window);
    window = nullptr;
    constexpr int kStyle = screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear;
    if (screen::OpenWindow(window, 36, 6, 29, 6, colour, colour, kStyle) != 0) return;
    window->helpContext = kColoursTopic;
    const int fg = colour & 0x0F;
    const int bg = colour >> 4;
    screen::WriteField(screen::FormatText("FG : %-20s", screen::kColourNames[fg]), 1, 1, 25,
                       screen::kFieldPad);
    screen::WriteField(screen::FormatText("BG : %-20s", screen::kColourNames[bg]), 1, 2, 25,
                       screen::kFieldPad);
    screen::WriteField("BG Cursor <>, FG \u2191\u2193", 1, 4, 25, screen::kFieldPad);
    screen::ShowAll();
}

// Steps the colour of one slot; RETURN keeps the new colour, ESC the old one.
void EditSlotColour(screen::ColourSlot slot) {
    std::uint8_t& live = screen::Screen().colours[static_cast<int>(slot)];
    int fg = live & 0x0F;
    int bg = live >> 4;
    screen::TextWindow* window = nullptr;
    for (;;) {
        DrawColourWindow(window, static_cast<std::uint8_t>(bg << 4 | fg));
        if (!window) return;
        const int key = input::ReadKey();
        if (key == input::UP)
            fg = (fg + 1) & 0x0F;
        else if (key == input::DOWN)
            fg = (fg + 15) & 0x0F;
        else if (key == input::RIGHT)
            bg = (bg + 1) & 0x0F;
        else if (key == input::LEFT)
            bg = (bg + 15) & 0x0F;
        else if (key == input::RETURN || key == input::ESC) {
            if (key == input::RETURN) live = static_cast<std::uint8_t>(bg << 4 | fg);
            break;
        }
    }
    screen::DestroyWindow(window);
}

}  // namespace

void ColourDialog() {
    int chosen = 0;
    if (menus::RunPulldown(ColourMenu(), chosen) != menus::PulldownResult::Chosen || chosen < 1) return;
    const int item = chosen - 1;
    if (item < kSlotItems) {
        EditSlotColour(screen::kColourDialogOrder[item]);
        // The whole screen takes the colour: built again, whether the colour changed or not.
        QueueSetupFollowUp(0, true);
        return;
    }
    if (screen::YesNoBox(0, "Execute Function ? ") != 'Y') return;
    screen::LoadColourDefaults(item == kMonochromeSetItem ? 1 : 0);
    QueueSetupFollowUp(0, true);
}

}  // namespace frame
