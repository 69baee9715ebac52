// Esc during a long operation: a look at the keyboard costs a system call, so it is made at most
// every 10 ms (and the clock is read only now and then); an Esc found there brings up the Yes/No
// question.
#include "input/escape_watch.hpp"

#include "input/keys.hpp"
#include "screen/box.hpp"

namespace input {

bool EscapeWatch::Cancelled() {
    // Even the clock costs as much as a short step of a reader: it is read every 64th call.
    if (looked_ && ++calls_ % 64 != 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (looked_ && now - last_ < std::chrono::milliseconds(10)) return false;
    looked_ = true;
    last_ = now;
    if (!TakeEscape()) return false;
    return screen::YesNoBox(1, " Cancel operation ? ") == 'Y';
}

}  // namespace input
