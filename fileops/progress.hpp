// What long file operations show while they run: the copy progress window with its bar, the pacing
// that draws every step into the screen buffer but pushes it to the terminal at most about 25
// times a second (across files too, so a selection of many small files is not slowed by its
// screen), and the " Cancel operation ? " check.
#pragma once

#include <cstdint>
#include <string_view>

namespace screen {
struct TextWindow;
}

namespace fileops {

namespace pacing {
int Hold();
void Release(int saved);
void MarkDrawn(screen::TextWindow* window);
}  // namespace pacing

// Runs draw with the refresh deferred; the current window's area is shown by the next due push.
template <typename Draw>
void DrawQuietly(Draw draw) {
    const int saved = pacing::Hold();
    draw();
    pacing::Release(saved);
}
// Shows what was drawn quietly: when 40 ms have passed since the last push, or when forced.
void PushDrawn(bool force);
// True when a push now would be due.
bool PushDue();
// Forgets a drawn window that is about to close.
void ForgetDrawn(screen::TextWindow* window);
// A window whose content is drawn only when it is pushed: render draws it (into the current
// window, which is made window meanwhile).
void MarkToRender(screen::TextWindow* window, void (*render)());

// ESC waiting (taken without waiting for a key) and "Y" to " Cancel operation ? "; what was drawn
// is shown first, so that the question stands over what the operation has done so far.
bool CancelRequested();

// The bar of the progress window: pairs of cells per 61440-byte block below 18 blocks, else a
// percentage over 66 cells. It keeps what the window shows and draws it only when the screen is
// pushed (or a box is about to stand over it), so a copy of many small files costs no drawing per
// file.
class ProgressBar {
  public:
    // Opens (or selects) the progress window with an empty bar, unless quiet.
    ProgressBar(std::uint64_t size, bool quiet);
    bool PercentMode() const;
    // Row 1: the source, the bytes still to copy, the target.
    void ShowCounts(std::string_view source, std::string_view target, std::uint64_t remaining);
    // "Retry %d" at column 50 of row 1.
    void ShowRetry(int retry);
    // The block-mode cells drawn before a block is written, and after it was written in full.
    void BeforeWrite();
    void AfterWrite();
    // The step after each read: the bar column in block mode, the cells in percentage mode.
    void AfterRead(std::uint64_t bytes);

  private:
    bool quiet_ = false;
};

}  // namespace fileops
