// Checks inside fuzz targets: a failed check names itself and aborts, so the driver (or
// libFuzzer) keeps the input that broke it. Also a private scratch directory removed at exit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzzsupport {

[[noreturn]] inline void Fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: check failed: %s\n", target, what);
    std::abort();
}

// A directory of its own under the temporary directory, made on first use by `fill` and removed when
// the process ends. Never destroyed, so the removal at exit still finds its name.
inline const std::string& ScratchDirectory(const char* target, const std::function<void(const std::string&)>& fill) {
    static const std::string* directory = nullptr;
    if (!directory) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(target) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) Fail(target, "mkdtemp");
        directory = new std::string(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*directory, ec);
        });
        if (fill) fill(pattern);
    }
    return *directory;
}

}  // namespace fuzzsupport

// FUZZ_TARGET_NAME names the target in failure messages; define it before including this header.
#define FUZZ_CHECK(condition)                                                   \
    do {                                                                        \
        if (!(condition)) fuzzsupport::Fail(FUZZ_TARGET_NAME, #condition);      \
    } while (0)
