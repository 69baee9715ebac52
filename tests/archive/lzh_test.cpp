// The LHarc member-list reader on archives made by lha in a temporary directory with level-0,
// level-1 and level-2 headers (paths, directories, upper-case names) checked against `lha l`, on
// checksum errors made by changing a header byte, truncated files, files that are no archive, the
// ".lzh" retry, and on level-0 and level-3 headers built byte by byte for the extension types, the
// UNIX time, NUL bytes in names and the header layouts that end the listing. Messages are boxes,
// answered with Esc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/member_name.hpp"
#include "archive/readers.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "platform/file_system.hpp"
#include "tests/archive/archive_test_support.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace archive {
namespace {

using panels::FileEntry;
using panels::FileNode;
using Strings = std::vector<std::string>;

// A member as the tree of archive panels shows it: its path ("/" behind directories) and size.
struct Listed {
    std::string path;
    std::int64_t size = 0;
    bool operator==(const Listed&) const = default;
    bool operator<(const Listed& other) const { return path < other.path; }
};

void PrintTo(const Listed& l, std::ostream* os) {
    *os << "{" << l.path << " " << l.size << "}";
}

// What `lha l` lists: the names as stored, in their case.
std::vector<Listed> LhaList(const std::string& archive) {
    std::vector<Listed> listed;
    const std::string output = Output("lha l '" + archive + "' 2>&1");
    for (const std::string& line : LinesBetweenRulers(output, "----------")) {
        std::istringstream fields(line);
        Strings tokens;
        for (std::string t; fields >> t;) tokens.push_back(t);
        Listed l;
        l.path = tokens.back();
        for (std::size_t i = 1; i < tokens.size(); ++i)
            if (tokens[i].back() == '%' || tokens[i] == "******") l.size = std::stoll(tokens[i - 1]);
        if (!l.path.empty() && l.path.back() == '/') l.size = 0;
        listed.push_back(l);
    }
    std::sort(listed.begin(), listed.end());
    return listed;
}

// A level-0 header and its data: D (H minus the name length) 20, 22, at least 24 with the
// extension type, 34 with the UNIX time; the checksum fits unless told otherwise.
std::string Level0(const std::string& name, std::size_t d, char extension = 0, std::uint32_t stamp = 0,
                   std::uint32_t unixTime = 0, const std::string& data = "data") {
    const auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string body = "-lh0-";
    put32(body, static_cast<std::uint32_t>(data.size()));
    put32(body, static_cast<std::uint32_t>(data.size()));
    put32(body, stamp);
    body += '\x20';
    body += '\0';
    body += static_cast<char>(name.size());
    body += name;
    std::string rest(d > 20 ? d - 20 : 0, '\0');
    if (d >= 24) rest[2] = extension;
    if (d >= 34)
        for (int i = 0; i < 4; ++i) rest[4 + i] = static_cast<char>(unixTime >> (8 * i));
    body += rest;
    std::uint8_t sum = 0;
    for (char c : body) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    return std::string(1, static_cast<char>(body.size())) + static_cast<char>(sum) + body + data;
}

void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// CRC-16 of LHarc headers: reflected polynomial 0xA001, starting at 0.
std::uint16_t Crc16(const std::string& bytes) {
    std::uint32_t crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
}

// A level-3 header and its data: 32-bit header and extended header sizes, the UNIX time, a header
// CRC extended header (right unless told otherwise), the file name and, when given, the directory
// name (components separated by 0xFF).
std::string Level3(const std::string& name, const std::string& directory = "", std::uint32_t unixTime = 1300000000,
                   const std::string& data = "data", bool rightCrc = true) {
    std::vector<std::pair<char, std::string>> extensions = {{'\x00', std::string(2, '\0')}, {'\x01', name}};
    if (!directory.empty()) extensions.push_back({'\x02', directory});
    std::string header;
    header += '\x04';
    header += '\0';
    header += "-lh0-";
    Put32(header, static_cast<std::uint32_t>(data.size()));
    Put32(header, static_cast<std::uint32_t>(data.size()));
    Put32(header, unixTime);
    header += '\x20';
    header += '\x03';
    header += std::string(2, '\0');  // CRC of the data, not checked
    header += 'U';
    std::size_t total = 32;
    for (const auto& [type, contents] : extensions) total += 1 + contents.size() + 4;
    Put32(header, static_cast<std::uint32_t>(total));
    Put32(header, static_cast<std::uint32_t>(1 + extensions[0].second.size() + 4));
    std::size_t crcAt = 0;
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        if (extensions[i].first == '\x00') crcAt = header.size() + 1;
        header += extensions[i].first;
        header += extensions[i].second;
        Put32(header, i + 1 < extensions.size() ? static_cast<std::uint32_t>(1 + extensions[i + 1].second.size() + 4) : 0);
    }
    const std::uint16_t crc = static_cast<std::uint16_t>(Crc16(header) ^ (rightCrc ? 0 : 1));
    header[crcAt] = static_cast<char>(crc & 0xFF);
    header[crcAt + 1] = static_cast<char>(crc >> 8);
    return header + data;
}

// A level-0 or level-1 header whose checksum byte is wrong.
std::string WithBadChecksum(std::string header) {
    header[1] = static_cast<char>(header[1] ^ 0x01);
    return header;
}

// 2021-03-04 05:06:08 local time, the time every made file gets.
constexpr std::uint32_t kDate = (41 << 9) | (3 << 5) | 4;
constexpr std::uint32_t kTime = (5 << 11) | (6 << 5) | 4;
constexpr std::uint32_t kStamp = kDate << 16 | kTime;

const char* const kInvalid = "Error: Invalid header (LHarc file ?)";
const char* const kChecksum = "Warning: Checksum error (LHarc file?)";
const char* const kUnknown = "Warning: Unknown header (LHarc file ?)";

class LzhTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        frame::Setup().sortMode = 0;
        // Every box is recorded by its text and answered with Esc.
        Console().OnStarved([this] {
            messages_.push_back(BoxText());
            Console().PushKey(platform::KeyEvent{char32_t{0x1B}, 0, 0});
        });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        panels::FreeList(*panel_.list);
        ScreenTest::TearDown();
    }

    // The line of the open box that holds the message, from "Error:" or "Warning:" to the last
    // character of the text range (the box frame and the bell are not part of it).
    std::string BoxText() {
        for (int row = 0; row < Console().Rows(); ++row) {
            const std::string line = Console().Text(row);
            std::size_t at = line.find("Error:");
            if (at == std::string::npos) at = line.find("Warning:");
            if (at == std::string::npos) continue;
            std::size_t end = line.find(')', at);
            if (end == std::string::npos) end = line.find("  ", at) - 1;
            return line.substr(at, end + 1 - at);
        }
        return "(no message box on screen)";
    }

    bool MakeArchive(const std::string& name, const std::string& level) {
        for (const auto& [file, size] : std::vector<std::pair<std::string, int>>{
                 {"UPPER.TXT", 6}, {"MiXed.Txt", 3}, {"docs/intro.txt", 4}, {"docs/sub/Big.Dat", 5000}, {"DOCS2/NOTE.TXT", 2}})
            dir_.File(file, static_cast<std::uintmax_t>(size));
        dir_.Directory("emptydir");
        const std::string command = "cd '" + dir_.Path().string() +
                                    "' && find . -exec touch -d '2021-03-04 05:06:08' {} + && lha c" + level + " '" +
                                    name + "' UPPER.TXT MiXed.Txt docs DOCS2 emptydir >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 && !ReadBytes(dir_ / name).empty();
    }

    // One directory of the archive as a panel lists it (names as the reader passes them).
    std::vector<const FileEntry*> List(const std::string& archive, const std::string& inner = "") {
        PrepareArchivePanel(panel_, "x.lzh/" + inner + "*.*");
        panel_.nameCase = 2;
        EXPECT_EQ(ReadLzhList(*panel_.list, panel_, archive), 0);
        ++readings_;
        std::vector<const FileEntry*> entries;
        for (FileNode* n = *panel_.list; n; n = n->next) entries.push_back(&n->entry);
        return entries;
    }
    // Every directory and member below the top, by walking the directories as a user would.
    std::vector<Listed> Tree(const std::string& archive, const std::string& inner = "") {
        std::vector<Listed> all;
        std::vector<std::pair<std::string, bool>> names;
        for (const FileEntry* e : List(archive, inner)) {
            const bool directory = (e->attributes & panels::kAttrDirectory) != 0;
            names.emplace_back(e->name, directory);
            all.push_back({inner + e->name + (directory ? "/" : ""), directory ? 0 : e->size});
        }
        for (const auto& [name, directory] : names)
            if (directory) {
                const std::vector<Listed> below = Tree(archive, inner + name + "/");
                all.insert(all.end(), below.begin(), below.end());
            }
        std::sort(all.begin(), all.end());
        return all;
    }
    std::vector<Listed> TreeOfBytes(const std::string& bytes) {
        WriteBytes(dir_ / "work.lzh", bytes);
        messages_.clear();
        readings_ = 0;
        std::vector<Listed> tree = Tree(dir_ / "work.lzh");
        return tree;
    }
    const FileEntry* Find(const std::string& name) const { return FindListed(panel_, name); }

    testsupport::TempDir dir_{"qd-lzh"};
    panels::FilePanel panel_;
    Strings messages_;
    std::size_t readings_ = 0;
};

struct Level {
    const char* what;
    const char* option;  // the header level option of lha, empty for its default
};
const std::vector<Level> kLevels = {{"level 0", "0"}, {"level 1", "1"}, {"default level (2)", ""}};

TEST_F(LzhTest, MembersMatchWhatLhaLists) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.what);
        const std::string name = std::string("made") + level.option + ".lzh";
        if (!MakeArchive(name, level.option)) GTEST_SKIP() << "lha cannot make archives here";
        const std::vector<Listed> expected = {
            {"DOCS2/", 0}, {"DOCS2/NOTE.TXT", 2}, {"MiXed.Txt", 3},  {"UPPER.TXT", 6},           {"docs/", 0},
            {"docs/intro.txt", 4}, {"docs/sub/", 0}, {"docs/sub/Big.Dat", 5000}, {"emptydir/", 0}};
        ASSERT_EQ(LhaList(dir_ / name), expected);
        messages_.clear();
        EXPECT_EQ(Tree(dir_ / name), expected);
        EXPECT_EQ(messages_, Strings{});

        // The top level: its files with their figures, the directories once each.
        List(dir_ / name);
        EXPECT_EQ(panel_.entryCount, 5);
        EXPECT_EQ(panel_.totalBytes, 9);
        for (const char* file : {"MiXed.Txt", "UPPER.TXT"}) {
            const FileEntry* e = Find(file);
            ASSERT_NE(e, nullptr) << file;
            EXPECT_EQ(e->attributes, 0u);
            EXPECT_EQ(e->date, kDate) << file;
            EXPECT_EQ(e->time, kTime) << file;
        }
    }
}

TEST_F(LzhTest, AChangedHeaderByteGivesTheChecksumWarning) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.what);
        const std::string name = std::string("sum") + level.option + ".lzh";
        if (!MakeArchive(name, level.option)) GTEST_SKIP() << "lha cannot make archives here";
        const std::vector<Listed> expected = LhaList(dir_ / name);
        std::string bytes = ReadBytes(dir_ / name);
        bytes[19] = static_cast<char>(bytes[19] ^ 0x01);  // the attribute (reserved in level 2)
        EXPECT_EQ(TreeOfBytes(bytes), expected);
        // Every reading of the archive (the top level and each directory) warns once.
        EXPECT_EQ(messages_, Strings(readings_, kChecksum));
        EXPECT_EQ(readings_, 5u);
    }
}

TEST_F(LzhTest, ATruncatedArchiveKeepsTheMembersReadSoFar) {
    for (const Level& level : kLevels) {
        SCOPED_TRACE(level.what);
        const std::string name = std::string("cut") + level.option + ".lzh";
        if (!MakeArchive(name, level.option)) GTEST_SKIP() << "lha cannot make archives here";
        const std::string real = ReadBytes(dir_ / name);
        ASSERT_EQ(real.back(), '\0');
        std::vector<const FileEntry*> full = List(dir_ / name);
        std::set<std::string> fullNames;
        for (const FileEntry* e : full) fullNames.insert(e->name);
        for (std::size_t length = 1; length < real.size(); ++length) {
            WriteBytes(dir_ / "work.lzh", real.substr(0, length));
            messages_.clear();
            for (const FileEntry* e : List(dir_ / "work.lzh")) EXPECT_TRUE(fullNames.count(e->name)) << length << " " << e->name;
            EXPECT_TRUE(messages_.empty() || messages_ == Strings{kInvalid}) << length << ": " << messages_.front();
        }
        // Cut inside the first header: the error and nothing listed; without the end marker the
        // end of the file ends the listing quietly.
        EXPECT_EQ(TreeOfBytes(real.substr(0, 12)), std::vector<Listed>{});
        EXPECT_EQ(messages_, Strings{kInvalid});
        EXPECT_EQ(TreeOfBytes(real.substr(0, real.size() - 1)), LhaList(dir_ / name));
        EXPECT_EQ(messages_, Strings{});
    }
}

TEST_F(LzhTest, FilesThatHoldNoArchive) {
    struct Case {
        const char* what;
        std::string bytes;
        Strings messages;
    };
    const std::vector<Case> cases = {
        {"empty file", "", {}},
        {"a single 0 byte", std::string(1, '\0'), {}},
        {"short text named .lzh", "hello\n", {kInvalid}},
        {"header size below the fixed fields", std::string("\x05\x5E-lh0-", 7), {kUnknown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TreeOfBytes(c.bytes), std::vector<Listed>{});
        EXPECT_EQ(messages_, c.messages);
    }
    // A longer text: whatever its bytes say, nothing is listed and the reader says why.
    std::string text;
    for (int i = 0; i < 20; ++i) text += "This is a plain text file, not an archive at all.\n";
    EXPECT_EQ(TreeOfBytes(text), std::vector<Listed>{});
    EXPECT_FALSE(messages_.empty());
}

TEST_F(LzhTest, AnArchiveThatCannotBeOpenedIsRetriedAsLzh) {
    WriteBytes(dir_ / "real.lzh", Level0("FOUND.TXT", 22));
    WriteBytes(dir_ / "noext.lzh", Level0("NOEXT.TXT", 22));
    struct Case {
        std::string name;
        const char* listed;   // the member found, or nullptr
        std::string message;  // the error, naming the last name tried
    };
    const std::vector<Case> cases = {
        {"real.lha", "FOUND.TXT", ""},
        {"real", "FOUND.TXT", ""},
        {"noext", "NOEXT.TXT", ""},
        {"missing.lha", nullptr, "Error: " + (dir_ / "missing.lzh")},
        {"missing.lzh", nullptr, "Error: " + (dir_ / "missing.lzh")},
        {"real.LZH", "FOUND.TXT", ""},  // differs from the name by case only: tried and found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        const std::vector<const FileEntry*> entries = List(dir_ / c.name);
        if (c.listed) {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0]->name, c.listed);
            EXPECT_EQ(messages_, Strings{});
        } else {
            EXPECT_TRUE(entries.empty());
            EXPECT_EQ(messages_, Strings{c.message});
        }
    }
}

TEST_F(LzhTest, BuiltHeadersAndTheirNames) {
    const std::uint32_t unixTime = 1300000000;  // 2011-03-13
    const platform::PackedDateTime unixPacked = platform::PackDateTime(unixTime);
    const platform::PackedDateTime earliest = platform::PackDateTime(0);
    std::string badSize = Level3("X.C");
    badSize[28] = 3;  // the first extended header claims fewer bytes than its type and size take
    std::string beyond = Level3("X.C");
    beyond[26] = 1;  // a header size of 64 KiB and more in a file of a few bytes
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Listed> tree;
        Strings messages;
    };
    const std::vector<Case> cases = {
        // Names keep their case whatever the extension type: the archiver needs the exact name.
        {"no extension, upper case", Level0("README.TXT", 20), {{"README.TXT", 4}}, {}},
        {"data CRC, mixed case", Level0("ReadMe.txt", 22), {{"ReadMe.txt", 4}}, {}},
        {"type M", Level0("ReadMe.TXT", 24, 'M'), {{"ReadMe.TXT", 4}}, {}},
        {"type M with a DOS path", Level0("DOCS\\INTRO.TXT", 24, 'M'), {{"DOCS/", 0}, {"DOCS/INTRO.TXT", 4}}, {}},
        {"type U", Level0("README.TXT", 34, 'U', kStamp, unixTime), {{"README.TXT", 4}}, {}},
        {"type m swaps colons and slashes", Level0("a:b/c", 24, 'm'), {{"a/", 0}, {"a/b:c", 4}}, {}},
        {"an unknown type", Level0("UNIX/X.C", 24, 'Z'), {{"UNIX/", 0}, {"UNIX/X.C", 4}}, {}},
        {"D of 21 ends the listing", Level0("A.C", 20) + Level0("B.C", 21) + Level0("C.C", 20), {{"A.C", 4}}, {kUnknown}},
        {"D of 23 too", Level0("A.C", 23), {}, {kUnknown}},
        {"a name longer than the header", std::string("\x16\x00-lh0-", 7) + std::string(14, '\0') + "\x10" + "AB",
         {}, {kChecksum, kUnknown}},
        {"several members, end marker, then data", Level0("A.C", 22) + Level0("B.C", 22) + '\0' + Level0("C.C", 22),
         {{"A.C", 4}, {"B.C", 4}}, {}},
        {"a NUL byte in the name is shown as a mark", Level0(std::string("A\0B.TXT", 7), 22),
         {{"A" + std::string(kNulMark) + "B.TXT", 4}}, {}},
        {"bad checksums in every header: one warning", WithBadChecksum(Level0("A.C", 22)) +
             WithBadChecksum(Level0("B.C", 22)) + WithBadChecksum(Level0("C.C", 22)),
         {{"A.C", 4}, {"B.C", 4}, {"C.C", 4}}, {kChecksum}},
        // Level 3: 32-bit sizes, read like level 2.
        {"level 3, a member in a directory", Level3("Main.c", "Src\xFFLib") + '\0',
         {{"Src/", 0}, {"Src/Lib/", 0}, {"Src/Lib/Main.c", 4}}, {}},
        {"level 3, a NUL inside the names, NULs padding the end", Level3(std::string("M\0n\0", 4), std::string("S\0d\0\0", 5)),
         {{"S" + std::string(kNulMark) + "d/", 0}, {"S" + std::string(kNulMark) + "d/M" + std::string(kNulMark) + "n", 4}}, {}},
        {"level 3 between level-0 headers, without an end marker", Level0("A.C", 22) + Level3("B.C") + Level0("C.C", 22),
         {{"A.C", 4}, {"B.C", 4}, {"C.C", 4}}, {}},
        {"level 3, wrong header CRCs", Level3("X.C", "", unixTime, "data", false) + Level3("Y.C", "", unixTime, "data", false),
         {{"X.C", 4}, {"Y.C", 4}}, {kChecksum}},
        {"level 3 cut inside the header", Level3("LONGNAME.TXT").substr(0, 40), {}, {kInvalid}},
        {"level 3, an extended header too short", badSize, {}, {kInvalid}},
        {"level 3, a header larger than the file", beyond, {}, {kInvalid}},
        {"level 3, a member after a broken one is not reached", Level0("A.C", 22) + badSize + Level0("C.C", 22),
         {{"A.C", 4}}, {kInvalid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TreeOfBytes(c.bytes), c.tree);
        EXPECT_EQ(messages_, c.messages);
    }

    // Dates: the UNIX time with type U and in level 3, the DOS stamp otherwise, a stamp of 0 as the
    // earliest date.
    struct Dated {
        std::string bytes;
        const char* name;
        std::uint32_t date;
        std::uint32_t time;
    };
    const std::vector<Dated> dated = {
        {Level0("README.TXT", 34, 'U', kStamp, unixTime), "README.TXT", unixPacked.date, unixPacked.time},
        {Level0("README.TXT", 24, 'M', kStamp, unixTime), "README.TXT", kDate, kTime},
        {Level0("README.TXT", 34, 'M', kStamp, unixTime), "README.TXT", kDate, kTime},
        {Level0("README.TXT", 22, 0, 0), "README.TXT", earliest.date, earliest.time},
        {Level3("T.C", "", unixTime), "T.C", unixPacked.date, unixPacked.time},
    };
    for (const Dated& d : dated) {
        SCOPED_TRACE(d.name);
        TreeOfBytes(d.bytes);
        List(dir_ / "work.lzh");
        const FileEntry* e = Find(d.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->date, d.date);
        EXPECT_EQ(e->time, d.time);
        EXPECT_EQ(e->size, 4);
    }
}

// The members of the archive lha made follow the level-3 one.
TEST_F(LzhTest, LevelThreeHeaderInFrontOfAnArchiveMadeByLha) {
    if (!MakeArchive("made.lzh", "")) GTEST_SKIP() << "lha cannot make archives here";
    std::vector<Listed> expected = LhaList(dir_ / "made.lzh");
    expected.push_back({"First.Txt", 4});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TreeOfBytes(Level3("First.Txt") + ReadBytes(dir_ / "made.lzh")), expected);
    EXPECT_EQ(messages_, Strings{});
}

}  // namespace
}  // namespace archive
