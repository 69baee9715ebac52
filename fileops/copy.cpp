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

// A message over the progress window as it stands.
template <typename... Args>
void Message(const char* format, Args... args) {
    PushDrawn(true);
    screen::MessageBox(format, args...);
}

void ShowOpenError(std::string_view path) {
    Message("File open error %s \n", std::string(path).c_str());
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
                const bool writing = rc != OsError::NoError && side == platform::CopySide::Write;
                Message("%s", writing ? " Write error ! " : "Read error");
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
        PushDrawn(false);
        if (CancelRequested()) {
            RequestStop();
            result = CopyResult::CopyCancelled;
            break;
        }
        if (got != want || remaining == 0) break;
    }
    PushDrawn(false);
    if (result == CopyResult::CopyOk && remaining > 0) {
        // The source ended before its size: it shrank while it was copied.
        Message("%s", "Read error");
        result = CopyResult::CopyReadError;
    }
    return result;
}

// The copy's extended attributes, attributes, owner, permission bits and time, before it takes the
// target's place.
void FinishMetadata(const FileCopy& job, const std::string& temporary, int out, std::uint32_t createdMode,
                    const platform::FileStatus& status, const platform::FileStatus* oldTarget,
                    std::uint32_t attributes) {
    OperationState& op = Operation();
    if (op.eaCopyEnabled) {
        if (job.nameChanged && frame::Option(kOptionConvertNames)) (void)ea::WriteLongNameEa(temporary, job.source);
        if (frame::Option(kOptionCopyEas) &&
            ea::CopyEas(job.source, temporary, (job.flags & kCopyQuiet) == 0 && op.progressWindow) != 0) {
            Message("%s", "Error copying the extended Attributes");
            DisableEaCopy();
        }
    }
    bool modeSet = createdMode == (status.mode & 0777);
    if (frame::Option(kOptionCopyAttributes)) {
        (void)platform::SetFileAttributes(temporary, attributes & ~platform::kAttrReadOnly);
        modeSet = false;
    }
    if (oldTarget) {
        platform::TryChangeOwner(out, oldTarget->owner, oldTarget->group);
        modeSet = false;
    }
    // The permission bits last: a read-only copy loses its write bits only now.
    if (!modeSet) (void)platform::SetOpenFileMode(out, status.mode & 0777);
    (void)platform::SetOpenFileTime(out, status.modified);
}

// Asks about a read-only target; true when it may be replaced.
bool MayReplaceReadOnly(const std::string& target) {
    if (frame::Option(kOptionOverwriteReadOnly)) return true;
    PushDrawn(true);
    const int key = screen::ChoiceBox(kConfirmButtons, " File '%s' is readonly ! ", target.c_str());
    return key == 'A' || key == 'J' || key == 'Y';
}

// What was found at both ends before the question.
struct Ends {
    platform::FileStatus source;   // what the source leads to
    bool sourceIsLink = false;
    platform::FileStatus target;   // the target's own entry (a link is not followed)
    bool targetExists = false;
    platform::FileStatus targetFile;  // what the target leads to
    bool targetFileExists = false;
};

// Where the copy goes and whether it may: the path to replace (the file a link names when
// followLink is set), or a result when the target is refused.
CopyResult CheckTarget(const FileCopy& job, const Ends& ends, bool followLink, std::string& replaced,
                       const platform::FileStatus*& old) {
    replaced = job.target;
    old = ends.targetExists ? &ends.target : nullptr;
    if (old && old->isLink && followLink && ends.targetFileExists) {
        std::string resolved;
        if (platform::ResolvedPath(job.target, resolved) == OsError::NoError) {
            replaced = resolved;
            old = &ends.targetFile;
        }
    }  // a link that leads nowhere is replaced itself
    if (old && old->type == platform::EntryType::Directory) {
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    if (old && !old->isLink && (old->mode & 0222) == 0 && !MayReplaceReadOnly(job.target)) {
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    if (old && old->isLink) old = nullptr;  // no owner to keep
    return CopyResult::CopyOk;
}

// A symbolic link is copied as a link.
CopyResult CopyLink(const FileCopy& job, const Ends& ends) {
    std::string replaced;
    const platform::FileStatus* old = nullptr;
    const CopyResult checked = CheckTarget(job, ends, false, replaced, old);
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

// The file the copy is written into: without a name where the file system allows it and no
// file is replaced (it gets the target's name when complete), else a hidden temporary file beside
// the target that is renamed over it. The target's missing directories are made first.
struct Temporary {
    platform::FileDescriptor file;
    std::string path;  // for path-based calls; for an unnamed file the path of its descriptor
    bool unnamed = false;

    std::uint32_t mode = 0600;  // as created

    OsError Create(const std::string& replaced, bool replacing, std::uint32_t wanted) {
        // Created with the copy's permission bits where they let the owner write (its extended
        // attributes and attributes are set through it), so that no change is needed later.
        const std::uint32_t asked = wanted | 0600;
        mode = asked & ~platform::CreationMask();
        if (!replacing) {
            const OsError rc = platform::CreateUnnamedBeside(replaced, file, asked);
            if (rc == OsError::NoError) {
                unnamed = true;
                path = platform::OpenFilePath(file.Get());
                return rc;
            }
            if (rc != OsError::NotSupported) return rc;
        }
        return platform::CreateTemporaryBeside(replaced, file, path, asked);
    }
    bool Open(const std::string& replaced, bool replacing, std::uint32_t wanted) {
        OsError rc = Create(replaced, replacing, wanted);
        if (rc == OsError::PathNotFound || rc == OsError::FileNotFound) {
            const std::string_view directory = DirectoryPart(replaced);
            if (!directory.empty() && MakePath(directory) == MakePathResult::Created)
                rc = Create(replaced, replacing, wanted);
        }
        return rc == OsError::NoError;
    }
    // Puts the complete copy in the target's place.
    bool Commit(const std::string& replaced) {
        if (unnamed) {
            const bool linked = platform::LinkUnnamed(file.Get(), replaced) == OsError::NoError;
            file.Close();
            return linked;
        }
        file.Close();
        return platform::ReplaceByRename(path, replaced) == OsError::NoError;
    }
    void Discard() {
        file.Close();
        if (!unnamed) platform::RemoveQuietly(path);
    }
};

CopyResult CopyOneFile(const FileCopy& job, const Ends& ends) {
    if (ends.sourceIsLink) return CopyLink(job, ends);

    platform::FileDescriptor in;
    platform::FileStatus status;
    if (platform::OpenForCopy(job.source, in, status) != OsError::NoError) {
        ShowOpenError(job.source);
        return CopyResult::CopySourceError;
    }
    if (ends.targetFileExists && platform::SameFile(status, ends.targetFile)) {
        Message("Source and Destination are identical !\n%s", job.source.c_str());
        return CopyResult::CopySameFile;
    }
    std::uint32_t attributes = 0;
    if (frame::Option(kOptionCopyAttributes)) {
        platform::FindEntry info;
        if (platform::QueryPathInfo(job.source, info) == OsError::NoError) attributes = info.attributes;
    }
    std::string replaced;
    const platform::FileStatus* old = nullptr;
    const CopyResult checked = CheckTarget(job, ends, true, replaced, old);
    if (checked != CopyResult::CopyOk) return checked;

    Temporary temporary;
    if (!temporary.Open(replaced, ends.targetExists, status.mode & 0777)) {
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    const int out = temporary.file.Get();
    // The free space of the file system the copy is written to.
    const std::uint64_t existing =
        ends.targetFileExists && ends.targetFile.type == platform::EntryType::File ? ends.targetFile.size : 0;
    std::uint64_t freeBytes = 0;
    bool known = false;
    if (platform::FreeSpaceOf(out, freeBytes, known) == OsError::NoError && known &&
        NoRoom(std::min(status.size, status.allocated), freeBytes, existing)) {
        temporary.Discard();
        Message(" Disk %c: full !", DriveLetterOf(job.target));
        return CopyResult::CopyDiskFull;
    }
    CopyResult result = CopyData(job, in.Get(), out, status);
    // Holes at the end of a sparse source are not written: the size makes them.
    if (result == CopyResult::CopyOk && status.allocated < status.size &&
        platform::SetFileSize(out, status.size) != OsError::NoError) {
        Message("%s", " Write error ! ");
        result = CopyResult::CopyWriteError;
    }
    if (result == CopyResult::CopyOk) {
        FinishMetadata(job, temporary.path, out, temporary.mode, status, old, attributes);
        if (!temporary.Commit(replaced)) {
            ShowOpenError(job.target);
            result = CopyResult::CopyTargetError;
        }
    }
    if (result != CopyResult::CopyOk) temporary.Discard();
    return result;
}

// The files the source names: one literal name, or the files of its directory that the mask
// matches. False (with the message shown) when there is none.
bool CollectSources(std::string_view source, bool literal, std::string& prefix,
                    std::vector<std::string>& names) {
    if (literal || !IsMask(source)) {
        // Looked at once it is handled: missing or a directory is a source error there.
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

        Ends ends;
        bool sourceKnown = platform::StatPath(job.source, ends.source, false) == OsError::NoError;
        ends.sourceIsLink = sourceKnown && ends.source.isLink;
        if (ends.sourceIsLink) sourceKnown = platform::StatPath(job.source, ends.source, true) == OsError::NoError;
        if (!ends.sourceIsLink && (!sourceKnown || ends.source.type == platform::EntryType::Directory)) {
            ShowOpenError(sourcePath);  // gone since it was chosen, or a directory
            result = CopyResult::CopySourceError;
            break;
        }
        ends.targetExists = platform::StatPath(job.target, ends.target, false) == OsError::NoError;
        ends.targetFile = ends.target;
        ends.targetFileExists = ends.targetExists;
        if (ends.targetExists && ends.target.isLink)
            ends.targetFileExists = platform::StatPath(job.target, ends.targetFile, true) == OsError::NoError;
        if (job.source == job.target ||
            (sourceKnown && ends.targetFileExists && platform::SameFile(ends.source, ends.targetFile))) {
            Message("Source and Destination are identical !\n%s", job.source.c_str());
            result = CopyResult::CopySameFile;
            break;
        }
        if (answer != ConfirmAnswer::AnswerAll && answer != ConfirmAnswer::AnswerYes &&
            frame::Option(kOptionConfirmOverwrite)) {
            PushDrawn(true);
            answer = ConfirmCopy(sourcePath, target, 1, (flags & kCopyContinueWording) != 0);
        }
        if (flags & kCopyUseRememberedAnswer) op.rememberedAnswer = answer;
        if (answer != ConfirmAnswer::AnswerNone && answer != ConfirmAnswer::AnswerAll &&
            answer != ConfirmAnswer::AnswerYes) {
            result = answer == ConfirmAnswer::AnswerSkip     ? CopyResult::AnswerSkip
                     : answer == ConfirmAnswer::AnswerCancel ? CopyResult::AnswerCancel
                     : answer == ConfirmAnswer::AnswerNo     ? CopyResult::AnswerNo
                                                             : CopyResult::CopySourceError;
            continue;
        }
        result = CopyOneFile(job, ends);
    }

    if (!quiet) {
        if (!Continues(result)) PushDrawn(true);
        if ((flags & kCopyKeepProgressWindow) == 0) {
            CloseProgressWindow();
        } else if (op.progressUsed) {
            screen::SelectWindow(before);
        }
    }
    return result;
}

}  // namespace fileops
