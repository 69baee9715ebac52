// The ARJ member-list reader on archives made by arj in a temporary directory: members with paths
// listed by their file names as `arj l` shows them, false signatures and other data in front of the
// archive, the search limit, truncated files, files that are no archive, and headers patched to
// check the host-OS rule, the entry name position, the size limit and what is listed despite a
// wrong id or CRC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/readers.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "tests/archive/archive_test_support.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace archive {
namespace {

using panels::FileEntry;
using panels::FileNode;

struct Listed {
    std::string name;
    std::uint32_t attributes = 0;
    std::int64_t size = 0;
    bool operator==(const Listed&) const = default;
    bool operator<(const Listed& other) const { return name < other.name; }
};

void PrintTo(const Listed& l, std::ostream* os) {
    *os << "{" << l.name << " attr " << l.attributes << " size " << l.size << "}";
}

std::uint32_t Get16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// What `arj l` lists: file name and original size of every member.
std::vector<Listed> ArjList(const std::string& archive) {
    std::vector<Listed> listed;
    const std::string output = Output("arj l '" + archive + "' 2>&1");
    for (const std::string& line : LinesBetweenRulers(output, "------------")) {
        std::istringstream fields(line);
        Listed l;
        fields >> l.name >> l.size;
        listed.push_back(l);
    }
    std::sort(listed.begin(), listed.end());
    return listed;
}

// Offsets of the file headers of an archive written by arj (no extended headers), in order.
std::vector<std::size_t> FileHeaders(const std::string& bytes) {
    std::vector<std::size_t> at;
    std::size_t offset = 4 + Get16(bytes, 2) + 4 + 2;  // behind the main header
    while (offset + 4 <= bytes.size() && Get16(bytes, offset + 2) != 0) {
        at.push_back(offset);
        const std::size_t size = Get16(bytes, offset + 2);
        const std::size_t compressed = Get16(bytes, offset + 4 + 12) | Get16(bytes, offset + 4 + 14) << 16;
        offset += 4 + size + 4 + 2 + compressed;
    }
    return at;
}

// 2021-03-04 05:06:08, the time every made file gets.
constexpr std::uint32_t kDate = (41 << 9) | (3 << 5) | 4;
constexpr std::uint32_t kTime = (5 << 11) | (6 << 5) | 4;

class ArjTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (!HaveTool("arj")) GTEST_SKIP() << "arj is not installed";
        frame::Setup().sortMode = 0;
        // The reader shows no message; any box would be recorded and answered.
        Console().OnStarved([this] {
            ++boxes_;
            Console().PushKey(platform::KeyEvent{char32_t{0x1B}, 0, 0});
        });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        panels::FreeList(*panel_.list);
        ScreenTest::TearDown();
        EXPECT_EQ(boxes_, 0);
    }

    // Makes the files (name and size; parent directories as needed) with one modification time
    // and packs them with arj into name; returns the archive's path.
    std::string Make(const std::string& name, const std::vector<std::pair<std::string, int>>& files) {
        std::string list;
        for (const auto& [file, size] : files) {
            dir_.File(file, static_cast<std::uintmax_t>(size));
            list += " '" + file + "'";
        }
        const std::string command = "cd '" + dir_.Path().string() + "' && touch -d '2021-03-04 05:06:08'" + list +
                                    " && arj a -y '" + name + "'" + list + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return dir_ / name;
    }

    // The top level of the archive as a panel lists it (names as the reader passes them).
    std::vector<Listed> List(const std::string& archive) {
        PrepareArchivePanel(panel_, "x.arj/*.*");
        panel_.nameCase = 2;
        EXPECT_EQ(ReadArjList(*panel_.list, panel_, archive), 0);
        std::vector<Listed> listed;
        for (FileNode* n = *panel_.list; n; n = n->next) listed.push_back({n->entry.name, n->entry.attributes, n->entry.size});
        std::sort(listed.begin(), listed.end());
        return listed;
    }
    std::vector<Listed> ListBytes(const std::string& bytes) {
        WriteBytes(dir_ / "work.arj", bytes);
        return List(dir_ / "work.arj");
    }
    const FileEntry* Find(const std::string& name) const { return FindListed(panel_, name); }

    testsupport::TempDir dir_{"qd-arj"};
    panels::FilePanel panel_;
    int boxes_ = 0;
};

const std::vector<std::pair<std::string, int>> kFiles = {
    {"README.TXT", 6}, {"docs/intro.txt", 4}, {"docs/sub/Big.Dat", 5000}, {"Empty", 0}, {"src/main.c", 123}};

TEST_F(ArjTest, MembersAreListedByTheirFileNamesAsArjListsThem) {
    const std::string archive = Make("many.arj", kFiles);
    const std::vector<Listed> expected = {
        {"Big.Dat", 0, 5000}, {"Empty", 0, 0}, {"README.TXT", 0, 6}, {"intro.txt", 0, 4}, {"main.c", 0, 123}};
    EXPECT_EQ(ArjList(archive), expected);
    EXPECT_EQ(List(archive), expected);
    EXPECT_EQ(panel_.entryCount, 5);
    EXPECT_EQ(panel_.totalBytes, 5133);
    for (const Listed& l : expected) {
        const FileEntry* e = Find(l.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->date, kDate) << l.name;
        EXPECT_EQ(e->time, kTime) << l.name;
    }
}

TEST_F(ArjTest, NamesKeepTheirCase) {
    const std::string archive = Make("case.arj", {{"README", 1}, {"readme", 2}, {"sub/ReadMe", 3}});
    const std::vector<Listed> expected = {{"README", 0, 1}, {"ReadMe", 0, 3}, {"readme", 0, 2}};
    EXPECT_EQ(ArjList(archive), expected);
    EXPECT_EQ(List(archive), expected);
}

TEST_F(ArjTest, AnArchiveWithoutMembersListsNothing) {
    // arj removes an archive whose last member is deleted: keep its main header and end it.
    const std::string real = ReadBytes(Make("one.arj", {{"a", 1}}));
    const std::string empty = real.substr(0, FileHeaders(real).at(0)) + std::string("\x60\xEA\x00\x00", 4);
    EXPECT_TRUE(ListBytes(empty).empty());
}

TEST_F(ArjTest, DataInFrontOfTheArchiveIsSkipped) {
    const std::string real = ReadBytes(Make("real.arj", kFiles));
    const std::vector<Listed> expected = List(dir_ / "real.arj");
    ASSERT_EQ(expected.size(), 5u);
    // A signature with a header whose CRC does not fit, one whose size is above 2600, and one cut
    // by the end of the data in front.
    std::string badCrc("\x60\xEA\x10\x00", 4);
    badCrc += std::string(16, 'h') + "CRC!";
    const std::string tooLarge("\x60\xEA\x29\x0A", 4);  // 2601
    const std::string stub = "MZ self-extracting stub " + badCrc + " text " + tooLarge + std::string(3000, 'x') + "\x60\xEA";
    struct Case {
        const char* what;
        std::string front;
        bool found;
    };
    const std::vector<Case> cases = {
        {"nothing", "", true},
        {"false signatures", stub, true},
        {"false signature right before the header", badCrc, true},
        {"main header at offset 499 999", std::string(499999, '\0'), true},
        {"main header at offset 500 000", std::string(500000, '\0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ListBytes(c.front + real), c.found ? expected : std::vector<Listed>{});
    }
}

TEST_F(ArjTest, ATruncatedArchiveKeepsTheMembersReadSoFar) {
    const std::string real = ReadBytes(Make("cut.arj", kFiles));
    const std::vector<Listed> full = List(dir_ / "cut.arj");
    const std::vector<std::size_t> headers = FileHeaders(real);
    ASSERT_EQ(headers.size(), 5u);
    std::size_t previous = 0;
    for (std::size_t length = 0; length <= real.size(); ++length) {
        const std::vector<Listed> listed = ListBytes(real.substr(0, length));
        EXPECT_TRUE(std::includes(full.begin(), full.end(), listed.begin(), listed.end())) << length;
        EXPECT_GE(listed.size(), previous) << length;
        previous = listed.size();
    }
    // A header is listed once its frame is complete, whether its data is there or not; without
    // the end marker the end of the file ends the listing.
    EXPECT_EQ(ListBytes(real.substr(0, headers[1])).size(), 1u);
    EXPECT_EQ(ListBytes(real.substr(0, headers[1] + 20)).size(), 1u);
    EXPECT_EQ(ListBytes(real.substr(0, real.size() - 4)), full);
}

TEST_F(ArjTest, FilesThatHoldNoArchiveListNothing) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"text named .arj", "This is a text file.\nIt only looks like an archive by its name.\n"},
        {"signature only", "\x60\xEA"},
        {"zip signature", "PK\x03\x04 not an arj archive at all"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(ListBytes(bytes).empty());
    }
    EXPECT_TRUE(List(dir_ / "missing.arj").empty());
    EXPECT_TRUE(List(dir_.Path().string()).empty());  // a directory
}

TEST_F(ArjTest, PatchedFileHeaders) {
    const std::string real = ReadBytes(Make("patch.arj", {{"dir/Name.txt", 3}, {"dir/other.c", 5}}));
    const std::vector<std::size_t> at = FileHeaders(real);
    ASSERT_EQ(at.size(), 2u);
    const std::size_t basic = at[0] + 4;
    const std::size_t firstSize = static_cast<std::uint8_t>(real[basic]);
    const std::size_t namePosition = Get16(real, basic + 24);
    ASSERT_EQ(real.substr(basic + firstSize, 13), std::string("dir/Name.txt\0", 13));
    ASSERT_EQ(namePosition, 4u);
    ASSERT_EQ(real[basic + 3], 2) << "arj on this system writes host OS 2";

    struct Patch {
        std::size_t offset;
        std::string bytes;
    };
    struct Case {
        const char* what;
        std::vector<Patch> patches;
        std::vector<Listed> expected;
    };
    const std::string firstChar(1, static_cast<char>(0xCE));  // 'N' with bit 7 set
    const std::vector<Case> cases = {
        {"host 2 keeps bit 7",
         {{basic + firstSize + 4, firstChar}},
         {{"other.c", 0, 5}, {"\xCE" "ame.txt", 0, 3}}},
        {"another host clears it, and its stamp is a packed DOS date and time",
         {{basic + firstSize + 4, firstChar}, {basic + 3, std::string(1, '\0')},
          {basic + 8, std::string("\xC4\x28\x64\x52", 4)}},
         {{"Name.txt", 0, 3}, {"other.c", 0, 5}}},
        {"entry name position 0 gives the path, filed as its directory",
         {{basic + 24, std::string(2, '\0')}},
         {{"dir", panels::kAttrDirectory, 3}, {"other.c", 0, 5}}},
        {"entry name position at the end of the path: no name",
         {{basic + 24, std::string("\x0C\x00", 2)}},
         {{"other.c", 0, 5}}},
        {"entry name position far behind the path",
         {{basic + 24, std::string("\xFF\x7F", 2)}},
         {{"other.c", 0, 5}}},
        {"wrong id and wrong CRC are listed all the same",
         {{at[0], "ab"}, {basic + Get16(real, at[0] + 2), "XXXX"}},
         {{"Name.txt", 0, 3}, {"other.c", 0, 5}}},
        {"basic header above 2600 bytes ends the listing",
         {{at[1] + 2, std::string("\x29\x0A", 2)}},
         {{"Name.txt", 0, 3}}},
        {"size 0 ends it",
         {{at[1] + 2, std::string(2, '\0')}},
         {{"Name.txt", 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = real;
        for (const Patch& p : c.patches) bytes.replace(p.offset, p.bytes.size(), p.bytes);
        std::vector<Listed> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListBytes(bytes), expected);
        // Both stamps, UNIX time and packed, stand for the time the files were made.
        if (const FileEntry* e = Find("Name.txt")) {
            EXPECT_EQ(e->date, kDate);
            EXPECT_EQ(e->time, kTime);
        }
    }
}

}  // namespace
}  // namespace archive
