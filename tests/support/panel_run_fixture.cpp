/*
 * Ties the console's starved callback to the queued steps: each wait without input runs one step,
 * and once none is left the stop keys are queued so that the program ends.
 */
#include "tests/support/panel_run_fixture.hpp"

#include "companions/companion_files.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "platform/drives.hpp"

namespace testsupport {

void ScriptedScreenTest::SetUp() {
    ScreenTest::SetUp();
    saved_ = platform::CurrentDirectory();
    Console().OnStarved([this] { script_.Next(Dump(), [this] { KeysOf(stopKeys_); }); });
}

void ScriptedScreenTest::TearDown() {
    // The callback captures this fixture, so it is removed before anything else is taken down.
    Console().OnStarved(nullptr);
    platform::SetCurrentDirectory(saved_);
    ScreenTest::TearDown();
}

void ScriptedScreenTest::KeysOf(const std::vector<int>& keys) {
    for (int key : keys) Keys({key});
}

void PanelRunFixture::SetUp() {
    ScriptedScreenTest::SetUp();
    frame::Setup() = frame::SetupRecord{};
    frame::SetSettingsPath(SettingsFile());
    if (companions_) frame::InstallMissingCompanions(SettingsFile());
}

// PanelRun returns only when the program ends, so steps must be queued beforehand.
int PanelRunFixture::RunPanels(const std::string& left, const std::string& right, int layout) {
    const int result = frame::PanelRun(frame::kInitialRunMode, layout, &left, &right);
    EXPECT_EQ(StepsLeft(), 0u) << " steps did not run";
    return result;
}

}  // namespace testsupport
