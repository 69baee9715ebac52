// Private directories through descriptors: every step below the root is opened relative to its
// parent with O_NOFOLLOW, so a link planted by an archive leads nowhere.
#include "platform/private_directory.hpp"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process_info.hpp"

namespace platform {

namespace {

// Empties the directory open on fd; closes it.
bool EmptyDirectory(int fd) {
    // On success the stream owns fd, and closedir ends both; on failure fd is still this
    // function's to close.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    // The names are collected before the first removal, because it is unspecified how readdir
    // reports entries that change during a scan.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat info {};
        // A name that cannot be examined is passed over; if it is still there, removing the
        // directory that holds it fails and reports that.
        if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            const int child = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursive call closes child. A failure is only noted, so the remaining names are
            // still worked through.
            if (child < 0 || !EmptyDirectory(child)) ok = false;
            if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

// Searches the directory open on fd (closed here) for a regular file of that name.
std::string FindIn(int fd, std::string_view name, const std::string& prefix, int depth) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return "";
    }
    // Subdirectories wait until this directory has been read, so a match at this level wins over a
    // deeper one.
    std::vector<std::string> subdirectories;
    std::string found;
    while (dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        struct stat info {};
        if (fstatat(dirfd(dir), entryName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && entryName == name) {
            found = prefix + entryName;
            break;
        }
        if (S_ISDIR(info.st_mode)) subdirectories.push_back(entryName);
    }
    // The root has depth 0 and directories down to depth 64 are read. The limit bounds the
    // recursion and the descriptors, as one stays open per level.
    for (std::size_t i = 0; found.empty() && depth < 64 && i < subdirectories.size(); ++i) {
        const int child = openat(dirfd(dir), subdirectories[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) found = FindIn(child, name, prefix + subdirectories[i] + "/", depth + 1);
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string FindRegularFileInside(const std::string& root, std::string_view name) {
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    return FindIn(fd, name, "", 0);
}

std::string MakePrivateDirectory(std::string_view prefix) {
    std::string pattern = TemporaryDirectory();
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix;
    // mkdtemp needs the six X at the end and replaces them in place; "/tmp" with the prefix "x"
    // gives "/tmp/x-XXXXXX". The directory gets mode 0700.
    pattern += "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

bool RegularFileInside(const std::string& root, std::string_view relative) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    // Walks one component at a time, with fd on the directory reached so far. For "a//b/f" it
    // enters a, skips the empty part, enters b and tests f there.
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string part(relative.substr(0, slash));
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") break;
        struct stat info {};
        if (fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) break;
        if (relative.empty()) {
            ok = S_ISREG(info.st_mode);
            break;
        }
        if (!S_ISDIR(info.st_mode)) break;
        // O_NOFOLLOW repeats the check of the fstatat above, in case the name became a link in
        // between.
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
        if (fd < 0) return false;
    }
    close(fd);
    return ok;
}

bool RemoveTree(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A directory that is already gone counts as removed.
    if (fd < 0) return errno == ENOENT;
    const bool emptied = EmptyDirectory(fd);
    // rmdir is tried even after an incomplete emptying; the result is true only when both steps
    // succeeded.
    return rmdir(path.c_str()) == 0 && emptied;
}

}  // namespace platform
