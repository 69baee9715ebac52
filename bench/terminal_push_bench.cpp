// Cost of pushing screens to the terminal: the encoder alone (time and bytes per push), and the
// console's write into /dev/null and into a pseudo-terminal that a thread drains.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal_console.hpp"
#include "platform/terminal_output.hpp"

namespace {

using platform::Cell;

// Screen() and the pushes share these dimensions, so a frame is 200 * 60 = 12000 cells, stored row
// by row.
constexpr int kCols = 200;
constexpr int kRows = 60;

// A panel-like screen: frame lines, runs of text in a few colours, a highlighted bar; `phase`
// shifts the text so that consecutive phases differ in almost every text cell.
std::vector<Cell> Screen(int phase) {
    std::vector<Cell> cells(kCols * kRows);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            Cell& cell = cells[r * kCols + c];
            if (r == 0 || r == kRows - 1 || c == 0 || c == kCols / 2) {
                cell = {r == 0 || r == kRows - 1 ? U'\u2550' : U'\u2551', 0x1F};
            } else {
                // Phase enters twice, through k and again in the letter. At row 1, column 1, phase
                // 0 gives k = 8 and 'i', while phase 1 gives k = 9 and 'k'. Values of k from 30 to
                // 39 leave a gap of ten blanks between runs.
                const int k = (c + r * 7 + phase) % 40;
                cell.ch = k < 30 ? static_cast<char32_t>(U'a' + (k + phase) % 26) : U' ';
                // The bar moves with the phase too: row 5 for phase 0, row 6 for phase 1.
                cell.attr = r == 5 + phase % 10 ? 0x30 : (k < 12 ? 0x1B : 0x1E);
            }
        }
    }
    return cells;
}

void EncodeFullScreen(benchmark::State& state) {
    const std::vector<Cell> frames[2] = {Screen(0), Screen(1)};
    platform::TerminalOutput out;
    out.SetCursorShape(platform::CursorShape::Hidden);
    std::string bytes;
    std::size_t total = 0;
    int i = 0;
    for (auto _ : state) {
        bytes.clear();
        // The index flips before use, so Screen(1) goes first and no push repeats the frame before
        // it.
        out.Push(bytes, frames[i ^= 1].data(), kCols, kRows, 0, 0, kCols, kRows);
        total += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes/push"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EncodeFullScreen);

void EncodeOneCell(benchmark::State& state) {
    std::vector<Cell> cells = Screen(0);
    platform::TerminalOutput out;
    out.SetCursor(10, 10);
    std::string bytes;
    // The whole screen goes out once before the timed loop and is left out of total, so the
    // counter covers only the single-cell updates.
    out.Push(bytes, cells.data(), kCols, kRows, 0, 0, kCols, kRows);
    std::size_t total = 0;
    for (auto _ : state) {
        bytes.clear();
        Cell& cell = cells[30 * kCols + 77];
        // Row 30, column 77 starts as 'h', then alternates X, Y, X, so the cell differs from the
        // last push in every iteration.
        cell.ch = cell.ch == U'X' ? U'Y' : U'X';
        out.Push(bytes, cells.data(), kCols, kRows, 0, 0, kCols, kRows);
        total += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes/push"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EncodeOneCell);

// The caller keeps ownership of fd and closes it after this returns, when the console using it is
// already destroyed.
void PushThroughConsole(benchmark::State& state, int fd) {
    const std::vector<Cell> frames[2] = {Screen(0), Screen(1)};
    platform::TerminalConsole console(fd);
    console.SetCursorShape(platform::CursorShape::Hidden);
    int i = 0;
    for (auto _ : state) console.Push(frames[i ^= 1].data(), kCols, kRows, 0, 0, kCols, kRows);
}

void ConsoleFullScreenDevNull(benchmark::State& state) {
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    PushThroughConsole(state, fd);
    close(fd);
}
BENCHMARK(ConsoleFullScreenDevNull);

// Through the kernel's terminal layer, as the real program writes.
void ConsoleFullScreenPty(benchmark::State& state) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode turns off the terminal's output processing and echo, so the drain thread reads the
    // bytes as they were written.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::atomic<bool> stop{false};
    // Without a reader the terminal's buffer would fill and the console's writes would block.
    std::thread drain([&] {
        char buf[65536];
        while (!stop) {
            pollfd fd{master, POLLIN, 0};
            // The 10 ms timeout lets the loop notice stop even when no output arrives.
            if (poll(&fd, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) break;
        }
    });
    PushThroughConsole(state, slave);
    stop = true;
    // Joined before the descriptors are closed, since the thread still polls and reads master
    // until it ends.
    drain.join();
    close(slave);
    close(master);
}
BENCHMARK(ConsoleFullScreenPty);

}  // namespace

BENCHMARK_MAIN();
