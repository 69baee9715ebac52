// WalkDirectoryTree: the names of a directory are read in one pass and taken in the order the
// directory gives them; a subdirectory is walked as it is met.
#include "tools/tree_walk.hpp"

#include <fcntl.h>

#include <vector>

#include "fileops/copy.hpp"
#include "fileops/progress.hpp"
#include "platform/file_tree.hpp"

namespace tools {

namespace {

using platform::OsError;

// Walks a directory tree by recursion over open descriptors and hands what it meets to a
// TreeVisitor. WalkDirectoryTree opens the top, notes its device and starts Directory, which
// passes subdirectories to Subdirectory, and that calls Directory again one level down. A false
// from the visitor is returned through all the levels and ends the walk. Names are opened relative
// to the parent's descriptor, which therefore stays in use until its subtree is done. The
// functions after it help visitors with masks, entry status and looks for ESC.
class Walk {
  public:
    Walk(bool withHidden, TreeVisitor& visitor) : withHidden_(withHidden), visitor_(visitor) {}

    // Reads the open directory at path; false when the walk is to end.
    bool Directory(int fd, const std::string& path) {
        // Called before the read, so a directory can be entered and then still be reported as
        // unreadable.
        if (!visitor_.EnterDirectory(path)) return false;
        std::vector<platform::DirectoryName> names;
        const OsError read = platform::ReadDirectoryNames(fd, names);
        if (read != OsError::NoError) return visitor_.Unreadable(path, read);
        for (const platform::DirectoryName& name : names) {
            if (!withHidden_ && name.name[0] == '.') continue;
            bool isDirectory = name.isDirectory;
            // Without a type from the directory read, a stat decides; a link counts as no
            // directory and goes to Visit.
            if (!name.typeKnown) {
                platform::FileStatus status;
                if (platform::StatAt(fd, name.name, status) != OsError::NoError) continue;  // gone meanwhile
                isDirectory = status.type == platform::EntryType::Directory && !status.isLink;
            }
            if (!isDirectory) {
                // The entry borrows the descriptor, path and name from this call, so a visitor
                // that keeps them must copy.
                if (!visitor_.Visit({fd, &path, name.name})) return false;
                continue;
            }
            if (!Subdirectory(fd, path, name.name)) return false;
        }
        return true;
    }

    bool Subdirectory(int parent, const std::string& parentPath, const std::string& name) {
        const std::string path = platform::JoinPath(parentPath, name);
        platform::FileDescriptor sub;
        const OsError opened = platform::OpenDirectoryAt(parent, name, sub);
        // A name that became a link or a file since it was read is no directory to walk.
        if (opened == OsError::PathNotFound) return true;
        if (opened != OsError::NoError) return visitor_.Unreadable(path, opened);
        platform::FileStatus status;
        if (platform::StatOpenFile(sub.Get(), status) != OsError::NoError) return true;
        // A mount point is passed over silently, with neither EnterDirectory nor Visit.
        if (status.device != device_) return true;  // another mounted file system
        return Directory(sub.Get(), path);
    }

    // Must be set before the first Directory call, since Subdirectory skips whatever lies on
    // another device.
    std::uint64_t device_ = 0;

  private:
    bool withHidden_;
    TreeVisitor& visitor_;
};

}  // namespace

bool WalkDirectoryTree(const std::string& top, bool withHidden, TreeVisitor& visitor) {
    platform::FileDescriptor dir;
    const OsError opened = platform::OpenDirectoryAt(AT_FDCWD, top, dir);
    // The visitor's answer is the result, so a top that can't be opened may still return true.
    if (opened != OsError::NoError) return visitor.Unreadable(top, opened);
    platform::FileStatus status;
    if (platform::StatOpenFile(dir.Get(), status) != OsError::NoError) return visitor.Unreadable(top, OsError::PathNotFound);
    Walk walk(withHidden, visitor);
    walk.device_ = status.device;
    return walk.Directory(dir.Get(), top);
}

void SplitDirectoryAndMask(std::string_view path, std::string& directory, std::string& mask) {
    const std::size_t slash = path.rfind('/');
    // "/x" gives "/" and "x", as cutting at slash 0 would leave an empty directory; "src/" gives
    // "src" and "*.*".
    directory = slash == std::string_view::npos ? std::string(".")
                : slash == 0                    ? std::string("/")
                                                : std::string(path.substr(0, slash));
    mask = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (mask.empty()) mask = "*.*";
}

bool StatEntry(const WalkedEntry& entry, platform::FileStatus& status) {
    return platform::StatAt(entry.directory, entry.name, status) == OsError::NoError;
}

bool MatchesEverything(std::string_view mask) {
    return mask == "*.*" || mask == "*";
}

bool CancelCheck::Cancelled() {
    // With every_ 10 the tenth call looks, or the first if since_ began at 9; then every tenth
    // after it.
    if (++since_ < every_) return false;
    since_ = 0;
    if (!fileops::CancelRequested()) return false;
    fileops::RequestStop();
    return true;
}

}  // namespace tools
