// Replacing files through a temporary file under real faults: a full disk (a file-size limit), a
// read-only directory, a cancel in the middle, links and second names of the target, things that
// are no regular file. After every failure the target holds its old bytes and no temporary file
// is left; after every success the target has its new bytes with its old owner, bits and
// attributes.
#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/user_file.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

using testsupport::FileSizeLimit;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Runs the same write scenarios through a table of four writers with one signature, then compares
// the target's bytes and the listing of its directory, where a leftover temporary file would show
// up as an extra name. The table covers WriteFileAtomic, the piecewise Stream helper with both
// flush modes, and ReplaceThrough with a fixed temporary name. Scenarios about one call's own
// details, such as Abort or a backup, use that call directly. The listing is sorted because
// directory iteration has no defined order, and each test works in fresh directories, so the
// expected names can be complete.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Streams data into a replacement of path in pieces, as the editor and split write.
OsError Stream(const std::string& path, const std::string& data, Flush flush) {
    FileReplacement out;
    const OsError error = out.Open(path, flush);
    if (error != OsError::NoError) return error;
    // Both substr and the loop bound handle a last short piece: 9000 bytes go out as twelve pieces
    // of 700 and one of 600. Empty data makes no Write call at all and goes straight to Commit.
    for (std::size_t at = 0; at < data.size(); at += 700) {
        // A failed Write ends the loop without a code of its own. The code comes from Commit, so
        // the tests depend on Commit reporting the earlier write error, DiskFull for instance,
        // instead of putting half a file in place.
        if (!out.Write(std::string_view(data).substr(at, 700))) break;
    }
    return out.Commit();
}

// The ways into the one replacement path, each writing data as the new content of path.
struct Way {
    const char* name;
    std::function<OsError(const std::string& path, const std::string& data)> write;
};

// WriteFileAtomic returns a plain number, which is cast so that all entries can be compared with
// OsError values. ReplaceThrough gets its temporary name from the path: the target "state" goes
// through "state.ETM" in the same directory.
const Way kWays[] = {
    {"WriteFileAtomic",
     [](const std::string& path, const std::string& data) { return static_cast<OsError>(WriteFileAtomic(path, data)); }},
    {"FileReplacement", [](const std::string& path, const std::string& data) { return Stream(path, data, Flush::OnCommit); }},
    {"FileReplacement unflushed",
     [](const std::string& path, const std::string& data) { return Stream(path, data, Flush::BySystem); }},
    {"ReplaceThrough",
     [](const std::string& path, const std::string& data) { return ReplaceThrough(path + ".ETM", path, data); }},
};

TEST(FileReplacementTest, AFullDiskLeavesTheOldBytesAndNoTemporaryFile) {
    const std::string old(1500, 'o');
    for (const Way& way : kWays) {
        testsupport::TempDir dir;
        const fs::path target = dir.Path() / "state";
        WriteBytes(target, old);
        OsError error;
        {
            // The inner block ends the limit before the checks run. The old 1500 bytes lie under
            // 4000 and the new 9000 above it, so the fault strikes in the middle of the data: five
            // pieces of 700 make 3500, and the sixth would reach 4200.
            FileSizeLimit limit(4000);
            error = way.write(target.string(), std::string(9000, 'n'));
        }
        EXPECT_EQ(error, OsError::DiskFull) << way.name;
        EXPECT_EQ(ReadBytes(target), old) << way.name;
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"state"}) << way.name;
        // Below the limit the same way works.
        FileSizeLimit limit(4000);
        // 3000 bytes fit under the same limit, which shows that the failure above came from the
        // size and that it left nothing behind that blocks the next write.
        EXPECT_EQ(way.write(target.string(), std::string(3000, 'n')), OsError::NoError) << way.name;
        EXPECT_EQ(ReadBytes(target), std::string(3000, 'n')) << way.name;
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"state"}) << way.name;
    }
}

TEST(FileReplacementTest, AReadOnlyDirectoryLeavesTheOldBytesAndNoTemporaryFile) {
    for (const Way& way : kWays) {
        testsupport::TempDir dir;
        const fs::path sub = dir.Path() / "ro";
        fs::create_directory(sub);
        WriteBytes(sub / "state", "old");
        // Mode 0555 takes away the right to create names in sub, so no temporary file can be made
        // beside the target.
        chmod(sub.c_str(), 0555);
        // The child may run as another user and has to pass through the outer directory. Without
        // search permission there it would get AccessDenied before reaching sub, and the test
        // would pass for the wrong reason.
        chmod(dir.Path().c_str(), 0755);
        // Text still buffered here would be copied into the child by fork and could come out twice
        // if the child flushed it.
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Root writes into any directory: the write runs as a user for whom permissions hold.
            const passwd* nobody = getpwnam("nobody");
            // The group has to change first, because after setuid the process no longer has the
            // right to change it. Exit code 3 tells a failed change of user apart from 1, a wrong
            // result of the write.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(nobody ? nobody->pw_uid : 65534) != 0)) _exit(3);
            // _exit skips the destructors. A normal return would let the child's copy of dir clean
            // up the directory that the parent still has to check.
            _exit(way.write((sub / "state").string(), "new") == OsError::AccessDenied ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << way.name << " " << status;
        // Write permission comes back so that the content of sub can be removed with the temporary
        // directory.
        chmod(sub.c_str(), 0755);
        EXPECT_EQ(ReadBytes(sub / "state"), "old") << way.name;
        EXPECT_EQ(Names(sub), std::vector<std::string>{"state"}) << way.name;
    }
}

TEST(FileReplacementTest, ACancelInTheMiddleLeavesTheOldBytesAndNoTemporaryFile) {
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "notes.txt";
    WriteBytes(target, "old\n");
    {
        FileReplacement out;
        ASSERT_EQ(out.Open(target.string()), OsError::NoError);
        ASSERT_TRUE(out.Write(std::string(100000, 'n')));
        EXPECT_EQ(Names(dir.Path()).size(), 2u);  // the temporary file beside the target
    }  // left without Commit
    EXPECT_EQ(ReadBytes(target), "old\n");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"notes.txt"});

    FileReplacement out;
    ASSERT_EQ(out.OpenThrough((dir.Path() / "notes.tmp").string(), target.string()), OsError::NoError);
    ASSERT_TRUE(out.Write("half"));
    out.Abort();
    // After Abort there is no open replacement left, so Commit must answer InvalidHandle. NoError
    // here would tell a caller that the half-written data had been put in place.
    EXPECT_EQ(out.Commit(), OsError::InvalidHandle);
    EXPECT_EQ(ReadBytes(target), "old\n");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"notes.txt"});
}

TEST(FileReplacementTest, ThroughASymbolicLinkTheFileItNamesIsReplacedAndTheLinkStays) {
    for (const Way& way : kWays) {
        testsupport::TempDir dir;
        fs::create_directory(dir.Path() / "real");
        fs::create_directory(dir.Path() / "links");
        const fs::path file = dir.Path() / "real" / "run.sh";
        WriteBytes(file, "old");
        chmod(file.c_str(), 0751);
        // A relative link counts from the directory that holds it, not from the current directory:
        // links/run.sh leads to real/run.sh. The second link names a file that does not exist yet,
        // which the write has to create in real.
        fs::create_symlink("../real/run.sh", dir.Path() / "links" / "run.sh");
        fs::create_symlink("../real/new.txt", dir.Path() / "links" / "dangling");
        ASSERT_EQ(way.write((dir.Path() / "links" / "run.sh").string(), "new"), OsError::NoError) << way.name;
        ASSERT_EQ(way.write((dir.Path() / "links" / "dangling").string(), "made"), OsError::NoError) << way.name;
        EXPECT_TRUE(fs::is_symlink(dir.Path() / "links" / "run.sh")) << way.name;
        EXPECT_TRUE(fs::is_symlink(dir.Path() / "links" / "dangling")) << way.name;
        EXPECT_EQ(ReadBytes(file), "new") << way.name;
        EXPECT_EQ(ReadBytes(dir.Path() / "real" / "new.txt"), "made") << way.name;
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, static_cast<fs::perms>(0751)) << way.name;
        // Both directories are listed because the temporary file can be in either one:
        // ReplaceThrough is given links/run.sh.ETM, which is not beside the real file.
        EXPECT_EQ(Names(dir.Path() / "real"), (std::vector<std::string>{"new.txt", "run.sh"})) << way.name;
        EXPECT_EQ(Names(dir.Path() / "links"), (std::vector<std::string>{"dangling", "run.sh"})) << way.name;
    }
}

TEST(FileReplacementTest, ASecondNameOfTheTargetKeepsTheOldContent) {
    for (const Way& way : kWays) {
        testsupport::TempDir dir;
        WriteBytes(dir.Path() / "a", "old");
        // Both names share one file until the write. Replacing puts a new file under "a" and
        // leaves "b" on the old one, whereas writing into the existing file would change the
        // content seen through both names.
        fs::create_hard_link(dir.Path() / "a", dir.Path() / "b");
        ASSERT_EQ(way.write((dir.Path() / "a").string(), "new"), OsError::NoError) << way.name;
        EXPECT_EQ(ReadBytes(dir.Path() / "a"), "new") << way.name;
        EXPECT_EQ(ReadBytes(dir.Path() / "b"), "old") << way.name;
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a", "b"})) << way.name;
    }
}

TEST(FileReplacementTest, ABackupThatIsAlreadyASecondNameLeavesNoTemporaryFile) {
    testsupport::TempDir dir;
    WriteBytes(dir.Path() / "x.txt", "old");
    // rename does nothing when both names already belong to the same file, so a temporary link
    // renamed onto x.bak would stay in the directory. The listing at the end guards against that.
    fs::create_hard_link(dir.Path() / "x.txt", dir.Path() / "x.bak");
    ASSERT_EQ(BackupFile((dir.Path() / "x.txt").string(), (dir.Path() / "x.bak").string()), OsError::NoError);
    ASSERT_EQ(WriteFileAtomic((dir.Path() / "x.txt").string(), "new"), 0);
    EXPECT_EQ(ReadBytes(dir.Path() / "x.bak"), "old");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"x.bak", "x.txt"}));
}

TEST(FileReplacementTest, NoRegularFileInThePlaceIsEverReplaced) {
    testsupport::TempDir dir;
    ASSERT_EQ(mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir.Path() / "directory");
    fs::create_symlink("fifo", dir.Path() / "fifo-link");
    // All ways share one directory, since none of the twelve attempts may change anything in it.
    // Opening a fifo for writing can block until a reader comes, so the kind of the target has to
    // be known before any such open.
    for (const Way& way : kWays) {
        for (const char* name : {"fifo", "directory", "fifo-link"}) {
            EXPECT_EQ(way.write((dir.Path() / name).string(), "data"), OsError::AccessDenied) << way.name << " " << name;
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir.Path() / "fifo"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "directory"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"directory", "fifo", "fifo-link"}));
}

TEST(FileReplacementTest, TheFailingStepGivesItsCode) {
    testsupport::TempDir dir;
    // The first path has a missing parent, the second a name of 300 characters where Linux file
    // systems usually allow 255 bytes, and the third ends in a slash and so has no file name.
    const struct {
        std::string path;
        OsError error;
    } cases[] = {
        {(dir.Path() / "no" / "such").string(), OsError::PathNotFound},
        {(dir.Path() / std::string(300, 'n')).string(), OsError::FilenameTooLong},
        {dir.Path().string() + "/", OsError::PathNotFound},
    };
    for (const auto& c : cases) {
        for (const Way& way : kWays) EXPECT_EQ(way.write(c.path, "data"), c.error) << way.name << " " << c.path;
    }
    // With the path that ends in a slash, ReplaceThrough is given ".ETM" inside dir as its
    // temporary, a name that could well be created, so the empty listing matters here.
    EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(FileReplacementTest, TheOwnerBitsAndAttributesOfTheOldFileStay) {
    testsupport::TempDir dir;
    const fs::path target = dir.Path() / "kept";
    WriteBytes(target, "old");
    chmod(target.c_str(), 0640);
    // Some file systems refuse user attributes. The result is kept so that the attribute check is
    // left out there while the checks of mode and owner still run.
    const bool attributes = setxattr(target.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(WriteFileAtomic(target.string(), "new"), 0);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    if (attributes) {
        // The buffer starts as zeros, so the four bytes that getxattr stores without a terminator
        // still end as a string.
        char value[8] = {};
        EXPECT_EQ(getxattr(target.c_str(), "user.DOSATTRIB", value, sizeof value), 4);
        EXPECT_STREQ(value, "0x20");
    }
    // A new file gets the bits of the creation mask.
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(WriteFileAtomic((dir.Path() / "fresh").string(), "new"), 0);
    ASSERT_EQ(stat((dir.Path() / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(FileReplacementTest, AStaleFixedTemporaryIsReplacedNotFollowed) {
    testsupport::TempDir dir;
    WriteBytes(dir.Path() / "elsewhere", "keep");
    // The leftover link occupies the very name the temporary file needs. Opening it for writing in
    // the ordinary way would go through the link and overwrite "elsewhere".
    fs::create_symlink("elsewhere", dir.Path() / "state.ETM");
    ASSERT_EQ(ReplaceThrough((dir.Path() / "state.ETM").string(), (dir.Path() / "state").string(), "new"),
              OsError::NoError);
    EXPECT_EQ(ReadBytes(dir.Path() / "state"), "new");
    EXPECT_EQ(ReadBytes(dir.Path() / "elsewhere"), "keep");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"elsewhere", "state"}));
}

}  // namespace
}  // namespace platform
