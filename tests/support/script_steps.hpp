// The steps of a whole-screen test: each runs when the program waits for input that the script
// does not have yet, usually checking the screen and queueing the next keys.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace testsupport {

class ScriptSteps {
  public:
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    std::size_t Left() const { return steps_.size(); }
    // Runs the next step; without one the test fails with the screen and `stop` ends the program.
    void Next(const std::string& screen, const std::function<void()>& stop) {
        if (steps_.empty()) {
            ADD_FAILURE() << "the program waits for a key no step gives\n" << screen;
            stop();
            return;
        }
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
    }

  private:
    std::deque<std::function<void()>> steps_;
};

}  // namespace testsupport
