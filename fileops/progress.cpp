// The progress window of the copy engine and the pacing of screen pushes.
#include "fileops/progress.hpp"

#include <algorithm>
#include <string>

#include "fileops/copy.hpp"
#include "input/keys.hpp"
#include "platform/console.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace fileops {

namespace {

constexpr std::uint32_t kPushIntervalMs = 40;
constexpr const char* kLightShade = "\u2591\u2591";
// The bar column starts at 2 and moves by 2 while it is below this limit, so it comes to rest at
// 66. That equals kPercentCells and the 33 empty pairs, and both modes fill the same width.
constexpr int kBarLastColumn = 65;
constexpr int kPercentCells = 66;
constexpr int kEmptyBarPairs = 33;

// A window's area on the screen, kept by value: pushing it is safe even after the window closed.
struct Area {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Area&) const = default;
};

Area AreaOf(const screen::TextWindow& window) {
    return {window.left, window.top, window.width + 1, window.height + 1};
}

struct Pacing {
    bool pending = false;  // drawn cells not yet shown
    Area drawn;
    // Means something only once pushed is true; until then every push is due.
    std::uint32_t lastPush = 0;
    bool pushed = false;
    // Borrowed, not owned: ForgetDrawn has to run before the window closes, or the next push would
    // select a window that is gone.
    screen::TextWindow* renderWindow = nullptr;  // drawn at the next push
    void (*render)() = nullptr;
};

void Show(const Area& area) {
    screen::ShowRect(area.left, area.top, area.width, area.height);
}

// One state for all windows and files, so the 40 ms run on from one file to the next.
Pacing& Pace() {
    static Pacing pacing;
    return pacing;
}

std::string Repeat(const char* cell, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += cell;
    return out;
}

}  // namespace

namespace pacing {

// Returns the earlier deferral instead of assuming zero, so a hold inside another hold does not
// end the outer one.
int Hold() {
    screen::ScreenState& s = screen::Screen();
    const int saved = s.refreshDeferral;
    s.refreshDeferral = 2;
    return saved;
}

void Release(int saved) {
    // Restored first, because MarkDrawn shows another window's waiting area only when the refresh
    // is no longer deferred.
    screen::Screen().refreshDeferral = saved;
    MarkDrawn(screen::CurrentWindow());
}

void MarkDrawn(screen::TextWindow* window) {
    if (!window) return;
    Pacing& p = Pace();
    const Area area = AreaOf(*window);
    // There is room for one waiting area. If another one is waiting, it is shown now, since the
    // next line would lose it.
    if (p.pending && !(p.drawn == area) && screen::RefreshDeferred() == 0) Show(p.drawn);
    p.drawn = area;
    p.pending = true;
}

}  // namespace pacing

bool PushDue() {
    const Pacing& p = Pace();
    return !p.pushed || platform::ActiveConsole().NowMs() - p.lastPush >= kPushIntervalMs;
}

void PushDrawn(bool force) {
    Pacing& p = Pace();
    // Even a forced push does nothing while the refresh is deferred; the area stays pending for a
    // later call.
    if (!p.pending || (!force && !PushDue()) || screen::RefreshDeferred() != 0) return;
    if (p.render) {
        screen::TextWindow* current = screen::CurrentWindow();
        screen::TextWindow* window = p.renderWindow;
        void (*render)() = p.render;
        // Cleared before it runs, so each request draws once; the next change has to register it
        // again.
        p.render = nullptr;
        // The window is selected before drawing because DrawQuietly marks the current window as
        // drawn. The area shown below is then that of the rendered window, and the earlier
        // selection returns afterwards.
        screen::SelectWindow(window);
        DrawQuietly(render);
        screen::SelectWindow(current);
    }
    Show(p.drawn);
    p.pending = false;
    p.lastPush = platform::ActiveConsole().NowMs();
    p.pushed = true;
}

void ForgetDrawn(screen::TextWindow* window) {
    Pacing& p = Pace();
    // Windows are matched by area, which is read from the window, so the call must come while it
    // still exists.
    if (window && p.pending && p.drawn == AreaOf(*window)) p.pending = false;
    if (window && p.renderWindow == window) {
        p.render = nullptr;
        p.renderWindow = nullptr;
    }
}

void MarkToRender(screen::TextWindow* window, void (*render)()) {
    Pacing& p = Pace();
    // Unlike MarkDrawn, this goes through PushDrawn, because the waiting window may have a render
    // of its own that has not run yet.
    if (p.pending && !(p.drawn == AreaOf(*window)) && screen::RefreshDeferred() == 0) PushDrawn(true);
    // A later request replaces the earlier one, so many changes between two pushes cost a single
    // drawing. window must not be null here.
    p.render = render;
    p.renderWindow = window;
    p.drawn = AreaOf(*window);
    p.pending = true;
}

bool CancelRequested() {
    // Without a waiting ESC nothing is pushed or asked, so the check can be made for every entry.
    if (!input::TakeEscape()) return false;
    PushDrawn(true);
    return screen::YesNoBox(1, " Cancel operation ? ") == 'Y';
}

void FlushProgressWindow() {
    PushDrawn(true);
}

namespace {

// What the progress window shows, kept between pushes.
struct ProgressView {
    std::uint64_t size = 0;
    // Sum of the bytes read, kept in percentage mode only; remaining is set separately by
    // ShowCounts.
    std::uint64_t copied = 0;
    std::uint64_t remaining = 0;
    std::string source;
    std::string target;
    int retry = 0;
    int pairs = 0;      // light pairs of the empty bar
    int lastPair = 0;   // block mode: the last column a medium pair was drawn at (0: none)
    int column = 2;     // block mode: the bar column
    int cells = 0;      // percentage mode: medium cells
    bool percent = false;
};

// All bars share this one view, and a new bar that is not quiet resets it, so two such bars cannot
// run side by side.
ProgressView& View() {
    static ProgressView view;
    return view;
}

// Draws everything anew from the view, because several changes may have been gathered since the
// last push.
void RenderProgress() {
    const ProgressView& v = View();
    screen::Printf(2, 1, "Source: %-30s  %-12lld Bytes\n Dest  : %-60s", screen::ShortenText(v.source, 30).c_str(),
                   static_cast<long long>(v.remaining), screen::ShortenText(v.target, 55).c_str());
    if (v.retry > 0) screen::Printf(50, 1, "Retry %d", v.retry);
    // The order matters: the row is blanked, the light cells are laid down, and the medium cells
    // go over their left part.
    screen::WriteField("", 2, 3, 65, screen::kFieldPad);
    screen::WriteField(Repeat(kLightShade, v.pairs), 2, 3, 2 * v.pairs, 0);
    // A pair's column is also the number of cells up to its end: the pair at column 4 covers 4 and
    // 5, and 4 cells from column 2 reach 5.
    const int medium = v.percent ? v.cells : (v.lastPair > 0 ? v.lastPair : 0);
    if (medium > 0) screen::WriteField(Repeat("\u2592", medium), 2, 3, medium, 0);
}

void Changed() {
    MarkToRender(Operation().progressWindow, RenderProgress);
}

}  // namespace

ProgressBar::ProgressBar(std::uint64_t size, bool quiet) : quiet_(quiet) {
    if (quiet_) return;
    OpenProgressWindow();
    if (!Operation().progressWindow) {
        quiet_ = true;  // no room for the window: the copy runs without it
        return;
    }
    Operation().progressUsed = true;
    ProgressView& v = View();
    const std::uint64_t blocks = size / kCopyBlock;
    // A block moves the bar by two pairs. 17 blocks give 36 pairs and 70 in the test below, still
    // block mode with 33 pairs drawn; 18 blocks give 38 and 74, which is percentage mode.
    const std::uint64_t pairs = 2 * blocks + 2;
    v = ProgressView{};
    v.size = size;
    v.remaining = size;
    v.percent = 2 * pairs - 2 > 70;
    v.pairs = static_cast<int>(std::min<std::uint64_t>(pairs, kEmptyBarPairs));
    Changed();
}

// Also false for a quiet bar, whose view may belong to another copy.
bool ProgressBar::PercentMode() const {
    return !quiet_ && View().percent;
}

void ProgressBar::ShowCounts(std::string_view source, std::string_view target, std::uint64_t remaining) {
    if (quiet_) return;
    ProgressView& v = View();
    if (v.source != source) v.source = source;
    if (v.target != target) v.target = target;
    v.remaining = remaining;
    v.retry = 0;  // the line is written over
    Changed();
}

void ProgressBar::ShowRetry(int retry) {
    if (quiet_) return;
    View().retry = retry;
    Changed();
}

// A medium pair at the bar column: the cells from column 2 up to the pair's end are medium.
void ProgressBar::BeforeWrite() {
    if (quiet_ || View().percent) return;
    ProgressView& v = View();
    // For the first block this marks column 2 and moves to 4, AfterWrite marks 4, and AfterRead
    // moves on to 6. Nothing is requested to be drawn here; the next AfterRead or ShowCounts does
    // that.
    v.lastPair = std::max(v.lastPair, v.column);
    if (v.column < kBarLastColumn) v.column += 2;
}

void ProgressBar::AfterWrite() {
    if (quiet_ || View().percent) return;
    ProgressView& v = View();
    // std::max keeps the bar from shrinking; at the right end, where the column rests at 66, the
    // mark simply stays.
    v.lastPair = std::max(v.lastPair, v.column);
}

void ProgressBar::AfterRead(std::uint64_t bytes) {
    if (quiet_) return;
    ProgressView& v = View();
    if (!v.percent) {
        if (v.column < kBarLastColumn) v.column += 2;
        Changed();
        return;
    }
    v.copied += bytes;
    // Half of the file gives 50 * 0.68 = 34 cells. The full size would give 68 and is cut to 66,
    // so the bar is full at about 97 percent. size cannot be zero, as this mode needs at least 18
    // blocks.
    const float share = static_cast<float>(v.copied) * 100.0f / static_cast<float>(v.size) * 0.68f;
    v.cells = std::max(v.cells, std::min(static_cast<int>(share), kPercentCells));
    Changed();
}

}  // namespace fileops
