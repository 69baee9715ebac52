// The running panels for the selected-entries commands: two lists on src and dst of a temporary
// directory, steps queued for the coming waits, and the names the lists show.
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

class SelectionCommandsTest : public FileOpsTest {
  protected:
    void SetUp() override {
        FileOpsTest::SetUp();
        saved_ = platform::CurrentDirectory();
        Write("src/tree/.config/x", "x");
        Write("src/tree/own", "own");
        Write("src/a.txt", "a");
        Write("src/b.txt", "b");
        Write("src/c.txt", "c");
        dir_.Directory("dst");
        frame::Setup().options[1] = 1;
        frame::Setup().panelLayout = 3;
        left_ = Path("src");
        right_ = Path("dst");
        fileops::DestinationBuffer().clear();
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
    void ThenType(const std::string& text) {
        Then([this, text] {
            Type(text);
            Keys({input::RETURN});
        });
    }
    void RunAndQuit() {
        Then([this] { Keys({input::ESC}); });
        ThenAnswer(" Exit QUILLDECK ? ", {'y'});
        Steps(std::move(steps_));
        EXPECT_EQ(frame::PanelRun(frame::kInitialRunMode, 3, &left_, &right_), 27);
    }
    // The name column of a list, rows 1 to 8.
    std::string ListNames(int col) {
        std::string names;
        for (int row = 1; row <= 8; ++row) names += Console().Text(col, row, 12) + "|";
        return names;
    }
    bool LeftShows(const std::string& name) { return ListNames(1).find(name) != std::string::npos; }
    bool RightShows(const std::string& name) { return ListNames(41).find(name) != std::string::npos; }

    testsupport::TempDir settings_{"qd-settings"};
    std::string left_;
    std::string right_;

  private:
    std::vector<std::function<void()>> steps_;
    std::string saved_;
};

}  // namespace testsupport
