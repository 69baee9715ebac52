// Opening and saving a large text file in the editor: a 100 MB file of 1.5 million lines is read
// and cut into lines (the memory it then takes is reported as a counter, bytes per byte of file),
// and written back through a replacement file, beside a plain copy of the same file as the floor.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "editor/text_buffer.hpp"
#include "platform/user_file.hpp"

namespace {

constexpr int kLines = 1'500'000;

// The test file, made on first use and removed at exit.
const std::string& BigFile() {
    static const std::string path = [] {
        std::string name = "/tmp/qd_editbench_XXXXXX";
        const int fd = mkstemp(name.data());
        std::string text;
        text.reserve(101 << 20);
        for (int i = 0; i < kLines; ++i) {
            text += "    int value_" + std::to_string(i) + " = compute(alpha, beta, gamma) + ";
            text.append(static_cast<std::size_t>(14 + i % 9), 'x');
            text += ";\n";
        }
        if (fd >= 0) {
            (void)!write(fd, text.data(), text.size());
            close(fd);
        }
        std::atexit([] {
            std::remove(BigFile().c_str());
            std::remove((BigFile() + ".out").c_str());
        });
        return name;
    }();
    return path;
}

std::size_t FileSize(const std::string& path) {
    std::string data;
    (void)platform::ReadUserFile(path, data);
    return data.size();
}

void OpenLargeFile(benchmark::State& state) {
    const std::string& path = BigFile();
    const std::size_t size = FileSize(path);
    double memory = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto bytes = std::make_shared<std::string>();
        if (platform::ReadUserFile(path, *bytes) != platform::ReadResult::Ok) state.SkipWithError("read");
        auto file = std::make_unique<editor::EditedFile>();
        editor::BuildLines(*file, std::move(bytes));
        memory = static_cast<double>(mallinfo2().uordblks - before) + static_cast<double>(size);
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    // Large blocks come from mmap and show outside uordblks: the file's bytes are added.
    state.counters["memory_per_byte"] = memory / static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void SaveLargeFile(benchmark::State& state) {
    const std::string& path = BigFile();
    auto bytes = std::make_shared<std::string>();
    (void)platform::ReadUserFile(path, *bytes);
    const std::size_t size = bytes->size();
    editor::EditedFile file;
    editor::BuildLines(file, std::move(bytes));
    for (auto _ : state) {
        if (editor::WriteLines(path + ".out", file.lines->next, false) != 0) state.SkipWithError("write");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The floor: the same bytes copied with one read and one write into a replacement file.
void PlainCopy(benchmark::State& state) {
    const std::string& path = BigFile();
    std::string data;
    for (auto _ : state) {
        (void)platform::ReadUserFile(path, data);
        platform::FileReplacement out;
        if (out.Open(path + ".out") != platform::OsError::NoError || !out.Write(data) ||
            out.Commit() != platform::OsError::NoError) {
            state.SkipWithError("copy");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

BENCHMARK(OpenLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
