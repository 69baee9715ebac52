// The console in use.
#include "platform/console.hpp"

#include "platform/headless_console.hpp"

namespace platform {

namespace {
// Keeps one owned console in a static built at first use, which InstallConsole replaces.
std::unique_ptr<Console>& Slot() {
    static std::unique_ptr<Console> console = std::make_unique<HeadlessConsole>(80, 25);
    return console;
}
}  // namespace

Console& ActiveConsole() { return *Slot(); }

std::unique_ptr<Console> InstallConsole(std::unique_ptr<Console> console) {
    // After the swap the parameter owns the previous console.
    Slot().swap(console);
    return console;
}

}  // namespace platform
