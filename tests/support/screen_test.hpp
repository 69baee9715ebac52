// Whole-screen tests: a fresh headless console and screen for every test, scripted keys, and
// assertions that compare rectangles of the screen with expected text and attributes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_console.hpp"

namespace testsupport {

// The key record that makes ReadKey return this KeyCode.
platform::KeyEvent KeyEventFromCode(int code);

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { StartScreen(80, 25); }
    void TearDown() override;

    // A new headless console of this size and a screen set up on it.
    void StartScreen(int cols, int rows);
    platform::HeadlessConsole& Console() { return *console_; }

    // Queues keys by KeyCode, or the characters of a text.
    void Keys(std::initializer_list<int> codes);
    void Type(std::string_view text);
    // Queues a click at a 0-based cell: the press of these buttons afterMs after the input before
    // it, and the release 10 ms later.
    void Click(int col, int row, std::uint32_t afterMs = 1000, std::uint8_t buttons = platform::kMouseLeft,
               std::uint16_t shift = 0);
    // Forgets the mouse areas and the clicks so far, so that the next click starts afresh.
    static void ForgetClicks();

    // The rows of the screen from (col, row) on, each as wide as the longest expected line.
    ::testing::AssertionResult Shows(int col, int row, const std::vector<std::string>& lines);
    // Every cell of the rectangle has this attribute.
    ::testing::AssertionResult AttrIs(int col, int row, int width, int height, std::uint8_t attr);
    std::string Dump() const;
    // Runs check once, the next time the program waits for input that the script does not have
    // (a box waiting for its answer); check usually inspects the screen and queues the answer.
    void AtNextWait(std::function<void()> check);

private:
    platform::HeadlessConsole* console_ = nullptr;
};

}  // namespace testsupport
