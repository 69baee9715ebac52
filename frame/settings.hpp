// The settings: one fixed-size binary record that lives for the whole run and is the program's
// live settings store, its file, and the companion files named after the settings path (the
// previous directories, the file-type associations, the archiver definitions).
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace frame {

inline constexpr std::size_t kSetupRecordSize = 3466;  // the settings file is exactly one record
inline constexpr int kOptionCount = 100;
inline constexpr int kFunctionKeysPerPage = 6;          // F5 ... F10
inline constexpr int kDirectoryHotkeys = 10;            // Ctrl-F1 ... Ctrl-F10

struct UserFunctionKey {
    char comment[9];
    char command[81];
};

// The settings record as it is stored: packed little-endian, the offsets of the file in the
// comments. Strings are zero-terminated.
struct SetupRecord {
    std::uint8_t colours[23];               // 0    text attributes, indexed by colour slot
    std::uint16_t loadMark;                 // 23   1 after every load
    std::uint8_t reserved25[4];             // 25
    char editorProgram[81];                 // 29
    char viewerProgram[81];                 // 110
    char settingsPath[81];                  // 191  the settings path, cut to 80 characters
    char wordProcessorProgram[81];          // 272
    char hexEditorProgram[81];              // 353
    char reserved434[81];                   // 434
    char fileDifferencesProgram[81];        // 515
    std::uint16_t sortMode;                 // 596  0 name, 1 size, 2 date, 3 extension, 4 mode, 5 unsorted
    std::uint16_t screenSaverMinutes;       // 598
    std::uint16_t userProfile;              // 600
    UserFunctionKey functionKeys1[kFunctionKeysPerPage];       // 602  page 1
    std::uint8_t reserved1142[2];           // 1142
    char version[8];                        // 1144 "2.2 "
    std::uint16_t panelLayout;              // 1152 0 one list, 1 list and tree, 3 two lists
    std::uint8_t reserved1154[4];           // 1154
    std::uint16_t clockSeconds;             // 1158
    std::uint16_t clockFlags;               // 1160 bit 0 24 hours, bit 1 clock on, bit 2 centred
    char directoryHotkeys[kDirectoryHotkeys][81];               // 1162
    std::uint16_t commandWindowOff;         // 1972
    std::uint16_t fileDisplay;              // 1974 0 short, 1 full, 2 long
    std::uint16_t videoMode;                // 1976
    UserFunctionKey functionKeys23[2 * kFunctionKeysPerPage];  // 1978 pages 2 and 3
    std::uint16_t printerPort;              // 3058
    std::uint16_t emulation;                // 3060 key layout, 1 after every load
    std::uint16_t allWindowsOff;            // 3062
    std::uint16_t halfHeight;               // 3064
    std::uint16_t menuEnable[kOptionCount]; // 3066
    std::uint16_t options[kOptionCount];    // 3266 flags, 1 = on
};

// Copies text into a zero-filled string field of the record, cut to fit with its zero and never
// inside a UTF-8 character.
template <std::size_t N>
void StoreText(char (&field)[N], std::string_view text) {
    std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), length);
}

// The process-wide record: zero at start, except what start-up presets (the panel layout).
SetupRecord& Setup();

// Option flag i (0-99); the first 20 are the "Several Settings" of the Setup dialog.
inline std::uint16_t Option(int i) {
    assert(i >= 0 && i < kOptionCount);
    return Setup().options[i];
}

// The record in its file form, and back. Decoding a shorter block changes only the bytes it
// holds; every field beyond keeps its value.
std::array<std::uint8_t, kSetupRecordSize> EncodeSetup(const SetupRecord& record);
void DecodeSetup(SetupRecord& record, const std::uint8_t* data, std::size_t size);

// Reads the settings file into Setup(), adjusts it (load mark, colours into the screen, settings
// path, screen-saver range, defaults for a missing file, version, key layout, 24-hour display,
// profile) and writes it straight back.
void LoadSettings(const std::string& settingsPath);
// Copies the live colours into the record and replaces the settings file with it. Failures are
// silent to the user; the result tells whether the file was written.
bool SaveSettings(const std::string& settingsPath);

// The settings path of this run, whole (the record holds at most 80 characters of it). Set by
// LoadSettings; SetSettingsPath sets it alone.
const std::string& SettingsPath();
void SetSettingsPath(const std::string& settingsPath);

// The companion file with this extension (given with its dot: ".__S", ".pre", ".ase"): the
// settings path with its extension replaced. When the settings file does not exist or its name
// has no extension, the fixed name kCompanionFallbackName in the settings file's directory.
inline constexpr const char* kCompanionFallbackName = "quilldeck";
std::string CompanionPath(const std::string& settingsPath, std::string_view extension);
inline std::string CompanionPath(std::string_view extension) { return CompanionPath(SettingsPath(), extension); }

inline constexpr const char* kPreviousDirectoriesExtension = ".__S";

// Writes the previous-directories file: the path of the first panel, then that of the second
// panel (empty when there is none), one per line.
void WritePreviousDirectories(const std::string& first, const std::string& second);
// The panel form: the first panel is the one that has a next panel, else the one that has a
// previous panel, else the given one; the second is the other.
template <typename Panel>
void WritePreviousDirectories(const Panel& panel) {
    const Panel* first = panel.next ? &panel : panel.prev ? panel.prev : &panel;
    const Panel* second = first->next;
    WritePreviousDirectories(std::string(first->path), second ? std::string(second->path) : std::string());
}

// Reads the two lines of the previous-directories file. A line that names no existing directory
// gives "./" (the current directory); an empty line or a missing file gives "".
void ReadPreviousDirectories(std::string& left, std::string& right);
// The same for the text of such a file.
void ParsePreviousDirectories(std::string_view text, std::string& left, std::string& right);

}  // namespace frame
