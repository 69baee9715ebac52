// Reads arbitrary bytes as the previous-directories file (in a private temporary directory; an
// "@" in the input stands for that directory, so inputs can name real directories) and checks the
// two start directories: each is empty, "./" or its whole line naming an existing directory, the
// file reader and the text parser agree, and writing them back reads back the same.
#define FUZZ_TARGET_NAME "previous_directories_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "frame/settings.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) { fuzzsupport::Fail(FUZZ_TARGET_NAME, what); }

// The private directory: a settings file (so the companion takes its name), two directories, one
// with a blank in its name, and a plain file.
const std::string& ScratchDirectory() {
    return fuzzsupport::ScratchDirectory("qd-prevdirs-fuzz", [](const std::string& directory) {
        fs::create_directory(directory + "/a");
        fs::create_directory(directory + "/b c");
        std::ofstream(directory + "/file") << "x";
        std::ofstream(directory + "/QD2.SET") << "";
    });
}

std::string_view Line(std::string_view text, int index) {
    for (; index > 0; --index) {
        const std::size_t end = text.find('\n');
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

void CheckResult(const std::string& result, std::string_view line) {
    std::error_code ec;
    if (line.empty()) {
        FUZZ_CHECK(result.empty());
    } else if (result != "./") {
        FUZZ_CHECK(result == line);
        FUZZ_CHECK(fs::is_directory(result, ec));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& scratch = ScratchDirectory();
    const std::string settings = scratch + "/QD2.SET";
    frame::SetSettingsPath(settings);
    const std::string companion = frame::CompanionPath(frame::kPreviousDirectoriesExtension);
    FUZZ_CHECK(companion == scratch + "/QD2.__S");

    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '@') {
            text += scratch;
        } else {
            text += static_cast<char>(data[i]);
        }
    }
    {
        std::ofstream out(companion, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) Fail("writing the input");
    }

    std::string left = "?";
    std::string right = "?";
    frame::ReadPreviousDirectories(left, right);
    CheckResult(left, Line(text, 0));
    CheckResult(right, Line(text, 1));

    std::string parsedLeft;
    std::string parsedRight;
    frame::ParsePreviousDirectories(text, parsedLeft, parsedRight);
    FUZZ_CHECK(parsedLeft == left && parsedRight == right);

    frame::WritePreviousDirectories(left, right);
    std::string againLeft;
    std::string againRight;
    frame::ReadPreviousDirectories(againLeft, againRight);
    FUZZ_CHECK(againLeft == left && againRight == right);
    return 0;
}
