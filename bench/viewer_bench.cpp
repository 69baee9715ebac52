// The viewer's speed: the first screen and End on a 10 GB sparse file; the search of 1 GB of text
// for a missing string beside `grep -cF` (and `grep -ciF`) on the same file in the same run; and
// the autoview window drawn again for the file under the cursor, as every key in the panels does.
// The files are made under /tmp on first use and kept there for later runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "fuzz/support/fuzz_screen.hpp"
#include "platform/content_file.hpp"
#include "platform/headless_console.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "viewer/autoview.hpp"
#include "viewer/search.hpp"
#include "viewer/viewer.hpp"

namespace {

constexpr std::uint64_t kSparseSize = 10'000'000'000ull;
constexpr std::uint64_t kTextSize = 1ull << 30;
constexpr const char* kMissing = "qd-missing-text";

const std::string& SparseFile() {
    static const std::string path = [] {
        const std::string file = "/tmp/qd_viewbench_sparse";
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            if (ftruncate(fd, static_cast<off_t>(kSparseSize)) != 0) std::perror("ftruncate");
            const char tail[] = "the last line of a sparse file\n";
            if (pwrite(fd, tail, sizeof tail - 1, static_cast<off_t>(kSparseSize - (sizeof tail - 1))) < 0) {
                std::perror("pwrite");
            }
            close(fd);
        }
        return file;
    }();
    return path;
}

// 1 GiB of lines of words, written once.
const std::string& TextFile() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        const std::string file = "/tmp/qd_viewbench_text_1g";
        std::error_code ec;
        if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == kTextSize) return file;
        const char* words[] = {"alpha", "beta",  "gamma",     "delta", "viewer", "window", "search", "Row",
                               "file",  "panel", "QUILLDECK", "0x1F",  "zebra",  "text",   "line",   "byte"};
        std::mt19937 random(7);
        std::string chunk;
        std::ofstream out(file + ".part", std::ios::binary);
        std::uint64_t written = 0;
        while (written < kTextSize) {
            chunk.clear();
            while (chunk.size() < (1 << 20)) {
                const int count = 3 + static_cast<int>(random() % 10);
                for (int i = 0; i < count; ++i) {
                    chunk += words[random() % std::size(words)];
                    chunk += ' ';
                }
                chunk.back() = '\n';
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), kTextSize - written));
            out.write(chunk.data(), static_cast<std::streamsize>(n));
            written += n;
        }
        out.close();
        fs::rename(file + ".part", file, ec);
        return file;
    }();
    return path;
}

// A headless 80 x 25 screen for the whole run.
platform::HeadlessConsole& Console() {
    return fuzzsupport::FuzzConsole();
}

void FirstScreen(benchmark::State& state) {
    Console();
    screen::TextWindow* window = nullptr;
    (void)screen::OpenWindow(window, 1, 1, 80, 24, 0x1E, 0x1E, screen::kStyleSingle | screen::kStyleClear);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            viewer::ViewFile(SparseFile(), window, viewer::kDrawOnce, false, nullptr, 1));
    }
    screen::DestroyWindow(window);
}
BENCHMARK(FirstScreen)->Unit(benchmark::kMillisecond);

// Opening on the whole screen, End, and Esc.
void FirstScreenAndEnd(benchmark::State& state) {
    Console();
    for (auto _ : state) {
        Console().PushKey(platform::KeyEvent{0, 0x4F, 0});  // End
        Console().PushKey(platform::KeyEvent{0x1B, 0, 0});
        benchmark::DoNotOptimize(
            viewer::ViewFile(SparseFile(), nullptr, viewer::kOwnScreen, false, nullptr, 1));
    }
}
BENCHMARK(FirstScreenAndEnd)->Unit(benchmark::kMillisecond);

void SearchMissing(benchmark::State& state, bool ignoreCase) {
    platform::ContentFile file;
    if (file.Open(TextFile()) != platform::OsError::NoError) {
        state.SkipWithError("no text file");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewer::SearchFile(file, 0, kMissing, ignoreCase).found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size()));
}
BENCHMARK_CAPTURE(SearchMissing, exact, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SearchMissing, ignore_case, true)->Unit(benchmark::kMillisecond)->Iterations(5);

void GrepCount(benchmark::State& state, const char* options) {
    const std::string command =
        std::string("grep ") + options + " " + kMissing + " " + TextFile() + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}
BENCHMARK_CAPTURE(GrepCount, grep_cF, "-cF")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(GrepCount, grep_ciF, "-ciF")->Unit(benchmark::kMillisecond)->Iterations(5);

// What the panels add to every key while the autoview window is open: the file under the cursor
// drawn again, here alternating between the 1 GiB text and the 10 GB sparse file.
void AutoviewPerKey(benchmark::State& state) {
    Console();
    viewer::Autoview view;
    viewer::OpenAutoview(view, 41, 1, 40, 22);
    const std::string* files[] = {&TextFile(), &SparseFile()};
    int i = 0;
    for (auto _ : state) viewer::ShowInAutoview(view, *files[i ^= 1], true);
    viewer::CloseAutoview(view);
}
BENCHMARK(AutoviewPerKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
