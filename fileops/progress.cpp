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
constexpr const char* kMediumShade = "\u2592\u2592";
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
    std::uint32_t lastPush = 0;
    bool pushed = false;
};

void Show(const Area& area) {
    screen::ShowRect(area.left, area.top, area.width, area.height);
}

Pacing& Pace() {
    static Pacing pacing;
    return pacing;
}

std::string Repeat(const char* cell, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += cell;
    return out;
}

void DrawPair(const char* shade, int col) {
    screen::WriteField(shade, col, 3, 2, 0);
}

}  // namespace

namespace pacing {

int Hold() {
    screen::ScreenState& s = screen::Screen();
    const int saved = s.refreshDeferral;
    s.refreshDeferral = 2;
    return saved;
}

void Release(int saved) {
    screen::Screen().refreshDeferral = saved;
    MarkDrawn(screen::CurrentWindow());
}

void MarkDrawn(screen::TextWindow* window) {
    if (!window) return;
    Pacing& p = Pace();
    const Area area = AreaOf(*window);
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
    if (!p.pending || (!force && !PushDue()) || screen::RefreshDeferred() != 0) return;
    Show(p.drawn);
    p.pending = false;
    p.lastPush = platform::ActiveConsole().NowMs();
    p.pushed = true;
}

void ForgetDrawn(screen::TextWindow* window) {
    Pacing& p = Pace();
    if (window && p.pending && p.drawn == AreaOf(*window)) p.pending = false;
}

bool CancelRequested() {
    if (!input::TakeEscape()) return false;
    PushDrawn(true);
    return screen::YesNoBox(1, " Cancel operation ? ") == 'Y';
}

void FlushProgressWindow() {
    PushDrawn(true);
}

ProgressBar::ProgressBar(std::uint64_t size, bool quiet) : size_(size), quiet_(quiet) {
    if (quiet_) return;
    OpenProgressWindow();
    if (!Operation().progressWindow) {
        quiet_ = true;  // no room for the window: the copy runs without it
        return;
    }
    Operation().progressUsed = true;
    const std::uint64_t blocks = size / kCopyBlock;
    const std::uint64_t pairs = 2 * blocks + 2;
    percent_ = 2 * pairs - 2 > 70;
    DrawQuietly([&] {
        screen::WriteField("", 2, 3, 65, screen::kFieldPad);
        const int shown = static_cast<int>(std::min<std::uint64_t>(pairs, kEmptyBarPairs));
        screen::WriteField(Repeat(kLightShade, shown), 2, 3, 2 * shown, 0);
    });
}

void ProgressBar::ShowCounts(std::string_view source, std::string_view target, std::uint64_t remaining) {
    if (quiet_) return;
    DrawQuietly([&] {
        screen::Printf(2, 1, "Source: %-30s  %-12lld Bytes\n Dest  : %-60s", screen::ShortenText(source, 30).c_str(),
                       static_cast<long long>(remaining), screen::ShortenText(target, 55).c_str());
    });
}

void ProgressBar::ShowRetry(int retry) {
    if (quiet_) return;
    DrawQuietly([&] { screen::Printf(50, 1, "Retry %d", retry); });
}

void ProgressBar::BeforeWrite() {
    if (quiet_ || percent_) return;
    DrawQuietly([&] { DrawPair(kMediumShade, column_); });
    if (column_ < kBarLastColumn) column_ += 2;
}

void ProgressBar::AfterWrite() {
    if (quiet_ || percent_) return;
    DrawQuietly([&] { DrawPair(kMediumShade, column_); });
}

void ProgressBar::AfterRead(std::uint64_t bytes) {
    if (quiet_) return;
    if (!percent_) {
        if (column_ < kBarLastColumn) column_ += 2;
        return;
    }
    copied_ += bytes;
    const float share = static_cast<float>(copied_) * 100.0f / static_cast<float>(size_) * 0.68f;
    const int cells = std::min(static_cast<int>(share), kPercentCells);
    if (cells <= cells_) return;
    DrawQuietly([&] { screen::WriteField(Repeat("\u2592", cells), 2, 3, cells, 0); });
    cells_ = cells;
}

}  // namespace fileops
