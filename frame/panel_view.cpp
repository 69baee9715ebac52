// The list view of a panel: which part of the list its window shows, where the cursor stands, and
// the list windows of a command loop with their geometry.
#include <algorithm>
#include <utility>
#include <vector>

#include "frame/panel_loop.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "panels/display.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"

namespace frame {

namespace {

constexpr int kListStyle = screen::kStyleSingle | screen::kStyleClear | screen::kStyleVerticalBar;  // 274
constexpr int kGlobalListStyle = screen::kStyleDouble | screen::kStyleClear | screen::kStyleVerticalBar;  // 273

// Folds only A to Z, byte by byte: "README" equals "readme", but bytes above 127, such as accented
// letters in UTF-8, must match exactly.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Null counts as not navigable, so callers can pass the cursor of an empty list.
bool Navigable(const panels::FileNode* node) { return node && !panels::IsErrorEntry(node); }

// The info windows of the global lists that are open, one per nested loop.
std::vector<std::pair<const panels::FilePanel*, screen::TextWindow*>>& InfoWindows() {
    // Shared by all command loops, nested ones included. Entries are keyed by the panel's address,
    // so each must be taken out before its window is destroyed.
    static std::vector<std::pair<const panels::FilePanel*, screen::TextWindow*>> windows;
    return windows;
}

}  // namespace

// Works out the rows of the list windows. With 25 rows, a menu line and neither halfHeight nor
// commandWindowOff set, top is 2, the height 25 - 5 + 2 = 22 and perColumn 17. Without the menu
// line top is 1 and the height 23, so the window ends on row 23 either way.
Geometry ComputeGeometry(const LoopState& loop) {
    const int rows = screen::Screen().screenRows;
    const bool menuLine = Option(13) != 0;
    const int below = Setup().halfHeight ? rows / 2 : 5;
    Geometry g;
    g.top = menuLine ? 2 : 1;
    const int h0 = rows - below + (menuLine ? 2 : 3);
    g.height = h0 + (Setup().commandWindowOff ? 2 : 0);
    // Keeps the bottom edge on the screen: from top 2 on 25 rows at most 24 rows are left.
    g.height = std::min(g.height, rows - g.top + 1);
    // The status area takes the last two interior rows and a separator stands above it.
    g.perColumn = std::max(loop.global ? h0 - 2 : h0 - 5, 1);
    g.commandRow = rows - 1;
    g.keyBarRow = rows;
    return g;
}

// Counts the columns that fit whole into the window. With width 40 and columnWidth 13 the test
// passes for 27 and 40 and fails for 53, which gives 3 columns. The check for a columnWidth of 0
// matters, since the loop would then never end.
int ListColumns(const panels::FilePanel& panel) {
    if (!panel.window || panel.columnWidth <= 0) return 1;
    int columns = 1;
    for (int col = 1; panel.window->width >= col + 2 * panel.columnWidth; col += panel.columnWidth) ++columns;
    return columns;
}

int VisibleEntries(const panels::FilePanel& panel) { return std::max(ListColumns(panel) * panel.entriesPerColumn, 1); }

// A node that is not in the list gives 0, the same as the head, so the result does not tell
// whether it was found.
int IndexOf(const panels::FileNode* head, const panels::FileNode* node) {
    int index = 0;
    for (const panels::FileNode* n = head; n; n = n->next, ++index) {
        if (n == node) return index;
    }
    return 0;
}

// The first match in list order wins, which matters when two names differ only in case. Error
// entries are passed over.
panels::FileNode* FindNodeByName(panels::FileNode* head, const std::string& name) {
    for (panels::FileNode* node = head; node; node = node->next) {
        if (Navigable(node) && SameNameIgnoringCase(node->entry.name, name)) return node;
    }
    return nullptr;
}

// Keeps the cursor inside the visible part: the short form moves a column at a time, the one-column
// forms a row at a time.
void ClampView(panels::FilePanel& panel) {
    // An empty list leaves the cursor and the top null, which the walks below allow for.
    panels::FileNode* head = *panel.list;
    if (!panel.cursor) {
        panel.cursor = head;
        panel.cursorIndex = 0;
    }
    if (!panel.topNode) {
        panel.topNode = head;
        panel.topIndex = 0;
    }
    const int visible = VisibleEntries(panel);
    // With several columns the top moves by whole columns, so that entries keep their rows while
    // the list scrolls sideways.
    const int step = ListColumns(panel) > 1 ? std::max(panel.entriesPerColumn, 1) : 1;
    int target = panel.topIndex;
    if (panel.cursorIndex < target) {
        target = step == 1 ? panel.cursorIndex : panel.cursorIndex - panel.cursorIndex % step;
    } else if (panel.cursorIndex >= target + visible) {
        // With 3 columns of 17, 51 entries are visible. From top 0, a cursor at 60 gives 60 - 9 -
        // (51 - 17) = 17, so the view moves one column and the cursor stands in the last one. In a
        // single column of 17, a cursor at 17 gives top 1.
        target = step == 1 ? panel.cursorIndex - visible + 1
                           : panel.cursorIndex - panel.cursorIndex % step - (visible - step);
    }
    target = std::max(target, 0);
    // The node and its index move together, link by link. If the list ends before the target is
    // reached, both stop at the same entry.
    while (panel.topIndex > target && panel.topNode && panel.topNode->prev) {
        panel.topNode = panel.topNode->prev;
        --panel.topIndex;
    }
    while (panel.topIndex < target && panel.topNode && panel.topNode->next) {
        panel.topNode = panel.topNode->next;
        ++panel.topIndex;
    }
}

// Moves by at most delta entries and stops at either end of the list, so a page key near the end
// lands on the last entry. The cursor and its index change together, and the view follows at the
// end.
void MoveCursorBy(panels::FilePanel& panel, int delta) {
    if (!panel.cursor) ClampView(panel);
    while (delta > 0 && panel.cursor && panel.cursor->next) {
        panel.cursor = panel.cursor->next;
        ++panel.cursorIndex;
        --delta;
    }
    while (delta < 0 && panel.cursor && panel.cursor->prev) {
        panel.cursor = panel.cursor->prev;
        --panel.cursorIndex;
        ++delta;
    }
    ClampView(panel);
}

void MoveCursorTo(panels::FilePanel& panel, int index) {
    if (index <= 0) {
        panel.cursor = *panel.list;
        panel.cursorIndex = 0;
        ClampView(panel);
        return;
    }
    // The distance is counted from cursorIndex, which therefore has to match the cursor node. An
    // index past the end stops at the last entry.
    MoveCursorBy(panel, index - panel.cursorIndex);
}

// The view starts again from the head because the old top may have been removed from the list. The
// node must belong to the present list, or its index would be taken as 0; null puts the cursor on
// the first entry.
void PlaceCursorOn(panels::FilePanel& panel, panels::FileNode* node) {
    panels::FileNode* head = *panel.list;
    panel.topNode = head;
    panel.topIndex = 0;
    panel.cursor = node ? node : head;
    panel.cursorIndex = node ? IndexOf(head, node) : 0;
    ClampView(panel);
}

void DrawCursorLine(panels::FilePanel& panel, bool cursor) {
    if (!panel.window || !Navigable(panel.cursor)) return;
    // The place follows from the distance to the top entry, so the view must have been clamped
    // first. With 17 entries per column and columnWidth 13, the entry 20 below the top stands in
    // the second column, at col 14 and row 4.
    const int rel = panel.cursorIndex - panel.topIndex;
    const int perColumn = std::max(panel.entriesPerColumn, 1);
    const int col = (rel / perColumn) * panel.columnWidth + 1;
    const int row = rel % perColumn + 1;
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(panel.window);
    panels::DrawListLine(*panel.cursor, col, row, panel.columnWidth, panel.window->textAttr,
                         cursor ? panels::kLineCursor : panels::kLineNormal, panel);
    screen::SelectWindow(previous);
}

void DrawPanelList(panels::FilePanel& panel, int listLevel, bool active) {
    if (!panel.window) return;
    // The column width comes before the clamp, which derives the number of visible entries from
    // it.
    panel.columnWidth = panels::NameColumnWidth(panel, (panel.displayFlags & panels::kDisplayGlobal) != 0);
    ClampView(panel);
    screen::BeginDeferredRefresh(2);
    // The list rows are blanked first: a shorter list, or fewer columns, leaves nothing behind.
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(panel.window);
    for (int row = 1; row <= panel.entriesPerColumn; ++row) {
        screen::WriteField("", 1, row, panel.window->width - 3, screen::kFieldPad);
    }
    screen::SelectWindow(previous);
    panels::DrawList(panel.topNode, 1, 1, panel.columnWidth, panel.window->width, panel.entriesPerColumn + 2,
                     panel.window, panel);
    // The counters know the length; a walk of a long list on every redraw would not do.
    const std::int64_t length = std::max<std::int64_t>(panel.entryCount, 1);
    // The bar gets the cursor's place in percent: index 50 of 201 entries gives 50 * 100 / 200 =
    // 25. A list of one entry or none gives 0, which also avoids dividing by zero, and the cap at
    // 100 covers an index beyond the counted length.
    screen::DrawScrollBars(panel.window,
                           length > 1 ? static_cast<int>(std::min<std::int64_t>(panel.cursorIndex * 100 / (length - 1), 100)) : 0);
    if (!(panel.displayFlags & panels::kDisplayGlobal)) screen::DrawSeparator(panel.window, 0, panel.window->height - 4);
    screen::EndDeferredRefresh(2);
    screen::ShowWindowArea(*panel.window);
    // The cursor bar goes over the finished list, since drawing the list afterwards would paint it
    // out. An inactive panel gets no bar, but its figures are still drawn.
    if (active) DrawCursorLine(panel, true);
    panels::DrawPanelFigures(FiguresWindow(panel), panel.cursor, panel, listLevel);
}

// Falls back to the text as given when the platform cannot resolve it, so the caller gets a path
// in either case.
std::string ResolvedPath(const std::string& text) {
    std::string full;
    return platform::FullPath(text, full) == platform::OsError::NoError ? full : text;
}

void BuildSearchSpec(panels::FilePanel& panel) {
    panel.searchSpec = panel.path;
    if (panel.searchSpec.empty() || panel.searchSpec.back() != '/') panel.searchSpec += '/';
    panel.searchSpec += panel.mask;
    // The window's title is the path and mask; its frame is drawn again only when it changed.
    const std::string title = " " + panel.searchSpec + " ";
    if (panel.window && panel.window->title != title) {
        screen::SetWindowTitle(panel.window, title);
        if (!(panel.displayFlags & panels::kDisplayGlobal)) screen::DrawSeparator(panel.window, 0, panel.window->height - 4);
    }
}

void OpenListWindow(LoopState& loop, panels::FilePanel& panel, int col, int width) {
    const Geometry g = ComputeGeometry(loop);
    // The spec must be ready before the window opens, because it becomes the title.
    BuildSearchSpec(panel);
    const int style = loop.global ? kGlobalListStyle : kListStyle;
    (void)screen::OpenWindow(panel.window, col, g.top, width, g.height, screen::Colour(screen::ColourSlot::mainWindow),
                             screen::Colour(screen::ColourSlot::mainWindowFrame), style,
                             " " + panel.searchSpec + " ");
    // If no window could be opened, the panel keeps its former measures, and the drawing functions
    // return early on the null window.
    if (!panel.window) return;
    panel.window->helpContext = kHelpPanels;
    panel.leftCol = col;
    // Width and height are read back from the window itself, not from the values asked for.
    panel.width = panel.window->width;
    panel.height = panel.window->height;
    panel.entriesPerColumn = g.perColumn;
    if (!loop.global) screen::DrawSeparator(panel.window, 0, panel.window->height - 4);
}

// The panel registered by OpenInfoWindow gets its info window; other panels show their figures in
// their own list window, which may be null.
screen::TextWindow* FiguresWindow(const panels::FilePanel& panel) {
    for (const auto& [owner, window] : InfoWindows())
        if (owner == &panel) return window;
    return panel.window;
}

void OpenInfoWindow(LoopState& loop) {
    const Geometry g = ComputeGeometry(loop);
    const int cols = screen::Screen().screenCols;
    const std::uint8_t text = screen::Colour(screen::ColourSlot::mainWindow);
    screen::TextWindow* previous = screen::CurrentWindow();
    // The window takes the last 15 columns: on 80 columns it starts at 66 and ends at 80. When
    // opening fails the pointer is cleared and nothing is registered, so CloseInfoWindow then has
    // nothing to do.
    if (screen::OpenWindow(loop.infoWindow, cols - 14, g.top, 15, g.height, text,
                           screen::Colour(screen::ColourSlot::mainWindowFrame), kGlobalListStyle & ~screen::kStyleVerticalBar) != 0) {
        loop.infoWindow = nullptr;
        return;
    }
    panels::DrawInfoWindowLabels(loop.infoWindow);
    InfoWindows().emplace_back(loop.firstPanel, loop.infoWindow);
    // Makes the window that was current before the opening current again, so later output does not
    // land in the info window.
    screen::SelectWindow(previous);
}

void CloseInfoWindow(LoopState& loop) {
    if (!loop.infoWindow) return;
    auto& windows = InfoWindows();
    // The entry goes before the window does; otherwise FiguresWindow could hand out a destroyed
    // window.
    std::erase_if(windows, [&](const auto& pair) { return pair.second == loop.infoWindow; });
    screen::DestroyWindow(loop.infoWindow);
    loop.infoWindow = nullptr;
}

void CloseListWindow(panels::FilePanel& panel) {
    if (!panel.window) return;
    screen::DestroyWindow(panel.window);
    // Clearing the pointer makes a second close harmless and turns later draws of this panel into
    // no-ops.
    panel.window = nullptr;
}

}  // namespace frame
