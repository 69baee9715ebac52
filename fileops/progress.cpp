// The progress window of the copy engine and the pacing of its screen pushes.
#include "fileops/progress.hpp"

#include <algorithm>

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

void DrawPair(const char* shade, int col) {
    screen::WriteField(shade, col, 3, 2, 0);
}

}  // namespace

ScreenPacer::ScreenPacer() : last_(platform::ActiveConsole().NowMs()) {}

int ScreenPacer::Hold() {
    screen::ScreenState& s = screen::Screen();
    const int saved = s.refreshDeferral;
    s.refreshDeferral = 2;
    return saved;
}

void ScreenPacer::Release(int saved) {
    screen::Screen().refreshDeferral = saved;
}

void ScreenPacer::Push(bool force) {
    const std::uint32_t now = platform::ActiveConsole().NowMs();
    if (!force && !due_ && now - last_ < kPushIntervalMs) return;
    screen::TextWindow* w = screen::CurrentWindow();
    if (w && screen::RefreshDeferred() == 0) screen::ShowWindowArea(*w);
    last_ = now;
    due_ = false;
}

bool CancelRequested(ScreenPacer& pacer) {
    if (!input::TakeEscape()) return false;
    pacer.Push(true);
    return screen::YesNoBox(1, " Cancel operation ? ") == 'Y';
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
    pacer_.Quietly([&] {
        screen::WriteField("", 2, 3, 65, screen::kFieldPad);
        for (std::uint64_t i = 0; i < std::min<std::uint64_t>(pairs, 33); ++i)
            DrawPair(kLightShade, 2 + 2 * static_cast<int>(i));
    });
}

void ProgressBar::ShowCounts(std::string_view source, std::string_view target, std::uint64_t remaining) {
    if (quiet_) return;
    pacer_.Quietly([&] {
        screen::Printf(2, 1, "Source: %-30s  %-12lld Bytes\n Dest  : %-60s", screen::ShortenText(source, 30).c_str(),
                       static_cast<long long>(remaining), screen::ShortenText(target, 55).c_str());
    });
}

void ProgressBar::ShowRetry(int retry) {
    if (quiet_) return;
    pacer_.Quietly([&] { screen::Printf(50, 1, "Retry %d", retry); });
}

void ProgressBar::BeforeWrite() {
    if (quiet_ || percent_) return;
    pacer_.Quietly([&] { DrawPair(kMediumShade, column_); });
    if (column_ < kBarLastColumn) column_ += 2;
}

void ProgressBar::AfterWrite() {
    if (quiet_ || percent_) return;
    pacer_.Quietly([&] { DrawPair(kMediumShade, column_); });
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
    pacer_.Quietly([&] {
        std::string bar;
        for (int i = 0; i < cells; ++i) bar += "\u2592";
        screen::WriteField(bar, 2, 3, cells, 0);
    });
    cells_ = cells;
}

}  // namespace fileops
