// Whole-file reads of users' files, and their backups and replacements.
#include "platform/user_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/regular_file.hpp"

namespace platform {

namespace {

constexpr std::size_t kReadBlock = 8 << 20;

}  // namespace

ReadResult ReadUserFile(const std::string& path, std::string& data, const std::function<bool()>& keepGoing) {
    data.clear();
    const FileDescriptor file(OpenRegularFile(path));
    if (!file.IsOpen()) {
        if (errno != ENOENT) return ReadResult::OpenFailed;
        // Something of the name that is no regular file; a dangling link is no missing file
        // either: writing it would create the target elsewhere.
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) return ReadResult::NotRegular;
        return lstat(path.c_str(), &st) == 0 ? ReadResult::OpenFailed : ReadResult::Missing;
    }
    const int fd = file.Get();
    struct stat st {};
    if (fstat(fd, &st) != 0) return ReadResult::OpenFailed;
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    char probe[65536];
    for (;;) {
        // Straight into the reserved room while there is some; past the expected end through a
        // small buffer, so a file of the size stat told costs no regrowth to find its end.
        const std::size_t have = data.size();
        const std::size_t room = std::min(data.capacity() - have, kReadBlock);
        ssize_t n;
        if (room > 0) {
            data.resize(have + room);
            n = read(fd, data.data() + have, room);
            data.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
        } else {
            n = read(fd, probe, sizeof probe);
            if (n > 0) data.append(probe, static_cast<std::size_t>(n));
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::ReadFailed;
        if (n == 0) return ReadResult::Ok;
        if (keepGoing && !keepGoing()) return ReadResult::Cancelled;
    }
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

OsError BackupFile(const std::string& path, const std::string& backup) {
    const std::string original = WrittenPath(path);
    FileStatus from;
    FileStatus to;
    // A backup that is already a second name of the file holds its content (a rename would do
    // nothing and leave the temporary name behind).
    if (StatPath(original, from, true) == OsError::NoError && StatPath(backup, to, false) == OsError::NoError &&
        SameFile(from, to))
        return OsError::NoError;
    const std::string temporary = TemporaryNameBeside(backup);
    if (link(original.c_str(), temporary.c_str()) == 0) {
        const OsError error = ReplaceByRename(temporary, backup);
        if (error != OsError::NoError) RemoveQuietly(temporary);
        return error;
    }
    // No hard links here (or across volumes): copy the content.
    std::string data;
    if (ReadUserFile(original, data) != ReadResult::Ok) return OsError::AccessDenied;
    FileReplacement copy;
    const OsError error = copy.Open(backup);
    return error == OsError::NoError ? copy.Commit(data) : error;
}

OsError ReplaceThrough(const std::string& temporary, const std::string& path, std::string_view data) {
    FileReplacement replacement;
    const OsError error = replacement.OpenThrough(temporary, path);
    return error == OsError::NoError ? replacement.Commit(data) : error;
}

}  // namespace platform
