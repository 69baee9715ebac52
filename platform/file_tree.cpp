// Directory-descriptor walks over openat, getdents (readdir on a duplicated descriptor), fstatat,
// unlinkat and fchmodat.
#include "platform/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// The result is assigned only after openat succeeds, so a failed call leaves the caller's
// descriptor as it was.
OsError OpenDirectoryAt(int parent, std::string_view name, FileDescriptor& directory) {
    // The view need not end in a zero byte, hence the string copy.
    const int fd = openat(parent, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    directory = FileDescriptor(fd);
    return OsError::NoError;
}

OsError ReadDirectoryNames(int directory, std::vector<DirectoryName>& names) {
    names.clear();
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // own stays open.
    const int fd = dup(directory);
    if (fd < 0) return OsErrorFromErrno(errno);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        // close may overwrite errno, so it is saved first.
        const int err = errno;
        ::close(fd);
        return OsErrorFromErrno(err);
    }
    // A duplicate shares its read position with the original; without the rewind a second pass
    // over the same descriptor would start at the end.
    rewinddir(dir);
    OsError result = OsError::NoError;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart. After a failure, names holds what was read so far.
        errno = 0;
        const dirent* d = readdir(dir);
        if (!d) {
            if (errno != 0) result = OsErrorFromErrno(errno, ErrnoContext::Path);
            break;
        }
        const char* n = d->d_name;
        // Only the two exact names are skipped: ".a" and "..." stay.
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        names.push_back({n, d->d_type == DT_DIR, d->d_type != DT_UNKNOWN});
    }
    closedir(dir);
    return result;
}

OsError RemoveAt(int directory, std::string_view name, bool isDirectory) {
    // Without AT_REMOVEDIR unlinkat refuses directories; with it, it acts as rmdir.
    if (unlinkat(directory, std::string(name).c_str(), isDirectory ? AT_REMOVEDIR : 0) != 0)
        return OsErrorFromErrno(errno);
    return OsError::NoError;
}

OsError ChangeModeAt(int directory, std::string_view name, std::uint32_t mode) {
    if (fchmodat(directory, std::string(name).c_str(), static_cast<mode_t>(mode), 0) != 0)
        return OsErrorFromErrno(errno);
    return OsError::NoError;
}

}  // namespace platform
