// The copy engine and the tree delete against the system's own tools in the same run: one large
// file against `cp`, many small files copied one by one (as the selection runner does) against
// `cp -r`, and a tree delete against `rm -rf`. Sizes are small by default so a run takes seconds;
// QD_BENCH_LARGE_MB, QD_BENCH_SMALL_FILES and QD_BENCH_DELETE_FILES make them larger (1024, 20000
// and 100000 are the sizes the speed goals name), QD_BENCH_DIR names where the files go (/tmp).
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "fileops/copy.hpp"
#include "fileops/delete.hpp"
#include "screen/video.hpp"

using benchsupport::Quoted;
using benchsupport::Setting;

namespace {

namespace fs = std::filesystem;

// A private directory for the whole run, removed at exit.
const std::string& Work() {
    // The copies draw their progress window into a headless screen.
    static benchsupport::RunDirectory dir("qd_opsbench", [] { screen::InitScreen(true); });
    return dir.path;
}

void WriteFile(const std::string& path, std::size_t size) {
    std::vector<char> block(std::min<std::size_t>(size, 1 << 20));
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t done = 0; done < size; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

const std::string& LargeFile() {
    static const std::string path = [] {
        const std::string p = Work() + "/large.bin";
        WriteFile(p, static_cast<std::size_t>(Setting("QD_BENCH_LARGE_MB", 256)) << 20);
        sync();  // the first timed copy does not pay for writing the source back
        return p;
    }();
    return path;
}

const std::string& SmallFiles() {
    static const std::string path = [] {
        const std::string p = Work() + "/small";
        fs::create_directories(p);
        const long count = Setting("QD_BENCH_SMALL_FILES", 2000);
        for (long i = 0; i < count; ++i) WriteFile(p + "/f" + std::to_string(i) + ".dat", 4096);
        sync();
        return p;
    }();
    return path;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::abort();
}

// Times copy(target) once per iteration; the copy is removed between iterations, untimed.
template <typename Copy>
void TimeCopy(benchmark::State& state, const std::string& target, Copy copy) {
    for (auto _ : state) {
        copy(target);
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(target, ignored);
        state.ResumeTiming();
    }
}

void CopyLargeFileEngine(benchmark::State& state) {
    const std::string& source = LargeFile();
    TimeCopy(state, Work() + "/large.copy", [&](const std::string& target) {
        if (fileops::CopyFiles(source, target, 2 | fileops::kCopyLiteralSource) != fileops::CopyResult::CopyOk)
            state.SkipWithError("copy failed");
    });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(source)));
}

void CopyLargeFileCp(benchmark::State& state) {
    const std::string& source = LargeFile();
    TimeCopy(state, Work() + "/large.cp",
             [&](const std::string& target) { Run("cp " + Quoted(source) + " " + Quoted(target)); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(source)));
}

// Each file copied by itself into the target directory, as the selection runner does: flags 0x85,
// or with kCopyQuiet to show what the progress window costs.
void CopySmallFiles(benchmark::State& state, fileops::CopyFlags flags) {
    const std::string& source = SmallFiles();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(source)) names.push_back(entry.path().string());
    TimeCopy(state, Work() + "/small.copy", [&](const std::string& target) {
        fs::create_directories(target);
        fileops::SetRememberedAnswer(fileops::ConfirmAnswer::AnswerNone);
        for (const std::string& name : names)
            (void)fileops::CopyFiles(name, target, flags | fileops::kCopyLiteralSource);
        fileops::CloseProgressWindow();
    });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

void CopySmallFilesEngine(benchmark::State& state) {
    CopySmallFiles(state, 0x85);
}

void CopySmallFilesEngineQuiet(benchmark::State& state) {
    CopySmallFiles(state, 0x85 | fileops::kCopyQuiet);
}

void CopySmallFilesCp(benchmark::State& state) {
    const std::string& source = SmallFiles();
    TimeCopy(state, Work() + "/small.cp",
             [&](const std::string& target) { Run("cp -r " + Quoted(source) + " " + Quoted(target)); });
}

// A tree of count empty files in directories of 1000.
std::string MakeTree(long count) {
    const std::string top = Work() + "/tree";
    for (long i = 0; i < count; ++i) {
        const std::string dir = top + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0) fs::create_directories(dir);
        const int fd = open((dir + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    return top;
}

template <typename Delete>
void TimeDelete(benchmark::State& state, Delete remove) {
    const long count = Setting("QD_BENCH_DELETE_FILES", 20000);
    for (auto _ : state) {
        const std::string top = MakeTree(count);
        sync();
        const auto start = std::chrono::steady_clock::now();
        remove(top);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void DeleteTreeEngine(benchmark::State& state) {
    TimeDelete(state, [&](const std::string& top) {
        if (fileops::DeleteTree(top, false) != 1) state.SkipWithError("delete failed");
    });
}

void DeleteTreeRm(benchmark::State& state) {
    TimeDelete(state, [](const std::string& top) { Run("rm -rf " + Quoted(top)); });
}

BENCHMARK(CopyLargeFileEngine)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CopyLargeFileCp)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(CopySmallFilesEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(CopySmallFilesEngineQuiet)->Unit(benchmark::kMillisecond);
BENCHMARK(CopySmallFilesCp)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteTreeEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DeleteTreeRm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
