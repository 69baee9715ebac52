// Packing a selection into a large archive: QD_BENCH_ARCHIVE_FILES (200) small files added to a
// ZIP archive of QD_BENCH_ARCHIVE_MB (50) MiB, by the selected-files run (one copy of the archive
// for the whole selection), by one run per file (a copy of the archive per file), and by zip
// alone, once per file on the archive itself (what the archiver costs without any copy).
// QD_BENCH_DIR names where the files go (/tmp).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "companions/companion_files.hpp"
#include "exec/archive_runs.hpp"
#include "frame/settings.hpp"
#include "fuzz/support/fuzz_screen.hpp"
#include "platform/drives.hpp"

using benchsupport::Quoted;
using benchsupport::Setting;

namespace {

namespace fs = std::filesystem;

const std::string& Work() {
    static benchsupport::RunDirectory dir("qd_arcbench", [] { fuzzsupport::FuzzConsole(); });
    return dir.path;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::abort();
}

// The base archive (one stored member of random bytes) and the small files, made once; the
// definitions file beside the settings.
const std::vector<std::string>& Files() {
    static const std::vector<std::string> files = [] {
        const std::string& w = Work();
        frame::SetSettingsPath(w + "/quilldeck.SET");
        frame::InstallMissingCompanions(w + "/quilldeck.SET");
        Run("head -c " + std::to_string(Setting("QD_BENCH_ARCHIVE_MB", 50)) + "M /dev/urandom > " + Quoted(w + "/big.bin"));
        Run("cd " + Quoted(w) + " && zip -q -0 base.zip big.bin && rm big.bin");
        std::vector<std::string> names;
        for (long i = 0; i < Setting("QD_BENCH_ARCHIVE_FILES", 200); ++i) {
            names.push_back("f" + std::to_string(i) + ".txt");
            std::ofstream(w + "/" + names.back()) << "small file " << i << "\n";
        }
        (void)platform::SetCurrentDirectory(w);
        return names;
    }();
    return files;
}

template <typename Add>
void TimeAdding(benchmark::State& state, Add add) {
    const std::vector<std::string>& files = Files();
    const std::string archive = Work() + "/t.zip";
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(Work() + "/base.zip", archive, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        if (!add(archive, files)) state.SkipWithError("adding failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(files.size()));
}

void SelectionOnOneCopy(benchmark::State& state) {
    TimeAdding(state, [](const std::string& archive, const std::vector<std::string>& files) {
        return exec::AddFilesToArchive(archive, files);
    });
}

void CopyPerFile(benchmark::State& state) {
    TimeAdding(state, [](const std::string& archive, const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            if (!exec::AddToArchive(archive, file)) return false;
        }
        return true;
    });
}

void ZipAlone(benchmark::State& state) {
    TimeAdding(state, [](const std::string& archive, const std::vector<std::string>& files) {
        for (const std::string& file : files) Run("zip -q " + Quoted(archive) + " " + Quoted(file));
        return true;
    });
}

BENCHMARK(SelectionOnOneCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(CopyPerFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(ZipAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
