// Whole-screen tests of the running program: steps that run one by one as the program waits for
// keys the script does not have, the working directory put back afterwards, and the panels on real
// directories with fresh settings whose settings file (and companion files) live in a private
// directory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "input/keys.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/script_steps.hpp"
#include "tests/support/temp_dir.hpp"

namespace testsupport {

class ScriptedScreenTest : public ScreenTest {
  protected:
    // stopKeys end the program when it waits for a key and no step is left.
    explicit ScriptedScreenTest(std::vector<int> stopKeys) : stopKeys_(std::move(stopKeys)) {}
    void SetUp() override;
    // The working directory back as it was.
    void TearDown() override;

    // Each step runs the next time the program waits for a key the script does not have.
    void Then(std::function<void()> step) { script_.Then(std::move(step)); }
    std::size_t StepsLeft() const { return script_.Left(); }
    // Queues these keys in turn.
    void KeysOf(const std::vector<int>& keys);

  private:
    ScriptSteps script_;
    std::vector<int> stopKeys_;
    std::string saved_;
};

class PanelRunFixture : public ScriptedScreenTest {
  protected:
    // With companions, the companion files are put beside the settings file as start-up puts them.
    explicit PanelRunFixture(std::vector<int> stopKeys = {input::ESC, 'y'}, bool companions = true)
        : ScriptedScreenTest(std::move(stopKeys)), companions_(companions) {}
    // Every setting zero, every option off, and the settings file in settings_.
    void SetUp() override;

    std::string SettingsFile() const { return settings_ / "quilldeck.SET"; }
    // The panels on left and right until the program ends; every step has run by then.
    int RunPanels(const std::string& left, const std::string& right, int layout = 3);

    TempDir settings_{"qd-settings"};

  private:
    bool companions_;
};

}  // namespace testsupport
