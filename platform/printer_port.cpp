// Printer output to a device, a file or a program. Writes into a program that has ended must not
// end this process with SIGPIPE: the signal is blocked around the write and taken back if raised.
#include "platform/printer_port.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/process_info.hpp"

namespace platform {

namespace {

// Blocks SIGPIPE for the guarded writes and discards one that they raised.
class PipeSignalGuard {
  public:
    PipeSignalGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~PipeSignalGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec none{0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

  private:
    sigset_t old_{};
};

}  // namespace

PrinterPort::~PrinterPort() {
    (void)Close();
}

OsError PrinterPort::Open(int port) {
    (void)Close();
    std::string target;
    if (EnvironmentValue(("QD_LPT" + std::to_string(port)).c_str(), target) && !target.empty()) {
        if (target.front() == '|') {
            PipeSignalGuard guard;
            pipe_ = popen(target.c_str() + 1, "w");
            return pipe_ ? OsError::NoError : OsErrorFromErrno(errno);
        }
        fd_ = open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
        return fd_ >= 0 ? OsError::NoError : OsErrorFromErrno(errno);
    }
    device_ = true;
    fd_ = open(("/dev/lp" + std::to_string(port - 1)).c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return fd_ >= 0 ? OsError::NoError : OsErrorFromErrno(errno);
}

bool PrinterPort::Write(std::string_view data) {
    if (pipe_) {
        PipeSignalGuard guard;
        return std::fwrite(data.data(), 1, data.size(), pipe_) == data.size() && std::fflush(pipe_) == 0;
    }
    if (fd_ < 0) return false;
    while (!data.empty()) {
        const ssize_t n = write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool PrinterPort::Close() {
    bool ok = true;
    if (pipe_) {
        PipeSignalGuard guard;
        const int status = pclose(pipe_);
        ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pipe_ = nullptr;
    }
    if (fd_ >= 0) ok = close(fd_) == 0 && ok;
    fd_ = -1;
    device_ = false;
    return ok;
}

}  // namespace platform
