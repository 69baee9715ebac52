// The selected-entries runner against the system's tools in the same run: a directory of 4 KiB
// files, every file selected in a panel list and copied by the runner (as F5 on a selection
// does), against `cp -r` of that directory; a selected directory tree deleted by the runner (as
// F8 on a selection does) against `rm -rf`. QD_BENCH_SMALL_FILES (2000) and QD_BENCH_DELETE_FILES
// (20000) make them larger (20000 and 100000 are the sizes the speed goals name), QD_BENCH_DIR
// names where the files go (/tmp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "bench/bench_support.hpp"
#include "fileops/entry_commands.hpp"
#include "fileops/selection.hpp"
#include "frame/settings.hpp"
#include "fuzz/support/fuzz_screen.hpp"
#include "input/keys.hpp"
#include "panels/directory.hpp"
#include "platform/drives.hpp"

using benchsupport::Quoted;
using benchsupport::Setting;

namespace {

namespace fs = std::filesystem;

// A private directory for the whole run, removed at exit.
const std::string& Work() {
    static benchsupport::RunDirectory dir("qd_selbench", [] {
        fuzzsupport::FuzzConsole();
        // QD_BENCH_OPTIONS_ON=1: every option on, as a first start without a settings file has them
        // (the overwrite question, extended attributes and attributes copied).
        if (Setting("QD_BENCH_OPTIONS_ON", 0)) {
            for (auto& option : frame::Setup().options) option = 1;
        }
    });
    return dir.path;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::abort();
}

const std::string& SmallFiles() {
    static const std::string path = [] {
        const std::string p = Work() + "/small";
        fs::create_directories(p);
        const std::string block(4096, 'x');
        const long count = Setting("QD_BENCH_SMALL_FILES", 2000);
        for (long i = 0; i < count; ++i) std::ofstream(p + "/f" + std::to_string(i) + ".dat") << block;
        return p;
    }();
    return path;
}

// A panel showing directory, with every entry but ".." selected.
struct SelectedPanel {
    panels::FilePanel panel;
    explicit SelectedPanel(const std::string& directory) {
        (void)platform::SetCurrentDirectory(directory);
        panel.layout = panels::kLayoutSingle;
        panel.path = directory;
        panels::ReadDirectory(panel.listHead, "*.*", panel);
    }
    ~SelectedPanel() { panels::FreeList(panel.listHead); }
    void SelectAll() {
        for (panels::FileNode* n = panel.listHead; n; n = n->next)
            if (n->entry.name != "..") n->marks |= panels::kMarkSelected;
        panels::Recount(panel.listHead, panel);
    }
};

// The answers of a run: the offered destination taken, no confirmation of each entry.
void Answer(bool destination) {
    platform::HeadlessConsole& console = fuzzsupport::FuzzConsole();
    if (destination) console.PushKey(platform::KeyEvent{'\r', 0x1C, 0});
    console.PushKey(platform::KeyEvent{'n', 0, 0});
}

void CopySelectionRunner(benchmark::State& state) {
    SelectedPanel source(SmallFiles());
    const std::string target = Work() + "/small.copy";
    for (auto _ : state) {
        state.PauseTiming();
        fs::create_directories(target);
        source.SelectAll();
        fileops::DestinationBuffer() = target;
        Answer(true);
        state.ResumeTiming();
        if (fileops::RunOnSelection(source.panel.list, fileops::kOpCopy, source.panel) != 0)
            state.SkipWithError("copy failed");
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(target, ignored);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * source.panel.entryCount);
}

void CopySelectionCp(benchmark::State& state) {
    const std::string& source = SmallFiles();
    const std::string target = Work() + "/small.cp";
    for (auto _ : state) {
        Run("cp -r " + Quoted(source) + " " + Quoted(target));
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(target, ignored);
        state.ResumeTiming();
    }
}

// Both copies in each iteration, in turns first, on the same machine state: the file system's
// allocator and the load of a shared machine change from second to second, so the ratio of the two
// times taken side by side (counter "speed", cp's time over the runner's, 0.8 is the goal) is
// steadier than two benchmarks run one after the other.
void CopySelectionRunnerAgainstCp(benchmark::State& state) {
    SelectedPanel source(SmallFiles());
    const std::string target = Work() + "/small.copy";
    const std::string cpTarget = Work() + "/small.cp";
    double runnerSeconds = 0;
    double cpSeconds = 0;
    long turn = 0;
    const auto timed = [](auto&& copy) {
        const auto start = std::chrono::steady_clock::now();
        copy();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        fs::create_directories(target);
        source.SelectAll();
        fileops::DestinationBuffer() = target;
        Answer(true);
        const auto runner = [&] {
            if (fileops::RunOnSelection(source.panel.list, fileops::kOpCopy, source.panel) != 0)
                state.SkipWithError("copy failed");
        };
        const auto cp = [&] { Run("cp -r " + Quoted(source.panel.path) + " " + Quoted(cpTarget)); };
        double r = 0;
        double c = 0;
        if (turn++ % 2 == 0) {
            r = timed(runner);
            c = timed(cp);
        } else {
            c = timed(cp);
            r = timed(runner);
        }
        runnerSeconds += r;
        cpSeconds += c;
        state.SetIterationTime(r);
        std::error_code ignored;
        fs::remove_all(target, ignored);
        fs::remove_all(cpTarget, ignored);
    }
    state.counters["runner_ms"] = runnerSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["cp_ms"] = cpSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["speed"] = runnerSeconds > 0 ? cpSeconds / runnerSeconds : 0;
}

// A tree of count empty files in directories of 1000, inside its own parent.
std::string MakeTree(long count) {
    const std::string parent = Work() + "/deletes";
    const std::string top = parent + "/tree";
    for (long i = 0; i < count; ++i) {
        const std::string dir = top + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0) fs::create_directories(dir);
        const int fd = open((dir + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    return parent;
}

template <typename Delete>
void TimeDelete(benchmark::State& state, Delete remove) {
    const long count = Setting("QD_BENCH_DELETE_FILES", 20000);
    for (auto _ : state) {
        const std::string parent = MakeTree(count);
        const auto start = std::chrono::steady_clock::now();
        remove(parent);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (fs::exists(parent + "/tree")) state.SkipWithError("tree left");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void DeleteSelectionRunner(benchmark::State& state) {
    TimeDelete(state, [&](const std::string& parent) {
        SelectedPanel panel(parent);
        panel.SelectAll();
        Answer(false);
        (void)fileops::RunOnSelection(panel.panel.list, fileops::kOpDelete, panel.panel);
    });
}

void DeleteSelectionRm(benchmark::State& state) {
    TimeDelete(state, [](const std::string& parent) { Run("rm -rf " + Quoted(parent + "/tree")); });
}

BENCHMARK(CopySelectionRunner)->Unit(benchmark::kMillisecond);
BENCHMARK(CopySelectionCp)->Unit(benchmark::kMillisecond);
BENCHMARK(CopySelectionRunnerAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(DeleteSelectionRunner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DeleteSelectionRm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
