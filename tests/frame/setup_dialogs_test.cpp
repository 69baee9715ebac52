// The Setup dialogs on the whole screen, reached through the menus of a real panel run: what
// each shows, what it stores in the live settings, what it asks the command loop to do, and
// what " ^Save setup " writes.
#include "frame/setup_dialogs.hpp"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "companions/companion_files.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "platform/drives.hpp"
#include "platform/program_path.hpp"
#include "screen/video.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;
frame::SetupRecord& S() { return frame::Setup(); }
using frame::keys::ALT_S;
constexpr int ALT_T = frame::keys::ALT_T;

class SetupDialogsTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = platform::CurrentDirectory();
        dir_.File("a.txt", 10);
        dir_.Directory("sub");
        S() = frame::SetupRecord{};
        for (auto& option : S().options) option = 0;
        S().options[1] = 1;  // ask before ending
        S().panelLayout = 3;
        S().screenSaverMinutes = 5;
        S().printerPort = 1;
        screen::LoadColourDefaults(0);
        frame::SetSettingsPath(settingsFile_);
        frame::InstallMissingCompanions(settingsFile_);
        menus::SetHelpFile(settings_ / "quilldeck.hlp");
        input::SetHelpHandler(menus::ShowHelp);
        Console().OnStarved([this] { NextStep(); });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        input::SetHelpHandler(nullptr);
        screen::Screen().modeChosen = false;
        platform::SetCurrentDirectory(saved_);
        ScreenTest::TearDown();
    }
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // Ends the run: Esc and Yes at the exit question.
    void ThenQuit() {
        Then([this] { Keys({ESC}); });
        Then([this] {
            EXPECT_NE(Dump().find(" Exit QUILLDECK ? "), std::string::npos) << Dump();
            Keys({'y'});
        });
    }
    void KeysOf(const std::vector<int>& keys) {
        for (int key : keys) Keys({key});
    }
    bool Has(const std::string& text) const { return Dump().find(text) != std::string::npos; }
    int Run() {
        const std::string path = dir_.Path().string();
        const int result = frame::PanelRun(frame::kInitialRunMode, S().panelLayout, &path, &path);
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps did not run";
        steps_.clear();
        return result;
    }
    std::vector<char> SettingsBytes() const {
        std::ifstream in(settingsFile_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testsupport::TempDir dir_{"qd-setup"};
    testsupport::TempDir settings_{"qd-settings"};
    std::string settingsFile_ = settings_ / "quilldeck.SET";

private:
    void NextStep() {
        if (steps_.empty()) {
            ADD_FAILURE() << "the panels wait for a key no step gives\n" << Dump();
            Keys({ESC, ESC, ESC, 'y'});
            return;
        }
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }
    std::deque<std::function<void()>> steps_;
    std::string saved_;
};

// Each choice: the keys that open it, what it shows preselected, the keys that choose, the field
// it changes and whether the screen is rebuilt (the run ends with the restart).
struct ChoiceCase {
    const char* name;
    std::vector<int> open;
    const char* highlighted;  // the preselected item
    std::vector<int> choose;
    std::function<int()> field;
    int expected;
    bool restart;
};

TEST_F(SetupDialogsTest, ChoicesStoreTheirValueAndQueueTheirFollowUp) {
    const std::vector<ChoiceCase> cases = {
        {"display mode", {ALT_S, 'M'}, "Two filelists", {'S'}, [] { return int(S().panelLayout); }, 0, true},
        {"display mode tree", {ALT_S, 'M'}, "Two filelists", {'F'}, [] { return int(S().panelLayout); }, 1, true},
        {"command window", {ALT_T, 'A'}, "With command window", {DOWN, RETURN},
         [] { return int(S().commandWindowOff); }, 1, true},
        {"file display", {ALT_T, 'Y'}, "Short file display", {'F'}, [] { return int(S().fileDisplay); }, 2, false},
        {"video mode", {ALT_T, 'M'}, " 80 * 25", {DOWN, DOWN, DOWN, RETURN}, [] { return int(S().videoMode); }, 3,
         true},
        {"sort unsorted", {ALT_T, 'O'}, "Alphabetic", {'U'}, [] { return int(S().sortMode); }, 5, false},
        {"file display kept on Esc", {ALT_T, 'Y'}, "Short file display", {ESC},
         [] { return int(S().fileDisplay); }, 0, false},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        S().panelLayout = 3;
        S().commandWindowOff = 0;
        S().fileDisplay = 0;
        S().videoMode = 0;
        S().sortMode = 0;
        Then([&] { KeysOf(c.open); });
        Then([&] {
            // The preselected item is drawn in the pulldown line colour.
            const std::string dump = Dump();
            bool found = false;
            for (int row = 0; row < 25 && !found; ++row) {
                const std::size_t col = Console().Text(row).find(c.highlighted);
                found = col != std::string::npos &&
                        AttrIs(static_cast<int>(col), row, 1, 1, screen::Colour(screen::ColourSlot::pulldownLine));
            }
            EXPECT_TRUE(found) << dump;
            KeysOf(c.choose);
        });
        if (!c.restart) ThenQuit();
        EXPECT_EQ(Run(), c.restart ? frame::kRunRestart : 27);
        EXPECT_EQ(c.field(), c.expected);
    }
    EXPECT_TRUE(screen::Screen().modeChosen);  // the restart asks the terminal for the mode
    EXPECT_EQ(screen::Screen().videoMode, 3);
}

}  // namespace
