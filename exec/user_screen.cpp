// The user screen's command line and the loop of the all-windows-off mode.
#include "exec/user_screen.hpp"

#include <algorithm>
#include <optional>

#include "exec/command_run.hpp"
#include "exec/history.hpp"
#include "frame/commands.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/console.hpp"
#include "platform/drives.hpp"
#include "platform/text.hpp"
#include "screen/video.hpp"

namespace exec {

namespace {

// Edits and runs command lines on the user screen while the windows are off. RunAllWindowsOff
// draws the prompt with Render, reads a key and, unless it ends the loop, offers it to Edit; keys
// that Edit leaves can clear the line, use the history or run the command. The text is kept as
// UTF-32, so the cursor counts code points, and becomes UTF-8 for the history, the commands and
// the terminal. Setup().allWindowsOff stays 1 while the loop runs.
constexpr std::size_t kLineMax = 260;

char32_t TypedChar(int key) {
    // Keys from 0x20 to 0xFF except 0x7F are their own code point; others carry it with 0x01000000
    // added, so 0x010020AC is U+20AC. A result of 0 means that the key types nothing.
    if (key >= 0x20 && key <= 0xFF && key != 0x7F) return static_cast<char32_t>(key);
    if (key >= 0x01000000) return static_cast<char32_t>(key - 0x01000000);
    return 0;
}

}  // namespace

bool UserScreenLine::Edit(int key) {
    if (const char32_t ch = TypedChar(key); ch != 0) {
        // A full line swallows the character; true is returned all the same, so the caller does
        // not look for another meaning of the key.
        if (text.size() < kLineMax) text.insert(text.begin() + static_cast<std::ptrdiff_t>(cursor++), ch);
        return true;
    }
    switch (key) {
        case input::BS:
            if (cursor > 0) text.erase(--cursor, 1);
            return true;
        case input::DEL:
            if (cursor < text.size()) text.erase(cursor, 1);
            return true;
        case input::LEFT:
            if (cursor > 0) --cursor;
            return true;
        case input::RIGHT:
            if (cursor < text.size()) ++cursor;
            return true;
        case input::HOME: cursor = 0; return true;
        case input::END: cursor = text.size(); return true;
        default: return false;
    }
}

std::string UserScreenLine::Render(std::string_view prompt, int cols) const {
    std::u32string line = platform::FromUtf8(prompt);
    line += U'>';
    const std::size_t at = line.size() + cursor;
    line += text;
    // One column stays free so that the terminal never wraps; the cursor stays in sight.
    const std::size_t width = static_cast<std::size_t>(std::max(cols - 1, 1));
    // With 80 columns width is 79, and at = 100 gives first = 22: the cursor lands at offset 78,
    // the last column used. As first is not greater than at, substr stays within the line.
    const std::size_t first = at >= width ? at - width + 1 : 0;
    const std::u32string shown = line.substr(first, width);
    std::string out = "\r\x1b[K" + platform::ToUtf8(shown) + "\r";
    // Left out for 0, because terminals take a count of 0 as 1 and would move the cursor.
    if (at > first) out += "\x1b[" + std::to_string(at - first) + "C";
    return out;
}

int RunAllWindowsOff(panels::FilePanel& panel) {
    platform::Console& console = platform::ActiveConsole();
    frame::Setup().allWindowsOff = 1;
    console.ShowUserScreen(true);
    UserScreenLine line;
    std::string recalled;
    const auto run = [&](const std::string& command) {
        if (command.find_first_not_of(' ') == std::string::npos) return;
        // The other panel may stand on either side in the list; without one the empty directory
        // makes "%2" insert the name.
        const panels::FilePanel* other = panel.next ? panel.next : panel.prev;
        SetPanelDirectories(panel.path, other ? other->path : "");
        ListOptions options;
        options.console = true;
        options.addToHistory = true;
        const panels::FileNode* cursor = panel.cursor;
        (void)RunCommandList(command, cursor ? std::string(cursor->entry.name) : std::string(), options);
        console.ShowUserScreen(true);
    };
    for (;;) {
        console.WriteUserText(line.Render(platform::CurrentDirectory(), screen::Screen().screenCols));
        const int key = input::ReadKey();
        if (key == input::KEY_SHIFT_CHANGE || key == input::KEY_IDLE) continue;
        if (key == frame::keys::CTRL_O || key == input::F10) break;
        if (line.Edit(key)) continue;
        if (key == input::ESC) {
            line = {};
        } else if (key == input::UP || key == input::DOWN || key == input::CTRL_E || key == frame::keys::CTRL_X) {
            // RecallHistory compares this text with the one it gave last, so an edited line starts
            // again from the newest entry.
            recalled = platform::ToUtf8(line.text);
            RecallHistory(key == input::UP || key == input::CTRL_E ? -1 : 1, recalled);
            line.text = platform::FromUtf8(recalled);
            line.cursor = line.text.size();
        } else if (key == input::RETURN) {
            const std::string command = platform::ToUtf8(line.text);
            // Cleared before the run, so the prompt is empty when the loop comes back to it.
            line = {};
            console.WriteUserText("\r\n");
            run(command);
        } else if (key == frame::keys::ALT_F8) {
            // The history's window needs the program's screen for the moment of the choice.
            console.ShowUserScreen(false);
            screen::ShowAll();
            const std::optional<std::string> chosen = SelectFromHistory(false);
            console.ShowUserScreen(true);
            if (!chosen) continue;
            // The chosen command stands on the prompt line as if typed.
            line.text = platform::FromUtf8(*chosen);
            line.cursor = line.text.size();
            console.WriteUserText(line.Render(platform::CurrentDirectory(), screen::Screen().screenCols) + "\r\n");
            line = {};
            run(*chosen);
        }
    }
    // The prompt is erased while the user screen still shows; only then does the program's screen
    // return and get its windows painted.
    console.WriteUserText("\r\x1b[K");
    frame::Setup().allWindowsOff = 0;
    console.ShowUserScreen(false);
    screen::ShowAll();
    // The same key is returned whether Ctrl-O or F10 ended the loop.
    return input::F3;
}

}  // namespace exec
