// Set-up shared by the benchmarks: sizes from the environment, a private directory for a run,
// directories of many empty files, made under /tmp on first use and removed at exit, and a
// headless screen.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/console.hpp"
#include "platform/headless_console.hpp"
#include "screen/video.hpp"

namespace benchsupport {

// A size from the environment variable name, else the fallback.
inline long Setting(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

// A headless 80 x 25 screen for what the measured code draws, set up on the first call.
inline void StartHeadlessScreen() {
    static bool started = false;
    if (started) return;
    started = true;
    platform::InstallConsole(std::make_unique<platform::HeadlessConsole>(80, 25));
    screen::Screen().videoMode = -1;
    screen::InitScreen(true);
}

inline std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// A private directory for the whole run under QD_BENCH_DIR (or /tmp), removed at exit; prepare
// runs once when it is made.
class RunDirectory {
  public:
    RunDirectory(const char* prefix, void (*prepare)()) {
        const char* base = std::getenv("QD_BENCH_DIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "_XXXXXX";
        path = mkdtemp(pattern.data()) ? pattern : "/tmp";
        if (prepare) prepare();
    }
    ~RunDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    std::string path;
};

class EmptyFileDirectories {
  public:
    // The name of the index-th of count files.
    using NameOf = std::string (*)(int index, int count);

    EmptyFileDirectories(const char* prefix, NameOf nameOf) : prefix_(prefix), nameOf_(nameOf) {}
    ~EmptyFileDirectories() {
        std::error_code ignored;
        for (const auto& [count, path] : made_) std::filesystem::remove_all(path, ignored);
    }
    EmptyFileDirectories(const EmptyFileDirectories&) = delete;
    EmptyFileDirectories& operator=(const EmptyFileDirectories&) = delete;

    // The directory of count files, made on the first call for that count.
    const std::string& Get(int count) {
        auto found = made_.find(count);
        if (found != made_.end()) return found->second;
        std::string pattern = "/tmp/" + prefix_ + "_XXXXXX";
        std::string path = mkdtemp(pattern.data()) ? pattern : "/tmp";
        for (int i = 0; i < count; ++i) {
            const std::string name = path + "/" + nameOf_(i, count);
            const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) close(fd);
        }
        return made_.emplace(count, path).first->second;
    }

  private:
    std::string prefix_;
    NameOf nameOf_;
    std::map<int, std::string> made_;
};

}  // namespace benchsupport
