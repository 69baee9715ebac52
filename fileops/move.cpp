// MoveFile and RenameFile: renameat2 without replacing first; the overwrite question when the
// target exists; copy and delete only across file systems.
#include "fileops/move.hpp"

#include <fcntl.h>

#include <string>
#include <vector>

#include "fileops/copy.hpp"
#include "fileops/delete.hpp"
#include "fileops/paths.hpp"
#include "fileops/progress.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "platform/file_tree.hpp"
#include "screen/box.hpp"

namespace fileops {

namespace {

using platform::OsError;

// Operating system codes and CopyResult values leave this file through the same int, so each
// CopyResult is turned into its number before it is returned or compared.
constexpr int kCode(CopyResult result) {
    return static_cast<int>(result);
}

// These three results are decisions of the user, not failures: MoveFile returns them without an
// error box, and a directory level that ends with Skip or No counts as done.
bool IsAnswer(int result) {
    return result == kCode(CopyResult::AnswerSkip) || result == kCode(CopyResult::AnswerNo) ||
           result == kCode(CopyResult::AnswerCancel);
}

// "/a/b/" gives "b", while "/" keeps its one slash in the loop and gives an empty name. The result
// points into path, so it lives only as long as the caller's text.
std::string_view LastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void ReportMoveError(const std::string& source, const std::string& target, int code) {
    screen::MessageBox("MOVE ERROR %s -> %s\n R:%d,E:%s", source.c_str(), target.c_str(), code,
                       platform::LastErrorText().c_str());
}

// The overwrite question of a move onto an existing name: 0 to replace, else the answer that keeps
// the target.
int MayReplace(const std::string& source, const std::string& target, unsigned flags) {
    // An answer already given by the caller also covers the read-only question below, and the
    // remembered answer is neither read nor changed.
    if (flags & kMoveOverwriteConfirmed) return 0;
    OperationState& op = Operation();
    // Without kMoveUseRememberedAnswer every call starts from AnswerNone and stores nothing, so an
    // All given here does not reach the next move.
    ConfirmAnswer answer = (flags & kMoveUseRememberedAnswer) ? op.rememberedAnswer : ConfirmAnswer::AnswerNone;
    // Only a remembered All suppresses the question. With the option switched off no box appears,
    // and a remembered Skip, No or Cancel still decides below.
    if (answer != ConfirmAnswer::AnswerAll && frame::Option(kOptionConfirmOverwrite))
        answer = ConfirmCopy(source, target, 1, true);
    if (flags & kMoveUseRememberedAnswer) op.rememberedAnswer = answer;
    // The ConfirmAnswer number goes out unconverted through MoveFile, beside CopyResult codes, so
    // renumbering either enum changes what callers see.
    switch (answer) {
        case ConfirmAnswer::AnswerSkip:
        case ConfirmAnswer::AnswerNo:
        case ConfirmAnswer::AnswerCancel:
            return static_cast<int>(answer);
        default:
            break;
    }
    // A target counts as read-only when none of the owner, group and other write bits is set: mode
    // 0444 asks, 0464 does not. This is asked even after a Yes or All to the overwrite question,
    // unless kOptionOverwriteReadOnly is on.
    platform::FileStatus old;
    if (platform::StatPath(target, old, false) == OsError::NoError && !old.isLink &&
        old.type != platform::EntryType::Directory && (old.mode & 0222) == 0 &&
        !frame::Option(kOptionOverwriteReadOnly)) {
        // Anything but A, J or Y, ESC included, keeps the target and is reported as a skip.
        const int key = screen::ChoiceBox(kConfirmButtons, " File '%s' is readonly ! ", target.c_str());
        if (key != 'A' && key != 'J' && key != 'Y') return kCode(CopyResult::AnswerSkip);
    }
    return 0;
}

// A file across file systems: copied, then the source deleted.
int MoveFileByCopy(const std::string& source, const std::string& target, unsigned flags) {
    // The two move bits are handed on unchanged, so 0x80 and 0x04 have to keep the same meaning
    // among the copy flags. kMoveOverwriteConfirmed is translated by name instead.
    CopyFlags copyFlags = kCopyContinueWording | kCopyLiteralSource | kCopyLasting |
                          (flags & kMoveUseRememberedAnswer) | (flags & kMoveKeepProgressWindow);
    if (flags & kMoveOverwriteConfirmed) copyFlags |= kCopyOverwriteConfirmed;
    const int result = kCode(CopyFiles(source, target, copyFlags));
    // The source is touched only after the copy returned 0; an answer or an error leaves it in
    // place. If the delete then fails, source and target both exist and the result is
    // CopySourceError.
    if (result != 0) return result;
    return platform::DeleteFile(source) == OsError::NoError ? 0 : kCode(CopyResult::CopySourceError);
}

// A directory across file systems: every file copied and deleted, each emptied directory removed.
// Another file system mounted inside the source is left where it is.
class TreeMove {
  public:
    explicit TreeMove(unsigned flags) : flags_(flags) {}
    // device is the file system of the topmost source and is passed down unchanged, so every level
    // compares its subdirectories with the same value.
    int Move(const std::string& source, const std::string& target, std::uint64_t device);

  private:
    int MoveEntry(const std::string& source, const std::string& target);
    // Only kMoveOverwriteConfirmed is read from here; the window and remembered-answer behaviour
    // is fixed in MoveEntry.
    unsigned flags_;
};

int TreeMove::MoveEntry(const std::string& source, const std::string& target) {
    // The progress window stays open and answers are remembered for every entry, whatever the
    // caller's flags say, because the tree is one operation. MoveFile closes the window at the
    // end.
    const CopyFlags flags = kCopyKeepProgressWindow | kCopyUseRememberedAnswer | kCopyLiteralSource | kCopyLasting |
                            (flags_ & kMoveOverwriteConfirmed ? kCopyOverwriteConfirmed : 0);
    int result = kCode(CopyFiles(source, target, flags));
    // A Yes is meant for one file only, so it is cleared before the next entry; other answers,
    // such as All, stay remembered.
    if (GetRememberedAnswer() == ConfirmAnswer::AnswerYes) SetRememberedAnswer(ConfirmAnswer::AnswerNone);
    if (result == 0 && !DeleteFileEntry(source, source)) result = kCode(CopyResult::CopySourceError);
    // Only these four failures lead to the question. Answers of the user and other codes go
    // straight back to Move, which sorts them.
    if (result == kCode(CopyResult::CopySourceError) || result == kCode(CopyResult::CopyTargetError) ||
        result == kCode(CopyResult::CopySameFile) || result == kCode(CopyResult::CopyReadError)) {
        // A file that failed: the user decides whether the rest goes on.
        if (!IsStopRequested() && screen::YesNoBox(0, " Cancel operation ? ") == 'N') return 0;
        // Reached by any answer but N, and without a question when a stop was already requested.
        // Each level of the recursion tests the request before its next entry and leaves its loop.
        RequestStop();
    }
    return result;
}

int TreeMove::Move(const std::string& source, const std::string& target, std::uint64_t device) {
    // An existing target directory is accepted, so the source tree is merged into it and name
    // conflicts are settled file by file.
    if (MakePath(target) == MakePathResult::Failed) {
        screen::MessageBox("\nCritical error creating directory %s", target.c_str());
        return kCode(CopyResult::CopyTargetError);
    }
    // The names are read completely before the first entry is moved, so deleting entries cannot
    // disturb the listing.
    platform::FileDescriptor dir;
    std::vector<platform::DirectoryName> names;
    if (platform::OpenDirectoryAt(AT_FDCWD, source, dir) != OsError::NoError ||
        platform::ReadDirectoryNames(dir.Get(), names) != OsError::NoError)
        return kCode(CopyResult::CopySourceError);
    int last = 0;
    bool complete = true;
    for (const platform::DirectoryName& entry : names) {
        if (IsStopRequested()) break;
        if (CancelRequested()) {
            RequestStop();
            break;
        }
        const std::string from = platform::JoinPath(source, entry.name);
        const std::string to = platform::JoinPath(target, entry.name);
        platform::FileStatus status;
        if (platform::StatAt(dir.Get(), entry.name, status) != OsError::NoError) continue;
        int result = 0;
        // A link to a directory is handled by MoveEntry as a single entry; descending into it
        // would move files that lie outside the tree.
        if (status.type == platform::EntryType::Directory && !status.isLink) {
            if (status.device != device) {
                complete = false;  // a mount point: never moved
                continue;
            }
            result = Move(from, to, device);
        } else {
            result = MoveEntry(from, to);
        }
        if (result != 0) {
            complete = false;
            last = result;
            // A subdirectory that could not be created returns CopyTargetError, so its siblings
            // still get their turn. A code outside this list ends the whole tree.
            if (!IsAnswer(result) && result != kCode(CopyResult::CopySourceError) &&
                result != kCode(CopyResult::CopyTargetError) && result != kCode(CopyResult::CopySameFile) &&
                result != kCode(CopyResult::CopyReadError))
                RequestStop();
            // AnswerCancel passes the test above as an answer, so it needs its own stop.
            if (result == kCode(CopyResult::AnswerCancel)) RequestStop();
        }
    }
    // One descriptor stays open per level while the recursion is below it; this level needs its
    // own no longer.
    dir.Close();
    // A stopped tree must not look finished: without an earlier result it returns CopyCancelled,
    // and the source directory is not removed.
    if (IsStopRequested()) return last ? last : kCode(CopyResult::CopyCancelled);
    // complete knows only this level's results. A child that kept a mount point or a skipped file
    // returns 0, so its parent still comes here; the outcome of this attempt is ignored and does
    // not alter the result.
    if (complete) (void)platform::RemoveAt(AT_FDCWD, source, true);
    // Skip or No for single files is not a failure of the tree, so it becomes 0; a real error code
    // is passed up.
    return IsAnswer(last) ? 0 : last;
}

}  // namespace

// Works in stages: refuse identical or cyclical paths, try a rename that cannot replace, ask and
// replace if the name exists, and copy only if the rename reports another file system.
int MoveFile(std::string_view source, std::string_view destination, std::uint32_t attributes, unsigned flags) {
    // A full path contributes its last part only, a relative one all of its text: into "/d",
    // "/x/a" becomes "/d/a" but "sub/a" becomes "/d/sub/a".
    std::string name(source.starts_with('/') ? LastComponent(source) : source);
    std::string fullSource;
    std::string fullTarget;
    if (platform::FullPath(source, fullSource) != OsError::NoError ||
        platform::FullPath(platform::JoinPath(destination, name), fullTarget) != OsError::NoError) {
        ReportMoveError(std::string(source), platform::JoinPath(destination, name), kCode(CopyResult::CopyPathError));
        return kCode(CopyResult::CopyPathError);
    }
    platform::FileStatus from;
    platform::FileStatus to;
    const bool sourceKnown = platform::StatPath(fullSource, from, false) == OsError::NoError;
    // Comparing the files as well as the text catches two spellings or two hard links of one file.
    // Nothing is moved then, yet the result is 0.
    if (fullSource == fullTarget ||
        (sourceKnown && platform::StatPath(fullTarget, to, false) == OsError::NoError && platform::SameFile(from, to))) {
        screen::MessageBox("Source and Destination are identical !\n%s", fullSource.c_str());
        return 0;
    }
    // The entry's status wins over the caller's attributes, which count only when the source could
    // not be queried.
    const bool isDirectory = sourceKnown ? from.type == platform::EntryType::Directory && !from.isLink
                                         : (attributes & platform::kAttrDirectory) != 0;
    // Has to come before any work: a directory copied into itself would keep meeting its own
    // output.
    if (isDirectory && IsSameOrBelow(destination, fullSource)) {
        screen::MessageBox("Cyclical copy not possibel ! ");
        screen::MessageBox("%s -> %s", fullSource.c_str(), fullTarget.c_str());
        return kCode(CopyResult::CopySameFile);
    }

    // The check for an existing target is part of the rename itself, so a file that appears at the
    // last moment is not overwritten; the question is asked only after FileExists.
    OsError rc = platform::RenameNoReplace(fullSource, fullTarget);
    if (rc == OsError::FileExists) {
        const int kept = MayReplace(fullSource, fullTarget, flags);
        if (kept != 0) return kept;
        rc = platform::ReplaceByRename(fullSource, fullTarget);
    }
    if (rc == OsError::NoError) return 0;
    int result = platform::Code(rc);
    // Only this code leads to copying. Others, such as a refused permission, are reported with the
    // source left alone.
    if (rc == OsError::NotSameDevice) {
        if (isDirectory) {
            TreeMove move(flags);
            result = move.Move(fullSource, fullTarget, from.device);
            if ((flags & kMoveKeepProgressWindow) == 0) CloseProgressWindow();
        } else {
            result = MoveFileByCopy(fullSource, fullTarget, flags);
        }
        if (result == 0 || IsAnswer(result)) return result;
    }
    ReportMoveError(fullSource, fullTarget, result);
    return result;
}

int RenameFile(std::string_view oldName, std::string_view newName) {
    if (CheckFileName(newName) != 0 || oldName == newName) return 0;
    OsError rc = platform::RenameNoReplace(oldName, newName);
    if (rc == OsError::FileExists) {
        // The same file under another case of its name, on a volume that ignores case.
        platform::FileStatus a;
        platform::FileStatus b;
        // Both names must lead to one file that has a single link. Two hard links "a" and "b" are
        // also the same file, but their count is 2; they are separate names, so FileExists stands.
        if (platform::StatPath(oldName, a, false) == OsError::NoError &&
            platform::StatPath(newName, b, false) == OsError::NoError && platform::SameFile(a, b) && a.links == 1) {
            // The temporary name lies beside the new one, which keeps both steps in one directory.
            const std::string temporary = platform::TemporaryNameBeside(newName);
            rc = platform::RenameNoReplace(oldName, temporary);
            if (rc == OsError::NoError) {
                rc = platform::RenameNoReplace(temporary, newName);
                // If the second step fails, the old name is put back. rc keeps the error of that
                // step, so the failure is still reported.
                if (rc != OsError::NoError) (void)platform::RenameNoReplace(temporary, oldName);
            }
        }
    }
    if (rc == OsError::NoError) return 0;
    screen::MessageBox("Rename Error  %s -> %s ", std::string(oldName).c_str(), std::string(newName).c_str());
    return platform::Code(rc);
}

}  // namespace fileops
