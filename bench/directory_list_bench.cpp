// Reading and ordering whole directories into a panel's list: directories of 10 000, 100 000 and
// 1 000 000 empty files, read in name order and in extension order, refreshed unchanged, and
// re-sorted by size; beside them `ls -f` and `ls -l --sort=none` on the same directories as the
// yardstick. The directories are made under /tmp on first use and removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "panels/list_order.hpp"
#include "platform/drives.hpp"

namespace {

benchsupport::EmptyFileDirectories& Made() {
    static benchsupport::EmptyFileDirectories directories("qd_listbench", [](int i, int count) {
        static const char* const kExtensions[] = {".txt", ".c", ".hpp", "", ".tar.gz"};
        return "f" + std::to_string((i * 7919LL) % count) + kExtensions[i % 5];
    });
    return directories;
}

// Enters the directory of the benchmark's size with hidden files shown (no attribute reads).
const std::string& Enter(benchmark::State& state, int sortMode) {
    const std::string& dir = Made().Get(static_cast<int>(state.range(0)));
    platform::SetCurrentDirectory(dir);
    frame::Setup().options[18] = 1;
    frame::Setup().sortMode = static_cast<std::uint16_t>(sortMode);
    return dir;
}

void Read(benchmark::State& state, int sortMode) {
    Enter(state, sortMode);
    panels::FilePanel panel;
    for (auto _ : state) {
        panels::ReadDirectory(*panel.list, "*.*", panel);
        benchmark::DoNotOptimize(panel.entryCount);
        state.PauseTiming();
        panels::FreeList(*panel.list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReadByName(benchmark::State& state) {
    Read(state, 0);
}
void ReadByExtension(benchmark::State& state) {
    Read(state, 3);
}

// The panel of the benchmark's directory, read once in name order before the timed loop; at the
// end its list is freed and the entries handled are counted.
struct ReadPanel {
    explicit ReadPanel(benchmark::State& state) : state(state) {
        Enter(state, 0);
        panels::ReadDirectory(*panel.list, "*.*", panel);
    }
    ~ReadPanel() {
        panels::FreeList(*panel.list);
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    ReadPanel(const ReadPanel&) = delete;
    ReadPanel& operator=(const ReadPanel&) = delete;

    benchmark::State& state;
    panels::FilePanel panel;
};

void RefreshUnchanged(benchmark::State& state) {
    ReadPanel read(state);
    for (auto _ : state) {
        panels::RefreshDirectory(*read.panel.list, "*.*", read.panel);
        benchmark::DoNotOptimize(read.panel.entryCount);
    }
}

void ResortBySize(benchmark::State& state) {
    ReadPanel read(state);
    int mode = 0;
    for (auto _ : state) {
        frame::Setup().sortMode = static_cast<std::uint16_t>(mode = mode == 1 ? 0 : 1);
        panels::ResortList(*read.panel.list);
    }
}

// The ordering alone: the entries of a read, shuffled, put in name order again.
void SortOnly(benchmark::State& state) {
    ReadPanel read(state);
    std::vector<panels::FileEntry*> shuffled;
    for (panels::FileNode* n = *read.panel.list; n; n = n->next) shuffled.push_back(&n->entry);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));  // as the directory might deliver them
    for (auto _ : state) {
        std::vector<panels::FileEntry*> entries = shuffled;
        panels::SortInReadOrder(entries, 0);
        benchmark::DoNotOptimize(entries.data());
    }
}

// A shell command on the directory, timed from outside, its output thrown away.
void Command(benchmark::State& state, const char* command) {
    const std::string& dir = Made().Get(static_cast<int>(state.range(0)));
    const std::string line = std::string(command) + " '" + dir + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(line.c_str());
        benchmark::DoNotOptimize(rc);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LsF(benchmark::State& state) {
    Command(state, "ls -f");
}
void LsLongUnsorted(benchmark::State& state) {
    Command(state, "ls -l --sort=none");
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(LsF)->Apply(Sizes)->UseManualTime();
BENCHMARK(LsLongUnsorted)->Apply(Sizes)->UseManualTime();
BENCHMARK(ReadByName)->Apply(Sizes);
BENCHMARK(ReadByExtension)->Apply(Sizes);
BENCHMARK(SortOnly)->Apply(Sizes);
BENCHMARK(RefreshUnchanged)->Apply(Sizes);
BENCHMARK(ResortBySize)->Apply(Sizes);

BENCHMARK_MAIN();
