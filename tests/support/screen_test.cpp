/*
 * Puts a screen on a headless console, feeds it scripted input and compares what it shows.
 * StartScreen gives the console to the platform layer and keeps a plain pointer, which the input
 * and assertion helpers use. That pointer is replaced at each StartScreen, so references from
 * Console() must not be kept across one.
 */
#include "tests/support/screen_test.hpp"

#include <memory>

#include "input/keys.hpp"
#include "platform/text.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace testsupport {

// Splits a key code into character, scan code and shift state by its range. 0x13B becomes scan
// 0x3B without a character, and 0x403 becomes character 3 with Ctrl. Codes outside the ranges pass
// as plain characters.
platform::KeyEvent KeyEventFromCode(int code) {
    platform::KeyEvent key;
    if (code >= input::KEY_UNICODE_BASE) {
        key.character = static_cast<char32_t>(code - input::KEY_UNICODE_BASE);
    } else if (code == 0x372A || code == 0x4A2D || code == 0x4E2B) {
        // These three carry both parts: 0x4A2D gives character 0x2D and scan 0x4A.
        key.character = static_cast<char32_t>(code & 0xFF);
        key.scan = static_cast<std::uint8_t>(code >> 8);
    } else if (code >= 0x400 && code < 0x500) {
        key.character = static_cast<char32_t>(code - 0x400);
        key.shift = platform::kShiftCtrl;
    } else if (code >= 0x100 && code < 0x200) {
        key.scan = static_cast<std::uint8_t>(code - 0x100);
    } else {
        key.character = static_cast<char32_t>(code);
    }
    return key;
}

void ScreenTest::StartScreen(int cols, int rows) {
    while (screen::CurrentWindow()) screen::DestroyWindow();  // windows of an earlier screen
    auto console = std::make_unique<platform::HeadlessConsole>(cols, rows);
    console_ = console.get();
    platform::InstallConsole(std::move(console));
    screen::ScreenState& s = screen::Screen();
    // Screen state outlives the console, so a deferral or offscreen bracket left open by an
    // earlier screen has to be cleared before InitScreen.
    s.refreshDeferral = 0;
    s.videoMode = -1;
    screen::EndOffscreen();
    screen::InstallMouseAreas(nullptr);
    input::ResetKeyboardState();
    screen::InitScreen(true);
}

void ScreenTest::TearDown() {
    while (screen::CurrentWindow()) screen::DestroyWindow();
    // Input nobody read means the program took another path than the script, so it counts as a
    // failure.
    if (console_ && console_->ScriptLeft() > 0) {
        ADD_FAILURE() << console_->ScriptLeft() << " scripted inputs were not read";
    }
}

void ScreenTest::Keys(std::initializer_list<int> codes) {
    for (int code : codes) console_->PushKey(KeyEventFromCode(code));
}

void ScreenTest::Type(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        // DecodeUtf8 moves pos past the character, which is what advances this loop.
        const char32_t ch = platform::DecodeUtf8(text, pos);
        console_->PushKey(platform::KeyEvent{ch, 0, 0});
    }
}

void ScreenTest::Click(int col, int row, std::uint32_t afterMs, std::uint8_t buttons, std::uint16_t shift) {
    console_->PushMouse(platform::MouseEvent{col, row, buttons, 0, false, shift, 0}, afterMs);
    console_->PushMouse(platform::MouseEvent{col, row, 0, 0, false, shift, 0}, 10);
}

void ScreenTest::ForgetClicks() {
    screen::MouseState& m = screen::Mouse();
    m.areas = nullptr;
    // No cell has position -1, so the next press cannot match the last one.
    m.lastCol = m.lastRow = -1;
    for (bool& held : m.held) held = false;
}

::testing::AssertionResult ScreenTest::Shows(int col, int row, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int width = 0;
        // Wide characters take two columns, so the width to read is summed per character for each
        // expected line.
        for (char32_t ch : platform::FromUtf8(lines[i])) width += platform::CharWidth(ch);
        const std::string actual = console_->Text(col, row + static_cast<int>(i), width);
        if (actual != lines[i]) {
            return ::testing::AssertionFailure() << "row " << row + static_cast<int>(i) << " from column " << col
                                                 << ": expected \"" << lines[i] << "\", got \"" << actual
                                                 << "\"\n" << Dump();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ScreenTest::AttrIs(int col, int row, int width, int height, std::uint8_t attr) {
    for (int r = row; r < row + height; ++r) {
        for (int c = col; c < col + width; ++c) {
            if (console_->Attr(c, r) != attr) {
                char buffer[96];
                std::snprintf(buffer, sizeof buffer, "cell (%d,%d) has attribute 0x%02X, expected 0x%02X", c, r,
                              console_->Attr(c, r), attr);
                return ::testing::AssertionFailure() << buffer << "\n" << Dump();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

void ScreenTest::AtNextWait(std::function<void()> check) {
    console_->OnStarved([this, check = std::move(check)] {
        // Clearing the callback destroys the lambda that holds check, so a local copy must exist
        // first. Clearing before the call also lets check register a new callback.
        auto keep = check;
        console_->OnStarved(nullptr);
        keep();
    });
}

std::string ScreenTest::Dump() const {
    std::string out;
    for (int r = 0; r < console_->Rows(); ++r) out += "|" + console_->Text(r) + "|\n";
    return out;
}

}  // namespace testsupport
