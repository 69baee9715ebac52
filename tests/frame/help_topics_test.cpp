// F1 in the dialogs of the panel commands shows the command's help topic.
#include <functional>
#include <string>

#include "frame/commands.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "tests/support/panel_run_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;

class HelpTopicsTest : public testsupport::PanelRunFixture {
protected:
    void SetUp() override {
        PanelRunFixture::SetUp();
        dir_.File("a.txt", 10);
        frame::Setup().options[1] = 1;  // ask before ending
        frame::Setup().panelLayout = 3;
        menus::SetHelpFile(settings_ / "quilldeck.hlp");
        input::SetHelpHandler(menus::ShowHelp);
    }
    void TearDown() override {
        input::SetHelpHandler(nullptr);
        PanelRunFixture::TearDown();
    }
    // F1 at the next wait shows the help window with this title.
    void ThenHelpShows(int topic) {
        Then([this] { Keys({F1}); });
        Then([this, topic] {
            EXPECT_NE(Console().Text(2).find("HELP " + std::to_string(topic) + "─"), std::string::npos) << Dump();
            Keys({ESC});  // ends the help at its first pause
        });
    }
    void Run() { RunPanels(dir_.Path().string(), dir_.Path().string()); }

    testsupport::TempDir dir_{"qd-topics"};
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
