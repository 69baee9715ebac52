// Plain file access over POSIX descriptors.
#include "platform/plain_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/child_process.hpp"
#include "platform/regular_file.hpp"

namespace platform {

namespace {

// Must run right after the failed call, before another call changes errno. ENOENT is taken as a
// missing file, not a missing path.
OsError LastError() {
    return OsErrorFromErrno(errno);
}

}  // namespace

// Closing a file that is not open counts as success.
OsError CloseFile(PlainFile& file) {
    if (!file.IsOpen()) return OsError::NoError;
    const int result = ::close(file.Release());
    // EINTR after close leaves the descriptor closed on Linux; only a real error counts.
    return result == 0 || errno == EINTR ? OsError::NoError : LastError();
}

OsError OpenRegularForReading(std::string_view path, PlainFile& file, FileFacts* facts) {
    const int fd = OpenRegularFile(std::string(path));
    if (fd < 0) return errno == ENOENT ? OsError::FileNotFound : LastError();
    // The caller's file is replaced only after the facts were read, so a failure leaves it as it
    // was.
    PlainFile opened(fd);
    FileFacts opening;
    const OsError error = StatOpenFile(fd, facts ? *facts : opening);
    if (error != OsError::NoError) return error;
    file = std::move(opened);
    return OsError::NoError;
}

// Success with got below count means end of file: for 100 bytes wanted, reads of 60 and then 0
// give NoError and 60. After an error, got still holds what was read before it.
OsError ReadFull(const PlainFile& file, char* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    while (got < count) {
        const ssize_t n = ::read(file.Get(), buffer + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return OsError::NoError;
}

// Short writes are continued from where they stopped. On failure, written tells how many bytes had
// gone out.
OsError WriteAll(const PlainFile& file, const char* data, std::size_t count, std::size_t& written) {
    written = 0;
    while (written < count) {
        const ssize_t n = ::write(file.Get(), data + written, count - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (n == 0) return OsError::DiskFull;
        written += static_cast<std::size_t>(n);
    }
    return OsError::NoError;
}

OsError OpenOutput(std::string_view path, bool create, PlainFile& file) {
    const std::string name(path);
    // Names under /dev/ are never created, so a mistyped device gives an error instead of a
    // regular file.
    const bool mayCreate = create && name.rfind("/dev/", 0) != 0;
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    if (mayCreate) flags |= O_CREAT;
    // A device that is not ready must not hang the opening; writes block as usual afterwards.
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    PlainFile opened(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return LastError();
    if (S_ISDIR(st.st_mode)) return OsError::AccessDenied;
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) {
        status &= ~O_NONBLOCK;
        // Existing content is kept, as nothing truncates the file, and each write goes to its end.
        if (S_ISREG(st.st_mode)) status |= O_APPEND;
        ::fcntl(fd, F_SETFL, status);
    }
    file = std::move(opened);
    return OsError::NoError;
}

CommandPipe::~CommandPipe() {
    if (pid_ > 0) Finish();
}

OsError CommandPipe::Start(const std::string& command) {
    int fds[2];
    // Close-on-exec keeps the write end out of other programs started meanwhile; a copy there
    // would keep the command from seeing end of input.
    if (::pipe2(fds, O_CLOEXEC) != 0) return LastError();
    PlainFile readEnd(fds[0]);
    PlainFile writeEnd(fds[1]);
    // The result is itself an errno value, so it is mapped directly and not through LastError.
    const int failed = StartCommandFeeding(command, readEnd.Get(), pid_);
    if (failed != 0) return OsErrorFromErrno(failed);
    input_ = std::move(writeEnd);
    return OsError::NoError;
}

OsError CommandPipe::Write(const char* data, std::size_t count, std::size_t& written) {
    // A command that ended early must give a write error, not SIGPIPE.
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved);
    // With SIGPIPE ignored, a closed read end gives EPIPE, which becomes BrokenPipe. The signal
    // setting is process-wide, hence restored right after.
    const OsError error = WriteAll(input_, data, count, written);
    ::sigaction(SIGPIPE, &saved, nullptr);
    return error;
}

bool CommandPipe::Finish() {
    // The command sees end of input only once this end is closed; waiting first could hang both
    // sides.
    input_.Close();
    if (pid_ <= 0) return false;
    const int status = WaitForChild(pid_);
    // Marks the child as waited for: the destructor skips it and a second call returns false.
    pid_ = -1;
    return status == 0;
}

}  // namespace platform
