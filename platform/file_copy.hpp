// Copying one file's bytes and putting the copy in place: the source opened without following a
// final link, a file without a name or a hidden temporary file in the target's directory (held
// open for the files that follow), data moved with copy_file_range (through a buffer for small
// pieces and where the kernel cannot) while holes of a sparse source stay holes, the metadata set
// on the open copy, and the link or rename that gives it the target's name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/os_error.hpp"

namespace platform {

// An open file descriptor that closes itself.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Close();

  private:
    int fd_ = -1;
};

// What the copy needs to know about a file.
struct FileStatus {
    EntryType type = EntryType::Other;
    bool isLink = false;
    std::uint32_t mode = 0;       // permission bits (st_mode & 07777)
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;  // bytes the file occupies on disk
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    timespec modified{};
};

inline bool SameFile(const FileStatus& a, const FileStatus& b) {
    return a.device == b.device && a.inode == b.inode;
}

// The status of a path: of the link itself (followLinks off) or of what it leads to.
OsError StatPath(std::string_view path, FileStatus& status, bool followLinks);
// Opens path for reading without following a final symbolic link and without waiting for a writer
// (a FIFO), and gives the status of what it opened, whatever kind of file that is. A link gives
// PathNotFound (ELOOP) and is not opened.
OsError OpenSource(std::string_view path, FileDescriptor& file, FileStatus& status);
OsError StatOpenFile(int fd, FileStatus& status);
// The status of an entry of a directory descriptor (AT_FDCWD: a path): of a link itself, or of
// what it leads to (followLinks).
OsError StatAt(int directory, std::string_view name, FileStatus& status, bool followLinks = false);
// Opens a directory (a link to one is followed) for the calls relative to it.
OsError OpenDirectory(std::string_view path, FileDescriptor& directory);

// The calls below name the target as an entry of a directory descriptor: dir is the target's
// directory held open and name its last component, or dir is AT_FDCWD and name a path.

// Creates a new, empty hidden file beside target, for a copy that replaces target once complete;
// temporary is its name as target is given. mode is given as to open(2) (the creation mask applies).
OsError CreateTemporaryAt(int dir, std::string_view target, FileDescriptor& file, std::string& temporary,
                          std::uint32_t mode = 0600);
// The same beside a target given by its path.
OsError CreateTemporaryBeside(std::string_view target, FileDescriptor& file, std::string& temporary,
                              std::uint32_t mode = 0600);

// Creates a file without a name (O_TMPFILE) in directory, a path relative to dir ("." for dir
// itself): a copy that fails or is cancelled leaves nothing behind, not even after a crash.
// NotSupported where the file system or the system has no such files.
OsError CreateUnnamedIn(int dir, std::string_view directory, FileDescriptor& file, std::uint32_t mode = 0600);
// The process's file creation mask (umask), read once.
std::uint32_t CreationMask();
// Gives the unnamed file the name target; FileExists when the name is taken meanwhile.
OsError LinkUnnamedAt(int fd, int dir, std::string_view target);
// Renames from to to in the same directory; replace off fails with FileExists when to exists.
OsError RenameAt(int dir, std::string_view from, std::string_view to, bool replace);
// Removes a file; errors are ignored (clean-up of a temporary name).
void RemoveQuietlyAt(int dir, std::string_view name);
// Waits until the data and metadata of an open file or directory are on the disk.
OsError SyncFile(int fd);
// A path that reaches an open file (for calls that take paths, such as extended attributes).
std::string OpenFilePath(int fd);

// The state of one copy operation: whether the kernel's in-place copy works between the files at
// hand.
struct CopyChannel {
    bool inKernel = true;
};

enum class CopySide { None, Read, Write };

// Copies up to count bytes from offset of in to the same offset of out. Holes of a sparse source
// are passed over (counted, not written), so they stay holes once the size is set. copied tells
// how many bytes were covered: count, or less only where the source ends. On failure side tells
// whether reading or writing failed.
OsError CopyRange(int in, int out, std::uint64_t offset, std::uint64_t count, bool sparse, CopyChannel& channel,
                  std::uint64_t& copied, CopySide& side);

// Final size, times and permission bits of an open copy.
OsError SetFileSize(int fd, std::uint64_t size);
OsError SetOpenFileTime(int fd, const timespec& modified);
OsError SetOpenFileMode(int fd, std::uint32_t mode);
// Gives an open file an owner and group; failures (not permitted) are ignored.
void TryChangeOwner(int fd, std::uint32_t owner, std::uint32_t group);

// A new symbolic link at path with the same text as the link at source.
OsError CopySymbolicLink(std::string_view source, std::string_view path);
// The path of a new hidden name beside target (for a link or directory put in place by rename).
std::string TemporaryNameBeside(std::string_view target);

// The path with every symbolic link resolved (realpath).
OsError ResolvedPath(std::string_view path, std::string& resolved);

// Renames from over to, replacing a file there.
OsError ReplaceByRename(std::string_view from, std::string_view to);
// Renames from to to, failing with FileExists when to exists.
OsError RenameNoReplace(std::string_view from, std::string_view to);
// Removes a file or an empty directory; errors are ignored (clean-up of a temporary name).
void RemoveQuietly(std::string_view path);

OsError CreateDirectory(std::string_view path);

// Free bytes for the user on the file system of path (the nearest existing directory above it).
// known is false where the file system reports no sizes.
OsError FreeSpace(std::string_view path, std::uint64_t& freeBytes, bool& known);

// The same for the file system of an open file.
OsError FreeSpaceOf(int fd, std::uint64_t& freeBytes, bool& known);

// The errno text of the last failing call of this layer (the run-time library's text).
std::string LastErrorText();

}  // namespace platform
