// The file commands of the panels on real directories: the root of a drive that cannot be
// entered, the re-read of the panels after a copy, and the paths of entries in global lists.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "frame/panel_selection.hpp"
#include "panels/directory.hpp"
#include "tests/toolsets/tools_fixture.hpp"

namespace {

using namespace toolstest;
using input::RETURN;

class PanelFileCommandsTest : public PanelsTest {};

TEST_F(PanelFileCommandsTest, PathsLieBelowADirectoryByWholeComponents) {
    const struct {
        const char* path;
        const char* directory;
        bool below;
    } cases[] = {
        {"/a/b", "/a/b", true},     {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false},
        {"/a/bc/d", "/a/b", false}, {"/a", "/a/b", false},    {"/x", "/", true},
        {"/", "/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame::IsSameOrBelowPath(c.path, c.directory), c.below) << c.path << " " << c.directory;
}

TEST_F(PanelFileCommandsTest, EntryPathsSplitIntoDirectoryAndName) {
    const struct {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"name.c", "", "name.c"},
        {"sub/deep/name.c", "sub/deep", "name.c"},
        {"/name.c", "/", "name.c"},  // a file in the root keeps its "/"
        {"/tmp/name.c", "/tmp", "name.c"},
    };
    for (const auto& c : cases) {
        const panels::EntryPathParts parts = panels::SplitEntryPath(c.path);
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

// A copy into a directory re-reads the other panel when it shows that directory, and not when it
// shows a directory whose name only begins the same way.
TEST_F(PanelFileCommandsTest, ACopyReReadsTheOtherPanelOnlyWhenItShowsTheDestination) {
    left_.File("f.txt", 3);
    right_.Directory("b");
    right_.Directory("bc");
    Then([this] { right_.File("b/late.txt", 1); });  // behind the panel's back
    ThenGoto("f.txt");
    for (const char* typed : {"c", ""}) {
        Then([this] { Keys({input::F5}); });
        ThenShows("Destination :", {input::END});
        Then([this, typed] {
            Type(typed);
            Keys({RETURN});
        });
        ThenShows("New name :", {RETURN});
        Then([this, typed] {
            const bool intoB = typed[0] == '\0';
            EXPECT_TRUE(fs::exists(right_.Path() / (intoB ? "b" : "bc") / "f.txt"));
            EXPECT_EQ(RowOf(41, "late ") >= 0, intoB) << Dump();
            EXPECT_EQ(RowOf(41, "f ") >= 0, intoB) << Dump();
        });
    }
    ThenQuit();
    Run(left_.Path().string(), right_ / "b");
}

// The drive's root (a volume mounted on left/vol) loses its search permission while the panel
// is in a directory below it: the root directory command says "ACCESS ERROR" and the panel stays.
// The permission holds only for a user other than root, so the panels run in a child process
// that has given up root.
TEST_F(PanelFileCommandsTest, ARootThatCannotBeEnteredSaysAccessError) {
    const std::string vol = left_ / "vol";
    const std::string inner = vol + "/inner";
    fs::create_directories(inner);
    testsupport::TempDir sys{"qd-sys"};
    platform::MountSource source;
    source.tableText = "/dev/root / ext4 rw 0 0\n/dev/qdvolume " + vol + " ext4 rw 0 0\n";
    source.sysBlockDir = sys.Path().string();
    source.labelDir = sys.Path().string();
    platform::SetMountSource(source);
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    if (geteuid() == 0) {
        for (const fs::path& top : {left_.Path(), right_.Path(), settings_.Path()}) {
            ASSERT_EQ(chown(top.c_str(), uid, static_cast<gid_t>(-1)), 0);
            for (const auto& e : fs::recursive_directory_iterator(top))
                ASSERT_EQ(lchown(e.path().c_str(), uid, static_cast<gid_t>(-1)), 0);
        }
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(uid) != 0))
            _exit(3);
        Then([this, vol] {
            ASSERT_EQ(chmod(vol.c_str(), 0), 0);  // the panel is below it already
            Keys({frame::keys::ROOT_DIRECTORY});
        });
        ThenShows("ACCESS ERROR", {RETURN});
        Then([this, inner] {
            EXPECT_NE(Dump().find(" " + inner + "/*.* "), std::string::npos) << Dump();
            Keys({input::ESC});
        });
        Run(inner, right_.Path().string());
        _exit(HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    chmod(vol.c_str(), 0755);
    platform::SetMountSource(platform::MountSource{});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
