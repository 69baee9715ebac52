// The drive views on a fake mount table with real mount-point directories: the drive map, the
// Drive Information lines (and the current directory given back), the selection window.
#include "panels/drive_window.hpp"

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace panels {
namespace {

using testsupport::ScreenTest;
namespace fs = std::filesystem;

// C: is "/", D: and F: real directories, E: a volume whose mount point is missing (no medium).
class DriveWindowTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = platform::CurrentDirectory();
        dir_ = temp_.Path().string();
        fs::create_directories(dir_ + "/d/sub");
        fs::create_directories(dir_ + "/e");
        fs::create_directories(dir_ + "/sys");
        platform::MountSource source;
        source.tableText =
            "/dev/sda1 / ext4 rw 0 0\n"
            "/dev/sda2 " +
            dir_ +
            "/d ext4 rw 0 0\n"
            "/dev/sdc1 " +
            dir_ +
            "/gone ext4 rw 0 0\n"
            "srv:/export " +
            dir_ + "/e nfs4 rw 0 0\n";
        source.sysBlockDir = dir_ + "/sys";
        source.labelDir = dir_ + "/labels";
        platform::SetMountSource(source);
        ASSERT_EQ(platform::SetCurrentDirectory("/usr"), platform::OsError::NoError);
        ASSERT_EQ(platform::SetCurrentDirectory(dir_ + "/d/sub"), platform::OsError::NoError);
    }
    void TearDown() override {
        EXPECT_EQ(platform::SetCurrentDirectory(saved_), platform::OsError::NoError);
        platform::SetMountSource(platform::MountSource{});
        ScreenTest::TearDown();
    }
    // The row holds a line that starts with head and ends with tail (the byte counts vary).
    ::testing::AssertionResult Line(int row, const std::string& head, const std::string& tail) {
        const std::string text = Console().Text(1, row, Console().Cols() - 2);
        const std::size_t end = text.find_last_not_of(' ');
        if (text.compare(0, head.size(), head) == 0 && end != std::string::npos && end + 1 >= tail.size() &&
            text.compare(end + 1 - tail.size(), tail.size(), tail) == 0 &&
            text.find(",F ") != std::string::npos && text.find(",T ") != std::string::npos) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "row " << row << ": \"" << text << "\"\n" << Dump();
    }
    testsupport::TempDir temp_{"qd-dw"};
    std::string dir_;
    std::string saved_;
};

TEST_F(DriveWindowTest, DriveMap) {
    const struct {
        int drive;
        bool exists;
    } cases[] = {{0, false}, {1, false}, {3, true}, {4, true}, {5, true}, {6, true}, {7, false}, {27, false}};
    for (const auto& c : cases) EXPECT_EQ(DriveExists(c.drive), c.exists) << c.drive;
}

TEST_F(DriveWindowTest, InformationListsReadyDrivesAndReturnsToTheDirectory) {
    StartScreen(132, 25);  // the lines of long temporary paths stay on one row
    AtNextWait([&] {
        EXPECT_NE(Console().Text(0).find(" Drive Information "), std::string::npos);
        EXPECT_TRUE(Line(1, "[C:],L, EXT4,/dev/sda1,'      ROOT',F ", ",[/usr]"));
        EXPECT_TRUE(Line(2, "[D:],L, EXT4,/dev/sda2,'         d',F ",
                         ",[" + screen::ShortenText(dir_ + "/d/sub", 20) + "]"));
        EXPECT_TRUE(Line(3, "[F:],R, NFS4,srv:/export,'         e',F ",
                         ",[" + screen::ShortenText(dir_ + "/e", 20) + "]"));
        EXPECT_TRUE(Shows(1, 4, {"Press any key !"}));
        Keys({'x'});
    });
    ShowDriveInformation();
    EXPECT_EQ(platform::CurrentDirectory(), dir_ + "/d/sub");
    EXPECT_EQ(platform::CurrentDrive(), 4);
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
    EXPECT_TRUE(Shows(0, 1, {std::string(132, ' ')}));
}

TEST_F(DriveWindowTest, ChooseShowsTheMapAndSelectsByLetter) {
    // The box of 53 blanks stands at columns 11-66, rows 14-16; drive n at column 11 + 2n.
    AtNextWait([&] {
        EXPECT_TRUE(Shows(12, 15, {"     C D E F     "}));
        const screen::MouseArea* d = screen::FindMouseArea(15, 19);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->leftKey, 'D');
        EXPECT_EQ(screen::FindMouseArea(15, 13), nullptr);  // A: is not in the map
        Keys({input::F5, input::LEFT, '1', 'f'});
    });
    EXPECT_EQ(ChooseDrive(), 'F');
    EXPECT_EQ(platform::CurrentDirectory(), dir_ + "/e");
    EXPECT_EQ(screen::CurrentWindow(), nullptr);

    Type("c");
    EXPECT_EQ(ChooseDrive(), 'C');
    EXPECT_EQ(platform::CurrentDirectory(), "/usr");

    Keys({input::ESC});
    EXPECT_EQ(ChooseDrive(), 0);
    EXPECT_EQ(platform::CurrentDirectory(), "/usr");

    // A drive in the map without its medium can be chosen but is not ready.
    Type("e");
    AtNextWait([&] {
        EXPECT_NE(Dump().find("Drive not ready"), std::string::npos) << Dump();
        Keys({'x'});
    });
    EXPECT_EQ(ChooseDrive(), 0);
    EXPECT_EQ(platform::CurrentDirectory(), "/usr");
}

}  // namespace
}  // namespace panels
