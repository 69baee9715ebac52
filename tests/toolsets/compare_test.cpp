// Directory comparison on two real directories through the Directory menu, and the byte
// comparison of files.
#include "tools/compare.hpp"

#include <sys/stat.h>

#include "panels/directory.hpp"
#include "platform/file_system.hpp"
#include "tests/toolsets/tools_fixture.hpp"

namespace {

using namespace toolstest;
using input::ESC;
using input::RETURN;

class CompareTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        time_ = fs::last_write_time(left_.Path()) - std::chrono::hours(24);
    }
    void Put(testsupport::TempDir& dir, const std::string& name, const std::string& data, int minutesLater = 0) {
        WriteBytes(dir / name, data);
        fs::last_write_time(dir / name, time_ + std::chrono::minutes(minutesLater));
    }
    // The one-character compare status after a name in the short form (" " for none).
    std::string Status(int col, const std::string& prefix) {
        const int row = RowOf(col, prefix);
        EXPECT_GE(row, 0) << prefix << "\n" << Dump();
        return row < 0 ? "?" : Console().Text(col + 12, row, 1);
    }
    // The statuses of a name in the left and in the right panel.
    void ExpectStatuses(const std::string& prefix, const std::string& left, const std::string& right) {
        EXPECT_EQ(Status(1, prefix), left) << prefix;
        EXPECT_EQ(Status(41, prefix), right) << prefix;
    }
    fs::file_time_type time_;
};

TEST_F(CompareTest, MarksInBothPanelsByDateTimeAndSize) {
    Put(left_, "same.txt", std::string(50, 's'));
    Put(right_, "same.txt", std::string(50, 's'));
    Put(left_, "small.txt", std::string(100, 's'));
    Put(right_, "small.txt", std::string(200, 's'));
    Put(left_, "newer.txt", "0123456789", 10);
    Put(right_, "newer.txt", "0123456789");
    Put(left_, "onlyleft.txt", "l");
    Put(right_, "onlyright.txt", "r");
    left_.Directory("thing");  // a directory does not partner a file of its name
    Put(right_, "thing", "file!");
    // An exact name is the partner; a name that differs only in case only when there is none.
    Put(left_, "a.c", "0123456789");
    Put(right_, "a.c", "0123456789");
    Put(right_, "A.C", "01234567890123456789");
    Keys({frame::keys::ALT_R, 'o'});
    Then([this] {
        ExpectStatuses("same", " ", " ");
        ExpectStatuses("small", "<", ">");
        ExpectStatuses("newer", "↑", "↓");
        ExpectStatuses("a       .c", " ", " ");
        EXPECT_EQ(Status(1, "onlyleft"), "-");
        EXPECT_EQ(Status(41, "onlyright"), "-");
        EXPECT_EQ(Status(41, "thing"), "-");
        EXPECT_EQ(Status(41, "A       .C"), ">");
        // The marked files are selected: 3 of 7 entries on the left, 5 of 8 on the right.
        EXPECT_NE(Console().Text(1, 21, 38).find("3/7"), std::string::npos) << Console().Text(1, 21, 38);
        EXPECT_NE(Console().Text(41, 21, 38).find("5/8"), std::string::npos) << Console().Text(41, 21, 38);
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

TEST_F(CompareTest, IgnoredFileSizeLeavesSizeOnlyDifferencesUnmarked) {
    frame::Setup().options[19] = 1;
    Put(left_, "small.txt", std::string(100, 's'));
    Put(right_, "small.txt", std::string(200, 's'));
    Keys({frame::keys::ALT_R, 'o'});
    Then([this] {
        ExpectStatuses("small", " ", " ");
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

TEST_F(CompareTest, BinaryComparisonFindsOneByteInTheSecondBlockAndCountsAnUnreadableFileAsDifferent) {
    const std::string data = Pattern(40000);
    std::string changed = data;
    changed[33000] ^= 1;
    Put(left_, "equal.bin", data);
    Put(right_, "equal.bin", data, 30);  // other times do not matter to the contents
    Put(left_, "changed.bin", data);
    Put(right_, "changed.bin", changed);
    ASSERT_EQ(mkfifo((left_ / "pipe").c_str(), 0644), 0);  // never opened for reading
    Put(right_, "pipe", "data");
    Keys({frame::keys::ALT_R, 'p'});
    ThenShows("File open error " + (left_ / "pipe"), {RETURN});  // asked once, not again for the right side
    Then([this] {
        ExpectStatuses("equal", " ", " ");
        ExpectStatuses("changed", "!", "!");
        ExpectStatuses("pipe", "!", "!");
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

TEST_F(CompareTest, EscInTheFirstPassLeavesTheSecondPanelUnmarked) {
    Put(left_, "one.txt", "1");
    Put(left_, "two.txt", "2");
    Put(right_, "only.txt", "r");
    Keys({frame::keys::ALT_R, 'o', ESC});  // Esc waits while the first file is compared
    ThenShows(" Cancel operation ? ", {'y'});
    Then([this] {
        EXPECT_EQ(Status(1, "one"), "-");
        EXPECT_EQ(Status(1, "two"), " ");  // the comparison ended after the first file
        EXPECT_EQ(Status(41, "only"), " ");
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

TEST(CompareFilesTest, ContentsBlockByBlock) {
    testsupport::TempDir dir{"qd-cmp"};
    const std::string data = Pattern(70000);
    struct Case {
        const char* what;
        std::string other;
        tools::ContentResult expected;
    } cases[] = {
        {"same bytes", data, tools::ContentResult::Equal},
        {"last byte", data.substr(0, 69999) + "!", tools::ContentResult::Different},
        {"one byte shorter", data.substr(0, 69999), tools::ContentResult::Different},
        {"a whole block longer", data + std::string(32768, 'x'), tools::ContentResult::Different},
    };
    WriteBytes(dir / "a", data);
    for (const Case& c : cases) {
        WriteBytes(dir / "b", c.other);
        EXPECT_EQ(tools::CompareContents(dir / "a", dir / "b"), c.expected) << c.what;
    }
    WriteBytes(dir / "empty1", "");
    WriteBytes(dir / "empty2", "");
    EXPECT_EQ(tools::CompareContents(dir / "empty1", dir / "empty2"), tools::ContentResult::Equal);
    EXPECT_EQ(tools::CompareContents(dir / "a", dir / "missing"), tools::ContentResult::OpenErrorSecond);
    EXPECT_EQ(tools::CompareContents(dir.Path().string(), dir / "a"), tools::ContentResult::OpenErrorFirst);
}

// The selected-files runner's compare: one entry against the entry of its name in a directory.
TEST(CompareWithDirectoryTest, ExactNameFirstThenCaseOnlyAndEqualEntriesLoseOnlyTheirSelection) {
    frame::Setup() = frame::SetupRecord{};
    testsupport::TempDir mine{"qd-mine"};
    testsupport::TempDir theirs{"qd-theirs"};
    WriteBytes(mine / "x.txt", "same");
    WriteBytes(theirs / "x.txt", "same");
    WriteBytes(theirs / "X.TXT", "longer text");
    WriteBytes(mine / "only.txt", "a");
    WriteBytes(mine / "Case.txt", "abc");
    WriteBytes(theirs / "case.TXT", "abd");
    for (const char* name : {"x.txt", "X.TXT", "case.TXT"}) {
        fs::last_write_time(theirs / name, fs::last_write_time(mine / "x.txt"));
    }
    fs::last_write_time(mine / "Case.txt", fs::last_write_time(mine / "x.txt"));
    auto node = [](const std::string& name, std::int64_t size, const std::string& path) {
        panels::FileEntry entry;
        entry.name = name;
        entry.size = size;
        platform::FindEntry info;
        EXPECT_EQ(platform::QueryPathInfo(path, info, 0), platform::OsError::NoError);
        entry.date = info.date;
        entry.time = info.time;
        return panels::NewNode(std::move(entry));
    };
    struct Case {
        const char* name;
        std::int64_t size;
        bool byContent;
        std::uint32_t expected;
    } cases[] = {
        {"x.txt", 4, false, panels::kMarkNew},  // kept from before: equal entries only lose the selection
        {"only.txt", 1, false, panels::kMarkSelected | panels::kMarkDifferent},
        {"Case.txt", 3, false, panels::kMarkNew},  // same size and time: only the selection goes
        {"Case.txt", 3, true, panels::kMarkSelected | panels::kMarkAttention},
    };
    for (const Case& c : cases) {
        panels::FileNode* n = node(c.name, c.size, mine / c.name);
        n->marks = panels::kMarkSelected | panels::kMarkNew;
        tools::CompareWithDirectory(*n, mine / c.name, theirs.Path().string(), c.byContent);
        EXPECT_EQ(n->marks, c.expected) << c.name << (c.byContent ? " by content" : "");
        panels::FreeList(n);
    }
}

}  // namespace
