// The drive table: the mount table read into lettered drives, re-read when the kernel reports a
// change, and the per-drive current directories around the process's one current directory.
#include "platform/drives.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>

#include "platform/file_system.hpp"

namespace platform {
namespace {

// Turns mount table text into lettered drives and ties them to the working directory. Inside Load
// the text passes through ParseMountTable, IsDriveVolume and AssignDriveLetters, and the labels
// are added last. The public functions that touch the single DriveTable lock its mutex, call
// Ensure where they need the drives, and then use helpers that expect the lock to be held. A
// successful change of directory is recorded in logicalCwd and in the drive that holds the path,
// which lets SelectDrive return there later. Drives that vanish stay in the list as unmounted, so
// their letters are not given away.
bool IsUnder(std::string_view path, std::string_view top) {
    return path == top || (path.size() > top.size() && path.starts_with(top) && path[top.size()] == '/');
}

// Decodes the octal escapes (\040 space, \011 tab, \012 newline, \134 backslash) of a field.
std::string DecodeField(std::string_view field) {
    const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three octal digits must follow the backslash inside the field; otherwise the backslash
        // is copied as an ordinary character.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // \040 gives 0*64 + 4*8 + 0 = 32, a space. \000 and values above 255, such as \777 =
            // 511, do not fit a character of a name and stay as written.
            if (value > 0 && value < 256) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// A file that cannot be opened and an empty one both give an empty string, and a read error ends
// the text like the end of the file.
std::string ReadSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// Resolves links so that two names of one device compare equal; a path that cannot be resolved is
// returned unchanged.
std::string RealPathOr(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// sysfs keeps "removable" on the whole disk; a partition's directory sits inside the disk's.
bool IsRemovableDevice(const std::string& device, const std::string& sysBlockDir) {
    // Sources such as "tmpfs" or a network share without a leading slash are no device nodes and
    // count as not removable.
    if (!device.starts_with('/')) return false;
    const std::string name = BaseName(RealPathOr(device));
    if (name.empty() || name == "." || name == "..") return false;
    // For a partition sdb1 the first path does not exist, so the second is tried: the kernel
    // follows a link sdb1 to its real directory before it applies "..", which leads to the disk.
    // The first file with content decides.
    for (const char* file : {"/removable", "/../removable"}) {
        const std::string text = ReadSmallFile(sysBlockDir + "/" + name + file);
        if (!text.empty()) return text[0] == '1';
    }
    return false;
}

// udev writes unsafe characters of a label as \xHH.
std::string DecodeLabel(std::string_view name) {
    const auto hex = [&](std::size_t k) { return std::isxdigit(static_cast<unsigned char>(name[k])) != 0; };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The bounds test comes first, so hex never looks past the end. "\x20" becomes character
        // 32, and an incomplete escape is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(i + 2) && hex(i + 3)) {
            out += static_cast<char>(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Device (resolved) -> label, from the links of the by-label directory.
std::map<std::string, std::string> ReadLabels(const std::string& labelDir) {
    std::map<std::string, std::string> labels;
    DIR* dir = opendir(labelDir.c_str());
    if (!dir) return labels;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        char resolved[PATH_MAX];
        // The key is the resolved device path, so Load must resolve a drive's device in the same
        // way before the lookup. Links that do not resolve are left out.
        if (realpath((labelDir + "/" + e->d_name).c_str(), resolved)) labels[resolved] = DecodeLabel(name);
    }
    closedir(dir);
    return labels;
}

// The state shared by the whole program, guarded by mutex. The mutex is not recursive, so a helper
// that runs under it must not call a public function that locks it again.
struct DriveTable {
    std::mutex mutex;
    MountSource source;
    std::vector<Drive> drives;
    bool loaded = false;
    int watchFd = -1;        // the open mount table, polled for changes
    std::string logicalCwd;  // the current directory as it was reached, links not resolved
};

DriveTable& Table() {
    static DriveTable table;
    return table;
}

std::string ReadTable(DriveTable& t) {
    // A source with its own text needs no file: watchFd then stays -1 and Ensure has nothing to
    // poll.
    if (!t.source.tableText.empty()) return t.source.tableText;
    if (t.watchFd < 0) {
        t.watchFd = open(t.source.tablePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (t.watchFd < 0) return {};
    }
    std::string text;
    // The descriptor stays open between loads because Ensure polls it, so each read has to start
    // again from the beginning.
    if (lseek(t.watchFd, 0, SEEK_SET) < 0) return text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(t.watchFd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Rebuilds the list from the present mounts while t.drives carries the known letters over.
// Pointers into t.drives from before the call may be invalid afterwards, since drives can be added
// and sorted.
void Load(DriveTable& t) {
    std::vector<MountEntry> volumes;
    for (MountEntry& entry : ParseMountTable(ReadTable(t))) {
        if (!IsDriveVolume(entry)) continue;
        struct stat st;
        // Only a mount point known to be something other than a directory is dropped; one whose
        // stat fails stays in the list.
        if (stat(entry.mountPoint.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) continue;  // a bound file
        // A later mount on the same point hides the earlier one; the point keeps its place.
        auto same = std::find_if(volumes.begin(), volumes.end(),
                                 [&](const MountEntry& v) { return v.mountPoint == entry.mountPoint; });
        if (same != volumes.end()) {
            *same = std::move(entry);
        } else {
            volumes.push_back(std::move(entry));
        }
    }
    // There is a root volume in any case, even when the table could not be read, so absolute paths
    // have a drive to belong to.
    if (std::none_of(volumes.begin(), volumes.end(), [](const MountEntry& v) { return v.mountPoint == "/"; }))
        volumes.insert(volumes.begin(), MountEntry{"rootfs", "/", "rootfs"});
    // Runs parallel to volumes: entry i tells whether volume i is removable.
    std::vector<bool> removable;
    for (const MountEntry& v : volumes)
        removable.push_back(IsRemovableDevice(v.device, t.source.sysBlockDir));
    AssignDriveLetters(t.drives, volumes, removable);
    const std::map<std::string, std::string> labels = ReadLabels(t.source.labelDir);
    for (Drive& d : t.drives) {
        if (!d.mounted) continue;
        // The old label goes first, so that one no longer found does not linger. Unmounted drives
        // were skipped above and keep theirs.
        d.label.clear();
        if (!d.device.starts_with('/')) continue;
        const auto found = labels.find(RealPathOr(d.device));
        if (found != labels.end()) d.label = found->second;
    }
    t.loaded = true;
}

// Loads the table on first use and again after the kernel reported a change of it.
void Ensure(DriveTable& t) {
    if (!t.loaded) {
        Load(t);
        return;
    }
    // Without a descriptor no change can be noticed, so the list stays as loaded until
    // RefreshDrives or SetMountSource.
    if (t.watchFd < 0) return;
    pollfd p{t.watchFd, POLLPRI, 0};
    // The timeout of 0 makes this a check that does not wait. The kernel flags a changed mount
    // table with POLLPRI and POLLERR.
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR))) Load(t);
}

// Numbers run from 1 for A to 26 for Z. The pointer is good only until the list is next loaded or
// cleared, so it must not outlive the lock.
Drive* Find(DriveTable& t, int driveNumber) {
    for (Drive& d : t.drives)
        if (d.letter - 'A' + 1 == driveNumber) return &d;
    return nullptr;
}

int DriveOfPathLocked(DriveTable& t, std::string_view path) {
    int best = 0;
    std::size_t bestLength = 0;
    for (const Drive& d : t.drives) {
        // The root needs its own test, because IsUnder would look for a second slash after "/" and
        // refuse "/home".
        const bool holds = d.mountPoint == "/" ? path.starts_with('/') : IsUnder(path, d.mountPoint);
        if (!d.mounted || !holds) continue;
        // The longest mount point wins: with "/" and "/media/usb" mounted, "/media/usb/a" matches
        // both, and length 10 beats 1. The result is 0 when no mounted drive holds the path.
        if (best == 0 || d.mountPoint.size() > bestLength) {
            best = d.letter - 'A' + 1;
            bestLength = d.mountPoint.size();
        }
    }
    return best;
}

// Device and inode together identify a directory, so two paths that reach it through different
// links still match.
bool SameDirectory(const std::string& path, const struct stat& here) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_dev == here.st_dev && st.st_ino == here.st_ino;
}

// Prefers the path by which the directory was reached and falls back to the kernel's name for it.
// The remembered path is checked against "." on each call, because it may have been renamed or the
// process moved by other means.
std::string CurrentDirectoryLocked(DriveTable& t) {
    struct stat here;
    if (stat(".", &here) != 0) return t.logicalCwd;  // the directory was removed under us
    if (!t.logicalCwd.empty() && SameDirectory(t.logicalCwd, here)) return t.logicalCwd;
    // PWD is consulted only before a path is known; it comes from the environment and does not
    // follow later calls of chdir here.
    if (t.logicalCwd.empty()) {
        // As a shell does: PWD names the directory the way the user reached it.
        const char* pwd = std::getenv("PWD");
        if (pwd && pwd[0] == '/' && NormalizePath(pwd) == pwd && SameDirectory(pwd, here)) {
            t.logicalCwd = pwd;
            return t.logicalCwd;
        }
    }
    // A directory removed while current has no name any more: the one it was reached by stays.
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer)) t.logicalCwd = buffer;
    return t.logicalCwd;
}

OsError ChangeDirectoryLocked(DriveTable& t, std::string_view path) {
    std::string full(path);
    // A relative path is joined to the logical directory and not to the resolved one, so the
    // recorded path keeps the links the user went through.
    if (!full.starts_with('/')) full = JoinPath(CurrentDirectoryLocked(t), full);
    full = NormalizePath(full);
    // chdir comes before the bookkeeping, so a failure leaves both logicalCwd and the drive's
    // directory as they were.
    if (chdir(full.c_str()) != 0) return OsErrorFromErrno(errno, ErrnoContext::Path);
    t.logicalCwd = full;
    if (Drive* d = Find(t, DriveOfPathLocked(t, full))) d->currentDir = full;
    return OsError::NoError;
}

// The directory, else the nearest one above it that can be entered, not above top.
OsError ChangeToNearestLocked(DriveTable& t, std::string directory, const std::string& top) {
    OsError rc = ChangeDirectoryLocked(t, directory);
    while (rc != OsError::NoError && directory.size() > top.size() && (top == "/" || IsUnder(directory, top))) {
        const std::size_t slash = directory.rfind('/');
        // For "/home" the slash is at 0, and keeping at least one character gives "/" and not an
        // empty path.
        directory.resize(std::max<std::size_t>(slash, 1));
        rc = ChangeDirectoryLocked(t, directory);
    }
    return rc;
}

// Types that never become a drive, wherever they are mounted. tmpfs and squashfs are not here
// because IsDriveVolume judges them by their place.
constexpr std::array kPseudoTypes = {
    "proc",       "sysfs",   "cgroup",    "cgroup2",         "devpts",      "devtmpfs",
    "securityfs", "debugfs", "tracefs",   "mqueue",          "hugetlbfs",   "fusectl",
    "configfs",   "pstore",  "bpf",       "autofs",          "binfmt_misc", "efivarfs",
    "rpc_pipefs", "nsfs",    "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
    "nfsd",       "ramfs",   "usbfs",     "devfs",
};

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string_view fields[3];
        int count = 0;
        // Only device, mount point and type are taken; the rest of the line is ignored. Fields are
        // split before they are decoded, so an escaped space does not cut a mount point in two.
        while (count < 3) {
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            const std::size_t stop = std::min(line.find_first_of(" \t"), line.size());
            fields[count++] = line.substr(0, stop);
            line.remove_prefix(stop);
        }
        if (count < 3 || fields[0].starts_with('#')) continue;
        entries.push_back({DecodeField(fields[0]), DecodeField(fields[1]), DecodeField(fields[2])});
    }
    return entries;
}

bool IsDriveVolume(const MountEntry& entry) {
    const std::string_view point = entry.mountPoint;
    const std::string_view type = entry.fsType;
    if (!point.starts_with('/')) return false;
    if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end()) return false;
    // IsUnder matches whole path components, so "/dev" and "/dev/shm" are refused while "/device"
    // is not.
    if (IsUnder(point, "/proc") || IsUnder(point, "/sys") || IsUnder(point, "/dev")) return false;
    // A stick mounted under /run/media stays a drive, since only tmpfs is refused there.
    if (type == "tmpfs" && IsUnder(point, "/run")) return false;
    if (type == "squashfs" && IsUnder(point, "/snap")) return false;
    return true;
}

// Drives are recognised by mount point. A volume seen before keeps its letter and its remembered
// directory, and one that is gone only loses its mounted flag. Example: new volumes "/", "/home"
// and a removable "/media/usb" get C, D and A.
void AssignDriveLetters(std::vector<Drive>& drives, const std::vector<MountEntry>& volumes,
                        const std::vector<bool>& removable) {
    for (Drive& d : drives) d.mounted = false;
    // Unmounted drives count as well: while A belongs to a stick that was pulled out, a stick at
    // another mount point gets B.
    const auto taken = [&](char letter) {
        return std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.letter == letter; });
    };
    const auto firstFree = [&](char from) -> char {
        for (char c = from; c <= 'Z'; ++c)
            if (c != 'C' && !taken(c)) return c;
        return 0;
    };
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const MountEntry& v = volumes[i];
        const bool isRemovable = i < removable.size() && removable[i];
        auto known = std::find_if(drives.begin(), drives.end(),
                                  [&](const Drive& d) { return d.mountPoint == v.mountPoint; });
        if (known != drives.end()) {
            known->device = v.device;
            known->fsType = v.fsType;
            known->removable = isRemovable;
            known->mounted = true;
            continue;
        }
        char letter = 0;
        if (v.mountPoint == "/") {
            letter = taken('C') ? 0 : 'C';
        } else if (isRemovable) {
            // Removable volumes fill A and B first and then share D to Z with the others, which do
            // not get A or B.
            letter = !taken('A') ? 'A' : !taken('B') ? 'B' : firstFree('D');
        } else {
            letter = firstFree('D');
        }
        if (letter == 0) continue;  // all 26 letters are in use
        drives.push_back({letter, v.mountPoint, v.device, v.fsType, isRemovable, true, v.mountPoint, {}});
    }
    // New drives were appended at the end, so sorting restores the order by letter.
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

void SetMountSource(const MountSource& source) {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    // The old descriptor watches the old table; closing it makes ReadTable open the new path at
    // the next load. Clearing the drives also frees their letters, while logicalCwd stays valid.
    if (t.watchFd >= 0) close(t.watchFd);
    t.watchFd = -1;
    t.source = source;
    t.drives.clear();
    t.loaded = false;
}

void RefreshDrives() {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Load(t);
}

std::vector<Drive> Drives() {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    // Returns a copy, made while the lock is held, so the caller can go through it while the list
    // changes.
    return t.drives;
}

// Also true for a drive that is no longer mounted, so callers that need the volume must look at
// mounted. When nothing is found, drive is left untouched.
bool FindDrive(int driveNumber, Drive& drive) {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    const Drive* d = Find(t, driveNumber);
    if (d) drive = *d;
    return d != nullptr;
}

bool DriveExists(int driveNumber) {
    Drive d;
    return FindDrive(driveNumber, d);
}

bool DriveMounted(int driveNumber) {
    Drive d;
    return FindDrive(driveNumber, d) && d.mounted;
}

// Returns 0 for anything but an ASCII letter, a number that no drive has.
int DriveNumber(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
    if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
    return 0;
}

char DriveLetter(int driveNumber) {
    return driveNumber >= 1 && driveNumber <= 26 ? static_cast<char>('A' + driveNumber - 1) : 0;
}

int DriveOfPath(std::string_view absolutePath) {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    return DriveOfPathLocked(t, absolutePath);
}

int CurrentDrive() {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    return DriveOfPathLocked(t, CurrentDirectoryLocked(t));
}

// Needs no Ensure, because the working directory does not depend on the drive list.
std::string CurrentDirectory() {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    return CurrentDirectoryLocked(t);
}

OsError QueryCurrentDir(int driveNumber, std::string& directory) {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    const std::string cwd = CurrentDirectoryLocked(t);
    const int current = DriveOfPathLocked(t, cwd);
    // 0 stands for the current drive. If no mounted drive holds the working directory it stays 0,
    // Find returns null and the call fails.
    if (driveNumber == 0) driveNumber = current;
    const Drive* d = Find(t, driveNumber);
    if (!d || !d->mounted) return OsError::DriveNotReady;
    // The current drive answers with the directory just checked, as its currentDir may be out of
    // date when the process moved by other means.
    directory = driveNumber == current ? cwd : d->currentDir;
    return OsError::NoError;
}

OsError SetCurrentDirectory(std::string_view path) {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    return ChangeDirectoryLocked(t, path);
}

OsError SetNearestDirectory(std::string_view path) {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    std::string full(path);
    if (!full.starts_with('/')) full = JoinPath(CurrentDirectoryLocked(t), full);
    full = NormalizePath(full);
    const Drive* d = Find(t, DriveOfPathLocked(t, full));
    // The mount point as the upper limit keeps the search on the drive the path belongs to;
    // without such a drive it may climb to the root.
    return ChangeToNearestLocked(t, full, d ? d->mountPoint : std::string("/"));
}

OsError SelectDrive(int driveNumber) {
    DriveTable& t = Table();
    std::lock_guard lock(t.mutex);
    Ensure(t);
    const Drive* d = Find(t, driveNumber);
    if (!d || !d->mounted) return OsError::DriveNotReady;
    // The drive is ready when its volume answers at the mount point; what became of a directory
    // on it is no question of the drive.
    const std::string mountPoint = d->mountPoint;
    struct stat st;
    if (stat(mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return OsError::DriveNotReady;
    const std::string cwd = CurrentDirectoryLocked(t);
    const bool current = DriveOfPathLocked(t, cwd) == driveNumber;
    // A copy is needed, because a successful change writes to the drive's currentDir.
    const std::string remembered = current ? cwd : d->currentDir;
    const OsError rc = ChangeDirectoryLocked(t, remembered);
    if (rc == OsError::NoError) return rc;
    // Already in it, though it can no longer be entered (no search permission): it stays.
    if (current && rc == OsError::AccessDenied) return OsError::NoError;
    // Climbs from the remembered directory towards the mount point, so a deleted folder leads to
    // its nearest surviving parent on the same drive.
    if (ChangeToNearestLocked(t, remembered, mountPoint) == OsError::NoError) return OsError::NoError;
    return OsError::DriveNotReady;
}

}  // namespace platform
