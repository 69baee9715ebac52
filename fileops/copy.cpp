// CopyFiles: the files a source names, one after the other, each written into a temporary file
// beside its target and renamed over it once data, extended attributes, attributes, permission
// bits and time are in place; a failure or a cancel removes the temporary file and leaves an
// existing target as it was.
#include "fileops/copy.hpp"

#include <chrono>
#include <vector>

#include "ea/extended_attributes.hpp"
#include "fileops/paths.hpp"
#include "fileops/progress.hpp"
#include "frame/settings.hpp"
#include "input/mask.hpp"
#include "platform/drives.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/window.hpp"

namespace fileops {

namespace {

using platform::OsError;

constexpr std::uint32_t kFileSearch = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
                                      platform::kAttrArchive;
constexpr int kReadRetries = 100;
constexpr std::uint64_t kFirstChunkBlocks = 16;
constexpr std::uint64_t kMaxChunkBlocks = 1024;

bool IsMask(std::string_view source) {
    return source.find_first_of(";<?*") != std::string_view::npos;
}

std::string_view DirectoryPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

char DriveLetterOf(std::string_view fullPath) {
    const char letter = platform::DriveLetter(platform::DriveOfPath(fullPath));
    return letter ? letter : 'C';
}

bool Continues(CopyResult result) {
    return result == CopyResult::CopyOk || result == CopyResult::AnswerSkip || result == CopyResult::AnswerNo;
}

// One file copy: the paths, what is known of both ends, and the channel shared by the call.
struct FileCopy {
    std::string source;  // full path
    std::string target;  // full path as named (a link there is written through)
    std::string shownSource;
    std::string shownTarget;
    CopyFlags flags = 0;
    bool nameChanged = false;
    platform::CopyChannel* channel = nullptr;
};

void ShowOpenError(std::string_view path) {
    screen::MessageBox("File open error %s \n", std::string(path).c_str());
}

// Moves the data of an open source into the temporary target, drawing the bar.
CopyResult CopyData(const FileCopy& job, int in, int out, const platform::FileStatus& status) {
    const bool quiet = (job.flags & kCopyQuiet) != 0;
    const std::uint64_t size = status.size;
    const bool sparse = status.allocated < status.size;
    ProgressBar bar(size, quiet);
    std::uint64_t chunkBlocks = bar.PercentMode() ? kFirstChunkBlocks : 1;
    std::uint64_t remaining = size;
    std::uint64_t offset = 0;
    CopyResult result = CopyResult::CopyOk;
    for (;;) {
        bar.ShowCounts(job.shownSource, job.shownTarget, remaining);
        std::uint64_t want = 0;
        std::uint64_t got = 0;
        if (remaining > 0) {
            want = std::min(remaining, chunkBlocks * kCopyBlock);
            const auto started = std::chrono::steady_clock::now();
            platform::CopySide side = platform::CopySide::None;
            OsError rc = platform::CopyRange(in, out, offset, want, sparse, *job.channel, got, side);
            for (int retry = 1; rc == OsError::NoError && got == 0 && retry <= kReadRetries; ++retry) {
                bar.ShowRetry(retry);
                rc = platform::CopyRange(in, out, offset, want, sparse, *job.channel, got, side);
            }
            if (rc != OsError::NoError || got == 0) {
                bar.Push(true);
                const bool writing = rc != OsError::NoError && side == platform::CopySide::Write;
                screen::MessageBox(writing ? " Write error ! " : "Read error");
                result = writing ? CopyResult::CopyWriteError : CopyResult::CopyReadError;
                break;
            }
            if (bar.PercentMode() && chunkBlocks < kMaxChunkBlocks &&
                std::chrono::steady_clock::now() - started < std::chrono::milliseconds(8))
                chunkBlocks *= 2;
            bar.BeforeWrite();
            bar.AfterWrite();
        }
        remaining -= got;
        offset += got;
        bar.AfterRead(got);
        bar.Push(false);
        if (bar.CancelRequested()) {
            RequestStop();
            result = CopyResult::CopyCancelled;
            break;
        }
        if (got != want || remaining == 0) break;
    }
    bar.Push(true);
    if (result == CopyResult::CopyOk && remaining > 0) {
        // The source ended before its size: it shrank while it was copied.
        screen::MessageBox("Read error");
        result = CopyResult::CopyReadError;
    }
    return result;
}

// The copy's extended attributes, attributes, owner, permission bits and time, before it takes the
// target's place.
void FinishMetadata(const FileCopy& job, const std::string& temporary, int out,
                    const platform::FileStatus& status, const platform::FileStatus* oldTarget,
                    std::uint32_t attributes) {
    OperationState& op = Operation();
    if (op.eaCopyEnabled) {
        if (job.nameChanged && frame::Option(kOptionConvertNames)) (void)ea::WriteLongNameEa(temporary, job.source);
        if (frame::Option(kOptionCopyEas) &&
            ea::CopyEas(job.source, temporary, (job.flags & kCopyQuiet) == 0 && op.progressWindow) != 0) {
            screen::MessageBox("Error copying the extended Attributes");
            DisableEaCopy();
        }
    }
    if (frame::Option(kOptionCopyAttributes))
        (void)platform::SetFileAttributes(temporary, attributes & ~platform::kAttrReadOnly);
    if (oldTarget) platform::TryChangeOwner(out, oldTarget->owner, oldTarget->group);
    (void)platform::SetOpenFileMode(out, status.mode & 0777);
    (void)platform::SetOpenFileTime(out, status.modified);
}

// Asks about a read-only target; true when it may be replaced.
bool MayReplaceReadOnly(const std::string& target) {
    if (frame::Option(kOptionOverwriteReadOnly)) return true;
    const int key = screen::ChoiceBox(kConfirmButtons, " File '%s' is readonly ! ", target.c_str());
    return key == 'A' || key == 'J' || key == 'Y';
}

// Where the copy goes and whether it may: the path to replace (the file a link names), or a
// result when the target is refused.
CopyResult CheckTarget(const FileCopy& job, bool followLink, std::string& replaced, platform::FileStatus& old,
                       bool& exists) {
    replaced = job.target;
    exists = platform::StatPath(job.target, old, false) == OsError::NoError;
    if (exists && old.isLink && followLink) {
        std::string resolved;
        if (platform::ResolvedPath(job.target, resolved) == OsError::NoError &&
            platform::StatPath(resolved, old, false) == OsError::NoError) {
            replaced = resolved;
        }  // else a link that leads nowhere is replaced itself
    }
    if (exists && old.type == platform::EntryType::Directory) {
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    if (exists && !old.isLink && (old.mode & 0222) == 0 && !MayReplaceReadOnly(job.target)) {
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    return CopyResult::CopyOk;
}

// A symbolic link is copied as a link.
CopyResult CopyLink(const FileCopy& job) {
    std::string replaced;
    platform::FileStatus old;
    bool exists = false;
    const CopyResult checked = CheckTarget(job, false, replaced, old, exists);
    if (checked != CopyResult::CopyOk) return checked;
    const std::string temporary = platform::TemporaryNameBeside(replaced);
    if (platform::CopySymbolicLink(job.source, temporary) != OsError::NoError ||
        platform::ReplaceByRename(temporary, replaced) != OsError::NoError) {
        platform::RemoveQuietly(temporary);
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    return CopyResult::CopyOk;
}

CopyResult CopyOneFile(const FileCopy& job, const platform::FileStatus& targetBefore, bool targetExisted) {
    platform::FileStatus link;
    if (platform::StatPath(job.source, link, false) == OsError::NoError && link.isLink) return CopyLink(job);

    platform::FileDescriptor in;
    platform::FileStatus status;
    if (platform::OpenForCopy(job.source, in, status) != OsError::NoError) {
        ShowOpenError(job.source);
        return CopyResult::CopySourceError;
    }
    if (targetExisted && platform::SameFile(status, targetBefore)) {
        screen::MessageBox("Source and Destination are identical !\n%s", job.source.c_str());
        return CopyResult::CopySameFile;
    }
    std::uint32_t attributes = 0;
    if (frame::Option(kOptionCopyAttributes)) {
        platform::FindEntry info;
        if (platform::QueryPathInfo(job.source, info) == OsError::NoError) attributes = info.attributes;
    }
    if (IsDiskFull(std::min(status.size, status.allocated), job.target)) {
        screen::MessageBox(" Disk %c: full !", DriveLetterOf(job.target));
        return CopyResult::CopyDiskFull;
    }
    std::string directory(DirectoryPart(job.target));
    if (!directory.empty() && QueryPathKind(directory) == PathKind::Missing) (void)MakePath(directory);

    std::string replaced;
    platform::FileStatus old;
    bool exists = false;
    const CopyResult checked = CheckTarget(job, true, replaced, old, exists);
    if (checked != CopyResult::CopyOk) return checked;

    platform::FileDescriptor out;
    std::string temporary;
    if (platform::CreateTemporaryBeside(replaced, out, temporary) != OsError::NoError) {
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    CopyResult result = CopyData(job, in.Get(), out.Get(), status);
    if (result == CopyResult::CopyOk && platform::SetFileSize(out.Get(), status.size) != OsError::NoError) {
        screen::MessageBox(" Write error ! ");
        result = CopyResult::CopyWriteError;
    }
    if (result == CopyResult::CopyOk) {
        FinishMetadata(job, temporary, out.Get(), status, exists && !old.isLink ? &old : nullptr, attributes);
        out.Close();
        if (platform::ReplaceByRename(temporary, replaced) != OsError::NoError) {
            ShowOpenError(job.target);
            result = CopyResult::CopyTargetError;
        }
    }
    if (result != CopyResult::CopyOk) platform::RemoveQuietly(temporary);
    return result;
}

// The files the source names: one literal name, or the files of its directory that the mask
// matches. False (with the message shown) when there is none.
bool CollectSources(std::string_view source, bool literal, std::string& prefix,
                    std::vector<std::string>& names) {
    if (literal || !IsMask(source)) {
        platform::FindEntry entry;
        if (platform::QueryPathInfo(source, entry, platform::kFindDefault) != OsError::NoError ||
            platform::IsDirectory(entry)) {
            ShowOpenError(source);
            return false;
        }
        prefix.clear();
        names.emplace_back(source);
        return true;
    }
    const std::string_view directory = DirectoryPart(source);
    const std::string_view mask = directory.empty() ? source : source.substr(source.rfind('/') + 1);
    prefix = directory.empty() ? std::string() : directory == "/" ? std::string("/") : std::string(directory) + "/";
    const std::string spec = platform::JoinPath(directory.empty() ? "." : directory, "*");
    platform::FindHandle handle;
    platform::FindEntry entry;
    OsError rc = platform::FindFirst(directory.empty() ? "." : directory, "*", kFileSearch, handle, entry);
    for (; rc == OsError::NoError; rc = platform::FindNext(handle, entry))
        if (input::MatchMasks(mask, entry.name, false)) names.push_back(entry.name);
    if (names.empty()) {
        ShowOpenError(spec);
        return false;
    }
    return true;
}

}  // namespace

CopyResult CopyFiles(std::string_view source, std::string_view destination, CopyFlags flags) {
    std::string prefix;
    std::vector<std::string> names;
    if (!CollectSources(source, (flags & kCopyLiteralSource) != 0, prefix, names)) return CopyResult::CopySourceError;

    OperationState& op = Operation();
    screen::TextWindow* before = screen::CurrentWindow();
    const bool quiet = (flags & kCopyQuiet) != 0;
    op.progressUsed = false;
    ConfirmAnswer answer = (flags & kCopyUseRememberedAnswer) ? op.rememberedAnswer : ConfirmAnswer::AnswerNone;
    if (flags & kCopyOverwriteConfirmed) answer = ConfirmAnswer::AnswerYes;
    platform::CopyChannel channel;
    CopyResult result = CopyResult::CopyOk;

    for (const std::string& name : names) {
        if (!Continues(result)) break;
        FileCopy job;
        job.flags = flags;
        job.channel = &channel;
        const std::string sourcePath = prefix + name;
        std::string target(destination);
        if (flags & kCopyToDirectory) target = platform::JoinPath(target, name.substr(name.rfind('/') + 1));
        if (platform::FullPath(sourcePath, job.source) != OsError::NoError) {
            result = CopyResult::CopyPathError;
            break;
        }
        if (frame::Option(kOptionConvertNames)) job.nameChanged = AdaptNameForTarget(job.source, target);
        if (target.empty() || platform::FullPath(target, job.target) != OsError::NoError || job.target.empty()) {
            result = CopyResult::CopyPathError;
            break;
        }
        job.shownSource = sourcePath;
        job.shownTarget = target;

        platform::FileStatus sourceStatus;
        platform::FileStatus targetStatus;
        const bool sourceKnown = platform::StatPath(job.source, sourceStatus, true) == OsError::NoError;
        const bool targetExists = platform::StatPath(job.target, targetStatus, true) == OsError::NoError;
        if (job.source == job.target ||
            (sourceKnown && targetExists && platform::SameFile(sourceStatus, targetStatus))) {
            screen::MessageBox("Source and Destination are identical !\n%s", job.source.c_str());
            result = CopyResult::CopySameFile;
            break;
        }
        if (answer != ConfirmAnswer::AnswerAll && answer != ConfirmAnswer::AnswerYes &&
            frame::Option(kOptionConfirmOverwrite))
            answer = ConfirmCopy(sourcePath, target, 1, (flags & kCopyContinueWording) != 0);
        if (flags & kCopyUseRememberedAnswer) op.rememberedAnswer = answer;
        if (answer != ConfirmAnswer::AnswerNone && answer != ConfirmAnswer::AnswerAll &&
            answer != ConfirmAnswer::AnswerYes) {
            result = answer == ConfirmAnswer::AnswerSkip     ? CopyResult::AnswerSkip
                     : answer == ConfirmAnswer::AnswerCancel ? CopyResult::AnswerCancel
                     : answer == ConfirmAnswer::AnswerNo     ? CopyResult::AnswerNo
                                                             : CopyResult::CopySourceError;
            continue;
        }
        result = CopyOneFile(job, targetStatus, targetExists);
    }

    if (!quiet) {
        if ((flags & kCopyKeepProgressWindow) == 0) {
            CloseProgressWindow();
        } else if (op.progressUsed) {
            screen::SelectWindow(before);
        }
    }
    return result;
}

}  // namespace fileops
