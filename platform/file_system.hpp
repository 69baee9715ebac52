// Files as the panels see them: directory searches with OS/2 attribute filters, per-entry
// attributes, sizes and packed dates, path queries and full-path resolution, attributes kept in
// permissions and in "user.DOSATTRIB", and the kind, space and label of a file system.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os_error.hpp"

namespace platform {

// OS/2 attribute bits.
constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrSystem = 0x04;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;
constexpr std::uint32_t kAttrAll = 0x37;

enum class EntryType : std::uint8_t { File, Directory, Fifo, Socket, CharDevice, BlockDevice, Other };

struct PackedDateTime {
    std::uint16_t date = 0;  // FDATE: bits 0-4 day, 5-8 month, 9-15 years since 1980
    std::uint16_t time = 0;  // FTIME: bits 0-4 seconds/2, 5-10 minutes, 11-15 hours
};

// One directory entry, or what a path query found. A symbolic link is described by its target
// (the link itself when the target is missing) and flagged, so that walks never descend into it.
struct FindEntry {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::uint16_t date = 0;  // packed local last-write date (PackedDateTime)
    std::uint16_t time = 0;  // packed local last-write time
    timespec modified{};     // exact last-write time
    EntryType type = EntryType::File;
    bool isLink = false;
    bool isDangling = false;   // a link whose target is missing
    std::uint32_t mode = 0;    // permission bits (st_mode & 07777)
    std::uint64_t device = 0;  // device and inode: the identity of the file
    std::uint64_t inode = 0;
};

inline bool IsDirectory(const FindEntry& entry) {
    return (entry.attributes & kAttrDirectory) != 0;
}
// FIFO, socket or device: never opened for reading by a copy.
inline bool IsSpecialFile(const FindEntry& entry) {
    return entry.type != EntryType::File && entry.type != EntryType::Directory;
}

// A regular file with an execute bit: a program. A link counts by its target; a dangling link
// (whose own mode is 0777) is none.
inline bool IsProgramFile(const FindEntry& entry) {
    return entry.type == EntryType::File && (entry.mode & 0111) != 0;
}

// Search and query flags.
enum FindFlags : unsigned {
    kFindDefault = 0,
    // Read "user.DOSATTRIB" for the hidden, system and archive bits of every entry (one more
    // system call per entry). A search whose filter leaves out hidden or system entries reads it
    // anyway, since it needs the bits to filter.
    kFindDosAttributes = 1,
};

struct FindState;

// An open directory search; closes itself when destroyed or moved over.
class FindHandle {
  public:
    FindHandle();
    ~FindHandle();
    FindHandle(FindHandle&& other) noexcept;
    FindHandle& operator=(FindHandle&& other) noexcept;
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool IsOpen() const { return state_ != nullptr; }

  private:
    friend OsError FindFirst(std::string_view, std::string_view, std::uint32_t, FindHandle&, FindEntry&,
                             unsigned);
    friend OsError FindNext(FindHandle&, FindEntry&);
    friend void FindClose(FindHandle&);
    std::unique_ptr<FindState> state_;
};

// Starts a search of directory for names matching mask and delivers the first entry.
// Attribute filter as OS/2 has it: an entry with the hidden, system or directory bit is delivered
// only when the filter holds that bit; read-only and archive never exclude. "." and ".." come as
// the directory gives them (both left out in "/"). The mask is matched without regard to case:
// "*" and "*.*" match every name, "*." names without an extension, otherwise "*", "?" and
// bracket sets as in the shell (a trailing "." of the mask means "no extension"). A mask without
// wildcards names one entry exactly (on FAT-kind file systems without regard to case) and costs
// no directory pass. Results: 0, PathNotFound (directory missing or not a directory),
// AccessDenied, NoMoreFiles (nothing matched), ...
OsError FindFirst(std::string_view directory, std::string_view mask, std::uint32_t attributes,
                  FindHandle& handle, FindEntry& entry, unsigned flags = kFindDefault);
// The same with a search pattern "dir/mask" ("mask" alone: the current directory).
OsError FindFirst(std::string_view spec, std::uint32_t attributes, FindHandle& handle, FindEntry& entry,
                  unsigned flags = kFindDefault);
// The next entry; NoMoreFiles at the end (the handle stays open until FindClose or destruction).
OsError FindNext(FindHandle& handle, FindEntry& entry);
void FindClose(FindHandle& handle);

// Packs a time as local FDATE/FTIME in 2-second steps; before 1980 gives 1980-01-01 00:00:00,
// after 2107 gives 2107-12-31 23:59:58.
PackedDateTime PackDateTime(std::time_t time);
// The local time a packed date and time stand for (fields out of range are normalised).
std::time_t UnpackDateTime(PackedDateTime packed);

// Looks a path up, following a final symbolic link (flagged in the entry); the name is the last
// component. FileNotFound / PathNotFound as the missing part is the file or a directory above.
OsError QueryPathInfo(std::string_view path, FindEntry& info, unsigned flags = kFindDosAttributes);
// Sets read-only, hidden, system and archive (the directory bit is ignored). Read-only clears
// every write permission; clearing it gives the write permissions of writeBits back (the owner's
// when it holds none, so a caller may restore the bits it saw before). Hidden, system and
// archive are kept in "user.DOSATTRIB" (hidden is implied by a leading ".", which needs no stored
// bit); a file system without user extended attributes gives EasNotSupported when a bit must be
// stored. Only what differs from the file's present state is written.
OsError SetFileAttributes(std::string_view path, std::uint32_t attributes, std::uint32_t writeBits = 0200);
// Sets the last-write time (the access time is left alone).
OsError SetModifiedTime(std::string_view path, const timespec& modified);
// Whether the caller may read and write the file (its permissions, a read-only or immutable
// file, a read-only volume), without opening it: a device or FIFO is never touched.
OsError TestReadWriteAccess(std::string_view path);
// Removes a file (not a directory).
OsError DeleteFile(std::string_view path);
// The "user.DOSATTRIB" forms: "0x22" as Samba 3 and Wine write it, and the Samba 4 binary
// record, which begins with the same text ended by a zero byte. Anything else gives 0.
std::uint32_t ParseDosAttrib(std::string_view value);
std::string FormatDosAttrib(std::uint32_t attributes);

// Resolves a typed path: "~" and "~/..." (the home directory), "d:" and "D:rest" (that drive's
// current directory joined with rest; "D:/rest" starts at the drive's mount point), absolute and
// relative paths (to the current directory). "." and ".." are resolved by the text, without
// following links; the result has no trailing "/" (except "/" itself). DriveNotReady for a
// letter that has no mounted drive.
OsError FullPath(std::string_view text, std::string& full);
// The home directory: HOME, else the password database, else "/".
std::string HomeDirectory();
// Resolves "." and ".." and collapses repeated "/" in an absolute path, by the text alone.
std::string NormalizePath(std::string_view absolute);
// Joins a directory and a name with one "/".
std::string JoinPath(std::string_view directory, std::string_view name);

// File-system kinds (DriveInfo.fileSystem).
enum class FileSystemKind : std::uint32_t {
    Fat = 1,
    Hpfs = 2,
    Nfs = 3,
    Cdfs = 4,
    Netware = 5,
    Vfat = 6,
    Unknown = 99
};

// msdos -> Fat; vfat, exfat, ntfs, ntfs3 -> Vfat; nfs, nfs4, cifs, smb3, 9p, fuse.sshfs -> Nfs;
// iso9660, udf -> Cdfs; every other type -> Hpfs.
FileSystemKind KindOfFsType(std::string_view fsType);
// True where the file system itself finds names without regard to case (Fat, Vfat, Cdfs).
bool IgnoresCase(FileSystemKind kind);

// What DosQueryFSAttach and DosQueryFSInfo tell about a volume.
struct FileSystemInfo {
    FileSystemKind kind = FileSystemKind::Unknown;
    std::string typeName;    // the real type upper-cased: "EXT4", "VFAT", "FUSE.SSHFS"
    char attachType = 'L';   // 'L' local, 'R' remote
    std::string attachData;  // the mounted device or share
    // Allocation figures as FSALLOCATE has them: units x sectorsPerUnit x bytesPerSector bytes;
    // a unit grows as needed so that the counts fit 32 bits.
    std::uint32_t totalUnits = 0;
    std::uint32_t freeUnits = 0;  // available to the user
    std::uint32_t sectorsPerUnit = 0;
    std::uint32_t bytesPerSector = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
};

// The file system of a drive (0 = current drive). DriveNotReady when the drive has no letter, is
// not mounted or its volume cannot be queried.
OsError QueryFileSystem(int driveNumber, FileSystemInfo& info);
// The file-system kind of the volume holding an absolute or relative path (a forced kind wins).
FileSystemKind KindOfPath(std::string_view path);
// The volume label of a drive (0 = current drive): the label of its block device (the
// /dev/disk/by-label link that leads to it), else the last component of the mount point, "ROOT"
// for "/". "NOTREADY" and DriveNotReady when the drive cannot be queried.
OsError QueryVolumeLabel(int driveNumber, std::string& label);

// Makes every path under prefix count as the given kind (for tests of name folding on file
// systems that are not FAT). ClearForcedKinds forgets all.
void ForceFileSystemKind(std::string_view prefix, FileSystemKind kind);
void ClearForcedKinds();

}  // namespace platform
