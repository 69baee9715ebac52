// F1 in the dialogs of the panel commands shows the command's help topic.
#include <functional>
#include <string>

#include "companions/companion_files.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "platform/drives.hpp"
#include "tests/support/script_steps.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;

class HelpTopicsTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = platform::CurrentDirectory();
        dir_.File("a.txt", 10);
        frame::Setup() = frame::SetupRecord{};
        for (auto& option : frame::Setup().options) option = 0;
        frame::Setup().options[1] = 1;  // ask before ending
        frame::Setup().panelLayout = 3;
        frame::SetSettingsPath(settings_.Path() / "quilldeck.SET");
        frame::InstallMissingCompanions(settings_.Path() / "quilldeck.SET");
        menus::SetHelpFile(settings_ / "quilldeck.hlp");
        input::SetHelpHandler(menus::ShowHelp);
        Console().OnStarved([this] { NextStep(); });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        input::SetHelpHandler(nullptr);
        platform::SetCurrentDirectory(saved_);
        ScreenTest::TearDown();
    }
    void Then(std::function<void()> step) { script_.Then(std::move(step)); }
    // F1 at the next wait shows the help window with this title.
    void ThenHelpShows(int topic) {
        Then([this] { Keys({F1}); });
        Then([this, topic] {
            EXPECT_NE(Console().Text(2).find("HELP " + std::to_string(topic) + "─"), std::string::npos) << Dump();
            Keys({ESC});  // ends the help at its first pause
        });
    }
    void Run() {
        const std::string path = dir_.Path().string();
        frame::PanelRun(frame::kInitialRunMode, 3, &path, &path);
        EXPECT_EQ(script_.Left(), 0u) << " steps did not run";
    }

    testsupport::TempDir dir_{"qd-topics"};
    testsupport::TempDir settings_{"qd-settings"};

private:
    void NextStep() { script_.Next(Dump(), [this] { Keys({ESC, 'y'}); }); }
    testsupport::ScriptSteps script_;
    std::string saved_;
};

TEST_F(HelpTopicsTest, DialogsOfTheCommandsShowTheirTopics) {
    ThenHelpShows(500);
    Then([this] { Keys({frame::keys::ALT_F, 'K'}); });  // File mas^k
    ThenHelpShows(66);
    Then([this] { Keys({ESC}); });
    Then([this] { Keys({frame::keys::PAD_PLUS}); });  // select
    ThenHelpShows(69);
    Then([this] { Keys({ESC}); });
    ThenHelpShows(500);
    // Directory > Compare files and File differences on the selected a.txt.
    Then([this] { Keys({DOWN, INS, frame::keys::ALT_R, 'f'}); });
    ThenHelpShows(89);
    Then([this] { Keys({ESC}); });
    Then([this] { Keys({frame::keys::ALT_R, 'i'}); });
    ThenHelpShows(90);
    Then([this] { Keys({ESC}); });
    Then([this] { Keys({ESC}); });
    ThenHelpShows(60);
    Then([this] { Keys({'y'}); });
    Run();
}

}  // namespace
