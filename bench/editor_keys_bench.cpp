// Cost of a key in the editor deep inside a comment-free C file of 1.5 million lines (100 MB) on
// the headless console: PgUp and PgDn (a whole window painted with keywords, the comment state
// above it found), Down at the window's last row, and typing (the line painted at every key).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "editor/editor.hpp"
#include "editor/editor_menus.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/headless_console.hpp"
#include "screen/video.hpp"

namespace {

constexpr int kLines = 1'500'000;
constexpr int kKeys = 200;

struct Scratch {
    std::string directory;
    std::string file;
    Scratch() {
        char pattern[] = "/tmp/qd_editkeys_XXXXXX";
        directory = mkdtemp(pattern) ? pattern : "/tmp";
        file = directory + "/big.c";
        std::ofstream out(file, std::ios::binary);
        std::string line;
        for (int i = 0; i < kLines; ++i) {
            line = "    int value_" + std::to_string(i) + " = compute(alpha, beta) + (int)(x * 3) + ";
            line.append(static_cast<std::size_t>(5 + i % 9), 'y');
            line += ";\n";
            out << line;
        }
        std::ofstream(directory + "/quilldeck.COL")
            << "F> C H\n/*,20\n*/,22\n//,21\nint,1\nreturn,1\n(,3\n),3\n;,3\n";
        frame::SetSettingsPath(directory + "/quilldeck.SET");
    }
    ~Scratch() {
        std::remove(file.c_str());
        std::remove((directory + "/quilldeck.COL").c_str());
        std::remove(directory.c_str());
    }
};

platform::KeyEvent KeyOf(int code) {
    platform::KeyEvent key;
    if (code >= 0x400 && code < 0x500) {
        key.character = static_cast<char32_t>(code - 0x400);
        key.shift = platform::kShiftCtrl;
    } else if (code >= 0x100 && code < 0x200) {
        key.scan = static_cast<std::uint8_t>(code - 0x100);
    } else {
        key.character = static_cast<char32_t>(code);
    }
    return key;
}

// Edits the file: the editor goes to the middle of the file, then the measured keys run, then it
// leaves without saving.
void KeysDeepInside(benchmark::State& state, int key) {
    static Scratch scratch;
    auto owned = std::make_unique<platform::HeadlessConsole>(80, 25);
    platform::HeadlessConsole& console = *owned;
    platform::InstallConsole(std::move(owned));
    screen::InitScreen(true);
    for (auto _ : state) {
        int phase = 0;
        std::chrono::steady_clock::time_point start;
        double seconds = 0;
        console.OnStarved([&] {
            if (phase == 0) {
                console.PushKey(KeyOf(editor::kAltG));
                for (char ch : std::to_string(kLines / 2)) console.PushKey(KeyOf(ch));
                console.PushKey(KeyOf(input::RETURN));
            } else if (phase == 1) {
                start = std::chrono::steady_clock::now();
                for (int i = 0; i < kKeys; ++i) console.PushKey(KeyOf(key));
            } else if (phase == 2) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                console.PushKey(KeyOf(input::ESC));
                console.PushKey(KeyOf('Y'));
            }
            ++phase;
        });
        std::string name = scratch.file;
        (void)editor::EditFile(name, 0, false);
        state.SetIterationTime(seconds / kKeys);
    }
    console.OnStarved(nullptr);
}

void PageDown(benchmark::State& state) {
    KeysDeepInside(state, input::PGDN);
}
void PageUp(benchmark::State& state) {
    KeysDeepInside(state, input::PGUP);
}
void Down(benchmark::State& state) {
    KeysDeepInside(state, input::DOWN);
}
void Typing(benchmark::State& state) {
    KeysDeepInside(state, 'x');
}

BENCHMARK(PageDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PageUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Down)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Typing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
