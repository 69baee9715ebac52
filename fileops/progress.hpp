// What long file operations show while they run: the copy progress window with its bar, a pacer
// that draws every step into the screen buffer but pushes it to the terminal at most about 25
// times a second, and the " Cancel operation ? " check.
#pragma once

#include <cstdint>
#include <string_view>

namespace fileops {

// Draws into the screen buffer without showing; Push shows the window area when due (or forced).
class ScreenPacer {
  public:
    ScreenPacer();
    // Runs draw with the refresh deferred.
    template <typename Draw>
    void Quietly(Draw draw) {
        const int saved = Hold();
        draw();
        Release(saved);
    }
    // Shows the current window's area when 40 ms have passed since the last push, or when forced.
    void Push(bool force);
    // Forgets the time of the last push, so that the next Push is due at once.
    void Reset() { due_ = true; }

  private:
    static int Hold();
    static void Release(int saved);
    std::uint32_t last_ = 0;
    bool due_ = true;
};

// ESC waiting (taken without waiting for a key) and "Y" to " Cancel operation ? "; the pacer's
// window is shown first, so that the question stands over what the operation has done so far.
bool CancelRequested(ScreenPacer& pacer);

// The bar of the progress window: pairs of cells per 61440-byte block below 18 blocks, else a
// percentage over 66 cells.
class ProgressBar {
  public:
    // Opens (or selects) the progress window and draws the empty bar, unless quiet.
    ProgressBar(std::uint64_t size, bool quiet);
    bool PercentMode() const { return percent_; }
    // Row 1: the source, the bytes still to copy, the target.
    void ShowCounts(std::string_view source, std::string_view target, std::uint64_t remaining);
    // "Retry %d" at column 50 of row 1.
    void ShowRetry(int retry);
    // The block-mode cells drawn before a block is written, and after it was written in full.
    void BeforeWrite();
    void AfterWrite();
    // The step after each read: the bar column in block mode, the cells in percentage mode.
    void AfterRead(std::uint64_t bytes);
    void Push(bool force) { pacer_.Push(force); }
    bool CancelRequested() { return fileops::CancelRequested(pacer_); }

  private:
    ScreenPacer pacer_;
    std::uint64_t size_ = 0;
    std::uint64_t copied_ = 0;
    int column_ = 2;
    int cells_ = 0;
    bool percent_ = false;
    bool quiet_ = false;
};

}  // namespace fileops
