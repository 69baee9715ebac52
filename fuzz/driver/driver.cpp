// A stand-alone driver for the fuzz targets, for builds without libFuzzer: it runs every file of
// the corpus through LLVMFuzzerTestOneInput, then mutates corpus entries with a fixed-seed
// generator until the time is up. Crashes are found by the sanitizers; the input that crashed
// is written to crash-<target>.bin in the current directory so it can be replayed:
//   <target> [--seconds=N] [--max-len=N] [--seed=N] <corpus directory or file>...
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/rng.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Weak: the address is null when the target or the build does not define the function, so main
// tests it before each call.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

using Input = std::vector<std::uint8_t>;

// What the crash handlers write out: the input being run and where it goes.
const Input* gCurrent = nullptr;
// A fixed array, so the crash handlers need no allocation to find the path. main fills it in
// before it installs them.
char gCrashPath[512] = "crash.bin";

// Runs inside a signal handler or the sanitizer's death callback, where the heap may be broken, so
// it uses plain open, write and close instead of streams. Outside a run gCurrent is null and no
// file is made.
void WriteCurrentInput() {
    if (!gCurrent) return;
    const int fd = open(gCrashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < gCurrent->size()) {
        // write may take only part of the bytes, so the loop goes on from done; an error leaves
        // the file short.
        const ssize_t n = write(fd, gCurrent->data() + done, gCurrent->size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    static const char note[] = "fuzz driver: the crashing input is in the crash file\n";
    (void)!write(2, note, sizeof note - 1);
}

void OnFatalSignal(int signal) {
    WriteCurrentInput();
    // With the default action back, raising the signal again ends the process by that same signal,
    // so the caller still sees a crash.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

using fuzzsupport::Rng;

// Bytes that tend to matter to parsers of text and binary formats alike.
constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B, 0x20, 0x22, 0x27,
                                         0x2C, 0x2F, 0x30, 0x31, 0x39, 0x3A, 0x3B, 0x5C, 0x7E, 0x7F, 0x80,
                                         0xBF, 0xC0, 0xE0, 0xEF, 0xF0, 0xFE, 0xFF};

// Applies one random change to input. The pool must not be empty, and input must not be one of its
// entries: the splice inserts a range of a pool entry, which may not lie in the vector being
// changed. The size tests keep every argument of Below at 1 or more.
void Mutate(Input& input, const std::vector<Input>& pool, Rng& rng, std::size_t maxLength) {
    const std::size_t size = input.size();
    switch (rng.Below(10)) {
        case 0:  // flip a bit
            if (size) input[rng.Below(size)] ^= static_cast<std::uint8_t>(1u << rng.Below(8));
            break;
        case 1:  // replace a byte
            if (size) input[rng.Below(size)] = static_cast<std::uint8_t>(rng.Next());
            break;
        case 2:  // insert random bytes
            for (std::size_t n = 1 + rng.Below(4); n > 0; --n) {
                // The position is drawn from the current size plus one, so bytes can also go at
                // the end and an empty input can grow.
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(rng.Below(input.size() + 1)),
                             static_cast<std::uint8_t>(rng.Next()));
            }
            break;
        case 3:  // insert or overwrite with an interesting byte
            if (size && rng.Below(2)) {
                input[rng.Below(size)] = kInteresting[rng.Below(std::size(kInteresting))];
            } else {
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(rng.Below(size + 1)),
                             kInteresting[rng.Below(std::size(kInteresting))]);
            }
            break;
        case 4:  // delete a range
            if (size) {
                const std::size_t at = rng.Below(size);
                // The range stays inside the input: with 20 bytes and at 18, min(2, 16) allows 1
                // or 2 bytes.
                const std::size_t n = 1 + rng.Below(std::min<std::size_t>(size - at, 16));
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                            input.begin() + static_cast<std::ptrdiff_t>(at + n));
            }
            break;
        case 5:  // duplicate a range within the input
            if (size) {
                const std::size_t at = rng.Below(size);
                const std::size_t n = 1 + rng.Below(std::min<std::size_t>(size - at, 32));
                // A copy, because insert may not be given iterators into the vector it changes.
                const Input chunk(input.begin() + static_cast<std::ptrdiff_t>(at),
                                  input.begin() + static_cast<std::ptrdiff_t>(at + n));
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(rng.Below(size + 1)), chunk.begin(),
                             chunk.end());
            }
            break;
        case 6:    // splice in a piece of another entry
        case 7: {  // or join two entries
            const Input& other = pool[rng.Below(pool.size())];
            if (other.empty()) break;
            const std::size_t at = rng.Below(other.size());
            const std::size_t n = 1 + rng.Below(other.size() - at);
            const std::size_t where = rng.Below(size + 1);
            // Half the time the tail is dropped first, which joins the head of this input to a
            // piece of the other; otherwise the piece lands in the middle.
            if (rng.Below(2)) input.resize(where);
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(where),
                         other.begin() + static_cast<std::ptrdiff_t>(at),
                         other.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 8: {  // rewrite a decimal number
            if (!size) break;
            // Looks for a digit from a random place onwards. In "x=12;" a start at 0 finds 2 to 4,
            // and 255 gives "x=255;"; a start at 3 replaces just the 2. When no digit follows, at
            // and end both equal size and the number is appended.
            std::size_t at = rng.Below(size);
            while (at < size && (input[at] < '0' || input[at] > '9')) ++at;
            std::size_t end = at;
            while (end < size && input[end] >= '0' && input[end] <= '9') ++end;
            static const char* const kNumbers[] = {"0", "1", "2", "3", "9", "27", "127", "200", "255", "256",
                                                   "4096", "65535", "65536", "57441", "2147483647",
                                                   "4294967296", "99999999999999999999"};
            const std::string number = rng.Below(4) ? kNumbers[rng.Below(std::size(kNumbers))]
                                                    : std::to_string(rng.Next() % 100000);
            input.erase(input.begin() + static_cast<std::ptrdiff_t>(at), input.begin() + static_cast<std::ptrdiff_t>(end));
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), number.begin(), number.end());
            break;
        }
        default:  // cut the tail
            // The new length is 0 to size - 1, so at least one byte goes.
            if (size) input.resize(rng.Below(size));
            break;
    }
    // Cut after every change, so that a series of insertions cannot grow past the limit.
    if (input.size() > maxLength) input.resize(maxLength);
}

bool ReadFile(const std::filesystem::path& path, Input& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// gCurrent is set only while the target runs, so a crash file always holds the input that was
// running. An empty input may reach the target as a null pointer with size 0.
void Run(const Input& input) {
    gCurrent = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    gCurrent = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    double seconds = 10;
    std::size_t maxLength = 4096;
    std::uint64_t seed = 0x5EED;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seconds=", 0) == 0) {
            // Text that is no number gives 0: the corpus is run, but no mutants.
            seconds = std::atof(arg.c_str() + 10);
        } else if (arg.rfind("--max-len=", 0) == 0) {
            maxLength = std::max<std::size_t>(1, std::strtoull(arg.c_str() + 10, nullptr, 10));
        } else if (arg.rfind("--seed=", 0) == 0) {
            // Read as decimal only; the default 0x5EED is typed as 24301.
            seed = std::strtoull(arg.c_str() + 7, nullptr, 10);
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: %s [--seconds=N] [--max-len=N] [--seed=N] corpus...\n", argv[0]);
            return 2;
        } else {
            paths.emplace_back(arg);
        }
    }

    const std::string name = std::filesystem::path(argv[0]).filename().string();
    std::snprintf(gCrashPath, sizeof gCrashPath, "crash-%s.bin", name.c_str());
    for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(signal, OnFatalSignal);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(WriteCurrentInput);

    std::vector<Input> corpus;
    for (const auto& path : paths) {
        std::error_code error;
        // A path that does not exist counts as no directory, so the read below reports it and the
        // program ends with 2. Unreadable files inside a directory are passed over.
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
                if (entry.is_regular_file(error)) files.push_back(entry.path());
            }
            // Directory order is unspecified; sorting gives the same corpus indexes each time,
            // which a fixed seed needs to pick the same entries.
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                Input input;
                if (ReadFile(file, input)) corpus.push_back(std::move(input));
            }
        } else {
            Input input;
            if (!ReadFile(path, input)) {
                std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), path.c_str());
                return 2;
            }
            corpus.push_back(std::move(input));
        }
    }
    // One empty input stands in for an empty corpus, since the loop below draws an index from its
    // size.
    if (corpus.empty()) corpus.emplace_back();

    std::uint64_t runs = 0;
    // Every entry runs once unchanged, whatever the time limit, and even when it is longer than
    // maxLength.
    for (const Input& input : corpus) {
        Run(input);
        ++runs;
    }

    // Mutants join the pool now and then, so that mutations can build on each other; the seeds
    // themselves always stay.
    const std::size_t seeds = corpus.size();
    const std::size_t poolLimit = seeds + 1024;
    Rng rng{seed};
    // The time starts after the corpus pass. How many mutants run depends on the machine's speed,
    // but their sequence depends only on the seed and the corpus.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Input input;
    while (std::chrono::steady_clock::now() < deadline) {
        // A copy, so the mutations leave the pool entry as it was.
        input = corpus[rng.Below(corpus.size())];
        // One or two changes half the time, else one to eight.
        for (std::size_t n = 1 + rng.Below(rng.Below(2) ? 2 : 8); n > 0; --n) Mutate(input, corpus, rng, maxLength);
        Run(input);
        ++runs;
        if (rng.Below(8) == 0) {
            if (corpus.size() < poolLimit) {
                corpus.push_back(input);
            } else {
                // Only mutant slots are overwritten: with 3 seeds the limit is 1027 and the index
                // is 3 to 1026.
                corpus[seeds + rng.Below(poolLimit - seeds)] = input;
            }
        }
    }
    // A crash ends the process earlier, so reaching this line means there were none. The seconds
    // are those asked for, not measured.
    std::printf("%s: %llu inputs, 0 crashes (%zu corpus files, %.0f s)\n", name.c_str(),
                static_cast<unsigned long long>(runs), seeds, seconds);
    return 0;
}
