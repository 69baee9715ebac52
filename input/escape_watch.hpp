// The Esc check of long operations (directory and archive reads): the keyboard is looked at every
// few milliseconds at most, and an Esc asks " Cancel operation ? ".
#pragma once

#include <chrono>

namespace input {

class EscapeWatch {
  public:
    // True when the user pressed Esc and then answered Yes; any other waiting key stays waiting.
    bool Cancelled();

  private:
    bool looked_ = false;
    unsigned calls_ = 0;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace input
