// Cost of reading a directory through the search calls: all entries of directories of 10 000
// and 100 000 empty files, without and with the DOS attribute bits, beside a bare readdir +
// fstatat pass as the floor. The directories are made in /tmp on first use and removed at exit.
#include <benchmark/benchmark.h>

#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_support.hpp"
#include "platform/file_system.hpp"

namespace {

benchsupport::EmptyFileDirectories& Made() {
    static benchsupport::EmptyFileDirectories directories("qd_dirbench", [](int i, int) {
        return "file_" + std::to_string(i) + (i % 3 ? ".txt" : ".c");
    });
    return directories;
}

void Search(benchmark::State& state, unsigned flags) {
    const std::string& dir = Made().Get(static_cast<int>(state.range(0)));
    std::int64_t entries = 0;
    for (auto _ : state) {
        platform::FindHandle handle;
        platform::FindEntry entry;
        for (auto rc = platform::FindFirst(dir, "*.*", platform::kAttrAll, handle, entry, flags);
             rc == platform::OsError::NoError; rc = platform::FindNext(handle, entry)) {
            benchmark::DoNotOptimize(entry.size);
            ++entries;
        }
    }
    state.SetItemsProcessed(entries);
}

void SearchPlain(benchmark::State& state) {
    Search(state, platform::kFindDefault);
}
void SearchWithDosAttributes(benchmark::State& state) {
    Search(state, platform::kFindDosAttributes);
}

void ReaddirFstatat(benchmark::State& state) {
    const std::string& dir = Made().Get(static_cast<int>(state.range(0)));
    std::int64_t entries = 0;
    for (auto _ : state) {
        DIR* d = opendir(dir.c_str());
        while (const dirent* e = readdir(d)) {
            struct stat st;
            fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
            benchmark::DoNotOptimize(st.st_size);
            ++entries;
        }
        closedir(d);
    }
    state.SetItemsProcessed(entries);
}

}  // namespace

BENCHMARK(ReaddirFstatat)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchPlain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchWithDosAttributes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
