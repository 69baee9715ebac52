/*
 * Tests the loading and saving of the setup record, the file of previous directories kept beside
 * it, and the atomic file write. The fixture gives each test a temporary directory and puts the
 * global setup record and screen colours into a known state, because loading works on those
 * globals. Several tests build a file byte by byte with Put and PutWord, pass it through Load,
 * then check both the record in memory and the bytes on disk, since a load also writes the file
 * back. The previous directories are found through the settings path, so LoadSettings has to come
 * before they are read or written.
 */
#include "frame/settings.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/atomic_file.hpp"
#include "screen/video.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using frame::SetupRecord;

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result, not an error, because the iterator of a
// failed stream equals the end iterator at once.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void WriteAll(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// The names are sorted because directory_iterator gives them in no fixed order. The comparison is
// by character code, so capitals come first: "QD2.SET" stands before "occupied". Expected lists
// must be written in that order.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        settings_ = (dir_ / "QD2.SET").string();
        // The state of a fresh start: record zero but the preset layout, default colours.
        frame::Setup() = SetupRecord{};
        frame::Setup().panelLayout = 3;
        screen::LoadColourDefaults(4);
        screen::Screen().colours[22] = 0;
        // Taken after slot 22 is zeroed, so this copy is what a test expects in every slot when a
        // file supplies no colours.
        defaults_ = screen::Screen().colours;
    }
    void TearDown() override {
        // With the error code passed in, a failure here is ignored instead of thrown. Only dir_
        // itself gets its rights back; a test that locks a directory below it has to unlock that
        // one itself.
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);  // so that it can be removed
        // The settings path is global state that outlives the fixture, so it is emptied before the
        // next test.
        frame::SetSettingsPath("");
    }
    // A settings file of the given bytes, loaded.
    void Load(const Bytes& file) {
        WriteAll(settings_, std::string(file.begin(), file.end()));
        frame::LoadSettings(settings_);
    }
    // The file as written back must be the record in memory, at full size.
    void ExpectWrittenBack() {
        const Bytes written = ReadAll(settings_);
        // The size must be asserted first: the three-iterator std::equal below does not check the
        // length of the second range. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        ASSERT_EQ(written.size(), frame::kSetupRecordSize);
        const auto expected = frame::EncodeSetup(frame::Setup());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
    }

    testsupport::TempDir temp_{"qd-settings"};
    fs::path dir_;
    std::string settings_;
    std::array<std::uint8_t, screen::kColourSlots> defaults_{};
};

// Overwrites bytes in place and never grows the buffer, so offset plus length must lie within it.
// A literal is taken without its closing zero; the terminator of a field comes from the zeros the
// buffer was filled with.
void Put(Bytes& b, std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}
// Low byte first: 0x0102 at offset 23 gives 02 at 23 and 01 at 24. Writing single bytes also makes
// odd offsets such as 23 work whatever the byte order of the machine.
void PutWord(Bytes& b, std::size_t offset, std::uint16_t w) {
    b[offset] = static_cast<std::uint8_t>(w & 0xFF);
    b[offset + 1] = static_cast<std::uint8_t>(w >> 8);
}

// Fixes the file format: a field that moves, changes its width or swaps its bytes breaks this
// test. Word values such as 0x0304 have two different bytes so that a swap shows, and arrays are
// set at a high index so that a wrong element size shows as well.
TEST_F(SettingsTest, RecordLayoutByteForByte) {
    SetupRecord r{};
    r.colours[0] = 0x1E;
    r.colours[22] = 0x77;
    r.loadMark = 0x0102;
    std::memcpy(r.reserved25, "\x01\x02\x03\x04", 4);
    std::strcpy(r.editorProgram, "vi");
    std::strcpy(r.viewerProgram, "less");
    std::strcpy(r.settingsPath, "/etc/qd.SET");
    std::strcpy(r.wordProcessorProgram, "wp");
    std::strcpy(r.hexEditorProgram, "hexed");
    std::strcpy(r.reserved434, "R");
    std::strcpy(r.fileDifferencesProgram, "diff");
    r.sortMode = 0x0304;
    r.screenSaverMinutes = 0x0506;
    r.userProfile = 7;
    std::strcpy(r.functionKeys1[1].comment, "Make");
    std::strcpy(r.functionKeys1[1].command, "make");
    std::memcpy(r.reserved1142, "\x08\x09", 2);
    std::strcpy(r.version, "2.2 ");
    r.panelLayout = 3;
    std::memcpy(r.reserved1154, "\x0A\x0B\x0C\x0D", 4);
    r.clockSeconds = 1;
    r.clockFlags = 6;
    std::strcpy(r.directoryHotkeys[9], "/srv");
    r.commandWindowOff = 1;
    r.fileDisplay = 2;
    r.videoMode = 6;
    std::strcpy(r.functionKeys23[6].comment, "Pg3");  // F5 of page 3
    std::strcpy(r.functionKeys23[6].command, "ls");
    r.printerPort = 9;
    r.emulation = 0x0A0B;
    r.allWindowsOff = 1;
    r.halfHeight = 1;
    r.menuEnable[99] = 0x1234;
    r.options[0] = 0x5678;
    r.options[99] = 0xABCD;

    // Starts as all zeros, so the comparison also proves that the encoder leaves nothing behind in
    // bytes no field has set, such as the rest of a string field after its terminator.
    Bytes expected(frame::kSetupRecordSize, 0);
    expected[0] = 0x1E;
    expected[22] = 0x77;
    PutWord(expected, 23, 0x0102);
    Put(expected, 25, "\x01\x02\x03\x04");
    Put(expected, 29, "vi");
    Put(expected, 110, "less");
    Put(expected, 191, "/etc/qd.SET");
    Put(expected, 272, "wp");
    Put(expected, 353, "hexed");
    Put(expected, 434, "R");
    Put(expected, 515, "diff");
    PutWord(expected, 596, 0x0304);
    PutWord(expected, 598, 0x0506);
    PutWord(expected, 600, 7);
    // A function key entry takes 90 bytes, 9 for the comment and 81 for the command. Entry 1
    // therefore starts at 602 + 90 = 692 and its command at 701.
    Put(expected, 602 + 90, "Make");
    Put(expected, 602 + 90 + 9, "make");
    Put(expected, 1142, "\x08\x09");
    Put(expected, 1144, "2.2 ");
    PutWord(expected, 1152, 3);
    Put(expected, 1154, "\x0A\x0B\x0C\x0D");
    PutWord(expected, 1158, 1);
    PutWord(expected, 1160, 6);
    // Each hotkey path takes 81 bytes, so entry 9 starts at 1162 + 729 = 1891 and ends at 1972,
    // where the next field begins.
    Put(expected, 1162 + 9 * 81, "/srv");
    PutWord(expected, 1972, 1);
    PutWord(expected, 1974, 2);
    PutWord(expected, 1976, 6);
    Put(expected, 1978 + 6 * 90, "Pg3");
    Put(expected, 1978 + 6 * 90 + 9, "ls");
    PutWord(expected, 3058, 9);
    PutWord(expected, 3060, 0x0A0B);
    PutWord(expected, 3062, 1);
    PutWord(expected, 3064, 1);
    PutWord(expected, 3066 + 2 * 99, 0x1234);
    PutWord(expected, 3266, 0x5678);
    PutWord(expected, 3266 + 2 * 99, 0xABCD);

    const auto encoded = frame::EncodeSetup(r);
    // ASSERT stops at the first difference, because one shifted field would otherwise report every
    // byte after it.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(encoded[i], expected[i]) << "offset " << i;
    }

    // Decoding gives the same record back, and saving writes exactly these bytes.
    SetupRecord back{};
    frame::DecodeSetup(back, expected.data(), expected.size());
    EXPECT_EQ(frame::EncodeSetup(back), encoded);
    EXPECT_STREQ(back.functionKeys23[6].command, "ls");
    EXPECT_EQ(back.options[99], 0xABCD);

    // The colours exist both in the record and on the screen. Both are set alike, so the expected
    // bytes hold whichever of the two the save takes them from.
    frame::Setup() = r;
    std::copy(std::begin(r.colours), std::end(r.colours), screen::Screen().colours.begin());
    ASSERT_TRUE(frame::SaveSettings(settings_));
    EXPECT_EQ(ReadAll(settings_), expected);
}

// The 100 bytes end inside the editor field, which runs from 29 to 109. The viewer field at 110
// and everything after it is not in the file.
TEST_F(SettingsTest, HundredByteFileFillsOnlyItsLengthAndIsRewrittenWhole) {
    Bytes file(100, 0);
    for (int i = 0; i < 23; ++i) file[i] = static_cast<std::uint8_t>(0x10 + i);
    Put(file, 29, "myeditor");
    Load(file);

    for (int i = 0; i < 23; ++i) EXPECT_EQ(screen::Screen().colours[i], 0x10 + i) << "slot " << i;
    EXPECT_STREQ(frame::Setup().editorProgram, "myeditor");
    EXPECT_STREQ(frame::Setup().viewerProgram, "");
    // The file ends before offset 1152, so the layout is still the 3 from SetUp. The load mark
    // lies inside the file as zero and yet comes out as 1, and the zero minutes become 5.
    EXPECT_EQ(frame::Setup().panelLayout, 3);
    EXPECT_EQ(frame::Setup().loadMark, 1);
    EXPECT_EQ(frame::Setup().screenSaverMinutes, 5);
    // The file was there, so the options are as read: beyond the file, zero.
    EXPECT_EQ(frame::Option(0), 0);
    EXPECT_EQ(frame::Setup().menuEnable[0], 0);
    ExpectWrittenBack();
}

// Slots 0 to 14 decide for all 23. With only 15 to 22 set, the file's colours are ignored; with
// slot 14 alone set, all are taken, and the zeros in the other slots replace the defaults too.
TEST_F(SettingsTest, ColoursAreTakenOnlyWhenTheFirstFifteenAreNotAllZero) {
    struct Case {
        int setFrom, setTo;  // colour bytes set in the file
        bool taken;
    };
    const Case cases[] = {{15, 23, false}, {14, 15, true}, {0, 1, true}, {0, 23, true}};
    for (const Case& c : cases) {
        // An earlier case may have left its own colours on the screen, so each case starts again
        // from the defaults.
        screen::Screen().colours = defaults_;
        Bytes file(frame::kSetupRecordSize, 0);
        for (int i = c.setFrom; i < c.setTo; ++i) file[i] = 0x5A;
        Load(file);
        const Bytes written = ReadAll(settings_);
        for (int i = 0; i < 23; ++i) {
            const std::uint8_t want = c.taken ? file[i] : defaults_[i];
            EXPECT_EQ(screen::Screen().colours[i], want) << "case " << c.setFrom << "-" << c.setTo << " slot " << i;
            EXPECT_EQ(written[i], want) << "case " << c.setFrom << "-" << c.setTo << " slot " << i;
        }
    }
}

// Values from 1 to 29999 are kept. The cases stand on both sides of each limit, and 65535 would be
// -1 if the word were read as signed.
TEST_F(SettingsTest, ScreenSaverMinutesOutOfRangeBecomeFive) {
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {{0, 5}, {1, 1}, {29999, 29999}, {30000, 5}, {65535, 5}};
    for (const auto& [stored, loaded] : cases) {
        Bytes file(frame::kSetupRecordSize, 0);
        PutWord(file, 598, stored);
        Load(file);
        EXPECT_EQ(frame::Setup().screenSaverMinutes, loaded) << stored;
    }
}

// SetUp leaves options and menu entries at zero, so the ones found here come from the load. This
// differs from a file that exists but is too short, where they stay zero.
TEST_F(SettingsTest, MissingFileGivesDefaultsAndIsCreated) {
    frame::LoadSettings(settings_);
    const SetupRecord& s = frame::Setup();
    for (int i = 0; i < frame::kOptionCount; ++i) {
        EXPECT_EQ(frame::Option(i), 1) << i;
        EXPECT_EQ(s.menuEnable[i], 1) << i;
    }
    EXPECT_EQ(s.panelLayout, 3);
    EXPECT_EQ(s.sortMode, 0);
    EXPECT_EQ(s.screenSaverMinutes, 5);
    EXPECT_STREQ(s.editorProgram, "");
    EXPECT_EQ(screen::Screen().colours, defaults_);
    EXPECT_TRUE(std::equal(std::begin(s.colours), std::end(s.colours), defaults_.begin()));
    ExpectWrittenBack();
}

TEST_F(SettingsTest, FifosInPlaceOfTheFilesReadAsMissingAndStay) {
    ASSERT_EQ(mkfifo(settings_.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir_ / "QD2.__S").c_str(), 0600), 0);
    frame::LoadSettings(settings_);  // would wait for a writer if it opened the FIFO
    EXPECT_EQ(frame::Option(3), 1);  // the defaults of a missing file
    // The question marks show that the call really set both strings to empty and did not just
    // leave them alone.
    std::string left = "?";
    std::string right = "?";
    frame::ReadPreviousDirectories(left, right);
    EXPECT_EQ(left, "");
    EXPECT_EQ(right, "");
    // Saving has to refuse: renaming a new file over the FIFO would succeed and destroy it. The
    // directory listing below also shows that no temporary file is left.
    EXPECT_FALSE(frame::SaveSettings(settings_));
    frame::WritePreviousDirectories((dir_ / "a").string(), "");
    EXPECT_TRUE(fs::is_fifo(settings_));
    EXPECT_TRUE(fs::is_fifo(dir_ / "QD2.__S"));
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"QD2.SET", "QD2.__S"}));
}

// The file holds values that a load must override or repair, next to others it must keep, such as
// the single option 7.
TEST_F(SettingsTest, EveryLoadSetsMarkVersionLayoutClockAndProfile) {
    Bytes file(frame::kSetupRecordSize, 0);
    PutWord(file, 23, 0);             // loadMark
    PutWord(file, 600, 9);            // userProfile
    Put(file, 1144, "9.9\0xyz");      // version
    PutWord(file, 1160, 6);           // clockFlags: clock on, centred
    PutWord(file, 3060, 0);           // emulation
    PutWord(file, 3266 + 2 * 7, 1);   // option 7 on, the others off
    Put(file, 515, std::string(81, 'x'));  // a string without its zero
    // A path longer than the record's field is kept whole in memory.
    const fs::path deep = dir_ / std::string(70, 'd');
    fs::create_directory(deep);
    settings_ = (deep / "QD2.SET").string();
    Load(file);

    const SetupRecord& s = frame::Setup();
    EXPECT_EQ(s.loadMark, 1);
    EXPECT_EQ(s.userProfile, 1);
    EXPECT_EQ(std::string(s.version, sizeof s.version), std::string("2.2 \0\0\0\0", 8));
    // The 6 from the file becomes 7: the lowest bit is switched on and the other two stay as
    // stored.
    EXPECT_EQ(s.clockFlags, 7);
    EXPECT_EQ(s.emulation, 1);
    EXPECT_EQ(frame::Option(7), 1);
    EXPECT_EQ(frame::Option(6), 0);
    // The field has 81 bytes and all of them were 'x'. The last one has to give way to the
    // terminator, which leaves 80.
    EXPECT_EQ(std::string(s.fileDifferencesProgram), std::string(80, 'x'));
    EXPECT_EQ(frame::SettingsPath(), settings_);
    // The 70 letters, "/QD2.SET" and the slash before them make 79 characters, so with dir_ in
    // front the path passes the 80 that fit beside a terminator. The record keeps the cut form,
    // while SettingsPath returns all of it.
    EXPECT_EQ(std::string(s.settingsPath), settings_.substr(0, 80));
    ExpectWrittenBack();
}

TEST_F(SettingsTest, CompanionNames) {
    const std::string d = dir_.string();
    fs::create_directory(dir_ / ".config");
    // The result depends on whether the settings file exists, so every one named in the table is
    // created except missing.SET. A leading dot, as in .qdrc, starts no extension, nor does the
    // dot in the directory name .config.
    for (const char* name : {"QD2.SET", "qd", ".qdrc", ".config/qd.SET", ".config/qd"}) WriteAll(dir_ / name, "");
    struct Case {
        std::string settings;
        const char* extension;
        std::string companion;
    };
    const Case cases[] = {
        {d + "/QD2.SET", ".__S", d + "/QD2.__S"},
        {d + "/QD2.SET", ".pre", d + "/QD2.pre"},
        {d + "/QD2.SET", ".ase", d + "/QD2.ase"},
        {d + "/.config/qd.SET", ".__S", d + "/.config/qd.__S"},
        // A settings file that does not exist, or has no extension: the fixed name beside it.
        {d + "/missing.SET", ".__S", d + "/quilldeck.__S"},
        {d + "/qd", ".pre", d + "/quilldeck.pre"},
        {d + "/.qdrc", ".pre", d + "/quilldeck.pre"},
        {d + "/.config/qd", ".__S", d + "/.config/quilldeck.__S"},
    };
    for (const Case& c : cases) EXPECT_EQ(frame::CompanionPath(c.settings, c.extension), c.companion) << c.settings;
}

TEST_F(SettingsTest, PreviousDirectoriesKeepBlanksAndRejectWhatIsNoDirectory) {
    const std::string a = (dir_ / "My Documents").string();
    const std::string b = (dir_ / "b").string();
    fs::create_directory(a);
    fs::create_directory(b);
    WriteAll(dir_ / "plain", "x");
    const std::string gone = (dir_ / "gone").string();
    const std::string file = (dir_ / "plain").string();
    struct Case {
        std::string text, left, right;
    };
    // An empty or missing line gives an empty string, while a line that names no directory gives
    // "./". In the case with the embedded zero, the text before the zero is a real directory, so
    // the line must be judged whole and not cut there; the explicit length 3 keeps that zero in
    // the string.
    const Case cases[] = {
        {a + "\n" + b + "\n", a, b},
        {b + "\n\n", b, ""},              // no second panel
        {b + "\n", b, ""},                // second line missing
        {b, b, ""},                       // no line end at all
        {b + "\r\n" + a + "\r\n", b, a},  // written with CR LF
        {gone + "\n" + b + "\n", "./", b},
        {b + "\n" + file + "\n", b, "./"},
        {b + std::string("\0x\n", 3), "./", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string left = "?";
        std::string right = "?";
        frame::ParsePreviousDirectories(c.text, left, right);
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }

    // Through the file beside the settings: missing, then written and read back.
    frame::LoadSettings(settings_);
    std::string left = "?";
    std::string right = "?";
    frame::ReadPreviousDirectories(left, right);
    EXPECT_EQ(left, "");
    EXPECT_EQ(right, "");
    frame::WritePreviousDirectories(a, "");
    // An empty right directory still gets its line end, so the file keeps two lines.
    EXPECT_EQ(ReadAll(dir_ / "QD2.__S"), ToBytes(a + "\n\n"));
    frame::ReadPreviousDirectories(left, right);
    EXPECT_EQ(left, a);
    EXPECT_EQ(right, "");
}

// WritePreviousDirectories accepts this local type, so it needs no real panels, only the members
// path, next and prev.
TEST_F(SettingsTest, PreviousDirectoriesOfPanelsInOrder) {
    struct Panel {
        std::string path;
        Panel* next = nullptr;
        Panel* prev = nullptr;
    };
    frame::LoadSettings(settings_);
    Panel left{(dir_ / "l").string()};
    Panel right{(dir_ / "r").string()};
    left.next = &right;
    right.prev = &left;
    const std::string both = left.path + "\n" + right.path + "\n";
    // Either panel may be passed in. Starting from the right one, the call has to go back through
    // prev, so that the left path still comes first.
    for (const Panel* given : {&left, &right}) {
        frame::WritePreviousDirectories(*given);
        EXPECT_EQ(ReadAll(dir_ / "QD2.__S"), ToBytes(both));
    }
    Panel alone{(dir_ / "a").string()};
    frame::WritePreviousDirectories(alone);
    const std::string one = alone.path + "\n\n";
    EXPECT_EQ(ReadAll(dir_ / "QD2.__S"), ToBytes(one));
}

TEST_F(SettingsTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    const fs::path target = dir_ / "state";
    // Longer than the new text on purpose: writing over it in place without cutting the file would
    // leave the old tail behind.
    WriteAll(target, "old contents that are longer");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(platform::WriteFileAtomic(target.string(), "new"), 0);
    EXPECT_EQ(ReadAll(target), (Bytes{'n', 'e', 'w'}));
    // The replacement is a new file, so the rights of the old one have to be carried over to it.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"state"});

    // Through a symbolic link the file it names is replaced and the link stays.
    fs::create_symlink("state", dir_ / "link");
    ASSERT_EQ(platform::WriteFileAtomic((dir_ / "link").string(), "via link"), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(ReadAll(target).size(), 8u);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"link", "state"}));
}

TEST_F(SettingsTest, FailedAtomicWriteLeavesOldFileAndNoTemporary) {
    // A directory where the file should be: the rename fails for every user, root included.
    fs::create_directory(dir_ / "occupied");
    WriteAll(dir_ / "occupied" / "inside", "keep");
    EXPECT_NE(platform::WriteFileAtomic((dir_ / "occupied").string(), "data"), 0);
    EXPECT_EQ(ReadAll(dir_ / "occupied" / "inside").size(), 4u);
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"occupied"});

    EXPECT_EQ(platform::WriteFileAtomic((dir_ / "no" / "such").string(), "data"), 3);

    // A write that stops half way (here at a file-size limit, which binds root too).
    WriteAll(dir_ / "QD2.SET", "old");
    // Starts as true so that the check below passes only if SaveSettings itself returned false.
    // The limit lives in its own block and ends before the checks.
    bool saved1 = true;
    {
        // The record is over 3400 bytes long, so a limit of 1000 lets the write begin but not
        // finish.
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Set());
        saved1 = frame::SaveSettings((dir_ / "QD2.SET").string());
    }
    EXPECT_FALSE(saved1);
    EXPECT_EQ(ReadAll(dir_ / "QD2.SET"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"QD2.SET", "occupied"}));

    // The checks above have already run for root too; only the part that depends on directory
    // rights is skipped.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    const fs::path ro = dir_ / "ro";
    fs::create_directory(ro);
    WriteAll(ro / "QD2.SET", "old");
    // Without the write right no entry can be created in the directory, so a temporary file beside
    // the target is impossible, although QD2.SET itself is still writable.
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(frame::SaveSettings((ro / "QD2.SET").string()));
    EXPECT_EQ(platform::WriteFileAtomic((ro / "QD2.SET").string(), "new"), 5);
    EXPECT_EQ(ReadAll(ro / "QD2.SET"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Entries(ro), std::vector<std::string>{"QD2.SET"});
    // TearDown restores only dir_, so this directory is unlocked here or its contents could not be
    // removed. The checks before it use EXPECT, so a failing one does not skip this line.
    fs::permissions(ro, fs::perms::owner_all);
}

}  // namespace
