// Reads keys on the real terminal for the tmux tests and appends each KeyCode, in hex, to the file
// named by the first argument; capital Q ends it. A click anywhere on the top 20 rows gives the
// list-click code, on the last row the F5 key, as a key bar would.
#include <cstdio>
#include <memory>

#include "input/keys.hpp"
#include "platform/terminal_console.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    auto terminal = std::make_unique<platform::TerminalConsole>();
    platform::TerminalConsole* tty = terminal.get();
    if (!terminal->Start()) return 3;
    platform::InstallConsole(std::move(terminal));
    screen::InitScreen(true);
    screen::TextWindow* window = nullptr;
    (void)screen::OpenWindow(window, 1, 1, screen::Screen().screenCols, screen::Screen().screenRows, 0x07, 0x07,
                             screen::kStyleClear);
    screen::MouseArea areas[] = {
        {0, 0, 200, 19, screen::kMouseListClick, screen::kMouseListRightClick, 0},
        {0, 101, 200, 101, 0x13F, 0, 0},
        screen::kMouseAreaEnd,
    };
    screen::InstallMouseAreas(areas);
    screen::StartMouse();
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 4;
    int count = 0;
    screen::WriteField("ready", 1, 1, 20, screen::kFieldPad);
    for (;;) {
        const int key = input::ReadKey();
        if (key == 'Q') break;
        std::fprintf(out, "%x\n", key);
        std::fflush(out);
        ++count;
        screen::WriteField(screen::FormatText("keys %d last %x", count, key), 1, 1, 40, screen::kFieldPad);
    }
    std::fclose(out);
    screen::DestroyWindow(window);
    tty->Stop();
    return 0;
}
