// The screen of fuzz targets that run code which draws: a headless console of 80 x 25 with the
// screen set up on it, made on first use.
#pragma once

#include <memory>

#include "platform/headless_console.hpp"
#include "screen/video.hpp"

namespace fuzzsupport {

inline platform::HeadlessConsole& FuzzConsole() {
    static platform::HeadlessConsole* console = [] {
        auto owned = std::make_unique<platform::HeadlessConsole>(80, 25);
        platform::HeadlessConsole* raw = owned.get();
        platform::InstallConsole(std::move(owned));
        screen::Screen().videoMode = -1;
        screen::InitScreen(true);
        return raw;
    }();
    return *console;
}

}  // namespace fuzzsupport
