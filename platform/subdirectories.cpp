// The subdirectory reader of the directory tree over openat, fdopendir and readdir.
#include "platform/subdirectories.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/file_system.hpp"

namespace platform {

namespace {

// Lists the subdirectories of a directory through a descriptor that stays open, so that a walk can
// open a child relative to its parent without resolving the whole path again. Open and OpenBelow
// both end in Take, which stores the descriptor and the device; ReadSubdirectories needs that
// descriptor, and the parent must still be open when OpenBelow runs. The path is kept beside it
// because the hidden-bit lookup goes by path.
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool HiddenBitStored(const std::string& path) {
    char value[64];
    const ssize_t n = lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    // A missing attribute, or a value over 63 bytes (ERANGE), counts as not hidden.
    if (n <= 0) return false;
    return (ParseDosAttrib(std::string_view(value, static_cast<std::size_t>(n))) & kAttrHidden) != 0;
}

}  // namespace

ScanDirectory::~ScanDirectory() { Close(); }

void ScanDirectory::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

OsError ScanDirectory::Open(std::string_view path) {
    Close();
    path_ = std::string(path);
    return Take(::open(path_.c_str(), kOpenFlags));
}

OsError ScanDirectory::OpenBelow(const ScanDirectory& parent, std::string_view name) {
    Close();
    path_ = JoinPath(parent.path_, name);
    const std::string own(name);
    return Take(::openat(parent.fd_, own.c_str(), kOpenFlags));
}

OsError ScanDirectory::Take(int fd) {
    fd_ = fd;
    if (fd_ < 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // Saved first, because the close inside Close can overwrite errno.
        const int err = errno;
        Close();
        return OsErrorFromErrno(err, ErrnoContext::Path);
    }
    device_ = st.st_dev;
    return OsError::NoError;
}

OsError ScanDirectory::ReadSubdirectories(bool includeHidden, std::vector<std::string>& names) {
    names.clear();
    if (fd_ < 0) return OsError::InvalidHandle;
    // readdir gets a descriptor of its own, so that this one stays for the subdirectories.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    // On success the stream owns copy and closedir closes it. The duplicate shares its read
    // position with fd_, so without the rewind a second call would start at the end.
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int err = errno;
        ::close(copy);
        return OsErrorFromErrno(err, ErrnoContext::Path);
    }
    ::rewinddir(dir);
    OsError result = OsError::NoError;
    for (;;) {
        // A null from readdir means either end or error, and only errno tells them apart; the
        // calls further down may have set it in the previous pass.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            if (errno != 0) result = OsErrorFromErrno(errno, ErrnoContext::Path);
            break;
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (name[0] == '.' && !includeHidden) continue;
        bool directory = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            directory = ::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (!directory) continue;
        // Checked last, as it costs a path lookup for each directory.
        if (!includeHidden && HiddenBitStored(JoinPath(path_, name))) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return result;
}

std::uint64_t DeviceOfPath(std::string_view path) {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0) return 0;
    return st.st_dev;
}

}  // namespace platform
