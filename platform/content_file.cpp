// Opening regular files for reading without blocking on special files, and positioned reads.
#include "platform/content_file.hpp"

#include "platform/regular_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

// Gives positioned reads over one owned descriptor, with a size that is a snapshot and not a live
// value. Open closes the previous file first, so a failed Open leaves the object closed. ReadAt
// uses pread and does not depend on the file position, which NextData and NextHole move with
// lseek. Those two answer with the snapshot for an offset at or past it, so a file that has grown
// needs RefreshSize first.
OsError ContentFile::Open(const std::string& path) {
    Close();
    const int fd = OpenRegularFile(path);
    if (fd < 0) return OsErrorFromErrno(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // close may overwrite errno, so the error of fstat is saved before it.
        const int error = errno;
        close(fd);
        return OsErrorFromErrno(error);
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return OsError::NoError;
}

void ContentFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    size_ = 0;
}

std::size_t ContentFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count, bool* failed) {
    if (failed) *failed = false;
    if (fd_ < 0) {
        if (failed) *failed = true;
        return 0;
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // pread may deliver less than asked, so the loop goes on until count is reached or 0 marks the
    // end. Bytes read before an error are still returned.
    while (done < count) {
        const ssize_t n = pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (failed) *failed = true;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void ContentFile::RefreshSize() {
    struct stat st {};
    if (fd_ >= 0 && fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t ContentFile::NextData(std::uint64_t offset) const {
    if (fd_ < 0 || offset >= size_) return size_;
    const off_t data = lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    // ENXIO means that no data follows offset; after another error offset itself counts as data.
    if (data < 0) return errno == ENXIO ? size_ : offset;
    return static_cast<std::uint64_t>(data);
}

std::uint64_t ContentFile::NextHole(std::uint64_t offset) const {
    if (fd_ < 0 || offset >= size_) return size_;
    const off_t hole = lseek(fd_, static_cast<off_t>(offset), SEEK_HOLE);
    if (hole < 0 || static_cast<std::uint64_t>(hole) <= offset) return size_;
    // The end of a file counts as a hole, and in a file that grew it lies past size_.
    return std::min(static_cast<std::uint64_t>(hole), size_);
}

}  // namespace platform
