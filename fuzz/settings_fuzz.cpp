// Loads arbitrary bytes as the settings file (in a private temporary directory) and checks what
// the load writes back: always one whole record, every byte the load does not adjust kept as it
// was read, the adjusted fields in range, and a second load of the result changing nothing.
#define FUZZ_TARGET_NAME "settings_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/settings.hpp"
#include "screen/video.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Fail(const char* what) { fuzzsupport::Fail(FUZZ_TARGET_NAME, what); }

const std::string& ScratchDirectory() { return fuzzsupport::ScratchDirectory("qd-settings-fuzz", nullptr); }

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Fields that every load sets, whatever the file holds (the colours are checked on their own).
struct Range {
    std::size_t begin, end;
};
constexpr Range kAdjusted[] = {{0, 23},     {23, 25},     {191, 272},   {598, 600},
                               {600, 602},  {1144, 1152}, {1160, 1162}, {3060, 3062}};

bool Adjusted(std::size_t offset) {
    return std::any_of(std::begin(kAdjusted), std::end(kAdjusted),
                       [&](const Range& r) { return offset >= r.begin && offset < r.end; });
}

// The last byte of a string field, which the load may turn into its terminating zero.
bool StringEnd(std::size_t offset) {
    for (std::size_t field : {29u, 110u, 272u, 353u, 515u}) {
        if (offset == field + 80) return true;
    }
    for (int k = 0; k < 6 + 12; ++k) {
        const std::size_t key = k < 6 ? 602 + 90 * k : 1978 + 90 * (k - 6);
        if (offset == key + 8 || offset == key + 89) return true;
    }
    for (int k = 0; k < 10; ++k) {
        if (offset == 1162u + 81 * k + 80) return true;
    }
    return false;
}

std::uint16_t Word(const Bytes& b, std::size_t offset) {
    return static_cast<std::uint16_t>(b[offset] | b[offset + 1] << 8);
}

// A fresh start: the record zero but the preset layout, the screen's default colours.
void FreshState() {
    frame::Setup() = frame::SetupRecord{};
    frame::Setup().panelLayout = 3;
    screen::LoadColourDefaults(4);
    screen::Screen().colours[22] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchDirectory() + "/QD2.SET";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) Fail("writing the input");
    }
    FreshState();
    const auto defaults = screen::Screen().colours;
    frame::SetupRecord fresh = frame::Setup();
    auto baseline = frame::EncodeSetup(fresh);
    std::copy(data, data + std::min(size, baseline.size()), baseline.begin());

    frame::LoadSettings(path);
    const Bytes file = ReadAll(path);
    FUZZ_CHECK(file.size() == frame::kSetupRecordSize);
    const auto record = frame::EncodeSetup(frame::Setup());
    FUZZ_CHECK(std::equal(file.begin(), file.end(), record.begin()));

    for (std::size_t i = 0; i < file.size(); ++i) {
        if (Adjusted(i)) continue;
        FUZZ_CHECK(file[i] == baseline[i] || (file[i] == 0 && StringEnd(i)));
        if (StringEnd(i)) FUZZ_CHECK(file[i] == 0);
    }
    int colourSum = 0;
    for (int i = 0; i < 15; ++i) colourSum += baseline[i];
    for (int i = 0; i < 23; ++i) {
        FUZZ_CHECK(file[i] == (colourSum != 0 ? baseline[i] : defaults[i]));
        FUZZ_CHECK(screen::Screen().colours[i] == file[i]);
    }
    FUZZ_CHECK(Word(file, 23) == 1);
    FUZZ_CHECK(std::strncmp(reinterpret_cast<const char*>(&file[191]), path.c_str(), 81) == 0 || path.size() > 80);
    FUZZ_CHECK(Word(file, 598) >= 1 && Word(file, 598) <= 29999);
    FUZZ_CHECK(Word(file, 600) == 1);
    FUZZ_CHECK(std::memcmp(&file[1144], "2.2 \0\0\0\0", 8) == 0);
    FUZZ_CHECK((Word(file, 1160) & 1) == 1 && (Word(file, 1160) | 1) == (baseline[1160] | baseline[1161] << 8 | 1));
    FUZZ_CHECK(Word(file, 3060) == 1);

    // Loading what the load wrote is a fixed point.
    frame::LoadSettings(path);
    FUZZ_CHECK(ReadAll(path) == file);
    return 0;
}
