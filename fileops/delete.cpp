// Tree deletes through directory descriptors: each directory's names are read in one pass, files
// are removed relative to the directory, subdirectories are walked as they are met and removed
// once empty.
#include "fileops/delete.hpp"

#include <fcntl.h>

#include <chrono>
#include <string>
#include <vector>

#include "fileops/progress.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "platform/file_tree.hpp"
#include "screen/box.hpp"
#include "screen/window.hpp"

namespace fileops {

namespace {

using platform::OsError;

// Cancelled runs before each file; this interval keeps it from polling the keyboard every time.
constexpr auto kKeyCheckInterval = std::chrono::milliseconds(20);

// Read-only means that nobody has write permission: 0444 & 0222 is 0, but 0464 leaves 0020 and
// counts as writable. A link is never read-only, since deleting it does not touch its target.
bool IsReadOnly(const platform::FileStatus& status) {
    return !status.isLink && (status.mode & 0222) == 0;
}

// One object serves one delete, and its info box is open exactly as long as the object lives. The
// counters and the stop flag lie outside in DeleteState, so RunDelete can still read them when the
// box is gone.
class TreeDelete {
  public:
    TreeDelete() {
        // Two lines of 40 blanks give the box its size; ShowCounts later prints the two counters
        // over them.
        const std::string blanks(40, ' ');
        screen::InfoBox(info_, "%s\n%s", blanks.c_str(), blanks.c_str());
    }
    ~TreeDelete() {
        ForgetDrawn(info_);
        screen::CloseInfoBox(info_);
    }

    // Deletes everything in the directory name of parent (at path) and then the directory.
    bool Walk(int parent, const std::string& name, const std::string& path, std::uint64_t device);
    bool WalkTop(std::string_view directory, bool keepTop);

  private:
    bool DeleteFileAt(int directory, const std::string& name, const std::string& directoryPath);
    bool RemoveDirectoryAt(int parent, const std::string& name, const std::string& path, std::uint32_t mode,
                           bool madeWritable);
    bool Cancelled();
    // The counters, drawn when the screen is due for a push (or before a message).
    void ShowCounts(bool force) {
        // Skipping a draw loses nothing, because the counters hold totals and the next draw shows
        // the current ones. Report and the cancel question force a draw so that the figures behind
        // their box are up to date.
        if (!force && !PushDue()) return;
        const DeleteCounters& d = DeleteState();
        DrawQuietly([&] {
            screen::Printf(1, 1, " %d Directories deleted ! ", d.directories);
            screen::Printf(1, 2, " %d Files deleted ", d.files);
        });
        PushDrawn(true);
    }
    void Report(const char* format, const std::string& path) {
        ShowCounts(true);
        screen::MessageBox(format, path.c_str());
    }

    screen::TextWindow* info_ = nullptr;
    // Starts at the clock's epoch, so the first call of Cancelled normally polls at once.
    std::chrono::steady_clock::time_point lastCheck_{};
};

bool TreeDelete::Cancelled() {
    DeleteCounters& d = DeleteState();
    // Once confirmed, the stop is final for this delete: no further key is read and no second
    // question appears.
    if (d.stop) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheck_ < kKeyCheckInterval) return false;
    lastCheck_ = now;
    if (input::TakeEscape()) {
        ShowCounts(true);
        if (screen::YesNoBox(1, " Cancel operation ? ") == 'Y') d.stop = true;
    }
    return d.stop;
}

// The removal goes through the descriptor and the bare name; path is the directory's path and
// serves only the error message.
bool TreeDelete::DeleteFileAt(int directory, const std::string& name, const std::string& path) {
    bool gone = false;
    if (frame::Option(kOptionDeleteReadOnly)) {
        // Read-only files go as well: nothing to look at before the removal.
        const OsError rc = platform::RemoveAt(directory, name, false);
        gone = rc == OsError::NoError || rc == OsError::FileNotFound;  // or removed meanwhile
    } else {
        platform::FileStatus status;
        if (platform::StatAt(directory, name, status) == OsError::NoError) {
            // A read-only file is left alone here: gone stays false, and the file is reported like
            // a failed removal.
            if (!IsReadOnly(status)) gone = platform::RemoveAt(directory, name, false) == OsError::NoError;
        } else {
            gone = true;  // removed meanwhile
        }
    }
    if (!gone) {
        Report("\nError : File %s not deleted !", platform::JoinPath(path, name));
        return false;
    }
    // A file that somebody else removed in the meantime is counted as well.
    ++DeleteState().files;
    ShowCounts(false);
    return true;
}

bool TreeDelete::RemoveDirectoryAt(int parent, const std::string& name, const std::string& path,
                                   std::uint32_t mode, bool madeWritable) {
    // A directory that still holds an entry can't be removed, so one failed deletion below also
    // keeps, and reports, each directory above it.
    if (platform::RemoveAt(parent, name, true) != OsError::NoError) {
        // The directory stays, so it gets back the mode it had before Walk made it writable.
        if (madeWritable) (void)platform::ChangeModeAt(parent, name, mode);
        Report("\nError : Dir  %s not deleted !", path);
        return false;
    }
    ++DeleteState().directories;
    ShowCounts(false);
    return true;
}

// Works depth first: open and check the directory, read its names, delete the entries, then remove
// the directory itself through parent. A failure makes the result false but does not end the walk;
// only a confirmed cancel does.
bool TreeDelete::Walk(int parent, const std::string& name, const std::string& path, std::uint64_t device) {
    platform::FileDescriptor dir;
    platform::FileStatus status;
    if (platform::OpenDirectoryAt(parent, name, dir) != OsError::NoError ||
        platform::StatOpenFile(dir.Get(), status) != OsError::NoError || status.device != device) {
        // Unreadable, or the mount point of another file system, which a delete never enters.
        Report("\nError : Dir  %s not deleted !", path);
        return false;
    }
    // A directory without write permission cannot lose its entries: give the owner write access.
    const bool madeWritable =
        (status.mode & 0200) == 0 && platform::ChangeModeAt(dir.Get(), ".", status.mode | 0700) == OsError::NoError;
    std::vector<platform::DirectoryName> names;
    // All names are collected before the first deletion, so the removals can't disturb the
    // reading. After a read error the names in the list are still handled, but the result is
    // false.
    bool ok = platform::ReadDirectoryNames(dir.Get(), names) == OsError::NoError;
    for (const platform::DirectoryName& entry : names) {
        if (DeleteState().stop) break;
        bool isDirectory = entry.isDirectory;
        if (!entry.typeKnown) {
            platform::FileStatus s;
            // Some file systems do not report the type with the name, so it is looked up. A link
            // to a directory counts as a file here: the link goes and its target is not entered.
            isDirectory = platform::StatAt(dir.Get(), entry.name, s) == OsError::NoError &&
                          s.type == platform::EntryType::Directory && !s.isLink;
        }
        if (isDirectory) {
            // Walk stands before && ok on purpose. The other way round, one earlier failure would
            // skip all later subdirectories. The file deletion below keeps the same order.
            ok = Walk(dir.Get(), entry.name, platform::JoinPath(path, entry.name), device) && ok;
            continue;
        }
        if (Cancelled()) break;
        ok = DeleteFileAt(dir.Get(), entry.name, path) && ok;
    }
    // The descriptor is released before the directory is removed; during the recursion each open
    // level holds one.
    dir.Close();
    if (DeleteState().stop) return false;
    // The removal is tried even after failures inside, and its result is then combined with
    // theirs.
    return RemoveDirectoryAt(parent, name, path, status.mode, madeWritable) && ok;
}

bool TreeDelete::WalkTop(std::string_view directory, bool keepTop) {
    std::string full;
    // If no full path can be formed, the walk goes on with the text as given.
    if (platform::FullPath(directory, full) != OsError::NoError) full = directory;
    platform::FileStatus top;
    if (platform::StatPath(full, top, false) != OsError::NoError || top.type != platform::EntryType::Directory) {
        screen::MessageBox("\nError : Dir  %s not deleted !", full.c_str());
        return false;
    }
    // AT_FDCWD fits both cases: an absolute path ignores it, and a relative one is resolved
    // against the current directory.
    if (!keepTop) return Walk(AT_FDCWD, full, full, top.device);
    platform::FileDescriptor dir;
    std::vector<platform::DirectoryName> names;
    if (platform::OpenDirectoryAt(AT_FDCWD, full, dir) != OsError::NoError ||
        platform::ReadDirectoryNames(dir.Get(), names) != OsError::NoError) {
        screen::MessageBox("\nError : Dir  %s not deleted !", full.c_str());
        return false;
    }
    bool ok = true;
    for (const platform::DirectoryName& entry : names) {
        if (DeleteState().stop) break;
        platform::FileStatus s;
        // Keeps the top directory's own files and links. An entry that can't be examined is passed
        // over and does not change the result.
        if (platform::StatAt(dir.Get(), entry.name, s) != OsError::NoError || s.isLink ||
            s.type != platform::EntryType::Directory)
            continue;
        ok = Walk(dir.Get(), entry.name, platform::JoinPath(full, entry.name), top.device) && ok;
    }
    return ok && !DeleteState().stop;
}

int RunDelete(std::string_view directory, bool keepTop, bool showTotals) {
    // Also clears stop; otherwise a cancel of the previous delete would end this one at once.
    DeleteState() = DeleteCounters{};
    bool ok = false;
    {
        // The inner block ends the object's life, which closes the info box before the totals are
        // shown.
        TreeDelete walk;
        ok = walk.WalkTop(directory, keepTop);
    }
    const DeleteCounters& d = DeleteState();
    if (showTotals) screen::MessageBox("%d Files and %d Directories deleted !", d.files, d.directories);
    return ok ? 1 : 0;
}

}  // namespace

DeleteCounters& DeleteState() {
    static DeleteCounters counters;
    return counters;
}

bool DeleteFileEntry(std::string_view path, std::string_view shownName) {
    platform::FileStatus status;
    bool gone = false;
    // Directories are refused here, and a path that can't be examined is reported as not deleted
    // too.
    if (platform::StatPath(path, status, false) == OsError::NoError &&
        status.type != platform::EntryType::Directory) {
        if (!IsReadOnly(status) || frame::Option(kOptionDeleteReadOnly))
            gone = platform::DeleteFile(path) == OsError::NoError;
    }
    if (!gone) screen::MessageBox("\nError : File %s not deleted !", std::string(shownName).c_str());
    return gone;
}

int DeleteTree(std::string_view directory, bool showTotals) {
    return RunDelete(directory, false, showTotals);
}

int DeleteSubdirectories(std::string_view directory) {
    return RunDelete(directory, true, true);
}

}  // namespace fileops
