// Reading and ordering whole directories into a panel's list: directories of 10 000, 100 000 and
// 1 000 000 empty files (or of the size `--entries=N` names), read in name order and in extension
// order, refreshed unchanged, and re-sorted by size (`--directory=PATH` lists a directory of one's
// own instead); beside them `ls -f`, `ls -l --sort=none` and
// `find -printf` on the same directories as the yardstick. The figures of the list: heap bytes per
// entry, refresh against a fresh read (time and peak heap), two panels on one directory against
// one, and the read against `find -printf` in the same run. The directories are made under /tmp
// on first use and removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sched.h>

#include "bench/bench_support.hpp"
#include "bench/heap_counter.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "panels/list_order.hpp"
#include "panels/list_store.hpp"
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
std::string gDirectory;  // --directory=PATH: a directory to list instead of a made one

// The directory of the benchmark's size (or the one given).
const std::string& Directory(benchmark::State& state) {
    return gDirectory.empty() ? Made().Get(static_cast<int>(state.range(0))) : gDirectory;
}

const std::string& Enter(benchmark::State& state, int sortMode) {
    const std::string& dir = Directory(state);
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
    const std::string& dir = Directory(state);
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

// Heap and list storage together: bytes in use now (the peak starts again from here), and the
// peak since.
std::size_t StartPeak() {
    panels::store::RestartPeak();
    return heapcounter::StartPeak() + panels::store::BytesHeld();
}
std::size_t InUse() {
    return heapcounter::inUse + panels::store::BytesHeld();
}
std::size_t Peak() {
    return heapcounter::peak + panels::store::PeakBytesHeld();
}

// The memory the list of a read holds, per entry, and the peak of the read.
void MemoryPerEntry(benchmark::State& state) {
    Enter(state, 0);
    panels::FilePanel panel;
    const double entries = static_cast<double>(state.range(0));
    for (auto _ : state) {
        const std::size_t before = StartPeak();
        panels::ReadDirectory(*panel.list, "*.*", panel);
        state.counters["bytes_per_entry"] = static_cast<double>(InUse() - before) / entries;
        state.counters["peak_bytes_per_entry"] = static_cast<double>(Peak() - before) / entries;
        state.counters["list_MiB"] = static_cast<double>(InUse() - before) / (1 << 20);
        state.PauseTiming();
        panels::FreeList(*panel.list);
        state.ResumeTiming();
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A fresh read and a refresh of the unchanged directory, one after the other in each iteration:
// their times and heap peaks (above the heap before the fresh read) side by side.
void RefreshAgainstRead(benchmark::State& state) {
    Enter(state, 0);
    panels::FilePanel panel;
    double read = 0;
    double refresh = 0;
    double readPeak = 0;
    double refreshPeak = 0;
    for (auto _ : state) {
        const std::size_t before = StartPeak();
        auto start = std::chrono::steady_clock::now();
        panels::ReadDirectory(*panel.list, "*.*", panel);
        read += Seconds(start);
        readPeak = std::max(readPeak, static_cast<double>(Peak() - before));
        StartPeak();
        start = std::chrono::steady_clock::now();
        panels::RefreshDirectory(*panel.list, "*.*", panel);
        refresh += Seconds(start);
        refreshPeak = std::max(refreshPeak, static_cast<double>(Peak() - before));
        benchmark::DoNotOptimize(panel.entryCount);
        panels::FreeList(*panel.list);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / n * 1000;
    state.counters["refresh_ms"] = refresh / n * 1000;
    state.counters["refresh_per_read"] = refresh / read;
    state.counters["refresh_peak_per_read_peak"] = refreshPeak / readPeak;
}

// Start-up of two panels on the same directory (as the panel run starts them: the first reads,
// the second copies) against one panel (the read alone).
void TwoPanelsAgainstOne(benchmark::State& state) {
    Enter(state, 0);
    double read = 0;
    double copy = 0;
    for (auto _ : state) {
        panels::FilePanel first;
        panels::FilePanel second;
        auto start = std::chrono::steady_clock::now();
        panels::ReadDirectory(*first.list, first.mask, first);
        read += Seconds(start);
        start = std::chrono::steady_clock::now();
        panels::CopyDirectoryList(*second.list, second, first);
        copy += Seconds(start);
        benchmark::DoNotOptimize(second.entryCount);
        panels::FreeList(*first.list);
        panels::FreeList(*second.list);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / n * 1000;
    state.counters["copy_ms"] = copy / n * 1000;
    state.counters["two_per_one"] = (read + copy) / read;
}

// A read against `find -printf` of name, size and time (find must look at every entry too), in
// the same run.
void ReadAgainstFind(benchmark::State& state) {
    const std::string& dir = Enter(state, 0);
    const std::string find = "find '" + dir + "' -printf '%f %s %T@\\n' > /dev/null";
    panels::FilePanel panel;
    double read = 0;
    double found = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const int rc = std::system(find.c_str());
        benchmark::DoNotOptimize(rc);
        found += Seconds(start);
        start = std::chrono::steady_clock::now();
        panels::ReadDirectory(*panel.list, "*.*", panel);
        read += Seconds(start);
        panels::FreeList(*panel.list);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / n * 1000;
    state.counters["find_ms"] = found / n * 1000;
    state.counters["read_per_find"] = read / found;
    cpu_set_t cpus;
    state.counters["cores"] = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
}

int gEntries = 0;  // --entries=N: the one directory size to run (the entries of --directory)

void Sizes(benchmark::internal::Benchmark* b) {
    if (gEntries > 0) {
        b->Arg(gEntries);
    } else {
        b->Arg(10000)->Arg(100000)->Arg(1000000);
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--entries=", 10) == 0) {
            gEntries = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--directory=", 12) == 0) {
            gDirectory = argv[i] + 12;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::RegisterBenchmark("LsF", LsF)->Apply(Sizes)->UseManualTime();
    benchmark::RegisterBenchmark("LsLongUnsorted", LsLongUnsorted)->Apply(Sizes)->UseManualTime();
    benchmark::RegisterBenchmark("ReadByName", ReadByName)->Apply(Sizes);
    benchmark::RegisterBenchmark("ReadByExtension", ReadByExtension)->Apply(Sizes);
    benchmark::RegisterBenchmark("SortOnly", SortOnly)->Apply(Sizes);
    benchmark::RegisterBenchmark("RefreshUnchanged", RefreshUnchanged)->Apply(Sizes);
    benchmark::RegisterBenchmark("ResortBySize", ResortBySize)->Apply(Sizes);
    benchmark::RegisterBenchmark("MemoryPerEntry", MemoryPerEntry)->Apply(Sizes)->Iterations(1);
    // Ratios of two runs side by side: a few rounds each, so that one disturbed round weighs less.
    benchmark::RegisterBenchmark("RefreshAgainstRead", RefreshAgainstRead)->Apply(Sizes)->Iterations(3);
    benchmark::RegisterBenchmark("TwoPanelsAgainstOne", TwoPanelsAgainstOne)->Apply(Sizes)->Iterations(3);
    benchmark::RegisterBenchmark("ReadAgainstFind", ReadAgainstFind)->Apply(Sizes)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
