#include "fileops/attributes.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/keys.hpp"
#include "panels/display.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "screen/mouse.hpp"
#include "tests/support/local_time.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;
using fileops::EditAttributes;
using platform::kAttrDirectory;
using testsupport::LocalTime;

// 2021-06-15 13:45:16.123456789 local time: the dialog shows 13:45 on 15.06.2021.
timespec SampleTime() {
    return {LocalTime(2021, 6, 15, 13, 45, 16), 123456789};
}

struct stat StatOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// The stored DOS attributes text, "" when there is none.
std::string DosAttrib(const std::string& path) {
    char value[64];
    const ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    return n > 0 ? std::string(value, n) : "";
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int KeyOfArea(int col, int row) {
    const screen::MouseArea* area = screen::FindMouseArea(row, col);
    return area ? area->leftKey : -1;
}

bool HasUserXattrs(const std::string& path) {
    return setxattr(path.c_str(), "user.qd-probe", "1", 1, 0) == 0 && removexattr(path.c_str(), "user.qd-probe") == 0;
}

class AttributesTest : public testsupport::ScriptedScreenTest {
  protected:
    AttributesTest() : ScriptedScreenTest({ESC, ESC, ESC}) {}
    void TearDown() override {
        screen::InstallMouseAreas(nullptr);
        ScriptedScreenTest::TearDown();
    }
    // A file with mode 0644 and the sample time, nanoseconds included.
    std::string MakeFile(const std::string& name, mode_t mode = 0644) {
        dir_.File(name, 10);
        const std::string path = dir_ / name;
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        const timespec times[2] = {SampleTime(), SampleTime()};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }
    bool ScreenHas(const std::string& text) const { return Dump().find(text) != std::string::npos; }
    // Without root a file without write permission cannot be opened for writing, which the dialog
    // reports before it opens.
    void DismissOpenErrorUnlessRoot(mode_t mode) {
        if (geteuid() == 0 || (mode & 0200) != 0) return;
        Then([this] {
            EXPECT_TRUE(ScreenHas("File open error ")) << Dump();
            Keys({SPACE});
        });
    }
    bool Run(const std::string& path, std::uint32_t attributes = 0) {
        const bool written = EditAttributes(path, attributes);
        EXPECT_EQ(StepsLeft(), 0u) << " steps did not run";
        return written;
    }

    testsupport::TempDir dir_{"qd-attributes"};
};

TEST_F(AttributesTest, ShowsTimeDateAndAttributes) {
    const std::string path = MakeFile("f", 0444);
    DismissOpenErrorUnlessRoot(0444);
    Then([&] {
        EXPECT_TRUE(Shows(12, 14,
                          {"┌───────────────────────────────────────────────────┐",
                           "│ File : " + path + std::string(43 - path.size(), ' ') + "│",
                           "│ Time : 13:45                                      │",
                           "│ Date : 15.06.2021                                 │",
                           "│ Attr : ..R.                                       │",
                           "│                                                   │",
                           "│ Change: Time Archive Read only Hidden System      │",
                           "│                                                   │",
                           "└───────────────────────────────────────────────────┘"}))
            << Dump();
        // The hot labels answer clicks with their letters.
        EXPECT_EQ(KeyOfArea(22, 20), 'T');
        EXPECT_EQ(KeyOfArea(35, 20), 'R');
        EXPECT_EQ(KeyOfArea(43, 20), 'R');
        EXPECT_EQ(KeyOfArea(52, 20), 'S');
        EXPECT_EQ(KeyOfArea(44, 20), -1);
        Click(35, 20);
    });
    Then([&] {
        EXPECT_TRUE(ScreenHas(" Attr : ....")) << Dump();
        Keys({ESC});
    });
    EXPECT_TRUE(Run(path));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u);
}

// Each toggle lands on the file at once and touches nothing else: the exact time stays.
TEST_F(AttributesTest, EachToggleIsWrittenAndNothingElse) {
    if (!HasUserXattrs(dir_.Path().string())) GTEST_SKIP() << "no user extended attributes in the temporary directory";
    const struct {
        std::vector<int> keys;
        const char* letters;  // shown after the keys
        mode_t start;
        mode_t mode;
        const char* stored;
    } cases[] = {
        {{'a'}, "...A", 0644, 0644, "0x20"},
        {{'H'}, "H...", 0644, 0644, "0x2"},
        {{'s'}, ".S..", 0644, 0644, "0x4"},
        {{'r'}, "..R.", 0664, 0444, ""},
        {{'r', 'R'}, "....", 0664, 0664, ""},  // the write bits it had come back
        {{'r'}, "....", 0444, 0644, ""},       // a read-only file gets the owner's write bit
        {{'h', 's', 'a', 'h'}, ".S.A", 0644, 0644, "0x24"},
        {{'x', F5, SPACE}, "....", 0644, 0644, ""},
    };
    for (const auto& c : cases) {
        const std::string path = MakeFile("plain", c.start);
        DismissOpenErrorUnlessRoot(c.start);
        Then([&] {
            for (const int key : c.keys) Keys({key});
        });
        Then([&] {
            EXPECT_TRUE(ScreenHas(std::string(" Attr : ") + c.letters + " ")) << c.letters << Dump();
            Keys({RETURN});
        });
        Run(path);
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.letters;
        EXPECT_EQ(DosAttrib(path), c.stored) << c.letters;
        EXPECT_TRUE(SameTime(st.st_mtim, SampleTime())) << c.letters;
        platform::FindEntry info;
        ASSERT_EQ(platform::QueryPathInfo(path, info), platform::OsError::NoError);
        EXPECT_EQ(panels::AttributeLetters(info.attributes), c.letters);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
}

// Leaving the dialog, or confirming the shown time unchanged, writes nothing at all: even the
// change time of the inode stays.
TEST_F(AttributesTest, LeavingWithoutAChangeWritesNothing) {
    const struct {
        std::vector<int> keys;
    } cases[] = {{{ESC}}, {{RETURN}}, {{'t', RETURN, RETURN, ESC}}, {{'T', '1', '3', ':', '4', '5', RETURN, ESC, ESC}}};
    for (const auto& c : cases) {
        const std::string path = MakeFile("f");
        const struct stat before = StatOf(path);
        for (const int key : c.keys) Keys({key});
        EXPECT_FALSE(Run(path));
        const struct stat after = StatOf(path);
        EXPECT_TRUE(SameTime(after.st_mtim, SampleTime()));
        EXPECT_TRUE(SameTime(after.st_ctim, before.st_ctim));
        EXPECT_EQ(after.st_mode, before.st_mode);
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
}

TEST_F(AttributesTest, ANewTimeAndDateLandOnTheFile) {
    const std::string path = MakeFile("f");
    Keys({'t'});
    Type("7:5");
    Keys({RETURN});
    Type("1.2.1995");
    Keys({RETURN});
    Then([&] {
        EXPECT_TRUE(ScreenHas(" Time : 07:05 ")) << Dump();
        EXPECT_TRUE(ScreenHas(" Date : 01.02.1995 ")) << Dump();
        Keys({ESC});
    });
    EXPECT_TRUE(Run(path));
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mtim.tv_sec, LocalTime(1995, 2, 1, 7, 5));
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// An impossible time or date is refused with a message; the file keeps its exact time. Esc in the
// date field keeps the old time and date too.
TEST_F(AttributesTest, AnImpossibleTimeOrDateKeepsTheOldValues) {
    const struct {
        const char* time;
        const char* date;  // nullptr: the time is refused before the date is asked
        const char* message;
    } cases[] = {
        {"25:00", nullptr, "Invalid time 25:00"}, {"10:60", nullptr, "Invalid time 10:60"},
        {"1000", nullptr, "Invalid time 1000"},   {"10:00", "01.13.1995", "Invalid date 01.13.1995"},
        {"10:00", "1.2.1979", "Invalid date 1.2.1979"}, {"10:00", "1.1.2108", "Invalid date 1.1.2108"},
        {"10:00", "30.02.2000", "Invalid date 30.02.2000"}, {"10:00", "29.02.2100", "Invalid date 29.02.2100"},
    };
    for (const auto& c : cases) {
        const std::string path = MakeFile("f");
        Keys({'T'});
        Type(c.time);
        Keys({RETURN});
        if (c.date) {
            Type(c.date);
            Keys({RETURN});
        }
        Then([&] {
            EXPECT_TRUE(ScreenHas(c.message)) << c.message << Dump();
            Keys({SPACE});
        });
        Then([&] {
            EXPECT_TRUE(ScreenHas(" Time : 13:45 ")) << c.message << Dump();
            EXPECT_TRUE(ScreenHas(" Date : 15.06.2021 ")) << c.message << Dump();
            Keys({ESC});
        });
        EXPECT_FALSE(Run(path));
        EXPECT_TRUE(SameTime(StatOf(path).st_mtim, SampleTime())) << c.message;
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    const std::string path = MakeFile("f");
    Keys({'T'});
    Type("7:5");
    Keys({RETURN, 'x', ESC, ESC});
    EXPECT_FALSE(Run(path));
    EXPECT_TRUE(SameTime(StatOf(path).st_mtim, SampleTime()));
}

TEST_F(AttributesTest, ADirectoryTakesReadOnlyButNoTime) {
    dir_.Directory("d");
    const std::string path = dir_ / "d";
    ASSERT_EQ(chmod(path.c_str(), 0775), 0);
    const timespec times[2] = {SampleTime(), SampleTime()};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // "T" opens no editor on a directory: the next key is the dialog's again.
    Keys({'t', 'r'});
    Then([&] {
        EXPECT_TRUE(ScreenHas(" Attr : ..R. ")) << Dump();
        EXPECT_TRUE(ScreenHas(" Time : 13:45 ")) << Dump();
        Keys({ESC});
    });
    EXPECT_TRUE(Run(path, kAttrDirectory));
    struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    EXPECT_TRUE(SameTime(st.st_mtim, SampleTime()));
    // Clearing it gives the owner write permission back.
    Keys({'r', ESC});
    EXPECT_TRUE(Run(path, kAttrDirectory));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0755u);
}

// A name with a leading "." is hidden by its name: toggling another attribute stores no hidden bit.
TEST_F(AttributesTest, ADotNameNeedsNoStoredHiddenBit) {
    const std::string path = MakeFile(".dot");
    Keys({'r'});
    Then([&] {
        EXPECT_TRUE(ScreenHas(" Attr : H.R. ")) << Dump();
        Keys({ESC});
    });
    EXPECT_TRUE(Run(path));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
    EXPECT_EQ(DosAttrib(path), "");
}

TEST_F(AttributesTest, AMissingFileIsReportedAndTheDialogStillRuns) {
    const std::string path = dir_ / "missing";
    Then([&] {
        EXPECT_TRUE(ScreenHas("File open error " + path)) << Dump();
        Keys({SPACE});
    });
    Then([&] {
        EXPECT_TRUE(ScreenHas("DosQueryPathInfo Fehler 2")) << Dump();
        Keys({SPACE});
    });
    Then([&] {
        EXPECT_TRUE(ScreenHas(" Change: Time Archive")) << Dump();
        Keys({ESC});
    });
    EXPECT_FALSE(Run(path));
}

// A volume without extended attributes: the stored bits fail with code 282 and change nothing,
// read-only (the permissions) still works, and so does a dot name.
TEST_F(AttributesTest, AVolumeWithoutExtendedAttributes) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a ramfs needs root";
    dir_.Directory("ram");
    const std::string mountPoint = dir_ / "ram";
    if (mount("none", mountPoint.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a ramfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const std::string path = MakeFile("ram/f");
    ASSERT_FALSE(HasUserXattrs(path));
    const std::string dot = MakeFile("ram/.dot");
    Keys({'s'});
    Then([&] {
        EXPECT_TRUE(ScreenHas("DosSetPathInfo Fehler 282")) << Dump();
        Keys({SPACE});
    });
    Then([&] {
        EXPECT_TRUE(ScreenHas(" Attr : .... ")) << Dump();
        Keys({'r', ESC});
    });
    EXPECT_TRUE(Run(path));
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
    Keys({'r', 'r', ESC});
    EXPECT_TRUE(Run(dot));
    EXPECT_EQ(StatOf(dot).st_mode & 07777, 0644u);
}

// File > Attribute opens the dialog on the entry under the cursor; the entry is looked up again and
// its status line shows the new attributes.
class AttributeCommandTest : public AttributesTest {
  protected:
    void SetUp() override {
        AttributesTest::SetUp();
        frame::Setup() = frame::SetupRecord{};
        frame::Setup().fileDisplay = 1;  // full form: the attribute column is shown
        frame::SetSettingsPath(settings_ / "quilldeck.SET");
    }
    testsupport::TempDir settings_{"qd-settings"};
};

TEST_F(AttributeCommandTest, TheFileMenuOpensTheDialogOnTheCursorEntry) {
    const std::string path = MakeFile("f");
    const std::string dir = dir_.Path().string();
    Keys({DOWN});  // from ".." to "f"
    Then([&] {
        EXPECT_NE(Console().Text(1, 21, 38).find("...."), std::string::npos) << Dump();
        Keys({frame::keys::ALT_F, 'a'});  // File > Attribute, by its letter: the menu remembers its last item
    });
    Then([&] {
        EXPECT_TRUE(ScreenHas(" File : f ")) << Dump();
        Keys({'r', ESC});
    });
    Then([&] {
        EXPECT_FALSE(ScreenHas(" Change: ")) << Dump();
        EXPECT_NE(Console().Text(1, 21, 38).find("..R."), std::string::npos) << Dump();
        Keys({frame::keys::ALT_F, 'a'});
    });
    DismissOpenErrorUnlessRoot(0444);
    Then([&] {
        EXPECT_TRUE(ScreenHas(" Attr : ..R. ")) << Dump();
        Keys({'r', RETURN});
    });
    Then([&] {
        EXPECT_NE(Console().Text(1, 21, 38).find("...."), std::string::npos) << Dump();
        Keys({ESC});
    });
    frame::PanelRun(frame::kInitialRunMode, 3, &dir, &dir);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u);
    EXPECT_TRUE(SameTime(StatOf(path).st_mtim, SampleTime()));
}

}  // namespace
