// The menu machinery: pulldown windows with a highlighted line, and the one-row bar above them
// that moves between its pulldowns. Both install mouse areas so that a click on an item or a
// label arrives as the key 0x500 + its index, and a click anywhere else as ESC.
#include "menus/menu.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/keys.hpp"
#include "platform/console.hpp"
#include "platform/text.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace menus {

namespace {

using screen::Colour;
using screen::ColourSlot;
using screen::MouseArea;
using screen::MouseAreaCol;
using screen::MouseAreaRow;
using screen::TextWindow;

constexpr int kPulldownStyle = screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear;  // 26
constexpr int kBarStyle = screen::kStyleClear;                                                      // 16
constexpr int kCloseMenus = static_cast<int>(PulldownResult::Chosen);
// Mouse keys run from 0x500 to 0x51E, so that many items or labels can be clicked.
constexpr int kMouseItems = screen::kMouseItemLast - screen::kMouseItemBase + 1;

bool gStandAlone = false;

// One table for every pulldown and one for the bar, refilled on each pass of their loops: an
// action run from an item may open a pulldown of its own that refills the same table.
std::array<MouseArea, kMouseItems + 2> gPulldownAreas;
std::array<MouseArea, kMouseItems + 2> gBarAreas;

void Beep() { platform::ActiveConsole().Beep(3000, 1); }

// Folds a letter key to upper case (ASCII and Latin-1).
int FoldKey(int key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= 0xE0 && key <= 0xFE && key != 0xF7) return key - 0x20;
    return key;
}

// Closes a table after `used` entries with the catch-all (ESC) and the terminator.
void EndAreas(std::span<MouseArea> table, std::size_t used) {
    table[used] = MouseArea{0, 255, 0, 0, input::ESC, input::ESC, screen::kMouseAreaPlain};
    table[used + 1] = screen::kMouseAreaEnd;
    screen::InstallMouseAreas(table.data());
}

std::string WithoutHotkeyMark(std::string_view label) {
    std::string out(label);
    const std::size_t caret = out.find('^');
    if (caret != std::string::npos) out.erase(caret, 1);
    return out;
}

// Restores the mouse areas of the screen underneath when a menu ends.
class AreaGuard {
public:
    AreaGuard() : previous_(screen::Mouse().areas) {}
    ~AreaGuard() { screen::InstallMouseAreas(previous_); }
    AreaGuard(const AreaGuard&) = delete;
    AreaGuard& operator=(const AreaGuard&) = delete;

private:
    MouseArea* previous_;
};

// One running pulldown.
class PulldownRun {
public:
    PulldownRun(Pulldown& menu, TextWindow* window) : menu_(menu), window_(window) {}

    PulldownResult Loop(int& commandOut);
    void DrawAll();

private:
    int Count() const { return static_cast<int>(menu_.items.size()); }
    bool Selectable(int i) const { return i >= 0 && i < Count() && !IsSeparator(menu_.items[i]); }
    void DrawItem(int i, bool highlighted);
    void Select(int i);
    // The next selectable item from `from` in direction step (+1 or -1), wrapping; -1 when none.
    int Step(int from, int step) const;
    void InstallAreas();
    // Runs the chosen item; true when the pulldown ends.
    bool Choose(int& commandOut);

    // Item rows the window holds: fewer than the items when the screen cut it.
    int Visible() const { return std::max(window_->height - 2, 0); }
    // Scrolls the items so that item i is on a visible row; true when it scrolled.
    bool Reveal(int i);

    Pulldown& menu_;
    TextWindow* window_;
    int first_ = 0;  // the item on the first row
};

int PulldownRun::Step(int from, int step) const {
    const int n = Count();
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i = ((i + step) % n + n) % n;
        if (Selectable(i)) return i;
    }
    return -1;
}

void PulldownRun::DrawItem(int i, bool highlighted) {
    const int row = i - first_ + 1;
    if (row < 1 || row > Visible()) return;
    const MenuItem& item = menu_.items[i];
    if (IsSeparator(item)) {
        screen::DrawSeparator(window_, 0, row);
        return;
    }
    const std::uint8_t attr = highlighted ? Colour(ColourSlot::pulldownLine) : window_->textAttr;
    screen::WriteFieldAttr(item.label, 1, row, window_->width - 2, screen::kFieldPad | screen::kFieldHotkey, attr);
}

void PulldownRun::DrawAll() {
    Reveal(menu_.selected);
    const int deferral = screen::BeginDeferredRefresh(1);
    for (int i = first_; i < Count() && i < first_ + Visible(); ++i) DrawItem(i, i == menu_.selected);
    if (screen::EndDeferredRefresh(1) == 0 && deferral != 2) screen::ShowWindowArea(*window_);
}

bool PulldownRun::Reveal(int i) {
    const int visible = Visible();
    if (visible <= 0 || i < 0) return false;
    const int before = first_;
    if (i < first_) first_ = i;
    if (i >= first_ + visible) first_ = i - visible + 1;
    return first_ != before;
}

void PulldownRun::Select(int i) {
    if (i < 0 || i == menu_.selected) return;
    if (Selectable(menu_.selected)) DrawItem(menu_.selected, false);
    menu_.selected = i;
    if (Reveal(i)) {
        // The separators that scrolled away leave their tees in the frame.
        screen::SetWindowTitle(window_, window_->title);
        DrawAll();
    } else {
        DrawItem(i, true);
    }
}

void PulldownRun::InstallAreas() {
    const int shown = std::min({Count() - first_, Visible(), kMouseItems});
    const int left = window_->left + 1;  // the item column, 0-based
    std::size_t used = 0;
    for (int row = 0; row < shown; ++row) {
        const int i = first_ + row;
        if (i > screen::kMouseItemLast - screen::kMouseItemBase) break;
        const std::uint8_t areaRow = MouseAreaRow(window_->top + 1 + row);
        gPulldownAreas[used++] = MouseArea{MouseAreaCol(left), areaRow, MouseAreaCol(left + window_->width - 2),
                                           areaRow, screen::kMouseItemBase + i, 0, screen::kMouseAreaPlain};
    }
    EndAreas(gPulldownAreas, used);
}

bool PulldownRun::Choose(int& commandOut) {
    const MenuItem& item = menu_.items[menu_.selected];
    if (!item.action) {
        commandOut = item.commandCode;
        return true;
    }
    commandOut = 0;
    const int result = item.action(item.argument);
    if (screen::CurrentWindow() != window_) screen::SelectWindow(window_);
    return result == kCloseMenus;
}

PulldownResult PulldownRun::Loop(int& commandOut) {
    for (;;) {
        screen::ShowPointer();
        InstallAreas();
        if (Selectable(menu_.selected)) window_->helpContext = menu_.items[menu_.selected].helpTopic;
        const int key = input::ReadKey();
        switch (key) {
            case input::ESC:
                return PulldownResult::Closed;
            case input::RETURN:
                if (Selectable(menu_.selected) && Choose(commandOut)) return PulldownResult::Chosen;
                continue;
            case input::UP:
                Select(Step(menu_.selected, -1));
                continue;
            case input::DOWN:
                Select(Step(menu_.selected, +1));
                continue;
            case input::HOME:
                Select(Step(-1, +1));
                continue;
            case input::END:
                Select(Step(Count(), -1));
                continue;
            case input::LEFT:
            case input::RIGHT:
                if (!gStandAlone) return key == input::LEFT ? PulldownResult::Left : PulldownResult::Right;
                continue;
            case input::KEY_SHIFT_CHANGE:
            case input::KEY_IDLE:
                continue;
            default:
                break;
        }
        if (key >= screen::kMouseItemBase && key <= screen::kMouseItemLast) {
            const int i = key - screen::kMouseItemBase;
            if (Selectable(i)) {
                Select(i);
                if (Choose(commandOut)) return PulldownResult::Chosen;
            }
            continue;
        }
        const int letter = FoldKey(key);
        int hit = -1;
        for (int i = 0; i < Count() && hit < 0 && letter != 0; ++i) {
            if (Selectable(i) && LabelHotkey(menu_.items[i].label) == letter) hit = i;
        }
        if (hit < 0) {
            Beep();
            continue;
        }
        Select(hit);
        if (Choose(commandOut)) return PulldownResult::Chosen;
    }
}

// One running bar.
class BarRun {
public:
    explicit BarRun(MenuBar& bar) : bar_(bar) {}

    int Count() const { return static_cast<int>(bar_.menus.size()); }
    void Layout();
    // The menu whose hotkey is this key (a letter or Alt+letter), or -1.
    int MenuOfKey(int key) const;
    bool Open(bool drawOnly);
    void DrawLabel(int i, bool highlighted);
    void DrawAll(bool highlight);
    void Select(int i);
    void InstallAreas();
    // Runs the selected menu; true when the bar ends. endOnEsc: leaving the pulldown with ESC
    // ends the bar too (the menu was opened by its hotkey or a click).
    bool RunSelected(bool endOnEsc, int& command);
    TextWindow* window = nullptr;

private:
    MenuBar& bar_;
    std::vector<int> cols_;  // 1-based screen column of each label
};

void BarRun::Layout() {
    cols_.assign(bar_.menus.size(), 0);
    int col = bar_.col + 1;
    for (int i = 0; i < Count(); ++i) {
        Pulldown& menu = *bar_.menus[i];
        cols_[i] = col;
        menu.x = col;
        menu.y = bar_.row + 1;
        col += LabelCells(menu.label) + 1;
    }
    if (bar_.selected < 0 || bar_.selected >= Count()) bar_.selected = 0;
}

int BarRun::MenuOfKey(int key) const {
    const int letter = FoldKey(input::AltLetter(key, true));
    if (letter == 0) return -1;
    for (int i = 0; i < Count(); ++i) {
        if (LabelHotkey(bar_.menus[i]->label) == letter) return i;
    }
    return -1;
}

bool BarRun::Open(bool drawOnly) {
    const int width = bar_.width == 80 ? screen::Screen().screenCols : bar_.width;
    const std::uint8_t attr = Colour(ColourSlot::pulldown);
    if (screen::OpenWindow(window, bar_.col, bar_.row, width, 1, attr, attr, kBarStyle) != 0) return false;
    screen::BeginDeferredRefresh(2);
    DrawAll(!drawOnly);
    if (screen::EndDeferredRefresh(2) == 0) screen::ShowWindowArea(*window);
    return true;
}

void BarRun::DrawLabel(int i, bool highlighted) {
    const char* label = bar_.menus[i]->label;
    const std::uint8_t attr = highlighted ? Colour(ColourSlot::pulldownLine) : window->textAttr;
    TextWindow* previous = screen::CurrentWindow();
    if (previous != window) screen::SelectWindow(window);
    screen::WriteFieldAttr(label, cols_[i] - bar_.col + 1, 1, LabelCells(label), screen::kFieldHotkey, attr);
    if (previous != window) screen::SelectWindow(previous);
}

void BarRun::DrawAll(bool highlight) {
    for (int i = 0; i < Count(); ++i) DrawLabel(i, highlight && i == bar_.selected);
}

void BarRun::Select(int i) {
    if (i != bar_.selected) DrawLabel(bar_.selected, false);
    bar_.selected = i;
    DrawLabel(i, true);
}

void BarRun::InstallAreas() {
    const int shown = std::min(Count(), kMouseItems);
    const std::uint8_t row = MouseAreaRow(window->top);
    for (int i = 0; i < shown; ++i) {
        const int left = cols_[i] - 1;
        gBarAreas[i] = MouseArea{MouseAreaCol(left), row, MouseAreaCol(left + LabelCells(bar_.menus[i]->label) - 1), row,
                                 screen::kMouseItemBase + i, 0, screen::kMouseAreaPlain};
    }
    EndAreas(gBarAreas, static_cast<std::size_t>(shown));
}

bool BarRun::RunSelected(bool endOnEsc, int& command) {
    for (;;) {
        Pulldown& menu = *bar_.menus[bar_.selected];
        if (menu.action) {
            const int result = menu.action(menu.actionArgument);
            if (screen::CurrentWindow() != window) screen::SelectWindow(window);
            return endOnEsc || result == kCloseMenus;
        }
        int chosen = 0;
        switch (RunPulldown(menu, chosen)) {
            case PulldownResult::Left:
                Select(bar_.selected == 0 ? Count() - 1 : bar_.selected - 1);
                break;
            case PulldownResult::Right:
                Select(bar_.selected + 1 == Count() ? 0 : bar_.selected + 1);
                break;
            case PulldownResult::Chosen:
                command = chosen;
                return true;
            case PulldownResult::Closed:
            case PulldownResult::NotOpened:
                return endOnEsc;
        }
        // A neighbour that runs an action waits on the bar instead of running at once.
        if (bar_.menus[bar_.selected]->action) return false;
    }
}

}  // namespace

void SetStandAlone(bool on) { gStandAlone = on; }
bool StandAlone() { return gStandAlone; }

int LabelHotkey(const char* label) {
    if (!label) return 0;
    const std::string_view text(label);
    std::size_t pos = text.find('^');
    if (pos == std::string_view::npos || pos + 1 >= text.size()) return 0;
    ++pos;
    const char32_t ch = platform::DecodeUtf8(text, pos);
    const int code = ch > 0xFF ? input::KEY_UNICODE_BASE + static_cast<int>(ch) : static_cast<int>(ch);
    return FoldKey(code);
}

int LabelCells(const char* label) {
    if (!label) return 0;
    int cells = 0;
    for (char32_t ch : platform::FromUtf8(WithoutHotkeyMark(label))) cells += platform::CharWidth(ch);
    return cells;
}

PulldownResult RunPulldown(Pulldown& menu, int& commandOut) {
    commandOut = 0;
    const int n = static_cast<int>(menu.items.size());
    int width = menu.width;
    for (const MenuItem& item : menu.items) {
        if (!IsSeparator(item)) width = std::max(width, LabelCells(item.label));
    }
    AreaGuard areas;
    screen::BeginDeferredRefresh(2);
    TextWindow* window = nullptr;
    const std::string title = menu.showTitle ? WithoutHotkeyMark(menu.label ? menu.label : "") : std::string();
    // A menu that would run past the right edge moves left until it fits (or stands at column 1
    // and is cut by the screen).
    const int x = std::max(std::min(menu.x, screen::Screen().screenCols + 1 - (width + 2)), 1);
    if (screen::OpenWindow(window, x, menu.y, width + 2, n + 2, Colour(ColourSlot::pulldown),
                           Colour(ColourSlot::pulldownFrame), kPulldownStyle, title) != 0) {
        screen::EndDeferredRefresh(2);
        return PulldownResult::NotOpened;
    }
    PulldownRun run(menu, window);
    // The menu reopens on the item last used; a stale index falls on the first item that can be
    // chosen.
    if (menu.selected < 0 || menu.selected >= n || IsSeparator(menu.items[menu.selected])) {
        menu.selected = 0;
        for (int i = 0; i < n; ++i) {
            if (!IsSeparator(menu.items[i])) {
                menu.selected = i;
                break;
            }
        }
    }
    run.DrawAll();
    if (screen::EndDeferredRefresh(2) == 0) screen::ShowWindowArea(*window);
    const PulldownResult result = run.Loop(commandOut);
    screen::DestroyWindow(window);
    return result;
}

int RunMenuBar(MenuBar& bar, bool drawOnly, int key) {
    BarRun run(bar);
    if (run.Count() == 0) return key;
    run.Layout();
    int first = -1;
    if (key != 0) {
        first = run.MenuOfKey(input::AltLetter(key, false));
        if (first < 0) return key;
    }
    AreaGuard areas;
    if (!run.Open(drawOnly)) return key;
    int command = 0;
    if (!drawOnly || key != 0) {
        bool done = false;
        if (first >= 0) {
            run.Select(first);
            done = run.RunSelected(true, command);
        }
        while (!done) {
            screen::ShowPointer();
            run.InstallAreas();
            const int k = input::ReadKey();
            if (k == input::ESC) {
                done = true;
            } else if (k == input::RETURN) {
                done = run.RunSelected(false, command);
            } else if (k == input::LEFT) {
                run.Select(bar.selected == 0 ? run.Count() - 1 : bar.selected - 1);
            } else if (k == input::RIGHT) {
                run.Select(bar.selected + 1 == run.Count() ? 0 : bar.selected + 1);
            } else if (k >= screen::kMouseItemBase && k < screen::kMouseItemBase + run.Count() &&
                       k <= screen::kMouseItemLast) {
                run.Select(k - screen::kMouseItemBase);
                done = run.RunSelected(true, command);
            } else if (const int hit = run.MenuOfKey(k); hit >= 0) {
                run.Select(hit);
                done = run.RunSelected(true, command);
            } else if (k == input::KEY_SHIFT_CHANGE || k == input::KEY_IDLE) {
            } else if (key != 0) {
                done = true;
            } else {
                Beep();
            }
        }
    }
    if (drawOnly) {
        screen::DiscardWindow(run.window);
        screen::SelectWindow(screen::CurrentWindow());
    } else {
        screen::DestroyWindow(run.window);
    }
    return command;
}

}  // namespace menus
