// Whole-file reads and atomic replacements of users' files.
#include "platform/user_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kReadBlock = 8 << 20;

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh hidden name beside target, opened exclusively; -1 and errno set on failure.
int OpenTemporaryBeside(const std::string& target, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = DirectoryOf(target) + "." + NameOf(target) + "." + std::to_string(getpid()) + "." +
                    std::to_string(counter.fetch_add(1)) + ".qdtmp";
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The extended attributes of the file at path (its DOS attribute bits, access lists) onto fd, as
// far as this process may set them.
void CopyExtendedAttributes(const std::string& path, int fd) {
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = listxattr(path.c_str(), names.data(), names.size());
    if (got <= 0) return;
    names.resize(static_cast<std::size_t>(got));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        const ssize_t length = getxattr(path.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        value.resize(static_cast<std::size_t>(length));
        const ssize_t read = getxattr(path.c_str(), name, value.data(), value.size());
        if (read < 0) continue;
        (void)fsetxattr(fd, name, value.data(), static_cast<std::size_t>(read), 0);
    }
}

void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

}  // namespace

ReadResult ReadUserFile(const std::string& path, std::string& data, const std::function<bool()>& keepGoing) {
    data.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            // A dangling link is no missing file: writing it would create the target elsewhere.
            struct stat st {};
            return lstat(path.c_str(), &st) == 0 ? ReadResult::OpenFailed : ReadResult::Missing;
        }
        return errno == ENXIO ? ReadResult::NotRegular : ReadResult::OpenFailed;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return ReadResult::OpenFailed;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::NotRegular;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    ReadResult result = ReadResult::Ok;
    char probe[65536];
    for (;;) {
        // Straight into the reserved room while there is some; past the expected end through a
        // small buffer, so a file of the size stat told costs no regrowth to find its end.
        const std::size_t have = data.size();
        const std::size_t room = std::min(data.capacity() - have, kReadBlock);
        ssize_t n;
        if (room > 0) {
            data.resize(have + room);
            n = read(fd, data.data() + have, room);
            data.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
        } else {
            n = read(fd, probe, sizeof probe);
            if (n > 0) data.append(probe, static_cast<std::size_t>(n));
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = ReadResult::ReadFailed;
            break;
        }
        if (n == 0) break;
        if (keepGoing && !keepGoing()) {
            result = ReadResult::Cancelled;
            break;
        }
    }
    close(fd);
    return result;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

std::string WrittenPath(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    // A dangling link: follow it one step by hand so that the link stays a link.
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return path;
    const std::string target(link, static_cast<std::size_t>(n));
    return target.front() == '/' ? target : DirectoryOf(path) + target;
}

FileReplacement::~FileReplacement() {
    Abort();
}

OsError FileReplacement::Open(const std::string& path) {
    Abort();
    target_ = WrittenPath(path);
    if (NameOf(target_).empty()) return OsError::PathNotFound;
    fd_ = OpenTemporaryBeside(target_, temporary_);
    if (fd_ < 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    error_ = 0;
    struct stat old {};
    if (stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The owner first (a root save keeps the user's file the user's), then the bits, which a
        // change of owner would clear of set-id.
        if (fchown(fd_, old.st_uid, old.st_gid) != 0) (void)fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        if (fchmod(fd_, old.st_mode & 07777) != 0) error_ = errno;
        CopyExtendedAttributes(target_, fd_);
    }
    return OsErrorFromErrno(error_);
}

bool FileReplacement::Write(std::string_view data) {
    if (fd_ < 0) return false;
    if (error_ == 0 && !WriteAll(fd_, data)) error_ = errno;
    return error_ == 0;
}

OsError FileReplacement::Commit() {
    if (fd_ < 0) return OsError::InvalidHandle;
    if (error_ == 0 && fsync(fd_) != 0) error_ = errno;
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        unlink(temporary_.c_str());
        temporary_.clear();
        return OsErrorFromErrno(error_ == EFBIG ? ENOSPC : error_);
    }
    temporary_.clear();
    SyncDirectory(DirectoryOf(target_));
    return OsError::NoError;
}

void FileReplacement::Abort() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

OsError BackupFile(const std::string& path, const std::string& backup) {
    const std::string original = WrittenPath(path);
    std::string temporary;
    int fd = OpenTemporaryBeside(backup, temporary);
    if (fd < 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    close(fd);
    unlink(temporary.c_str());
    if (link(original.c_str(), temporary.c_str()) == 0) {
        if (rename(temporary.c_str(), backup.c_str()) == 0) return OsError::NoError;
        const int error = errno;
        unlink(temporary.c_str());
        return OsErrorFromErrno(error);
    }
    // No hard links here (or across volumes): copy the content.
    std::string data;
    if (ReadUserFile(original, data) != ReadResult::Ok) return OsError::AccessDenied;
    FileReplacement copy;
    OsError error = copy.Open(backup);
    if (error != OsError::NoError) return error;
    if (!copy.Write(data)) return OsError::DiskFull;
    return copy.Commit();
}

OsError ReplaceThrough(const std::string& temporary, const std::string& path, std::string_view data) {
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    int error = 0;
    if (!WriteAll(fd, data)) error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return OsErrorFromErrno(error == EFBIG ? ENOSPC : error);
    }
    SyncDirectory(DirectoryOf(path));
    return OsError::NoError;
}

}  // namespace platform
