// Opening with O_NONBLOCK keeps a FIFO from blocking the open; fstat on the opened descriptor then
// decides, so nothing can swap the file between the check and the read.
#include "platform/regular_file.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int OpenRegularFile(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket, or a device without its hardware, refuses the open itself: no regular file.
        if (errno == ENXIO) errno = ENOENT;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ReadRegularFile(const std::string& path, std::string& contents, std::size_t maxBytes) {
    contents.clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        contents.reserve(static_cast<std::size_t>(st.st_size) < maxBytes
                             ? static_cast<std::size_t>(st.st_size)
                             : maxBytes);
    }
    char buffer[65536];
    while (contents.size() < maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes - contents.size());
        const ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace platform
