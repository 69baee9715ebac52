// Plain file access over POSIX descriptors.
#include "platform/plain_file.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <random>

#include "platform/regular_file.hpp"

extern char** environ;

namespace platform {

namespace {

OsError LastError() {
    return OsErrorFromErrno(errno);
}

FileFacts FactsOf(const struct stat& st) {
    FileFacts facts;
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    facts.modified = st.st_mtim;
    facts.regular = S_ISREG(st.st_mode);
    return facts;
}

std::string DirectoryPrefix(std::string_view directory) {
    std::string prefix(directory.empty() ? "." : directory);
    if (prefix.back() != '/') prefix += '/';
    return prefix;
}

}  // namespace

PlainFile& PlainFile::operator=(PlainFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

OsError PlainFile::Close() {
    if (fd_ < 0) return OsError::NoError;
    const int result = ::close(fd_);
    fd_ = -1;
    // EINTR after close leaves the descriptor closed on Linux; only a real error counts.
    return result == 0 || errno == EINTR ? OsError::NoError : LastError();
}

OsError QueryFileFacts(std::string_view path, FileFacts& facts) {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0) return LastError();
    facts = FactsOf(st);
    return OsError::NoError;
}

OsError OpenRegularForReading(std::string_view path, PlainFile& file, FileFacts* facts) {
    const int fd = OpenRegularFile(std::string(path));
    if (fd < 0) return errno == ENOENT ? OsError::FileNotFound : LastError();
    PlainFile opened(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return LastError();
    if (facts) *facts = FactsOf(st);
    file = std::move(opened);
    return OsError::NoError;
}

OsError ReadFull(const PlainFile& file, char* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    while (got < count) {
        const ssize_t n = ::read(file.Fd(), buffer + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return OsError::NoError;
}

OsError WriteAll(const PlainFile& file, const char* data, std::size_t count, std::size_t& written) {
    written = 0;
    while (written < count) {
        const ssize_t n = ::write(file.Fd(), data + written, count - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (n == 0) return OsError::DiskFull;
        written += static_cast<std::size_t>(n);
    }
    return OsError::NoError;
}

OsError CreateTemporaryIn(std::string_view directory, PlainFile& file, std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    std::mt19937 random(seed() ^ static_cast<unsigned>(::getpid()) ^ counter++);
    const std::string prefix = DirectoryPrefix(directory);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + ".qd-" + std::to_string(random() % 100000000u) + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            file = PlainFile(fd);
            path = candidate;
            return OsError::NoError;
        }
        if (errno != EEXIST) return OsErrorFromErrno(errno, ErrnoContext::Path);
    }
    return OsError::FileExists;
}

OsError RenameInto(std::string_view from, std::string_view to) {
    if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return LastError();
    return OsError::NoError;
}

OsError SyncData(const PlainFile& file) {
    if (::fsync(file.Fd()) != 0) return LastError();
    return OsError::NoError;
}

OsError SyncDirectoryNames(std::string_view directory) {
    PlainFile opened(
        ::open(std::string(directory.empty() ? "." : directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen()) return LastError();
    return SyncData(opened);
}

void DiscardFile(std::string_view path) {
    ::unlink(std::string(path).c_str());
}

OsError SetOpenFileModified(const PlainFile& file, const timespec& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    if (::futimens(file.Fd(), times) != 0) return LastError();
    return OsError::NoError;
}

OsError OpenOutput(std::string_view path, bool create, PlainFile& file) {
    const std::string name(path);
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
    if (::pipe2(fds, O_CLOEXEC) != 0) return LastError();
    PlainFile readEnd(fds[0]);
    PlainFile writeEnd(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    const int result =
        ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) return OsErrorFromErrno(result);
    pid_ = pid;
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
    const OsError error = WriteAll(input_, data, count, written);
    ::sigaction(SIGPIPE, &saved, nullptr);
    return error;
}

bool CommandPipe::Finish() {
    input_.Close();
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
