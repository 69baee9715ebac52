// The printer ports: LPTn is the device /dev/lp(n-1), or what the environment variable QD_LPTn
// names: a file, which printing appends to, or "|command", a program that gets the text on its
// standard input (for example "|lp -d office").
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/os_error.hpp"

namespace platform {

class PrinterPort {
  public:
    PrinterPort() = default;
    ~PrinterPort();
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    [[nodiscard]] OsError Open(int port);
    // The line end the port's receiver expects: CR LF for the device, LF for a file or a program.
    std::string_view LineEnd() const { return device_ ? "\r\n" : "\n"; }
    // False when the receiver took not all of it (a program that ended counts as a failure).
    [[nodiscard]] bool Write(std::string_view data);
    // Ends the output; false when it could not be completed.
    [[nodiscard]] bool Close();

  private:
    int fd_ = -1;
    std::FILE* pipe_ = nullptr;
    bool device_ = false;
};

}  // namespace platform
