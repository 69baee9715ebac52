// Printing a file in 1000-byte blocks to a device, a file or a command.
#include "tools/print.hpp"

#include "frame/settings.hpp"
#include "input/escape_watch.hpp"
#include "platform/plain_file.hpp"
#include "platform/process_info.hpp"
#include "screen/box.hpp"

namespace tools {

namespace {

using platform::OsError;

// Copies a file in blocks to a printer port and ends it with a form feed. PrintFile opens the
// file, then a PrinterOutput, which resolves the port to a device, a file or a command's input and
// sends every write there. OpenPort has to succeed before Write, and Close has to follow, since
// its result counts towards the success of the print.
constexpr std::size_t kPrintBlock = 1000;
constexpr char kFormFeed = 0x0C;

std::string EnvironmentName(int port) {
    return "QD_LPT" + std::to_string(port);
}

}  // namespace

bool PrinterOutput::OpenPort(int port) {
    std::string named;
    // Asked separately because PrinterTarget returns only the path, not whether it came from the
    // environment.
    const bool fromEnvironment =
        platform::EnvironmentValue(EnvironmentName(port).c_str(), named) && !named.empty();
    target_ = PrinterTarget(port);
    if (!target_.empty() && target_[0] == '|') {
        piped_ = true;
        return pipe_.Start(target_.substr(1)) == OsError::NoError;
    }
    // Only a file the user named may be created; a device path never is.
    return platform::OpenOutput(target_, fromEnvironment, file_) == OsError::NoError;
}

bool PrinterOutput::Write(const char* data, std::size_t count) {
    std::size_t written = 0;
    const OsError error =
        piped_ ? pipe_.Write(data, count, written) : platform::WriteAll(file_, data, count, written);
    return error == OsError::NoError && written == count;
}

bool PrinterOutput::Close() {
    return piped_ ? pipe_.Finish() : platform::CloseFile(file_) == OsError::NoError;
}

int PrinterPort() {
    std::uint16_t& port = frame::Setup().printerPort;
    // port refers to the settings field itself, so an out-of-range value such as 0 or 9 is
    // replaced there by 1.
    if (port == 0 || port > 8) port = 1;
    return port;
}

std::string PrinterTarget(int port) {
    std::string value;
    if (platform::EnvironmentValue(EnvironmentName(port).c_str(), value) && !value.empty()) return value;
    return "/dev/lp" + std::to_string(port - 1);
}

int PrintFile(std::string_view path) {
    platform::PlainFile file;
    if (platform::OpenRegularForReading(path, file) != OsError::NoError) {
        screen::MessageBox("File open error %s \n", std::string(path).c_str());
        return 0;
    }
    screen::TextWindow* box = nullptr;
    screen::InfoBox(box, " Printing... \n Canchel with ESC ");
    PrinterOutput printer;
    if (!printer.OpenPort(PrinterPort())) {
        screen::CloseInfoBox(box);
        screen::MessageBox("File open error %s \n", printer.Target().c_str());
        return 0;
    }
    input::EscapeWatch watch;
    char buffer[kPrintBlock];
    bool failed = false;
    int result = 0;
    for (;;) {
        std::size_t got = 0;
        if (platform::ReadFull(file, buffer, kPrintBlock, got) != OsError::NoError) {
            screen::MessageBox("Read error");
            break;
        }
        // After a failed write the rest would be lost as well: the print ends there.
        if (got > 0 && !printer.Write(buffer, got)) {
            failed = true;
            break;
        }
        // A short block means the end of the file. 2500 bytes arrive as 1000, 1000 and 500; 2000
        // bytes need a third read that gets 0 and writes nothing.
        if (got < kPrintBlock) break;
        if (watch.Cancelled()) {
            result = 1;
            break;
        }
    }
    // Sent after a cancel or a read error too, so the part already printed still ends its page;
    // only a failed write skips it.
    if (!failed && !printer.Write(&kFormFeed, 1)) failed = true;
    // Runs even after a failed write, so the output is closed on each way out of the loop.
    if (!printer.Close()) failed = true;
    screen::CloseInfoBox(box);
    if (failed) screen::MessageBox(" Write error ! ");
    return result;
}

int AskAndPrint(std::string_view name) {
    if (screen::YesNoBox(0, "Print '%s' ? ", std::string(name).c_str()) != 'Y') return 0;
    return PrintFile(name);
}

}  // namespace tools
