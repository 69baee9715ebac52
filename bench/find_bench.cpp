// File find by name, the recursive text search and the sizes of directories over the system's own
// trees (/usr and /usr/share; a generated tree under /tmp when /usr is small), each beside the
// command that does the same work: find -xdev -iname, grep -rlF and du -sxb, run in the same pass.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.hpp"
#include "frame/settings.hpp"
#include "tools/dir_size.hpp"
#include "tools/find.hpp"

namespace {

namespace fs = std::filesystem;

// The find window draws on a headless screen.
void StartScreen() {
    benchsupport::StartHeadlessScreen();
    frame::Setup().options[18] = 1;  // hidden files too, as find and grep see them
}

// A tree of 40 000 small text files in 2 000 directories, for machines whose /usr is small.
const std::string& GeneratedTree() {
    static std::string dir = [] {
        std::string pattern = "/tmp/qd_findbench_XXXXXX";
        const std::string path = mkdtemp(pattern.data()) ? pattern : "/tmp";
        for (int d = 0; d < 2000; ++d) {
            const std::string sub = path + "/d" + std::to_string(d / 100) + "/e" + std::to_string(d);
            fs::create_directories(sub);
            for (int f = 0; f < 20; ++f) {
                std::FILE* out = std::fopen((sub + "/file" + std::to_string(f) + (f % 4 ? ".txt" : ".h")).c_str(), "w");
                if (!out) continue;
                for (int line = 0; line < 40; ++line) std::fprintf(out, "line %d of file %d in %d\n", line, f, d);
                std::fclose(out);
            }
        }
        std::atexit([] { fs::remove_all(dir); });
        return path;
    }();
    return dir;
}

std::size_t CountEntries(const std::string& top, std::size_t limit) {
    std::size_t count = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator() && count < limit; it.increment(error))
        ++count;
    return count;
}

// /usr and /usr/share when they are large enough to measure, else the generated tree.
const std::string& Tree(const char* system) {
    static std::string usr = CountEntries("/usr", 50000) >= 50000 ? "/usr" : GeneratedTree();
    static std::string share = usr == "/usr" ? "/usr/share" : usr;
    return std::string(system) == "/usr" ? usr : share;
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

void FileFindByName(benchmark::State& state) {
    StartScreen();
    const std::string& top = Tree("/usr");
    std::size_t found = 0;
    for (auto _ : state) {
        tools::FoundList list;
        tools::FindFiles(top, "*.h", nullptr, list);
        found = static_cast<std::size_t>(list.panel.entryCount);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(FileFindByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void FindCommandByName(benchmark::State& state) {
    const std::string& top = Tree("/usr");
    for (auto _ : state) benchmark::DoNotOptimize(Shell("find '" + top + "' -xdev -iname '*.h' > /dev/null"));
}
BENCHMARK(FindCommandByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void TextSearchRecursive(benchmark::State& state) {
    StartScreen();
    const std::string& top = Tree("/usr/share");
    const std::string text = "zq9x_never_there";
    tools::ShowMatch() = false;
    for (auto _ : state) {
        tools::FoundList list;
        tools::FindFiles(top, "*.*", &text, list);
        benchmark::DoNotOptimize(list.panel.entryCount);
    }
}
BENCHMARK(TextSearchRecursive)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void GrepRecursive(benchmark::State& state) {
    const std::string& top = Tree("/usr/share");
    for (auto _ : state) benchmark::DoNotOptimize(Shell("grep -rlF zq9x_never_there '" + top + "' > /dev/null"));
}
BENCHMARK(GrepRecursive)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void AllDirectorySizes(benchmark::State& state) {
    StartScreen();
    const std::string& top = Tree("/usr");
    for (auto _ : state) benchmark::DoNotOptimize(tools::DirectorySize(top + "/*.*", false));
}
BENCHMARK(AllDirectorySizes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void DuCommand(benchmark::State& state) {
    const std::string& top = Tree("/usr");
    for (auto _ : state) benchmark::DoNotOptimize(Shell("du -sxb '" + top + "' > /dev/null"));
}
BENCHMARK(DuCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
