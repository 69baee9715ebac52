// The running panels for the file commands: two lists on directories of a temporary directory,
// steps queued for the coming waits, and the names the lists show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "companions/companion_files.hpp"
#include "fileops/entry_commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/startup.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "tests/fileops/fileops_test.hpp"

namespace testsupport {

class PanelCommandsTest : public FileOpsTest {
  protected:
    void SetUp() override {
        FileOpsTest::SetUp();
        saved_ = platform::CurrentDirectory();
        // Every test starts from the same settings, whatever an earlier test of the process left.
        frame::Setup() = frame::SetupRecord{};
        frame::Setup().options[1] = 1;  // ask before ending
        frame::Setup().panelLayout = 3;
        frame::SetSettingsPath(settings_ / "quilldeck.SET");
        frame::InstallMissingCompanions(settings_ / "quilldeck.SET");
    }
    void TearDown() override {
        platform::SetCurrentDirectory(saved_);
        FileOpsTest::TearDown();
    }
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    void ThenAnswer(const std::string& text, std::vector<int> keys) {
        Then([this, text, keys] { Expect(text, keys); });
    }
    void ThenType(const std::string& text, int end = input::RETURN) {
        Then([this, text, end] {
            Type(text);
            Keys({end});
        });
    }
    // Runs the steps on the panels of left and right, then ends with Esc and Yes at the exit question.
    void RunAndQuit(const std::string& left, const std::string& right) {
        Then([this] { Keys({input::ESC}); });
        ThenAnswer(" Exit QUILLDECK ? ", {'y'});
        Steps(std::move(steps_));
        EXPECT_EQ(frame::PanelRun(frame::kInitialRunMode, 3, &left, &right), 27);
    }
    // The name column of a list, rows 1 to 8.
    std::string ListNames(int col) {
        std::string names;
        for (int row = 1; row <= 8; ++row) names += Console().Text(col, row, 12) + "|";
        return names;
    }

    TempDir settings_{"qd-settings"};

  private:
    std::vector<std::function<void()>> steps_;
    std::string saved_;
};

class SelectionCommandsTest : public PanelCommandsTest {
  protected:
    void SetUp() override {
        PanelCommandsTest::SetUp();
        Write("src/tree/.config/x", "x");
        Write("src/tree/own", "own");
        Write("src/a.txt", "a");
        Write("src/b.txt", "b");
        Write("src/c.txt", "c");
        dir_.Directory("dst");
        left_ = Path("src");
        right_ = Path("dst");
        fileops::DestinationBuffer().clear();
    }
    void RunAndQuit() { PanelCommandsTest::RunAndQuit(left_, right_); }
    bool LeftShows(const std::string& name) { return ListNames(1).find(name) != std::string::npos; }
    bool RightShows(const std::string& name) { return ListNames(41).find(name) != std::string::npos; }

    std::string left_;
    std::string right_;
};

}  // namespace testsupport
