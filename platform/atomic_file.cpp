// Replacements through a temporary file: exclusive creation beside the target, the old file's
// owner, bits and extended attributes on the new one, fsync, rename, fsync of the directory.
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/plain_file.hpp"

namespace platform {

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Every extended attribute of the file at path (its DOS attribute bits, access lists) onto fd, as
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
    FileDescriptor dir(open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen()) (void)fsync(dir.Get());
}

}  // namespace

std::string WrittenPath(const std::string& path) {
    FileStatus status;
    if (StatPath(path, status, false) != OsError::NoError || !status.isLink) return path;
    std::string resolved;
    if (ResolvedPath(path, resolved) == OsError::NoError) return resolved;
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

OsError FileReplacement::Open(const std::string& path, Flush flush) {
    OsError error = Prepare(path, flush);
    if (error == OsError::NoError) error = CreateTemporaryBeside(target_, file_, temporary_, 0666);
    if (error != OsError::NoError) {
        temporary_.clear();  // the name of a failed attempt may be another process's file
        return error;
    }
    return TakeOver();
}

OsError FileReplacement::OpenThrough(const std::string& temporary, const std::string& path) {
    const OsError error = Prepare(path, Flush::OnCommit);
    if (error != OsError::NoError) return error;
    // A temporary file left by a crash goes; a second writer at the same moment makes this one fail.
    (void)unlink(temporary.c_str());
    FileDescriptor fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.IsOpen()) return OsErrorFromErrno(errno, ErrnoContext::Path);
    file_ = std::move(fd);
    temporary_ = temporary;
    return TakeOver();
}

// Where the replacement goes; only a regular file (or nothing) there is ever replaced.
OsError FileReplacement::Prepare(const std::string& path, Flush flush) {
    Abort();
    error_ = OsError::NoError;
    flush_ = flush;
    target_ = WrittenPath(path);
    if (target_.empty() || target_.back() == '/') return OsError::PathNotFound;
    FileStatus old;
    if (StatPath(target_, old, false) == OsError::NoError && old.type != EntryType::File) return OsError::AccessDenied;
    return OsError::NoError;
}

// The old file's owner, bits and extended attributes onto the temporary file.
OsError FileReplacement::TakeOver() {
    FileStatus old;
    if (StatPath(target_, old, false) != OsError::NoError || old.type != EntryType::File) return OsError::NoError;
    // The owner first (a root save keeps the user's file the user's), then the bits, which a
    // change of owner would clear of set-id.
    TryChangeOwner(file_.Get(), old.owner, old.group);
    const OsError error = SetOpenFileMode(file_.Get(), old.mode);
    if (error != OsError::NoError) {
        Abort();
        return error;
    }
    CopyExtendedAttributes(target_, file_.Get());
    return OsError::NoError;
}

bool FileReplacement::Write(std::string_view data) {
    if (!file_.IsOpen()) return false;
    std::size_t written = 0;
    if (error_ == OsError::NoError) error_ = WriteAll(file_, data.data(), data.size(), written);
    return error_ == OsError::NoError;
}

OsError FileReplacement::Commit() {
    if (!file_.IsOpen()) return OsError::InvalidHandle;
    OsError error = error_;
    const bool sync = flush_ == Flush::OnCommit;
    if (error == OsError::NoError && sync && fsync(file_.Get()) != 0) error = OsErrorFromErrno(errno);
    const OsError closed = CloseFile(file_);
    if (error == OsError::NoError) error = closed;
    if (error == OsError::NoError) error = ReplaceByRename(temporary_, target_);
    if (error != OsError::NoError) {
        Abort();
        return error;
    }
    temporary_.clear();
    if (sync) SyncDirectory(DirectoryOf(target_));
    return OsError::NoError;
}

OsError FileReplacement::Commit(std::string_view data) {
    (void)Write(data);  // a failed write makes the commit fail with its error
    return Commit();
}

void FileReplacement::Abort() {
    file_.Close();
    if (!temporary_.empty()) RemoveQuietly(temporary_);
    temporary_.clear();
}

int WriteFileAtomic(const std::string& path, std::string_view data) {
    FileReplacement replacement;
    const OsError error = replacement.Open(path);
    return Code(error == OsError::NoError ? replacement.Commit(data) : error);
}

}  // namespace platform
