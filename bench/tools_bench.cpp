// Directory comparison of two lists of 100 000 files, and split and build of a 256 MB file beside
// `split -b` and `cat` (with `sync` of the rebuilt file) on the same file as the yardstick. The
// files live under /tmp while the benchmarks run (in the page cache after the first pass, as for
// the yardsticks).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "platform/console.hpp"
#include "platform/drives.hpp"
#include "platform/headless_console.hpp"
#include "screen/video.hpp"
#include "tools/compare.hpp"
#include "tools/split.hpp"

namespace {

namespace fs = std::filesystem;


// Two lists of count files: every tenth file of the second is larger, every hundredth newer,
// every thousandth missing there (and another name in its place).
struct ComparedLists {
    panels::FilePanel first;
    panels::FilePanel second;
    explicit ComparedLists(int count) {
        first.path = "/nonexistent/a";
        second.path = "/nonexistent/b";
        Fill(first, count, false);
        Fill(second, count, true);
    }
    ~ComparedLists() {
        panels::FreeList(*first.list);
        panels::FreeList(*second.list);
    }
    static void Fill(panels::FilePanel& panel, int count, bool other) {
        panels::FileNode* tail = nullptr;
        for (int i = 0; i < count; ++i) {
            panels::FileEntry entry;
            char name[32];
            std::snprintf(name, sizeof name, other && i % 1000 == 7 ? "only%06d.c" : "file%06d.c", i);
            entry.name = name;
            entry.size = 1000 + (other && i % 10 == 3 ? 1 : 0);
            entry.date = 0x5A21;
            entry.time = other && i % 100 == 5 ? 0x6001 : 0x6000;
            panels::FileNode* node = panels::NewNode(std::move(entry));
            if (tail) {
                tail->next = node;
                node->prev = tail;
            } else {
                *panel.list = node;
            }
            tail = node;
        }
    }
};

void CompareDirectories100k(benchmark::State& state) {
    benchsupport::StartHeadlessScreen();
    ComparedLists lists(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tools::CompareDirectories(lists.first, lists.second, false));
    }
    state.counters["selected"] = static_cast<double>(lists.first.selectedCount + lists.second.selectedCount);
}
BENCHMARK(CompareDirectories100k)->Arg(100000)->Unit(benchmark::kMillisecond);

constexpr std::uint64_t kFileSize = 256ull << 20;
constexpr std::uint64_t kPieceSize = 64ull << 20;

// A work directory with a file of kFileSize bytes of varied data.
const std::string& WorkDirectory() {
    static std::string dir = [] {
        std::string pattern = "/tmp/qd_toolsbench_XXXXXX";
        const std::string path = mkdtemp(pattern.data()) ? pattern : "/tmp";
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
        const int fd = open((path + "/big.dat").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        for (std::uint64_t done = 0; fd >= 0 && done < kFileSize; done += block.size()) {
            if (write(fd, block.data(), block.size()) < 0) break;
        }
        if (fd >= 0) close(fd);
        std::atexit([] { fs::remove_all(dir); });
        return path;
    }();
    return dir;
}

void RemovePieces(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename() != "big.dat") fs::remove_all(e.path());
    }
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

void SplitFile256MB(benchmark::State& state) {
    benchsupport::StartHeadlessScreen();  // its boxes draw on it
    const std::string& dir = WorkDirectory();
    platform::SetCurrentDirectory(dir);
    tools::SplitRequest request;
    request.pieceSize = kPieceSize;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tools::SplitInto("big.dat", request));
        state.PauseTiming();
        RemovePieces(dir);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(SplitFile256MB)->Unit(benchmark::kMillisecond);

void SplitCommand256MB(benchmark::State& state) {
    const std::string& dir = WorkDirectory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Shell("cd '" + dir + "' && split -b " + std::to_string(kPieceSize) + " big.dat piece."));
        state.PauseTiming();
        RemovePieces(dir);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(SplitCommand256MB)->Unit(benchmark::kMillisecond);

void BuildFile256MB(benchmark::State& state) {
    benchsupport::StartHeadlessScreen();  // its boxes draw on it
    const std::string& dir = WorkDirectory();
    platform::SetCurrentDirectory(dir);
    tools::SplitRequest request;
    request.pieceSize = kPieceSize;
    fs::create_directory(dir + "/out");
    for (auto _ : state) {
        state.PauseTiming();
        (void)tools::SplitInto("big.dat", request);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tools::BuildInto(dir + "/BIG.000", dir + "/out"));
        state.PauseTiming();
        RemovePieces(dir);
        fs::create_directory(dir + "/out");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BuildFile256MB)->Unit(benchmark::kMillisecond);

void CatPieces256MB(benchmark::State& state) {
    const std::string& dir = WorkDirectory();
    for (auto _ : state) {
        state.PauseTiming();
        Shell("cd '" + dir + "' && split -b " + std::to_string(kPieceSize) + " big.dat piece.");
        state.ResumeTiming();
        // Build puts the rebuilt file on the disk before it deletes the pieces: so does the yardstick.
        benchmark::DoNotOptimize(
            Shell("cd '" + dir + "' && cat piece.* > rebuilt && sync rebuilt && rm piece.*"));
        state.PauseTiming();
        RemovePieces(dir);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(CatPieces256MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
