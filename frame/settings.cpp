// The settings record, its file form, the load with its adjustments, the companion file names and
// the previous-directories file.
#include "frame/settings.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/regular_file.hpp"
#include "screen/video.hpp"

namespace frame {

namespace {

// The file layout, field by field with the offset each one starts at. One walk serves the
// encoder, the decoder and the compile-time check of the offsets.
template <typename Record, typename Io>
constexpr void WalkLayout(Record& r, Io& io) {
    io.Field(0, r.colours);
    io.Field(23, r.loadMark);
    io.Field(25, r.reserved25);
    io.Field(29, r.editorProgram);
    io.Field(110, r.viewerProgram);
    io.Field(191, r.settingsPath);
    io.Field(272, r.wordProcessorProgram);
    io.Field(353, r.hexEditorProgram);
    io.Field(434, r.reserved434);
    io.Field(515, r.fileDifferencesProgram);
    io.Field(596, r.sortMode);
    io.Field(598, r.screenSaverMinutes);
    io.Field(600, r.userProfile);
    io.Field(602, r.functionKeys1);
    io.Field(1142, r.reserved1142);
    io.Field(1144, r.version);
    io.Field(1152, r.panelLayout);
    io.Field(1154, r.reserved1154);
    io.Field(1158, r.clockSeconds);
    io.Field(1160, r.clockFlags);
    io.Field(1162, r.directoryHotkeys);
    io.Field(1972, r.commandWindowOff);
    io.Field(1974, r.fileDisplay);
    io.Field(1976, r.videoMode);
    io.Field(1978, r.functionKeys23);
    io.Field(3058, r.printerPort);
    io.Field(3060, r.emulation);
    io.Field(3062, r.allWindowsOff);
    io.Field(3064, r.halfHeight);
    io.Field(3066, r.menuEnable);
    io.Field(3266, r.options);
}

struct OffsetCheck {
    std::size_t pos = 0;
    bool exact = true;
    template <typename T>
    constexpr void Field(std::size_t offset, const T& field) {
        exact = exact && pos == offset;
        Skip(field);
    }
    constexpr void Skip(char) { pos += 1; }
    constexpr void Skip(std::uint8_t) { pos += 1; }
    constexpr void Skip(std::uint16_t) { pos += 2; }
    template <typename T, std::size_t N>
    constexpr void Skip(const T (&items)[N]) {
        for (const T& item : items) Skip(item);
    }
    constexpr void Skip(const UserFunctionKey& key) {
        Skip(key.comment);
        Skip(key.command);
    }
};

constexpr bool LayoutIsExact() {
    SetupRecord record{};
    OffsetCheck check;
    WalkLayout(record, check);
    return check.exact && check.pos == kSetupRecordSize;
}
static_assert(LayoutIsExact(), "the settings record must keep its file layout");

struct Encoder {
    std::uint8_t* out;
    std::size_t pos = 0;
    template <typename T>
    void Field(std::size_t, const T& field) { Put(field); }
    void Put(char c) { out[pos++] = static_cast<std::uint8_t>(c); }
    void Put(std::uint8_t b) { out[pos++] = b; }
    void Put(std::uint16_t w) {
        out[pos++] = static_cast<std::uint8_t>(w & 0xFF);
        out[pos++] = static_cast<std::uint8_t>(w >> 8);
    }
    void Put(const UserFunctionKey& key) {
        Put(key.comment);
        Put(key.command);
    }
    template <typename T, std::size_t N>
    void Put(const T (&items)[N]) {
        for (const T& item : items) Put(item);
    }
};

struct Decoder {
    const std::uint8_t* in;
    std::size_t pos = 0;
    template <typename T>
    void Field(std::size_t, T& field) { Get(field); }
    void Get(char& c) { c = static_cast<char>(in[pos++]); }
    void Get(std::uint8_t& b) { b = in[pos++]; }
    void Get(std::uint16_t& w) {
        w = static_cast<std::uint16_t>(in[pos] | in[pos + 1] << 8);
        pos += 2;
    }
    void Get(UserFunctionKey& key) {
        Get(key.comment);
        Get(key.command);
    }
    template <typename T, std::size_t N>
    void Get(T (&items)[N]) {
        for (T& item : items) Get(item);
    }
};

template <std::size_t N>
void Terminate(char (&text)[N]) { text[N - 1] = '\0'; }

// A damaged file may hold strings without their zero; every reader of the record relies on it.
void TerminateStrings(SetupRecord& s) {
    Terminate(s.editorProgram);
    Terminate(s.viewerProgram);
    Terminate(s.settingsPath);
    Terminate(s.wordProcessorProgram);
    Terminate(s.hexEditorProgram);
    Terminate(s.fileDifferencesProgram);
    Terminate(s.version);
    for (UserFunctionKey& key : s.functionKeys1) {
        Terminate(key.comment);
        Terminate(key.command);
    }
    for (UserFunctionKey& key : s.functionKeys23) {
        Terminate(key.comment);
        Terminate(key.command);
    }
    for (char(&directory)[81] : s.directoryHotkeys) Terminate(directory);
}

// Reads the first record's worth of the file; false when it cannot be opened or read (anything
// but a regular file counts as missing).
bool ReadSettingsBlock(const std::string& path, std::vector<std::uint8_t>& block) {
    std::string bytes;
    if (!platform::ReadRegularFile(path, bytes, kSetupRecordSize)) return false;
    block.assign(bytes.begin(), bytes.end());
    return true;
}

constexpr int kColourSumSlots = 15;  // a record whose first 15 colours are all zero holds none

std::string& SettingsPathStorage() {
    static std::string path;
    return path;
}

// Whether a remembered directory can be a panel's start directory. The one place that decides;
// it checks that the path is an existing directory (a mount point that is gone fails too).
bool IsStartDirectory(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// One line of the previous-directories file as a start directory ("" for none). A line ending
// written by another system keeps its carriage return out of the path.
std::string CheckedStartDirectory(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return {};
    std::string path(line);
    return IsStartDirectory(path) ? path : std::string("./");
}

}  // namespace

SetupRecord& Setup() {
    static SetupRecord record{};
    return record;
}

std::array<std::uint8_t, kSetupRecordSize> EncodeSetup(const SetupRecord& record) {
    std::array<std::uint8_t, kSetupRecordSize> bytes{};
    Encoder encoder{bytes.data()};
    WalkLayout(record, encoder);
    return bytes;
}

void DecodeSetup(SetupRecord& record, const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, kSetupRecordSize> bytes = EncodeSetup(record);
    if (size > 0) std::memcpy(bytes.data(), data, std::min(size, kSetupRecordSize));
    Decoder decoder{bytes.data()};
    WalkLayout(record, decoder);
}

void LoadSettings(const std::string& settingsPath) {
    SetupRecord& s = Setup();
    std::vector<std::uint8_t> block;
    const bool opened = ReadSettingsBlock(settingsPath, block);
    if (opened) DecodeSetup(s, block.data(), block.size());
    TerminateStrings(s);
    s.loadMark = 1;

    int colourSum = 0;
    for (int i = 0; i < kColourSumSlots; ++i) colourSum += s.colours[i];
    if (colourSum != 0) std::copy(std::begin(s.colours), std::end(s.colours), screen::Screen().colours.begin());

    SetSettingsPath(settingsPath);
    StoreText(s.settingsPath, settingsPath);
    if (s.screenSaverMinutes == 0 || s.screenSaverMinutes > 29999) s.screenSaverMinutes = 5;
    if (!opened) {
        std::fill(std::begin(s.options), std::end(s.options), 1);
        std::fill(std::begin(s.menuEnable), std::end(s.menuEnable), 1);
    }
    StoreText(s.version, "2.2 ");
    s.emulation = 1;
    s.clockFlags |= 1;
    s.userProfile = 1;
    screen::Screen().videoMode = s.videoMode;
    (void)SaveSettings(settingsPath);
}

bool SaveSettings(const std::string& settingsPath) {
    SetupRecord& s = Setup();
    std::copy(screen::Screen().colours.begin(), screen::Screen().colours.end(), std::begin(s.colours));
    const std::array<std::uint8_t, kSetupRecordSize> bytes = EncodeSetup(s);
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return platform::WriteFileAtomic(settingsPath, data) == 0;
}

const std::string& SettingsPath() { return SettingsPathStorage(); }

void SetSettingsPath(const std::string& settingsPath) { SettingsPathStorage() = settingsPath; }

std::string CompanionPath(const std::string& settingsPath, std::string_view extension) {
    const std::size_t slash = settingsPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = settingsPath.rfind('.');
    // A leading dot marks a hidden name, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    std::error_code ec;
    if (hasExtension && std::filesystem::exists(settingsPath, ec)) {
        return settingsPath.substr(0, dot) + std::string(extension);
    }
    return settingsPath.substr(0, nameStart) + kCompanionFallbackName + std::string(extension);
}

void WritePreviousDirectories(const std::string& first, const std::string& second) {
    // A path with a line break cannot be kept in a line; such a panel is remembered as none.
    auto line = [](const std::string& path) {
        return path.find('\n') == std::string::npos ? path + "\n" : std::string("\n");
    };
    (void)platform::WriteFileAtomic(CompanionPath(kPreviousDirectoriesExtension), line(first) + line(second));
}

void ParsePreviousDirectories(std::string_view text, std::string& left, std::string& right) {
    std::size_t pos = 0;
    auto nextLine = [&]() {
        const std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        return line;
    };
    left = CheckedStartDirectory(nextLine());
    right = CheckedStartDirectory(nextLine());
}

void ReadPreviousDirectories(std::string& left, std::string& right) {
    left.clear();
    right.clear();
    // Two lines of paths: the first few pages of the file are all that can matter.
    constexpr std::size_t kReadLimit = 64 * 1024;
    std::string text;
    if (!platform::ReadRegularFile(CompanionPath(kPreviousDirectoriesExtension), text, kReadLimit)) return;
    ParsePreviousDirectories(text, left, right);
}

}  // namespace frame
