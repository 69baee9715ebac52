// WalkTree and CopyTree: each directory's names are read in one pass and put in name order; the
// files come first, then the subdirectories, each walked as it is met.
#include "fileops/walk.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "fileops/copy.hpp"
#include "fileops/move.hpp"
#include "fileops/paths.hpp"
#include "fileops/progress.hpp"
#include "input/mask.hpp"
#include "platform/drives.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "platform/file_tree.hpp"
#include "screen/box.hpp"

namespace fileops {

namespace {

using platform::OsError;

constexpr int Code(CopyResult result) {
    return static_cast<int>(result);
}

struct Entry {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
};

bool NameBefore(const Entry& a, const Entry& b) {
    const std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a.name[i]));
        const int y = std::tolower(static_cast<unsigned char>(b.name[i]));
        if (x != y) return x < y;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// The files and subdirectories of a directory in name order; a link is a file. False when the
// directory cannot be read.
bool ReadEntries(const std::string& directory, bool needSizes, std::vector<Entry>& files,
                 std::vector<Entry>& directories) {
    platform::FileDescriptor dir;
    std::vector<platform::DirectoryName> names;
    if (platform::OpenDirectoryAt(AT_FDCWD, directory, dir) != OsError::NoError ||
        platform::ReadDirectoryNames(dir.Get(), names) != OsError::NoError)
        return false;
    for (platform::DirectoryName& name : names) {
        Entry entry{std::move(name.name)};
        bool isDirectory = name.isDirectory;
        if (!name.typeKnown || isDirectory || needSizes) {
            platform::FileStatus status;
            if (platform::StatAt(dir.Get(), entry.name, status) != OsError::NoError)
                continue;  // gone meanwhile
            isDirectory = status.type == platform::EntryType::Directory && !status.isLink;
            entry.size = status.size;
            entry.device = status.device;
        }
        (isDirectory ? directories : files).push_back(std::move(entry));
    }
    std::sort(files.begin(), files.end(), NameBefore);
    std::sort(directories.begin(), directories.end(), NameBefore);
    return true;
}

// "Enter a new Disk in drive %c:  ? " for a target on a removable volume; true to try again.
bool NewDiskInserted(const std::string& target) {
    std::string full;
    if (platform::FullPath(target, full) != OsError::NoError) return false;
    const char letter = platform::DriveLetter(platform::DriveOfPath(full));
    if (letter != 'A' && letter != 'B' && letter != 'a' && letter != 'b') return false;
    FlushProgressWindow();
    return screen::YesNoBox(1, "Enter a new Disk in drive %c:  ? ", letter) == 'Y';
}

class TreeWalk {
  public:
    // kept: a directory a move never removes (the current one, when the walk's source was a mask).
    TreeWalk(int mode, long& files, std::string kept) : mode_(mode), files_(files), kept_(std::move(kept)) {}
    int Visit(const std::string& directory, const std::string& target, std::uint64_t device);

  private:
    int Transfer(const std::string& path, const std::string& targetDirectory, const std::string& name);
    // Whether the walk goes on after a file's result (retry: the same file once more).
    bool GoesOn(int result, const std::string& target, bool& retry);

    int mode_;
    long& files_;
    std::string kept_;
};

int TreeWalk::Transfer(const std::string& path, const std::string& targetDirectory, const std::string& name) {
    const std::string target = platform::JoinPath(targetDirectory, name);
    int result = 0;
    if (mode_ == kWalkCopy) {
        result = Code(
            CopyFiles(path, target, kCopyKeepProgressWindow | kCopyUseRememberedAnswer | kCopyLiteralSource));
    } else {
        // A rename where the file system allows it; a copy and delete only across file systems.
        std::string full;
        if (platform::FullPath(path, full) != OsError::NoError) return Code(CopyResult::CopyPathError);
        result = MoveFile(full, targetDirectory, 0, kMoveKeepProgressWindow | kMoveUseRememberedAnswer);
    }
    if (GetRememberedAnswer() == ConfirmAnswer::AnswerYes) SetRememberedAnswer(ConfirmAnswer::AnswerNone);
    if (result == 0) ++files_;
    return result;
}

bool TreeWalk::GoesOn(int result, const std::string& target, bool& retry) {
    retry = false;
    switch (result) {
        case Code(CopyResult::CopyOk):
        case Code(CopyResult::AnswerSkip):
        case Code(CopyResult::AnswerNo):
            return true;
        case Code(CopyResult::CopySourceError):
        case Code(CopyResult::CopyTargetError):
        case Code(CopyResult::CopySameFile):
        case Code(CopyResult::CopyReadError):
            if (IsStopRequested()) return false;
            FlushProgressWindow();
            if (screen::YesNoBox(0, " Cancel operation ? ") == 'N') return true;
            break;
        case Code(CopyResult::CopyWriteError):
        case Code(CopyResult::CopyDiskFull):
            if (!IsStopRequested() && NewDiskInserted(target)) {
                retry = true;
                return true;
            }
            break;
        default:
            break;
    }
    RequestStop();
    return false;
}

int TreeWalk::Visit(const std::string& directory, const std::string& target, std::uint64_t device) {
    const bool transfers = mode_ == kWalkCopy || mode_ == kWalkMove;
    std::vector<Entry> files;
    std::vector<Entry> directories;
    if (!ReadEntries(directory, mode_ == kWalkCount, files, directories)) {
        if (!transfers) return Code(CopyResult::CopySourceError);
        FlushProgressWindow();
        screen::MessageBox("File open error %s \n", directory.c_str());
        bool retry = false;
        return GoesOn(Code(CopyResult::CopySourceError), target, retry) ? 0
                                                                        : Code(CopyResult::CopySourceError);
    }
    int last = 0;
    // A directory without files is made at the target; the copies make their own directories.
    bool targetMade = false;
    const auto makeTarget = [&] {
        if (targetMade) return true;
        targetMade = true;
        if (MakePath(target) != MakePathResult::Failed) return true;
        FlushProgressWindow();
        screen::MessageBox("\nCritical error creating directory %s", target.c_str());
        return false;
    };
    if (transfers && (files.empty() || mode_ == kWalkMove) && !makeTarget()) {
        RequestStop();
        return Code(CopyResult::CopyTargetError);
    }
    const std::string& mask = Walk().mask;
    for (const Entry& file : files) {
        if (IsStopRequested()) break;
        if (CancelRequested()) {
            RequestStop();
            break;
        }
        if (!input::MatchMasks(mask, file.name, false)) continue;
        const std::string path = platform::JoinPath(directory, file.name);
        if (!transfers) {
            ++files_;
            Walk().bytes += file.size;
            continue;
        }
        bool retry = true;
        while (retry) {
            last = Transfer(path, target, file.name);
            if (!GoesOn(last, platform::JoinPath(target, file.name), retry)) break;
        }
        if (last != 0) ++Walk().leftBehind;
        if (IsStopRequested()) break;
    }
    for (const Entry& sub : directories) {
        if (IsStopRequested()) break;
        if (CancelRequested()) {
            RequestStop();
            break;
        }
        // A move never takes another mounted file system along.
        if (mode_ == kWalkMove && sub.device != device) continue;
        last = Visit(platform::JoinPath(directory, sub.name), platform::JoinPath(target, sub.name), device);
    }
    // A moved directory goes once it is empty; one that still holds something stays.
    if (mode_ == kWalkMove && last == 0 && !IsStopRequested() && directory != kept_)
        (void)platform::RemoveAt(AT_FDCWD, directory, true);
    return last;
}

// The target of a walked directory: the destination base followed by the directory (a relative
// one as it stands, without "./"; an absolute one with its whole path).
std::string TargetOf(std::string_view directory) {
    std::string base = Walk().destinationBase;
    while (directory.starts_with("./")) directory.remove_prefix(2);
    if (directory.empty() || directory == ".") return base;
    if (directory.starts_with('/')) return platform::NormalizePath(base + std::string(directory));
    return platform::JoinPath(base, directory);
}

}  // namespace

WalkValues& Walk() {
    static WalkValues values;
    return values;
}

int WalkTree(std::string_view directory, long& files, int mode) {
    std::string top(directory);
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    platform::FileStatus status;
    if (platform::StatPath(top, status, false) != OsError::NoError ||
        status.type != platform::EntryType::Directory) {
        if (mode == kWalkCount) return Code(CopyResult::CopySourceError);
        screen::MessageBox("File open error %s \n", top.c_str());
        return Code(CopyResult::CopySourceError);
    }
    // Walked by its full path, so that no file's path has to be resolved against the current
    // directory again; the target is formed from the directory as given.
    std::string full;
    if (platform::FullPath(top, full) != OsError::NoError) full = top;
    const bool current = top == "." || top == "./";
    TreeWalk walk(mode, files, current ? full : std::string());
    const int result = walk.Visit(full, TargetOf(top), status.device);
    if (result != 0) return result;
    return IsStopRequested() ? 1 : 0;
}

int CopyTree(std::string_view source, std::string_view destination, bool move, bool keepAnswer) {
    const std::size_t slash = source.rfind('/');
    const std::string directory = slash == std::string_view::npos ? std::string(".")
                                  : slash == 0                    ? std::string("/")
                                                                  : std::string(source.substr(0, slash));
    Walk().mask = std::string(slash == std::string_view::npos ? source : source.substr(slash + 1));
    if (Walk().mask.empty()) Walk().mask = "*";
    std::string base;
    if (platform::FullPath(destination, base) != OsError::NoError) return Code(CopyResult::CopyPathError);
    std::string from;
    if (platform::FullPath(directory, from) != OsError::NoError) return Code(CopyResult::CopyPathError);
    // The tree lands at base/<directory>: refused when that lies inside the tree itself.
    const std::string landing =
        directory == "." ? base : platform::JoinPath(base, from.substr(from.rfind('/') + 1));
    if (IsSameOrBelow(base, from) || IsSameOrBelow(landing, from)) {
        screen::MessageBox("Cyclical copy not possibel ! ");
        screen::MessageBox("%s -> %s", from.c_str(), base.c_str());
        return Code(CopyResult::CopySameFile);
    }
    Walk().destinationBase = base;
    Walk().leftBehind = 0;
    ClearStop();
    EnableEaCopy();
    if (!keepAnswer) SetRememberedAnswer(ConfirmAnswer::AnswerNone);
    long files = 0;
    const int result = WalkTree(directory, files, move ? kWalkMove : kWalkCopy);
    CloseProgressWindow();
    return result;
}

}  // namespace fileops
