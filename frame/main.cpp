// QUILLDECK's entry point. For now it brings up the screen, shows the program's title and asks
// before it ends; the panels come next.
#include <sys/utsname.h>

#include <cstdio>
#include <memory>
#include <string>

#include "input/keys.hpp"
#include "platform/terminal_console.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace {

constexpr const char* kTitle = " QUILLDECK 0.1 ";

std::string OsText() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    std::string release = name.release;
    const std::size_t second = release.find('.', release.find('.') + 1);
    if (second != std::string::npos) release.resize(second);
    return std::string(name.sysname) + " " + release;
}

}  // namespace

int main(int argc, char** argv) {
    bool ascii = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        for (char& c : arg) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (arg == "/ASC") ascii = true;
    }
    auto terminal = std::make_unique<platform::TerminalConsole>();
    if (!terminal->Start()) {
        std::fprintf(stderr, "quilldeck: standard input is not a terminal\n");
        return 1;
    }
    platform::InstallConsole(std::move(terminal));
    screen::InitFrameSets(ascii);
    screen::InitScreen(true);
    screen::InstallOutOfMemoryReport();
    screen::SetCursorShape(screen::CursorKind::Hidden);

    using screen::ColourSlot;
    const std::string os = OsText();
    for (;;) {
        screen::TextWindow* background = nullptr;
        screen::TextWindow* title = nullptr;
        screen::TextWindow* osWindow = nullptr;
        const int cols = screen::Screen().screenCols;
        const int rows = screen::Screen().screenRows;
        const std::uint8_t back = screen::Colour(ColourSlot::background);
        std::uint8_t swapped = static_cast<std::uint8_t>((back << 4) | (back >> 4));
        if ((back >> 4) == (back & 15)) swapped = 0x4F;
        (void)screen::OpenWindow(background, 1, 1, cols, rows, back, back, screen::kStylePattern);
        (void)screen::OpenWindow(title, 53, 2, static_cast<int>(std::string(kTitle).size()), 1, swapped, swapped, 0);
        screen::WriteField(kTitle, 1, 1, 40, 0);
        const int osWidth = static_cast<int>(os.size()) + 1;
        const std::uint8_t pulldown = screen::Colour(ColourSlot::pulldown);
        (void)screen::OpenWindow(osWindow, cols - osWidth + 1, 2, osWidth, 1, pulldown, pulldown, 0);
        screen::WriteField(os, 1, 1, osWidth, screen::kFieldPad);
        screen::MessageBox("QUILLDECK, a two-panel file manager.\n\nThe file panels are being built.");
        const int answer = screen::YesNoBox(1, " Exit QUILLDECK ? ");
        screen::DestroyWindow(osWindow);
        screen::DestroyWindow(title);
        screen::DestroyWindow(background);
        if (answer == 'Y') break;
        (void)rows;
    }
    screen::ShutdownScreen();
    return 0;
}
