// The shadow copy over mkdtemp, read/write, fchmod, fsync and rename(2)/renameat2(2).
#include "platform/shadow_copy.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/private_directory.hpp"

namespace platform {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;
// At most this many bytes of the file's name go into the hidden directory's name, so a name near
// the file system's length limit still leaves room for the dot and the suffix.
constexpr std::size_t kNameInTemplate = 40;

// "a.zip" gives ".", "/a.zip" gives "/" and "/d/a.zip" gives "/d".
std::string DirectoryPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// The path with its directories (and, when it exists, the file itself) resolved; 0 or an errno.
int RealTarget(std::string_view target, std::string& resolved, bool& exists) {
    const std::string path(target);
    struct stat st {};
    // lstat makes a dangling link count as existing; realpath then fails on it, so it is reported
    // as an error and not taken for a new file.
    exists = lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    // realpath needs an existing path, so for a missing file its directory is resolved and the
    // name is added afterwards.
    char* real = realpath((exists ? path : DirectoryPart(path)).c_str(), nullptr);
    if (!real) return errno;
    resolved = exists ? std::string(real) : Join(real, NamePart(path));
    std::free(real);
    return 0;
}

// All bytes of in onto out; 0 or an errno.
int CopyAll(int in, int out, std::uint64_t& copied) {
    std::vector<char> buffer(kCopyBlock);
    copied = 0;
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        // write may take fewer bytes than it was given, so the rest of the block is offered again.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (put == 0) return ENOSPC;  // a write that takes nothing would loop for ever
            done += put;
        }
        copied += static_cast<std::uint64_t>(got);
    }
}

// Identity, size and modification time to the nanosecond must all match. A change of the
// permission bits or owner alone is not noticed.
bool Unchanged(const FileStatus& before, const FileStatus& now) {
    return now.type == EntryType::File && !now.isLink && SameFile(before, now) && now.size == before.size &&
           now.modified.tv_sec == before.modified.tv_sec && now.modified.tv_nsec == before.modified.tv_nsec;
}

// Syncing the directory makes a rename or unlink in it durable. Errors are ignored because the
// change itself has already been made.
void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

}  // namespace

// err is a copy of errno, so the system calls made by Discard cannot change what is stored and
// returned.
OsError ShadowCopy::Failed(int err) {
    errno_ = err;
    Discard();
    return OsErrorFromErrno(err, ErrnoContext::Path);
}

std::string ShadowCopy::ErrorText() const { return errno_ != 0 ? std::strerror(errno_) : std::string(); }

OsError ShadowCopy::Prepare(std::string_view target, bool mustExist) {
    Discard();
    errno_ = 0;
    if (const int err = RealTarget(target, target_, existed_); err != 0) return Failed(err);
    if (!existed_ && mustExist) return Failed(ENOENT);
    const std::string name = NamePart(target_);
    std::string pattern = Join(DirectoryPart(target_), "." + name.substr(0, kNameInTemplate) + ".qdXXXXXX");
    // The directory lies beside the resolved target, so that Commit can rename within one file
    // system; rename does not work across two.
    if (!mkdtemp(pattern.data())) return Failed(errno);
    directory_ = pattern;
    copy_ = Join(directory_, name);
    // With nothing to copy, Path() names a file that the program has yet to create.
    if (!existed_) return OsError::NoError;

    // target_ is already resolved, so O_NOFOLLOW refuses only a link that took its place since
    // then.
    const int in = open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return Failed(errno);
    FileDescriptor source(in);
    if (StatOpenFile(in, before_) != OsError::NoError) return Failed(errno);
    if (before_.type != EntryType::File) return Failed(EACCES);
    // The copy stays readable by its owner alone until fchmod below gives it the bits of the
    // original.
    const int out = open(copy_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return Failed(errno);
    FileDescriptor shadow(out);
    std::uint64_t copied = 0;
    if (const int err = CopyAll(in, out, copied); err != 0) return Failed(err);
    // A file that grew or shrank while it was read is not copied whole.
    if (copied != before_.size) return Failed(EAGAIN);
    if (fchmod(out, before_.mode & 07777) != 0) return Failed(errno);
    TryChangeOwner(out, before_.owner, before_.group);
    if (fsync(out) != 0) return Failed(errno);
    // Released and closed by hand, because an error from close can be the first sign of a failed
    // write.
    if (close(shadow.Release()) != 0) return Failed(errno);
    return OsError::NoError;
}

OsError ShadowCopy::Commit() {
    FileStatus made;
    // The program may have deleted the file or put a link or directory in its place; none of these
    // may replace the target.
    if (copy_.empty() || StatPath(copy_, made, false) != OsError::NoError || made.type != EntryType::File || made.isLink) {
        errno_ = ENOENT;
        // Discard leaves target_, existed_ and before_ alone, and RemoveTarget relies on them
        // after this return.
        Discard();
        return OsError::FileNotFound;
    }
    FileStatus now;
    const bool present = StatPath(target_, now, false) == OsError::NoError;
    // A target that existed must still be there and unchanged; one that did not exist must still
    // be missing.
    if (existed_ ? !present || !Unchanged(before_, now) : present) {
        errno_ = EEXIST;
        Discard();
        return OsError::FileExists;
    }
    // The file the program wrote keeps the permission bits and owner of the one it replaces.
    const int fd = open(copy_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Failed(errno);
    FileDescriptor written(fd);
    if (existed_) {
        if (fchmod(fd, before_.mode & 07777) != 0) return Failed(errno);
        TryChangeOwner(fd, before_.owner, before_.group);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (fsync(fd) != 0) return Failed(errno);
    written.Close();
    if (existed_) {
        // rename replaces the old file in one step, so other processes see either the old file or
        // the new one.
        if (rename(copy_.c_str(), target_.c_str()) != 0) return Failed(errno);
    } else if (const OsError error = RenameNoReplace(copy_, target_); error != OsError::NoError) {
        // A file that appeared after the check above is not overwritten. The text for other
        // failures is that of EIO, while the returned error stays exact.
        errno_ = error == OsError::FileExists ? EEXIST : EIO;
        Discard();
        return error;
    }
    // The copy has moved away; Discard below removes the directory and whatever is left in it.
    copy_.clear();
    SyncDirectory(DirectoryPart(target_));
    Discard();
    return OsError::NoError;
}

OsError ShadowCopy::RemoveTarget() {
    Discard();
    FileStatus now;
    // A target that Prepare found missing is refused as well, since there is no earlier state to
    // compare it with.
    if (!existed_ || StatPath(target_, now, false) != OsError::NoError || !Unchanged(before_, now)) {
        errno_ = EEXIST;
        return OsError::FileExists;
    }
    if (unlink(target_.c_str()) != 0) return Failed(errno);
    SyncDirectory(DirectoryPart(target_));
    return OsError::NoError;
}

void ShadowCopy::Discard() {
    // Whatever the program left beside the copy (its own temporary files) goes too.
    if (!directory_.empty()) (void)RemoveTree(directory_);
    // Clearing the names makes a second call do nothing, so Prepare, the error paths and the
    // destructor can all call this.
    directory_.clear();
    copy_.clear();
}

}  // namespace platform
