// The ZOO member-list reader on archives built byte by byte: type 1 and type 2 entries, long and
// directory names, deleted members and generations listed into an archive panel, and broken
// archives (wrong tags, truncation, offsets past the end, a chain looping back) with their
// messages on standard output.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "archive/member_name.hpp"
#include "archive/readers.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "tests/archive/archive_test_support.hpp"
#include "tests/archive/zoo_builder.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace archive {
namespace {

using panels::FileEntry;
using panels::FileNode;
using panels::kAttrDirectory;

// One panel row with everything the ZOO tests compare. Rows are kept in vectors, so their order is
// checked too.
struct Listed {
    std::string name;
    std::uint32_t attributes = 0;
    std::int64_t size = 0;
    std::uint32_t date = 0;
    std::uint32_t time = 0;
    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it to print rows in failure
// messages; without it they would appear as raw bytes.
void PrintTo(const Listed& l, std::ostream* os) {
    *os << "{" << l.name << " attr " << l.attributes << " size " << l.size << " " << l.date << " " << l.time
        << "}";
}

// All figures are zero, to match the way List enters directories.
Listed Dir(const std::string& name) {
    return {name, kAttrDirectory, 0, 0, 0};
}
Listed File(const std::string& name, std::int64_t size, std::uint32_t date = 0, std::uint32_t time = 0) {
    return {name, 0, size, date, time};
}

// The long name and directory stay empty: a type 1 entry consists of the fixed 51 bytes, which
// hold just the short name.
ZooMemberPlan Type1(const std::string& shortName, std::uint32_t size, std::uint16_t date = 0,
                    std::uint16_t time = 0) {
    ZooMemberPlan m;
    m.type = 1;
    m.shortName = shortName;
    m.size = size;
    m.date = date;
    m.time = time;
    return m;
}
// The type is left at the plan's default of 2. An empty dir or longName is stored with length 0,
// which means that the entry has none.
ZooMemberPlan Type2(const std::string& dir, const std::string& longName, const std::string& shortName,
                    std::uint32_t size) {
    ZooMemberPlan m;
    m.shortName = shortName;
    m.longName = longName;
    m.dirName = dir;
    m.size = size;
    return m;
}
ZooMemberPlan Generation(const std::string& name, std::uint16_t generation, bool latest, std::uint32_t size) {
    ZooMemberPlan m = Type2("", name, name, size);
    // 0xC0 is 0x80, generations kept, together with 0x40, latest generation.
    m.versionFlags = latest ? 0xC0 : 0x80;
    m.generation = generation;
    return m;
}

// List does the work for the tests: it prepares the panel, runs the reader on archive_ and returns
// the rows, leaving the reader's text in output_. Each call replaces output_, so it has to be
// checked before the next one.
class ZooTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Rows are compared in order, so the sort mode must not depend on what was set before. It
        // is set after the base class has done its own setup.
        frame::Setup().sortMode = 0;
        archive_ = dir_ / "t.zoo";
    }
    void TearDown() override {
        panels::FreeList(*panel_.list);
        ScreenTest::TearDown();
    }

    // Lists the file as an archive panel would with this mask (archive name, "/", inner path),
    // keeping what the reader wrote to standard output.
    std::vector<Listed> List(const std::string& mask = "t.zoo/*.*") {
        PrepareArchivePanel(panel_, mask);
        panel_.nameCase = 2;  // names as the reader passes them, not folded
        // ReadZooList is called directly here and adds no row for the parent, so the test inserts
        // ".." itself, as the first entry.
        FileEntry dotdot;
        dotdot.attributes = kAttrDirectory;
        dotdot.name = "..";
        panels::InsertArchiveEntry(*panel_.list, panel_, dotdot);
        // Everything the reader prints up to GetCapturedStdout ends up in output_, so no other
        // output may come in between.
        testing::internal::CaptureStdout();
        // The result is 0 for broken and missing archives too; the ZOO reader reports trouble only
        // through its text.
        EXPECT_EQ(ReadZooList(*panel_.list, panel_, archive_), 0);
        output_ = testing::internal::GetCapturedStdout();
        std::vector<Listed> listed;
        for (FileNode* n = *panel_.list; n; n = n->next) {
            const FileEntry& e = n->entry;
            // A directory made from a member's path carries that member's figures; only its name
            // and attributes are the directory's own.
            if (e.attributes & kAttrDirectory)
                listed.push_back(Dir(e.name));
            else
                listed.push_back({e.name, e.attributes, e.size, e.date, e.time});
        }
        return listed;
    }
    // Writes the image to archive_ first, replacing the file of an earlier case, and then lists
    // it.
    std::vector<Listed> List(const ZooImage& image, const std::string& mask = "t.zoo/*.*") {
        WriteZooFile(archive_, image.bytes);
        return List(mask);
    }
    // The path is part of the message, so these are built when needed from the current archive_.
    std::string Error(const char* text) const { return "Zoo:  ERROR:  Archive " + archive_ + ":  " + text; }
    std::string Fatal(const char* text) const { return "Zoo:  FATAL:  Archive " + archive_ + ":  " + text; }

    testsupport::TempDir dir_{"qd-zoo"};
    std::string archive_;
    panels::FilePanel panel_;
    std::string output_;
};

constexpr const char* kBadArchive = "Invalid or corrupted archive.\n";
constexpr const char* kBadEntry = "Directory entry in archive is invalid.\n";

TEST_F(ZooTest, ListsWhatTheBuilderPutIn) {
    struct Case {
        const char* what;
        ZooArchivePlan plan;
        std::string mask;
        std::vector<Listed> expected;
        std::string output;
    };
    // 14 stands for 1994, counted from 1980: 7168 + 192 + 21 = 7381. In the time below, 10 means
    // 20 seconds, as DOS stores them halved, so it is 13:45:20.
    const std::uint16_t date = (14 << 9) | (6 << 5) | 21;  // 1994-06-21
    const std::uint16_t time = (13 << 11) | (45 << 5) | 10;
    ZooMemberPlan deleted = Type2("", "gone.txt", "gone.txt", 5);
    deleted.deleted = true;
    // Covers the ways a name is put together: a directory with and without its closing slash, a
    // long name that wins over the short one, and an entry without a long name that falls back to
    // short.c. The deleted member must leave no row.
    const std::vector<ZooMemberPlan> sources = {Type2("src", "main.c", "main.c", 100),
                                                Type2("src", "util.c", "util.c", 200),
                                                Type2("docs/", "manual.txt", "manual.txt", 300),
                                                Type2("", "A Long Readme Name.text", "alongrea.tex", 7),
                                                deleted,
                                                Type2("", "", "short.c", 9)};
    // With generations on in the header, only the third readme is listed, as "readme;3" with 30
    // bytes. With them off, the three entries share one name and the first, with 10 bytes, is the
    // row that stays.
    const std::vector<ZooMemberPlan> generations = {
        Generation("readme", 1, false, 10), Generation("readme", 2, false, 20),
        Generation("readme", 3, true, 30), Type2("", "plain", "plain", 4)};
    // Plans that give only members keep the defaults: version 2.0, which calls for no note, and
    // the 42-byte header. The full form goes on with major, minor, longHeader and versionData.
    const std::vector<Case> cases = {
        {"only the end marker", {}, "t.zoo/*.*", {Dir("..")}, ""},
        {"type 1 by short names, 34-byte header",
         {{Type1("README.TXT", 1234, date, time), Type1("ZOO.EXE", 56789)}, 1, 0, false},
         "t.zoo/*.*",
         {Dir(".."), File("README.TXT", 1234, date, time), File("ZOO.EXE", 56789)},
         ""},
        {"directory and long names, a deleted member, a type 2 without a long name",
         {sources},
         "t.zoo/*.*",
         {Dir(".."), Dir("docs"), Dir("src"), File("A Long Readme Name.text", 7), File("short.c", 9)},
         ""},
        {"inside a directory",
         {sources},
         "t.zoo/src/*.*",
         {Dir(".."), File("main.c", 100), File("util.c", 200)},
         ""},
        {"directory name ending in a slash",
         {sources},
         "t.zoo/docs/*.*",
         {Dir(".."), File("manual.txt", 300)},
         ""},
        {"generations kept: only the latest, with its number",
         {generations, 2, 0, true, 0x80},
         "t.zoo/*.*",
         {Dir(".."), File("plain", 4), File("readme;3", 30)},
         ""},
        {"generations off in the header: flags ignored",
         {generations, 2, 0, true, 0},
         "t.zoo/*.*",
         {Dir(".."), File("plain", 4), File("readme", 10)},
         ""},
        {"needs a newer version: noted once, listing goes on",
         {{Type1("A.C", 1), Type1("B.C", 2)}, 2, 1},
         "t.zoo/*.*",
         {Dir(".."), File("A.C", 1), File("B.C", 2)},
         "Zoo 2.1 or later is needed to fully manipulate this archive.\n"},
        {"names in their case, a NUL inside a long name, a path stepping out, \".\"",
         {{Type2("", "README", "README", 1), Type2("", "readme", "readme", 2), Type2("", std::string("a\0b", 3), "ab", 3),
           Type2("../up", "x", "x", 4), Type2("", ".", ".", 0)}},
         "t.zoo/*.*",
         {Dir(".."), File("../up/x", 4), File("a" + std::string(kNulMark) + "b", 3), File("README", 1), File("readme", 2)},
         ""},
        {"version 3.0",
         {{Type1("A.C", 1)}, 3, 0},
         "t.zoo/*.*",
         {Dir(".."), File("A.C", 1)},
         "Zoo 3.0 or later is needed to fully manipulate this archive.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // List must run before output_ is compared, because it fills it.
        EXPECT_EQ(List(BuildZooArchive(c.plan), c.mask), c.expected);
        EXPECT_EQ(output_, c.output);
    }
}

TEST_F(ZooTest, DirectoriesAppearOnceAndCountAsEntries) {
    ZooArchivePlan plan;
    // i % 3 spreads the 20 files over sub0, sub1 and sub2, so each directory comes up six or seven
    // times but may be listed only once.
    for (int i = 0; i < 20; ++i)
        plan.members.push_back(Type2("lib/sub" + std::to_string(i % 3), "f" + std::to_string(i), "f", 1));
    plan.members.push_back(Type2("", "top", "top", 5));
    EXPECT_EQ(List(BuildZooArchive(plan)), (std::vector<Listed>{Dir(".."), Dir("lib"), File("top", 5)}));
    // "..", lib and top. The directory adds nothing to the bytes, so the total is the 5 of top.
    EXPECT_EQ(panel_.entryCount, 3);
    EXPECT_EQ(panel_.totalBytes, 5);
    EXPECT_EQ(List(BuildZooArchive(plan), "t.zoo/lib/*.*"),
              (std::vector<Listed>{Dir(".."), Dir("sub0"), Dir("sub1"), Dir("sub2")}));
}

// Members listed before the broken place stay in the panel, and the message comes once behind
// them. The cases patch or cut one good image at positions taken from its entry offsets.
TEST_F(ZooTest, BrokenArchivesEndTheListingWithTheirMessage) {
    ZooArchivePlan plan{{Type1("ONE", 1), Type1("TWO", 2), Type1("THREE", 3)}};
    const ZooImage good = BuildZooArchive(plan);
    // The header takes 42 bytes and each type 1 entry 51 plus 5 of data, so the entries start at
    // 42, 98 and 154, and the end marker at 210.
    const std::vector<std::uint32_t>& at = good.entryOffsets;
    // Changes a copy, so good stays intact for the other cases. The offsets used are 20 for the
    // header's tag, 24 for the first entry's offset, at[i] for an entry's tag and at[i] + 6 for
    // its next-entry offset.
    const auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good.bytes;
        ZooPut32(bytes, offset, value);
        return bytes;
    };
    const std::vector<Listed> none = {Dir("..")};
    const std::vector<Listed> first = {Dir(".."), File("ONE", 1)};
    // Sorted by name, so THREE comes before TWO although it is stored after it.
    const std::vector<Listed> all = {Dir(".."), File("ONE", 1), File("THREE", 3), File("TWO", 2)};
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Listed> expected;
        std::string output;
    };
    // The two loops must end after listing each member once, instead of running on. The cut at
    // at[1] + 50 leaves the entry one byte short of its fixed 51. An end marker cut after those 51
    // bytes still closes the chain, so that case expects no message.
    const std::vector<Case> cases = {
        {"wrong archive tag", patched(20, 0xFDC4A7DD), none, Error(kBadArchive)},
        {"header cut below 34 bytes", good.bytes.substr(0, 33), none, Error(kBadArchive)},
        {"empty file", "", none, Error(kBadArchive)},
        {"a text file named .zoo", "This is plain text, long enough to fill an archive header or two.\n",
         none, Error(kBadArchive)},
        {"header cut behind 34 bytes, first entry behind it", good.bytes.substr(0, 34), none,
         Error(kBadEntry)},
        {"first entry past the end", patched(24, 0x7FFFFFF0), none, Error(kBadEntry)},
        {"first entry at the end", patched(24, static_cast<std::uint32_t>(good.bytes.size())), none,
         Fatal(kBadEntry)},
        {"next entry past the end", patched(at[0] + 6, 0xFFFFFFFF), first, Fatal(kBadEntry)},
        {"next entry without its tag", patched(at[1], 0x12345678), first, Fatal(kBadEntry)},
        {"chain looping back to the first entry", patched(at[2] + 6, at[0]), all, Fatal(kBadEntry)},
        {"entry pointing at itself", patched(at[0] + 6, at[0]), first, Fatal(kBadEntry)},
        {"cut inside the second entry", good.bytes.substr(0, at[1] + 50), first, Fatal(kBadEntry)},
        {"cut inside the end marker", good.bytes.substr(0, at[3] + 40), all, Fatal(kBadEntry)},
        {"end marker cut after 51 bytes", good.bytes.substr(0, at[3] + 51), all, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteZooFile(archive_, c.bytes);
        EXPECT_EQ(List(), c.expected);
        EXPECT_EQ(output_, c.output);
    }
}

TEST_F(ZooTest, NamesReachingPastTheFileEndAreInvalid) {
    // A type 2 entry whose long name length points behind the end of the file.
    ZooArchivePlan plan{{Type1("ONE", 1), Type2("dir", "name", "name", 2)}};
    ZooImage image = BuildZooArchive(plan);
    std::string& b = image.bytes;
    const std::uint32_t second = image.entryOffsets[1];
    // The fixed part and the tail take 56 bytes and the variable part 19, so the entry would end
    // at 75. Cutting at 70 leaves both names whole but takes away the last five bytes.
    b.resize(second + 70);
    // Byte 56 holds the long name's length, and the names start at 58. A length of 200 would reach
    // to 258, far behind the cut at 70.
    b[second + 56] = static_cast<char>(200);
    WriteZooFile(archive_, b);
    EXPECT_EQ(List(), (std::vector<Listed>{Dir(".."), File("ONE", 1)}));
    EXPECT_EQ(output_, Fatal(kBadEntry));

    // A variable part longer than an entry can be is cut to the entry; unterminated names end
    // at their length.
    image = BuildZooArchive(plan);
    // Offset 51 holds the length of the variable part, here raised to 65535.
    ZooPut16(image.bytes, second + 51, 0xFFFF);
    // The long name takes five bytes with its NUL, so the NUL is at 58 + 4; the directory name
    // follows and has its own at 58 + 5 + 3. With both overwritten, only the stored lengths 5 and
    // 4 end the names, which gives nameX and dirY.
    image.bytes[second + 58 + 4] = 'X';      // the long name's NUL
    image.bytes[second + 58 + 5 + 3] = 'Y';  // the directory name's NUL
    WriteZooFile(archive_, image.bytes);
    EXPECT_EQ(List(), (std::vector<Listed>{Dir(".."), Dir("dirY"), File("ONE", 1)}));
    EXPECT_EQ(List("t.zoo/dirY/*.*"), (std::vector<Listed>{Dir(".."), File("nameX", 2)}));
    EXPECT_EQ(output_, "");
}

TEST_F(ZooTest, MissingFile) {
    // Nothing is written under this name. List still expects result 0 and the ".." row, with the
    // failure told in the output alone.
    archive_ = dir_ / "none.zoo";
    EXPECT_EQ(List(), (std::vector<Listed>{Dir("..")}));
    EXPECT_EQ(output_, "Zoo:  ERROR:  Could not open " + archive_ + ".\n");
}

}  // namespace
}  // namespace archive
