// Listing a ZIP archive of 100 000 small members into an archive panel: the whole top level (every
// member becomes an entry), and the reader alone (a panel directory that no member lies in);
// beside them `unzip -Z1` on the same archive as the yardstick. The archive is made by the real
// zip tool under /tmp on first use and kept there for later runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/readers.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"

namespace {

constexpr int kMembers = 100000;

const std::string& Archive() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        const std::string archive = "/tmp/qd_zipbench_" + std::to_string(kMembers) + ".zip";
        std::error_code ec;
        if (fs::is_regular_file(archive, ec)) return archive;
        const std::string source = "/tmp/qd_zipbench_source";
        fs::remove_all(source, ec);
        fs::create_directories(source + "/m", ec);
        for (int i = 0; i < kMembers; ++i)
            std::ofstream(source + "/m/f" + std::to_string(i) + (i % 3 ? ".txt" : ".c")) << i;
        const std::string command = "cd " + source + "/m && zip -q -X -0 -r " + archive + ".part . && mv " + archive +
                                    ".part " + archive;
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "zip_list_bench: making %s failed\n", archive.c_str());
        fs::remove_all(source, ec);
        return archive;
    }();
    return path;
}

void List(benchmark::State& state, const char* mask) {
    const std::string& archive = Archive();
    frame::Setup().sortMode = 0;
    archive::SetMessageSink([](archive::MessageChannel, const std::string&) {});
    panels::FilePanel panel;
    int result = 0;
    for (auto _ : state) {
        panel.mask = mask;
        panel.archivePath = panel.mask.find('/') + 1;
        panels::ClearList(*panel.list, panel);
        result = archive::ReadZipList(*panel.list, panel, archive);
        benchmark::DoNotOptimize(panel.entryCount);
    }
    if (result != 0) state.SkipWithError("the archive did not list cleanly");
    state.counters["entries"] = static_cast<double>(panel.entryCount);
    state.SetItemsProcessed(state.iterations() * kMembers);
    panels::FreeList(*panel.list);
    archive::SetMessageSink({});
}

void ReadZipListTopLevel(benchmark::State& state) {
    List(state, "a.zip/*.*");
}

void ReadZipListReaderOnly(benchmark::State& state) {
    List(state, "a.zip/none/*.*");
}

void UnzipZ1(benchmark::State& state) {
    const std::string command = "unzip -Z1 " + Archive() + " >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip -Z1 failed");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

BENCHMARK(ReadZipListTopLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadZipListReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(UnzipZ1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
