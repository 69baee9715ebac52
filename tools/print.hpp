// Printing: a file's bytes go unchanged to a printer port, followed by one form feed. Port LPTn is
// the device /dev/lp(n-1), or what the environment variable QD_LPTn names: a file, or "|command"
// to pipe into.
#pragma once

#include <string>
#include <string_view>

#include "platform/plain_file.hpp"

namespace tools {

// An open printer port: a device or file, or the input of a command.
class PrinterOutput {
  public:
    // Opens port n where PrinterTarget sends it; false when it cannot be opened.
    bool OpenPort(int port);
    bool Write(const char* data, std::size_t count);
    bool Write(std::string_view data) { return Write(data.data(), data.size()); }
    // Closes the output: false when the last data did not arrive or the command failed.
    bool Close();
    const std::string& Target() const { return target_; }

  private:
    std::string target_;
    bool piped_ = false;
    platform::PlainFile file_;
    platform::CommandPipe pipe_;
};

// The printer port in use: the setting when it lies from 1 to 8; otherwise 1, stored back.
int PrinterPort();
// Where port n writes to: QD_LPTn when set (a file, or "|command"), else /dev/lp(n-1).
std::string PrinterTarget(int port);

// Prints a file to the port of the settings. Returns 1 when the user cancelled, else 0 (failures
// show their message). A printer device is never created; a file named by QD_LPTn is created
// when missing and appended to; a command that fails or exits with an error shows " Write error ! ".
[[nodiscard]] int PrintFile(std::string_view path);

// The print command of the panels: asks "Print '%s' ? " (No preselected) and prints on Yes.
// Returns PrintFile's result, 0 when not asked to print.
int AskAndPrint(std::string_view name);

}  // namespace tools
