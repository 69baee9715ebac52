// Drives the screen layer on the real terminal for the tmux tests: a framed window with a title
// and text, a message box, then a yes/no box whose answer is written to the file named by the
// first argument after the terminal has been given back.
#include <cstdio>
#include <memory>

#include "platform/terminal_console.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    auto terminal = std::make_unique<platform::TerminalConsole>();
    platform::TerminalConsole* tty = terminal.get();
    if (!terminal->Start()) return 3;
    platform::InstallConsole(std::move(terminal));
    screen::InitFrameSets(argc > 2);
    screen::InitScreen(true);
    screen::SetCursorShape(screen::CursorKind::Hidden);

    screen::TextWindow* window = nullptr;
    (void)screen::OpenWindow(window, 3, 2, 30, 6, 0x17, 0x1E,
                             screen::kStyleDouble | screen::kStyleShadow | screen::kStyleClear, " Demo ");
    screen::WriteField("Framed window", 1, 1, 20, 0);
    screen::WriteField("Wide: 日本語 ä", 1, 2, 20, 0);
    const int key = screen::MessageBox("A message box");
    const int answer = screen::YesNoBox(0, " Exit QUILLDECK ? ");
    screen::DestroyWindow(window);
    screen::ShutdownScreen();
    tty->Stop();
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "key=%d answer=%c\n", key, answer ? answer : '0');
        std::fclose(out);
    }
    return 0;
}
