// Archive panels on the whole headless screen, opened from a directory panel with Enter: a ZIP
// with many over-long member names warns once and can be stopped with Esc; member names are shown
// in their case, with a visible mark for a NUL byte, and unsafe paths are listed as they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "archive/member_name.hpp"
#include "companions/companion_files.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "tests/archive/archive_test_support.hpp"
#include "tests/archive/zip_builder.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace archive {
namespace {

using namespace input;

// The panels on a directory that holds one archive; each step runs when the program waits for a
// key the script does not have.
class ArchiveScreenTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = platform::CurrentDirectory();
        savedSettings_ = frame::SettingsPath();
        frame::Setup() = frame::SetupRecord{};
        for (auto& option : frame::Setup().options) option = 0;
        frame::Setup().options[1] = 1;  // ask before ending
        frame::Setup().panelLayout = 3;
        path_ = dir_.Path().string();
        frame::SetSettingsPath(settings_ / "quilldeck.SET");
        frame::InstallMissingCompanions(settings_ / "quilldeck.SET");
        Console().OnStarved([this] { NextStep(); });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        platform::SetCurrentDirectory(saved_);
        frame::SetSettingsPath(savedSettings_);
        ScreenTest::TearDown();
    }
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // Opens the archive (the only file, so the last entry), runs the steps, the last of which
    // leaves the archive panel with Esc, and ends the run.
    void Run() {
        Keys({END, RETURN});
        Then([this] { Keys({ESC}); });
        Then([this] {
            EXPECT_NE(Dump().find(" Exit QUILLDECK ? "), std::string::npos) << Dump();
            Keys({'y'});
        });
        frame::PanelRun(frame::kInitialRunMode, 3, &path_, &path_);
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps did not run";
    }
    // The left panel's rows below its frame, as many as asked for.
    std::vector<std::string> LeftRows(int count) {
        std::vector<std::string> rows;
        for (int row = 1; row <= count; ++row) rows.push_back(Console().Text(1, row, 38));
        return rows;
    }
    // The first status line of the left panel: the entry under the cursor.
    std::string LeftStatus() { return Console().Text(1, 20, 38); }

    testsupport::TempDir dir_{"qd-archive-screen"};
    testsupport::TempDir settings_{"qd-archive-settings"};
    std::string path_;

  private:
    void NextStep() {
        if (steps_.empty()) {
            ADD_FAILURE() << "the panels wait for a key no step gives\n" << Dump();
            Keys({ESC, 'y'});
            return;
        }
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }
    std::deque<std::function<void()>> steps_;
    std::string saved_;
    std::string savedSettings_;
};

// 65 535 members whose names are longer than a list keeps, distinct in their first characters.
void WriteHostileZip(const std::string& path) {
    std::vector<Member> members;
    members.reserve(65535);
    for (int i = 0; i < 65535; ++i) members.push_back({std::to_string(100000 + i) + std::string(300, 'x'), 1});
    WriteBytes(path, BuildZip(members, false, false));
}

bool OnScreen(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST_F(ArchiveScreenTest, ManyLongNamesWarnOnceAndTheWholeArchiveIsListed) {
    WriteHostileZip(dir_ / "hostile.zip");
    Then([this] {
        EXPECT_TRUE(OnScreen(Dump(), "warning:  filename too long--truncating.")) << Dump();
        Keys({RETURN});
    });
    Then([this] { Keys({RETURN}); });  // the truncated name
    Then([this] {
        // No further box: the panel shows the archive, every member and "..".
        EXPECT_TRUE(OnScreen(Console().Text(0), "/hostile.zip/*.*")) << Dump();
        EXPECT_FALSE(OnScreen(Dump(), "warning:")) << Dump();
        EXPECT_TRUE(OnScreen(Console().Text(1, 21, 38), "/65.536")) << Dump();
        Keys({ESC});
    });
    Run();
}

TEST_F(ArchiveScreenTest, EscAndYesStopTheRead) {
    WriteHostileZip(dir_ / "hostile.zip");
    Then([this] { Keys({RETURN}); });
    Then([this] { Keys({RETURN, ESC}); });  // the second box goes, and Esc waits for the reader
    Then([this] {
        EXPECT_TRUE(OnScreen(Dump(), " Cancel operation ? ")) << Dump();
        Keys({'Y'});
    });
    Then([this] {
        // The members read before the Esc stay: ".." and the first one.
        EXPECT_TRUE(OnScreen(Console().Text(0), "/hostile.zip/*.*")) << Dump();
        EXPECT_TRUE(OnScreen(Console().Text(1, 21, 38), "/2 ")) << Dump();
        Keys({ESC});
    });
    Run();
}

TEST_F(ArchiveScreenTest, EscAndNoGoOn) {
    WriteHostileZip(dir_ / "hostile.zip");
    Then([this] { Keys({RETURN}); });
    Then([this] { Keys({RETURN, ESC}); });
    Then([this] {
        EXPECT_TRUE(OnScreen(Dump(), " Cancel operation ? ")) << Dump();
        Keys({'N'});
    });
    Then([this] {
        EXPECT_TRUE(OnScreen(Console().Text(1, 21, 38), "/65.536")) << Dump();
        Keys({ESC});
    });
    Run();
}

TEST_F(ArchiveScreenTest, NamesAsStoredWithAMarkForNul) {
    WriteBytes(dir_ / "names.zip", BuildZip({{"README", 1}, {"readme", 2}, {std::string("x\0hidden", 8), 3}, {".", 4},
                                             {"../up", 5}, {"/etc/passwd", 6}},
                                            false));
    Then([this] {
        const std::string shown = Dump();
        EXPECT_TRUE(OnScreen(shown, "README")) << shown;
        EXPECT_TRUE(OnScreen(shown, "readme")) << shown;
        EXPECT_TRUE(OnScreen(shown, "x" + std::string(kNulMark) + "hidden")) << shown;
        EXPECT_TRUE(OnScreen(shown, "../up")) << shown;
        EXPECT_TRUE(OnScreen(shown, "/etc/passwd")) << shown;
        // "..", the five members; "." is none.
        EXPECT_TRUE(OnScreen(Console().Text(1, 21, 38), "/6 ")) << shown;
        Keys({ESC});
    });
    Run();
}

}  // namespace
}  // namespace archive
