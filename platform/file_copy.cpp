// The copy primitives over open, copy_file_range, lseek(SEEK_DATA/SEEK_HOLE), pread/pwrite,
// fchmod, futimens, fsync and renameat(2)/renameat2(2), most relative to a directory descriptor.
#include "platform/file_copy.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Provides the steps by which a copy is built out of sight and then given its name. OpenSource
// yields the source and its status, CreateUnnamedIn or CreateTemporaryAt an empty target,
// CopyRange fills it, the setters finish size, times, owner and mode, and LinkUnnamedAt or
// RenameAt publishes it. An unnamed file needs the link, a temporary one the rename. Failing
// system calls that end a step go through Fail, which keeps the errno per thread for
// LastErrorText.
thread_local int gLastErrno = 0;

constexpr std::uint64_t kSmallPiece = 64 << 10;

// Stores the raw errno before translating it, because the returned code can no longer tell which
// system error it came from. The context picks the translation.
OsError Fail(int err, ErrnoContext context = ErrnoContext::File) {
    gLastErrno = err;
    return OsErrorFromErrno(err, context);
}

// A link examined without following it gets isLink set and the type Other, since no branch below
// matches a link.
void FillStatus(const struct stat& st, FileStatus& status) {
    status.isLink = S_ISLNK(st.st_mode);
    if (S_ISREG(st.st_mode)) {
        status.type = EntryType::File;
    } else if (S_ISDIR(st.st_mode)) {
        status.type = EntryType::Directory;
    } else if (S_ISFIFO(st.st_mode)) {
        status.type = EntryType::Fifo;
    } else if (S_ISSOCK(st.st_mode)) {
        status.type = EntryType::Socket;
    } else if (S_ISCHR(st.st_mode)) {
        status.type = EntryType::CharDevice;
    } else if (S_ISBLK(st.st_mode)) {
        status.type = EntryType::BlockDevice;
    } else {
        status.type = EntryType::Other;
    }
    status.mode = st.st_mode & 07777;
    status.size = static_cast<std::uint64_t>(st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's block size is. A 1 MiB file
    // with 8 blocks occupies 4096 bytes, far less than its size, which marks it as sparse.
    status.allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.links = st.st_nlink;
    status.owner = st.st_uid;
    status.group = st.st_gid;
    status.modified = st.st_mtim;
}

// "a.txt" gives ".", "/a" gives "/" and "/x/a" gives "/x". The root case needs its own branch,
// because cutting at position 0 would leave an empty path.
std::string_view DirectoryOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The first bytes of a name, cut at a character boundary, for a temporary name that stays short.
std::string_view Prefix(std::string_view name, std::size_t bytes) {
    // Past this check name[bytes] is a valid index. It is the first byte left out: while it is a
    // UTF-8 continuation byte the cut would split a character, so the cut moves back. With a
    // two-byte character at 39 and 40, a limit of 40 becomes 39.
    if (name.size() <= bytes) return name;
    while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & 0xC0) == 0x80) --bytes;
    return name.substr(0, bytes);
}

// The process id separates processes and the counter separates calls within one. For process 1000
// and counter 2, "dir/report.txt" gives "dir/.report.txt.qd1000.2.tmp" in the long form and
// "dir/QD01FFBA.TMP" in the short one. The short form keeps only 24 bits, so names can collide;
// CreateTemporaryAt therefore creates with O_EXCL and tries again.
std::string TemporaryName(std::string_view target, bool shortForm) {
    static std::atomic<unsigned> counter{0};
    const unsigned n = counter.fetch_add(1);
    // A bare name gets a bare name beside it (relative to the same directory).
    std::string path;
    if (target.find('/') != std::string_view::npos) {
        path = DirectoryOf(target);
        if (path != "/") path += '/';
    }
    char tail[48];
    if (shortForm) {
        std::snprintf(tail, sizeof tail, "QD%06X.TMP", (static_cast<unsigned>(getpid()) * 131u + n) & 0xFFFFFF);
        return path + tail;
    }
    std::snprintf(tail, sizeof tail, ".qd%d.%u.tmp", static_cast<int>(getpid()), n);
    return path + "." + std::string(Prefix(NameOf(target), 40)) + tail;
}

// Errors put down to the target. CopyInKernel reports them at once, since writing the same data
// through a buffer would meet the same limit.
bool IsWriteSideError(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS;
}

// The read and write path for one piece of data: true when count bytes were copied or the
// source ended (copied tells how many).
bool CopyByReading(int in, int out, std::uint64_t offset, std::uint64_t count, std::uint64_t& copied,
                   CopySide& side, int& err) {
    // One buffer for the whole run: small files are copied one after the other by the thousand.
    thread_local std::vector<char> buffer(1 << 20);
    // pread and pwrite take explicit offsets and leave the descriptors' own positions alone, so
    // source and target stay aligned even when the kernel path copied the part before.
    while (copied < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - copied, buffer.size()));
        const ssize_t got = pread(in, buffer.data(), want, static_cast<off_t>(offset + copied));
        if (got < 0) {
            if (errno == EINTR) continue;
            err = errno;
            side = CopySide::Read;
            return false;
        }
        // End of the source before count bytes is no failure; the caller sees it from copied being
        // smaller than count.
        if (got == 0) return true;
        std::size_t done = 0;
        // pwrite may accept only part of the data, so the rest is offered again from where it
        // stopped.
        while (done < static_cast<std::size_t>(got)) {
            const ssize_t put = pwrite(out, buffer.data() + done, static_cast<std::size_t>(got) - done,
                                       static_cast<off_t>(offset + copied + done));
            if (put < 0 && errno == EINTR) continue;
            // A write that takes nothing and sets no errno is reported as a full disk; repeating
            // it could loop without end.
            if (put <= 0) {
                err = put < 0 ? errno : ENOSPC;
                side = CopySide::Write;
                return false;
            }
            done += static_cast<std::size_t>(put);
        }
        // Counted only after the whole buffer is written, so on a write error copied leaves out
        // the partly written last buffer.
        copied += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Tries copy_file_range first and hands whatever is left to CopyByReading. Because copied is
// shared, the fallback continues at the first byte not yet copied instead of starting over.
bool CopyInKernel(int in, int out, std::uint64_t offset, std::uint64_t count, CopyChannel& channel,
                  std::uint64_t& copied, CopySide& side, int& err) {
    while (copied < count && channel.inKernel) {
        // Passing both offsets by pointer keeps the call from using or moving the descriptors'
        // file positions.
        loff_t from = static_cast<loff_t>(offset + copied);
        loff_t to = from;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - copied, 1u << 30));
        const ssize_t n = copy_file_range(in, &from, out, &to, want, 0);
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (IsWriteSideError(errno)) {
            err = errno;
            side = CopySide::Write;
            return false;
        }
        // Not possible between these files (another file system, a kernel or file system without
        // it), or an error the read and write path names more exactly.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
            channel.inKernel = false;
        // After other errors, such as EIO, the channel stays on: only the rest of this piece goes
        // through the buffer, and the next large piece tries the kernel again.
        break;
    }
    if (copied >= count) return true;
    return CopyByReading(in, out, offset, count, copied, side, err);
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

void FileDescriptor::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting the number makes a second Close, or the destructor after it, do nothing; the
    // number may by then belong to another open file.
    fd_ = -1;
}

OsError StatPath(std::string_view path, FileStatus& status, bool followLinks) {
    const std::string text(path);
    struct stat st;
    const int rc = followLinks ? stat(text.c_str(), &st) : lstat(text.c_str(), &st);
    if (rc != 0) return Fail(errno);
    FillStatus(st, status);
    return OsError::NoError;
}

OsError StatAt(int directory, std::string_view name, FileStatus& status, bool followLinks) {
    struct stat st;
    if (fstatat(directory, std::string(name).c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(errno);
    FillStatus(st, status);
    return OsError::NoError;
}

OsError StatOpenFile(int fd, FileStatus& status) {
    struct stat st;
    if (fstat(fd, &st) != 0) return Fail(errno);
    FillStatus(st, status);
    return OsError::NoError;
}

OsError OpenSource(std::string_view path, FileDescriptor& file, FileStatus& status) {
    const std::string text(path);
    // O_NONBLOCK keeps a FIFO put in the file's place from blocking the open; it has no effect
    // on a regular file.
    const int fd = open(text.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    // Owns the descriptor until the status is known, so a failed fstat closes it. The caller's
    // file is replaced only on success, whereas status may be filled earlier.
    FileDescriptor opened(fd);
    if (StatOpenFile(fd, status) != OsError::NoError) return Fail(gLastErrno);
    if (status.type == EntryType::File && status.size > (1u << 20))
        (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    file = std::move(opened);
    return OsError::NoError;
}

OsError OpenDirectory(std::string_view path, FileDescriptor& directory) {
    const int fd = open(std::string(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(errno, ErrnoContext::Path);
    directory = FileDescriptor(fd);
    return OsError::NoError;
}

// Starts with the long name and repeats with a new counter value while names are taken, up to 100
// attempts. EINVAL or ENAMETOOLONG switches the next attempt to the short form; if that meets
// EEXIST, the attempt after it is long again and leads back to the short one.
OsError CreateTemporaryAt(int dir, std::string_view target, FileDescriptor& file, std::string& temporary,
                          std::uint32_t mode) {
    int lastErr = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A volume of short names refuses the long form; the 8.3 form serves there.
        const bool shortForm = lastErr == EINVAL || lastErr == ENAMETOOLONG;
        temporary = TemporaryName(target, shortForm);
        const int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            file = FileDescriptor(fd);
            return OsError::NoError;
        }
        lastErr = errno;
        // Gives up on an error that another name cannot cure: neither a taken name nor, for the
        // long form, a refused one. A refusal of the short form ends the loop as well.
        if (lastErr != EEXIST && (shortForm || (lastErr != EINVAL && lastErr != ENAMETOOLONG)))
            return Fail(lastErr, ErrnoContext::Path);
    }
    return Fail(lastErr);
}

OsError CreateTemporaryBeside(std::string_view target, FileDescriptor& file, std::string& temporary,
                              std::uint32_t mode) {
    return CreateTemporaryAt(AT_FDCWD, target, file, temporary, mode);
}

// Read on the first call and kept, so a later change of the mask is not noticed. 022 is the answer
// when the status file cannot be opened or has no Umask line, since sscanf leaves value untouched
// on lines that do not match.
std::uint32_t CreationMask() {
    // From /proc rather than umask(2), which would change the mask for a moment for every thread.
    static const std::uint32_t mask = [] {
        std::FILE* status = std::fopen("/proc/self/status", "r");
        unsigned value = 022;
        if (!status) return value;
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) break;
        std::fclose(status);
        return value;
    }();
    return mask;
}

OsError CreateUnnamedIn(int dir, std::string_view directory, FileDescriptor& file, std::uint32_t mode) {
    // LinkUnnamedAt may have to name the file through /proc/self/fd. Where that is missing the
    // file might never get a name, so callers are told NotSupported before any data is copied.
    static const bool procFds = access("/proc/self/fd", X_OK) == 0;
    if (!procFds) return OsError::NotSupported;
    const int fd = openat(dir, std::string(directory).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        // These errors mean that unnamed files are not available here, so the caller can take a
        // named temporary instead. They are not recorded for LastErrorText.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return OsError::NotSupported;
        return Fail(errno, ErrnoContext::Path);
    }
    file = FileDescriptor(fd);
    return OsError::NoError;
}

OsError LinkUnnamedAt(int fd, int dir, std::string_view target) {
    const std::string name(target);
    // The descriptor itself where the process may (it saves a lookup in /proc), else its path.
    static bool emptyPathWorks = true;
    if (emptyPathWorks) {
        if (linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return OsError::NoError;
        // These errors can mean that the process may not link by bare descriptor, so the /proc
        // path is tried, now and for later calls. ENOENT can also mean a missing target directory;
        // the second attempt then reports that. Others, such as EEXIST, are final.
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) return Fail(errno, ErrnoContext::Path);
        emptyPathWorks = false;
    }
    // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open
    // file and not that entry.
    if (linkat(AT_FDCWD, OpenFilePath(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return Fail(errno, ErrnoContext::Path);
    return OsError::NoError;
}

OsError RenameAt(int dir, std::string_view from, std::string_view to, bool replace) {
    const std::string a(from);
    const std::string b(to);
    if (replace) {
        if (renameat(dir, a.c_str(), dir, b.c_str()) != 0) return Fail(errno, ErrnoContext::Path);
        return OsError::NoError;
    }
    // RENAME_NOREPLACE lets the kernel check and rename in one step, so a file created at the last
    // moment is not overwritten.
    if (renameat2(dir, a.c_str(), dir, b.c_str(), RENAME_NOREPLACE) == 0) return OsError::NoError;
    if (errno != EINVAL && errno != ENOSYS) return Fail(errno, ErrnoContext::Path);
    // A file system without the flag: look first, then rename.
    struct stat st;
    if (fstatat(dir, b.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Fail(EEXIST);
    if (renameat(dir, a.c_str(), dir, b.c_str()) != 0) return Fail(errno, ErrnoContext::Path);
    return OsError::NoError;
}

void RemoveQuietlyAt(int dir, std::string_view name) {
    (void)unlinkat(dir, std::string(name).c_str(), 0);
}

OsError SyncFile(int fd) {
    if (fsync(fd) != 0) return Fail(errno);
    return OsError::NoError;
}

std::string OpenFilePath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Walks the range piece by piece, skipping holes and copying data. For 1 MiB from offset 0 with
// data only from 256 to 512 KiB, the first round counts 256 KiB of hole, the second copies 256
// KiB, and the third gets ENXIO and counts the last 512 KiB up to the file's end.
OsError CopyRange(int in, int out, std::uint64_t offset, std::uint64_t count, bool sparse, CopyChannel& channel,
                  std::uint64_t& copied, CopySide& side) {
    copied = 0;
    side = CopySide::None;
    int err = 0;
    while (copied < count) {
        const std::uint64_t at = offset + copied;
        std::uint64_t piece = count - copied;
        if (sparse) {
            const off_t data = lseek(in, static_cast<off_t>(at), SEEK_DATA);
            // ENXIO is an answer, not a failure: there is no data from this position to the end of
            // the file.
            if (data < 0 && errno != ENXIO) {
                sparse = false;  // the file system cannot tell holes: copy everything
                continue;
            }
            if (data < 0 || static_cast<std::uint64_t>(data) > at) {
                // A hole up to the next data, or to the end of the file.
                struct stat st;
                if (fstat(in, &st) != 0) return Fail(errno);
                const std::uint64_t end =
                    data < 0 ? static_cast<std::uint64_t>(st.st_size) : static_cast<std::uint64_t>(data);
                if (end <= at) return OsError::NoError;  // the source ends here
                // Skipped bytes count as covered though nothing is written. A hole at the end thus
                // leaves the target too short until SetFileSize is called.
                copied += std::min(end - at, piece);
                continue;
            }
            const off_t hole = lseek(in, static_cast<off_t>(at), SEEK_HOLE);
            // Ends the piece where the data ends, so that the next round meets the hole. If the
            // lookup fails, the piece keeps its full length and holes in it are copied as zeros.
            if (hole > data) piece = std::min(piece, static_cast<std::uint64_t>(hole) - at);
        }
        std::uint64_t done = 0;
        // A small piece costs less through a buffer than through the kernel's splice machinery.
        const bool ok = channel.inKernel && piece > kSmallPiece ? CopyInKernel(in, out, at, piece, channel, done, side, err)
                                                                : CopyByReading(in, out, at, piece, done, side, err);
        copied += done;
        if (!ok) return Fail(err);
        if (done < piece) break;  // the source ended early
    }
    return OsError::NoError;
}

// Needed after CopyRange on a sparse source: a final hole was counted but not written, and
// ftruncate extends the file over it without allocating data.
OsError SetFileSize(int fd, std::uint64_t size) {
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) return Fail(errno);
    return OsError::NoError;
}

// UTIME_OMIT leaves the access time as it is. Later writes would set the modification time anew,
// so this belongs after the last change to the data.
OsError SetOpenFileTime(int fd, const timespec& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    if (futimens(fd, times) != 0) return Fail(errno);
    return OsError::NoError;
}

OsError SetOpenFileMode(int fd, std::uint32_t mode) {
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) return Fail(errno);
    return OsError::NoError;
}

// Giving a file to another owner usually needs privilege, so a refusal is followed by an attempt
// to set the group alone; -1 means keep the owner. Linux may clear the set-user-ID and
// set-group-ID bits here, so SetOpenFileMode has to come afterwards to keep them.
void TryChangeOwner(int fd, std::uint32_t owner, std::uint32_t group) {
    if (fchown(fd, owner, group) != 0) (void)fchown(fd, static_cast<uid_t>(-1), group);
}

OsError CopySymbolicLink(std::string_view source, std::string_view path) {
    const std::string from(source);
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = readlink(from.c_str(), text.data(), text.size());
        if (n < 0) return Fail(errno);
        // readlink cuts a long text without an error and adds no final zero, so a completely
        // filled buffer counts as possibly cut. A text of 300 bytes fills the first 256, the
        // buffer doubles to 512, and the second read fits.
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            break;
        }
        text.resize(text.size() * 2);
    }
    if (symlink(text.c_str(), std::string(path).c_str()) != 0) return Fail(errno, ErrnoContext::Path);
    return OsError::NoError;
}

std::string TemporaryNameBeside(std::string_view target) {
    return TemporaryName(target, false);
}

OsError ResolvedPath(std::string_view path, std::string& resolved) {
    // With a null buffer realpath allocates the result itself, which has to be released with free.
    // It fails when a component of the path does not exist.
    char* full = realpath(std::string(path).c_str(), nullptr);
    if (!full) return Fail(errno, ErrnoContext::Path);
    resolved = full;
    std::free(full);
    return OsError::NoError;
}

OsError ReplaceByRename(std::string_view from, std::string_view to) {
    if (rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return Fail(errno, ErrnoContext::Path);
    return OsError::NoError;
}

OsError RenameNoReplace(std::string_view from, std::string_view to) {
    return RenameAt(AT_FDCWD, from, to, false);
}

void RemoveQuietly(std::string_view path) {
    const std::string text(path);
    // Linux answers unlink on a directory with EISDIR, and only then is rmdir tried. A directory
    // with entries in it stays.
    if (unlink(text.c_str()) != 0 && errno == EISDIR) (void)rmdir(text.c_str());
}

OsError CreateDirectory(std::string_view path) {
    if (mkdir(std::string(path).c_str(), 0777) != 0) return Fail(errno, ErrnoContext::Path);
    return OsError::NoError;
}

namespace {

// f_bavail counts blocks open to ordinary users, without the reserve for root, in units of
// f_frsize; f_bsize stands in when that is 0. A total of 0 blocks means no sizes are reported, so
// freeBytes is meaningless when known is false.
void FreeOf(const struct statvfs& vfs, std::uint64_t& freeBytes, bool& known) {
    const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    known = vfs.f_blocks != 0;
    freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
}

}  // namespace

OsError FreeSpace(std::string_view path, std::uint64_t& freeBytes, bool& known) {
    std::string probe(path.empty() ? "." : path);
    struct statvfs vfs;
    // Climbs until something exists, so space can be asked for a target not created yet: "/a/b/c"
    // goes on to "/a/b", "/a" and "/", while "x/y" goes on to "x" and ".". Stopping at "/" and "."
    // is what ends the loop, since DirectoryOf returns these two unchanged.
    while (statvfs(probe.c_str(), &vfs) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return Fail(errno);
        if (probe == "/" || probe == ".") return Fail(errno);
        probe = std::string(DirectoryOf(probe));
    }
    FreeOf(vfs, freeBytes, known);
    return OsError::NoError;
}

OsError FreeSpaceOf(int fd, std::uint64_t& freeBytes, bool& known) {
    struct statvfs vfs;
    if (fstatvfs(fd, &vfs) != 0) return Fail(errno);
    FreeOf(vfs, freeBytes, known);
    return OsError::NoError;
}

// Meaningful only right after a failure on the same thread: successful calls do not reset the
// stored errno, and another thread's failure is not seen here.
std::string LastErrorText() {
    return std::strerror(gLastErrno);
}

}  // namespace platform
