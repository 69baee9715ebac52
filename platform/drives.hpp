// Drive letters over the mounted volumes. C: is the volume of "/", volumes on removable block
// devices get A: and B: first, the other real file systems D:, E:, ... in mount-table order. A
// letter stays with its mount point for the whole run; a volume that leaves the mount table keeps
// its letter and is "not ready". Each drive keeps its own current directory; the process's
// current directory belongs to the current drive, which is the drive of that directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.hpp"

namespace platform {

// One line of the mount table.
struct MountEntry {
    std::string device;      // first field: /dev/sda1, server:/export, tmpfs, ...
    std::string mountPoint;  // escapes (\040 ...) decoded
    std::string fsType;      // as the kernel names it: "ext4", "vfat", "fuse.sshfs"
};

struct Drive {
    char letter = 0;  // 'A' ... 'Z'
    std::string mountPoint;
    std::string device;
    std::string fsType;
    bool removable = false;  // on a block device whose sysfs "removable" is 1
    bool mounted = false;    // false: gone from the mount table, the drive is not ready
    std::string currentDir;  // the drive's own current directory, initially its mount point
    std::string label;       // label of the block device (/dev/disk/by-label); "" when none
};

// Where the drive table comes from. Tests give a table as text and fake sysfs and by-label
// directories.
struct MountSource {
    std::string tablePath = "/proc/self/mounts";
    std::string tableText;  // used instead of tablePath when not empty
    std::string sysBlockDir = "/sys/class/block";
    std::string labelDir = "/dev/disk/by-label";
};

// Splits a mount table into entries; lines without three fields are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);
// True for a volume that gets a letter: not a kernel or pseudo file system (proc, sysfs, cgroup,
// devpts, debugfs, ...), nothing under /proc, /sys or /dev, no tmpfs under /run, no snap image.
bool IsDriveVolume(const MountEntry& entry);
// Gives the volumes letters: a mount point already in drives keeps its letter, a new one takes
// the first free letter of its class ("/" always C:; removable A:, B:, then as the others; the
// others D: to Z:); drives whose mount point is missing from volumes become not mounted.
// removable[i] belongs to volumes[i]. drives stay sorted by letter.
void AssignDriveLetters(std::vector<Drive>& drives, const std::vector<MountEntry>& volumes,
                        const std::vector<bool>& removable);

// Replaces the source and forgets all drives (letters and current directories start afresh).
void SetMountSource(const MountSource& source);
// Reads the mount table again. With the real table this also happens by itself whenever the
// kernel reports a change of /proc/self/mounts.
void RefreshDrives();

// All drives that have a letter, in letter order, mounted or not.
std::vector<Drive> Drives();
// Drive numbers count from 1 = A:. Exists: the letter is assigned (mounted or not).
bool DriveExists(int driveNumber);
bool DriveMounted(int driveNumber);
// Copies the drive; false when the number has no letter.
bool FindDrive(int driveNumber, Drive& drive);
int DriveNumber(char letter);  // 'c' or 'C' -> 3; 0 for anything else
char DriveLetter(int driveNumber);

// The drive whose mount point is the longest prefix of an absolute path (mounted drives only;
// "/" makes C: the fallback). 0 when there is no drive at all.
int DriveOfPath(std::string_view absolutePath);
// The drive of the process's current directory.
int CurrentDrive();

// The current directory of a drive (0 = the current drive): the process's own for the current
// drive, the remembered one otherwise. DriveNotReady for a drive without a letter or not mounted.
OsError QueryCurrentDir(int driveNumber, std::string& directory);
// The process's current directory: the name it was reached by, which a directory removed while
// current keeps ("" only when it was never known).
std::string CurrentDirectory();
// Changes the process's current directory; the drive of the new directory becomes current and
// remembers it as its own current directory.
OsError SetCurrentDirectory(std::string_view path);
// Changes to the directory, or when it is gone or cannot be entered, to the nearest directory
// above it on its drive that can be (at the highest the mount point).
OsError SetNearestDirectory(std::string_view path);
// Makes a drive current: probes the drive at its mount point, then changes to the drive's current
// directory (the nearest existing one above it when that is gone) and returns 0. A directory the
// process is in already stays current even when it can no longer be entered or read: its listing
// reports that. Otherwise leaves everything unchanged and returns the code (DriveNotReady for a
// drive that is not mounted, has no letter or whose mount point cannot be looked at).
OsError SelectDrive(int driveNumber);

}  // namespace platform
