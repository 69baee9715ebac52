// Cost of the directory tree: a full scan of a generated tree of about 50 000 directories beside
// `find -xdev -type d` over the same tree in the same run, linking a list of 100 000 nodes
// (parents, subtree ends, prefixes), finding nodes by path, and the tree window's keys on a list
// of 100 000 nodes. The generated tree is made in /tmp on first use and removed at exit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <sys/stat.h>

#include "bench/bench_support.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "platform/headless_console.hpp"
#include "platform/subdirectories.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tree/tree.hpp"
#include "tree/tree_scan.hpp"
#include "tree/tree_window.hpp"

namespace {

// 50 directories, 10 in each, 10 in each of those and 9 in each of those: 50 550 directories.
class GeneratedTree {
  public:
    GeneratedTree() {
        std::string pattern = "/tmp/qd_treebench_XXXXXX";
        root_ = mkdtemp(pattern.data()) ? pattern : "/tmp";
        for (int a = 0; a < 50; ++a) {
            const std::string pa = root_ + "/dir" + std::to_string(a);
            mkdir(pa.c_str(), 0755);
            for (int b = 0; b < 10; ++b) {
                const std::string pb = pa + "/Sub" + std::to_string(b);
                mkdir(pb.c_str(), 0755);
                for (int c = 0; c < 10; ++c) {
                    const std::string pc = pb + "/level" + std::to_string(c);
                    mkdir(pc.c_str(), 0755);
                    for (int d = 0; d < 9; ++d) mkdir((pc + "/x" + std::to_string(d)).c_str(), 0755);
                }
            }
        }
    }
    ~GeneratedTree() {
        std::error_code ignored;
        if (root_ != "/tmp") std::filesystem::remove_all(root_, ignored);
    }
    const std::string& Root() const { return root_; }

  private:
    std::string root_;
};

GeneratedTree& Made() {
    static GeneratedTree tree;
    return tree;
}

void ScanGeneratedTree(benchmark::State& state) {
    benchsupport::StartHeadlessScreen();
    const std::string& root = Made().Root();
    int nodes = 0;
    for (auto _ : state) {
        tree::DirectoryTree t;
        t.root.name = root;
        t.device = platform::DeviceOfPath(root);
        tree::RereadSubtree(t, &t.root, 0);
        nodes = t.count;
    }
    state.counters["directories"] = nodes;
}

void FindXdevGeneratedTree(benchmark::State& state) {
    const std::string command = "find '" + Made().Root() + "' -xdev -type d > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
    }
}

// A list of about 100 000 nodes: 100 directories of 10 of 100.
void FillLargeTree(tree::DirectoryTree& t, const std::string& rootName) {
    t.root.name = rootName;
    tree::TreeNode* tail = &t.root;
    for (int a = 0; a < 100; ++a) {
        tail = tree::InsertAfter(t, tail, 1, "dir" + std::to_string(a));
        for (int b = 0; b < 10; ++b) {
            tail = tree::InsertAfter(t, tail, 2, "Sub" + std::to_string(b));
            for (int c = 0; c < 100; ++c) tail = tree::InsertAfter(t, tail, 3, "leaf" + std::to_string(c));
        }
    }
    tree::RecomputeLinks(t);
}

void LinkLargeTree(benchmark::State& state) {
    tree::DirectoryTree t;
    FillLargeTree(t, "/big");
    for (auto _ : state) tree::RecomputeLinks(t);
    state.SetItemsProcessed(state.iterations() * t.count);
}

void FindNodesByPath(benchmark::State& state) {
    tree::DirectoryTree t;
    FillLargeTree(t, "/big");
    int i = 0;
    for (auto _ : state) {
        const std::string path = "/big/dir" + std::to_string(i % 100) + "/Sub" + std::to_string(i % 10) + "/leaf" +
                                 std::to_string(i % 100);
        benchmark::DoNotOptimize(tree::FindNodeByPath(t, path));
        ++i;
    }
}

// The keys of the tree window on 100 000 nodes: each run of the window takes these keys and ends
// with Esc; the time per key is the figure.
void TreeWindowKeys(benchmark::State& state) {
    benchsupport::StartHeadlessScreen();
    auto& console = static_cast<platform::HeadlessConsole&>(platform::ActiveConsole());
    tree::DirectoryTree t;
    FillLargeTree(t, platform::CurrentDirectory());
    (void)screen::OpenWindow(t.window, 41, 1, 40, 22, 0x1E, 0x1F,
                             screen::kStyleSingle | screen::kStyleClear | screen::kStyleVerticalBar);
    const int keys[] = {input::END,  input::HOME, input::PGDN, input::PGDN, input::CTRL_PGDN, input::DOWN,
                        input::LEFT, 'l',         'e',         'a',         'f',             '9',
                        input::F4,   input::END,  input::UP,   input::CTRL_PGUP, input::PGUP, input::HOME};
    const int perRun = static_cast<int>(std::size(keys));
    for (auto _ : state) {
        for (int key : keys) {
            platform::KeyEvent event;
            if (key >= 0x100) {
                event.scan = static_cast<std::uint8_t>(key - 0x100);
            } else {
                event.character = static_cast<char32_t>(key);
            }
            console.PushKey(event);
        }
        platform::KeyEvent esc;
        esc.character = input::ESC;
        console.PushKey(esc);
        int resultKey = 0;
        benchmark::DoNotOptimize(tree::TreeWindow(t, tree::kTreeChooser, resultKey, 0));
    }
    state.SetItemsProcessed(state.iterations() * perRun);
    state.counters["ms_per_key"] = benchmark::Counter(static_cast<double>(state.iterations() * perRun),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    screen::DestroyWindow(t.window);
    t.window = nullptr;
}

}  // namespace

BENCHMARK(ScanGeneratedTree)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FindXdevGeneratedTree)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(LinkLargeTree)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNodesByPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeWindowKeys)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
