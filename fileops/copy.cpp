// CopyFiles: the files a source names, one after the other, each written into a temporary file
// beside its target and renamed over it once data, extended attributes, attributes, permission
// bits and time are in place; a failure or a cancel removes the temporary file and leaves an
// existing target as it was. The target's directory stays open for the files that follow.
#include "fileops/copy.hpp"

#include <fcntl.h>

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

// The directory copies go into, held open across the files of an operation: each target is looked
// at, created and named through its descriptor, without a walk of the directory's path per call.
// Its free space is asked again only when the figure is a second old or the room it leaves, less
// what was copied since, grows short for the next file.
struct TargetDirectory {
    std::string path;
    platform::FileDescriptor fd;
    platform::FileStatus status;  // of the directory opened
    bool looked = false;
    bool freeKnown = false;
    std::uint64_t freeBytes = 0;
    std::uint64_t written = 0;  // bytes copied into it since the look
    std::chrono::steady_clock::time_point lookedAt{};
};

constexpr std::uint64_t kRoomFactor = 64;
constexpr std::uint64_t kRoomMargin = std::uint64_t{64} << 20;

TargetDirectory& HeldDirectory() {
    static TargetDirectory held;
    return held;
}

// Where a target is: an entry of its held directory, or a path (dir AT_FDCWD) where the directory
// cannot be opened (it is still to be made, or it may not be read).
struct Place {
    int dir = AT_FDCWD;
    std::string name;       // relative to dir
    std::string directory;  // the target's directory relative to dir
    std::string directoryPath;
    bool held = false;
};

// recheck: the held directory is used only if its path still leads to it (a directory renamed or
// made again since is opened anew).
Place PlaceOf(const std::string& path, bool recheck) {
    std::string directory(DirectoryPart(path));
    TargetDirectory& held = HeldDirectory();
    platform::FileStatus now;
    if (held.fd.IsOpen() && held.path == directory && recheck &&
        (platform::StatPath(directory, now, true) != OsError::NoError || !platform::SameFile(now, held.status)))
        held = TargetDirectory{};
    if (!held.fd.IsOpen() || held.path != directory) {
        held = TargetDirectory{};
        if (platform::OpenDirectory(directory, held.fd) == OsError::NoError &&
            platform::StatOpenFile(held.fd.Get(), held.status) == OsError::NoError) {
            held.path = directory;
        } else {
            held.fd.Close();
        }
    }
    if (!held.fd.IsOpen()) return Place{AT_FDCWD, path, directory, directory, false};
    return Place{held.fd.Get(), path.substr(path.rfind('/') + 1), std::string(1, '.'), std::move(directory), true};
}

// False when the file system of the target has no room for need bytes (existing: the size of the
// file the copy replaces); out is the new file.
bool HasRoom(const Place& place, int out, std::uint64_t need, std::uint64_t existing) {
    std::uint64_t freeBytes = 0;
    bool known = false;
    if (!place.held)
        return platform::FreeSpaceOf(out, freeBytes, known) != OsError::NoError || !known ||
               !NoRoom(need, freeBytes, existing);
    TargetDirectory& held = HeldDirectory();
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t left = held.freeBytes > held.written ? held.freeBytes - held.written : 0;
    if (!held.looked || now - held.lookedAt > std::chrono::seconds(1) ||
        (held.freeKnown && left < need * kRoomFactor + kRoomMargin)) {
        held.freeKnown = false;
        held.looked = platform::FreeSpaceOf(place.dir, held.freeBytes, held.freeKnown) == OsError::NoError;
        held.written = 0;
        held.lookedAt = now;
    }
    if (!held.looked || !held.freeKnown) return true;
    return !NoRoom(need, held.freeBytes > held.written ? held.freeBytes - held.written : 0, existing);
}

void CountWritten(const Place& place, std::uint64_t bytes) {
    if (place.held) HeldDirectory().written += (bytes + 4095) & ~std::uint64_t{4095};
}

// Makes the names in the target's directory lasting (a move deletes the source next).
bool SyncDirectory(const Place& place) {
    if (place.held) return platform::SyncFile(place.dir) == OsError::NoError;
    platform::FileDescriptor dir;
    return platform::OpenDirectory(place.directoryPath, dir) == OsError::NoError &&
           platform::SyncFile(dir.Get()) == OsError::NoError;
}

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
    // The new file stores no attribute and may be written: only hidden, system and archive bits
    // give it something to store (read-only comes with the permission bits below).
    constexpr std::uint32_t kStored = platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive;
    if (frame::Option(kOptionCopyAttributes) && (attributes & kStored) != 0) {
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
    if ((job.flags & kCopyLasting) && !SyncDirectory(PlaceOf(replaced, false))) {
        Message("%s", " Write error ! ");
        return CopyResult::CopyWriteError;
    }
    return CopyResult::CopyOk;
}

// The file the copy is written into: without a name where the file system allows it and no
// file is replaced (it gets the target's name when complete), else a hidden temporary file beside
// the target that is renamed to it. The target's missing directories are made first.
struct Temporary {
    platform::FileDescriptor file;
    std::string name;  // of a named one, relative to the place's directory
    std::string path;  // for path-based calls; for an unnamed file the path of its descriptor
    bool unnamed = false;

    std::uint32_t mode = 0600;  // as created

    OsError Create(const Place& place, bool replacing, std::uint32_t wanted) {
        // Created with the copy's permission bits where they let the owner write (its extended
        // attributes and attributes are set through it), so that no change is needed later.
        const std::uint32_t asked = wanted | 0600;
        mode = asked & ~platform::CreationMask();
        if (!replacing) {
            const OsError rc = platform::CreateUnnamedIn(place.dir, place.directory, file, asked);
            if (rc == OsError::NoError) {
                unnamed = true;
                path = platform::OpenFilePath(file.Get());
                return rc;
            }
            if (rc != OsError::NotSupported) return rc;
        }
        const OsError rc = platform::CreateTemporaryAt(place.dir, place.name, file, name, asked);
        path = place.held ? platform::JoinPath(place.directoryPath, name) : name;
        return rc;
    }
    bool Open(Place& place, const std::string& replaced, bool replacing, std::uint32_t wanted) {
        OsError rc = Create(place, replacing, wanted);
        if (rc == OsError::PathNotFound || rc == OsError::FileNotFound) {
            if (MakePath(place.directoryPath) == MakePathResult::Created) {
                place = PlaceOf(replaced, false);
                rc = Create(place, replacing, wanted);
            }
        }
        return rc == OsError::NoError;
    }
    // Puts the complete copy in the target's place; a new target never replaces a file that
    // appeared meanwhile.
    bool Commit(const Place& place, bool replacing) {
        if (unnamed) {
            const bool linked = platform::LinkUnnamedAt(file.Get(), place.dir, place.name) == OsError::NoError;
            file.Close();
            return linked;
        }
        file.Close();
        return platform::RenameAt(place.dir, name, place.name, replacing) == OsError::NoError;
    }
    void Discard(const Place& place) {
        file.Close();
        if (!unnamed && !name.empty()) platform::RemoveQuietlyAt(place.dir, name);
    }
};

CopyResult CopyOneFile(const FileCopy& job, const Ends& ends, platform::FileDescriptor& in) {
    if (ends.sourceIsLink) return CopyLink(job, ends);
    const platform::FileStatus& status = ends.source;
    if (!in.IsOpen() || status.type != platform::EntryType::File) {
        ShowOpenError(job.source);  // a FIFO, socket or device, or a file that may not be read
        return CopyResult::CopySourceError;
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

    Place place = PlaceOf(replaced, false);
    Temporary temporary;
    if (!temporary.Open(place, replaced, ends.targetExists, status.mode & 0777)) {
        ShowOpenError(job.target);
        return CopyResult::CopyTargetError;
    }
    const int out = temporary.file.Get();
    // The free space of the file system the copy is written to.
    const std::uint64_t existing =
        ends.targetFileExists && ends.targetFile.type == platform::EntryType::File ? ends.targetFile.size : 0;
    const std::uint64_t need = std::min(status.size, status.allocated);
    if (!HasRoom(place, out, need, existing)) {
        temporary.Discard(place);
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
        // Before the source goes, the copy is on the disk: a crash cannot leave an empty target.
        if ((job.flags & kCopyLasting) && platform::SyncFile(out) != OsError::NoError) {
            Message("%s", " Write error ! ");
            result = CopyResult::CopyWriteError;
        }
    }
    if (result == CopyResult::CopyOk) {
        if (!temporary.Commit(place, ends.targetExists)) {
            ShowOpenError(job.target);
            result = CopyResult::CopyTargetError;
        } else if ((job.flags & kCopyLasting) && !SyncDirectory(place)) {
            Message("%s", " Write error ! ");  // the copy stands complete, the source stays
            return CopyResult::CopyWriteError;
        } else {
            CountWritten(place, need);
        }
    }
    if (result != CopyResult::CopyOk) temporary.Discard(place);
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

void ReleaseTargetDirectory() {
    HeldDirectory() = TargetDirectory{};
}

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

        // The source is opened before anything else is asked of it: its status comes from the
        // open file. Where it cannot be opened (a link, a file that may not be read, a socket or
        // one gone) it is looked at by name.
        Ends ends;
        platform::FileDescriptor in;
        bool sourceKnown = platform::OpenSource(job.source, in, ends.source) == OsError::NoError;
        if (!sourceKnown) {
            sourceKnown = platform::StatPath(job.source, ends.source, false) == OsError::NoError;
            ends.sourceIsLink = sourceKnown && ends.source.isLink;
            if (ends.sourceIsLink) sourceKnown = platform::StatPath(job.source, ends.source, true) == OsError::NoError;
        }
        if (!ends.sourceIsLink && (!sourceKnown || ends.source.type == platform::EntryType::Directory)) {
            ShowOpenError(sourcePath);  // gone since it was chosen, or a directory
            result = CopyResult::CopySourceError;
            break;
        }
        // An operation goes on writing into the directory it opened; a new one looks again.
        const Place place = PlaceOf(job.target, op.progressWindow == nullptr);
        ends.targetExists = platform::StatAt(place.dir, place.name, ends.target) == OsError::NoError;
        ends.targetFile = ends.target;
        ends.targetFileExists = ends.targetExists;
        if (ends.targetExists && ends.target.isLink)
            ends.targetFileExists = platform::StatAt(place.dir, place.name, ends.targetFile, true) == OsError::NoError;
        if (job.source == job.target ||
            (sourceKnown && ends.targetFileExists && platform::SameFile(ends.source, ends.targetFile))) {
            Message("Source and Destination are identical !\n%s", job.source.c_str());
            result = CopyResult::CopySameFile;
            break;
        }
        // Only an existing target is asked about.
        if (answer != ConfirmAnswer::AnswerAll && answer != ConfirmAnswer::AnswerYes &&
            frame::Option(kOptionConfirmOverwrite) && ends.targetExists) {
            PushDrawn(true);
            answer = ConfirmCopy(sourcePath, target, 1, (flags & kCopyContinueWording) != 0);
            // The file may have changed while the question was open.
            if (in.IsOpen()) (void)platform::StatOpenFile(in.Get(), ends.source);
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
        result = CopyOneFile(job, ends, in);
    }

    if ((flags & kCopyKeepProgressWindow) == 0) ReleaseTargetDirectory();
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
