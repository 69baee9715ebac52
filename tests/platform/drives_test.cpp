// Drive letters from fake mount tables, removable ordering, not-ready drives, per-drive current
// directories, labels and the typed path forms that name drives.
#include "platform/drives.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "platform/file_system.hpp"
#include "tests/support/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Feeds invented mount tables to the drive code and checks which letters, paths, labels and error
// codes come out. Plain tests cover the parser and the volume filter; the fixture writes a table
// and installs it with UseTable, after which the drive calls answer from it. Drives are numbered
// from 1 for A, so 3 is C. The drive list, the directory remembered for each drive and the forced
// kinds belong to the whole process, so a test has to install its table before it asks, and call
// RefreshDrives after rewriting the file.
TEST(MountTableTest, ParsesFieldsAndEscapes) {
    const auto entries = ParseMountTable(
        "/dev/sda1 / ext4 rw 0 0\n"
        "# a comment\n"
        "short line\n"
        "\n"
        "/dev/sdb1\t/media/My\\040Stick vfat rw 0 0\n"
        "srv:/x /mnt/a\\134b nfs4 rw\n"
        "bad /mnt/\\04 ext4\n");
    // Four of the seven lines count: the comment, the blank line and the line of two fields are
    // dropped, while three fields are enough. Octal escapes become characters, \040 a blank and
    // \134 a backslash, but the incomplete \04 stays as it is written.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].mountPoint, "/");
    EXPECT_EQ(entries[1].device, "/dev/sdb1");
    EXPECT_EQ(entries[1].mountPoint, "/media/My Stick");
    EXPECT_EQ(entries[1].fsType, "vfat");
    EXPECT_EQ(entries[2].mountPoint, "/mnt/a\\b");
    EXPECT_EQ(entries[3].mountPoint, "/mnt/\\04");
}

TEST(MountTableTest, OnlyRealVolumesGetLetters) {
    // Type and place both decide. debugfs is refused even at an ordinary place, and tmpfs is
    // accepted at /tmp but not at /dev/shm or below /run. /running merely starts with the same
    // letters as /run and counts as a volume. A mount point that is not absolute is refused.
    const struct {
        MountEntry entry;
        bool volume;
    } cases[] = {
        {{"/dev/sda1", "/", "ext4"}, true},
        {{"tmpfs", "/tmp", "tmpfs"}, true},
        {{"srv:/x", "/mnt/nfs", "nfs4"}, true},
        {{"overlay", "/", "overlay"}, true},
        {{"proc", "/proc", "proc"}, false},
        {{"sysfs", "/sys", "sysfs"}, false},
        {{"cgroup", "/sys/fs/cgroup/cpu", "cgroup"}, false},
        {{"cgroup2", "/mnt/cg", "cgroup2"}, false},
        {{"devpts", "/dev/pts", "devpts"}, false},
        {{"tmpfs", "/dev/shm", "tmpfs"}, false},
        {{"tmpfs", "/run/user/1000", "tmpfs"}, false},
        {{"tmpfs", "/running", "tmpfs"}, true},
        {{"none", "/mnt/dbg", "debugfs"}, false},
        {{"/dev/loop3", "/snap/core/1", "squashfs"}, false},
        {{"binfmt_misc", "/mnt/b", "binfmt_misc"}, false},
        {{"x", "relative", "ext4"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDriveVolume(c.entry), c.volume) << c.entry.mountPoint;
}

// A fake mount table in a file, fake sysfs and by-label directories, real mount-point
// directories; the current directory and the real table come back afterwards.
class DrivesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = temp_.Path().string();
        saved_ = CurrentDirectory();
        for (const char* sub : {"sys", "labels", "d", "e", "usb"}) fs::create_directories(dir_ + "/" + sub);
        // sdb is removable; its partition sdb1 lies inside it, as sysfs shows partitions.
        fs::create_directories(dir_ + "/sys/sdb/sdb1");
        std::ofstream(dir_ + "/sys/sdb/removable") << "1\n";
        // sdb1 has no "removable" file of its own. The link leads into sdb, so the answer for the
        // partition has to be taken from the disk around it.
        fs::create_directory_symlink("sdb/sdb1", dir_ + "/sys/sdb1");
        fs::create_directories(dir_ + "/sys/sdc");
        std::ofstream(dir_ + "/sys/sdc/removable") << "1\n";
        fs::create_directories(dir_ + "/sys/sda");
        std::ofstream(dir_ + "/sys/sda/removable") << "0\n";
        source_.tablePath = dir_ + "/mounts";
        source_.sysBlockDir = dir_ + "/sys";
        source_.labelDir = dir_ + "/labels";
    }
    void TearDown() override {
        // SelectDrive and SetCurrentDirectory may have left the process inside the temporary
        // directory, so it has to leave before temp_ is destroyed.
        EXPECT_EQ(chdir(saved_.c_str()), 0);
        SetMountSource(MountSource{});
        ClearForcedKinds();
    }

    // Changes the file alone: drives already known stay as they are until RefreshDrives. The
    // stream is a temporary object that closes at the end of the statement, so the text is in the
    // file before anything reads it.
    void WriteTable(const std::string& text) { std::ofstream(source_.tablePath) << text; }
    void UseTable(const std::string& text) {
        WriteTable(text);
        SetMountSource(source_);
    }
    // Puts the mounted state into the text, so that one comparison of maps checks letters, places
    // and drives that have gone.
    std::map<char, std::string> Letters() {
        std::map<char, std::string> letters;
        for (const Drive& d : Drives()) letters[d.letter] = d.mountPoint + (d.mounted ? "" : " (gone)");
        return letters;
    }
    // The usual table: root, two plain volumes at real directories, one removable stick.
    std::string Table() const {
        // Gives A to the stick, C to the root, D to d and E to e. /proc gets no letter, and B
        // stays free because there is just one removable volume.
        return "/dev/sda1 / ext4 rw 0 0\n"
               "proc /proc proc rw 0 0\n"
               "/dev/sda2 " +
               dir_ +
               "/d ext4 rw 0 0\n"
               "/dev/sdb1 " +
               dir_ +
               "/usb vfat rw 0 0\n"
               "srv:/export " +
               dir_ + "/e nfs4 rw 0 0\n";
    }

    testsupport::TempDir temp_{"qd-drives"};
    std::string dir_;
    std::string saved_;
    MountSource source_;
};

TEST_F(DrivesTest, RemovableFirstThenMountTableOrder) {
    UseTable(
        "/dev/sda3 /boot ext4 rw 0 0\n"
        "/dev/sdb1 /media/a vfat rw 0 0\n"
        "tmpfs /run/lock tmpfs rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sda4 /home xfs rw 0 0\n"
        "/dev/sdc /media/b iso9660 ro 0 0\n"
        "/dev/sdb1 /media/c vfat rw 0 0\n"
        "/dev/sda5 /home xfs rw 0 0\n");
    // The removable volumes take A and B, the root takes C although /boot stands before it, and
    // the others follow in table order. The third removable mount finds A and B taken and comes
    // last as F. /run/lock gets no letter, and the two mounts on /home share one.
    const std::map<char, std::string> expected = {
        {'A', "/media/a"}, {'B', "/media/b"}, {'C', "/"}, {'D', "/boot"}, {'E', "/home"}, {'F', "/media/c"},
    };
    EXPECT_EQ(Letters(), expected);
    Drive home;
    ASSERT_TRUE(FindDrive(5, home));
    EXPECT_EQ(home.device, "/dev/sda5");  // the later mount on the same point is the one seen
    EXPECT_FALSE(home.removable);
    EXPECT_FALSE(DriveExists(7));
    EXPECT_EQ(DriveNumber('f'), 6);
    EXPECT_EQ(DriveLetter(6), 'F');
}

TEST_F(DrivesTest, LettersStayAndGoneDrivesAreNotReady) {
    UseTable(Table());
    EXPECT_EQ(Letters(), (std::map<char, std::string>{
                             {'A', dir_ + "/usb"}, {'C', "/"}, {'D', dir_ + "/d"}, {'E', dir_ + "/e"}}));
    // The stick leaves, another volume arrives before d in the table.
    WriteTable(
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sda9 /mnt/new ext4 rw 0 0\n"
        "/dev/sda2 " +
        dir_ +
        "/d ext4 rw 0 0\n"
        "srv:/export " +
        dir_ + "/e nfs4 rw 0 0\n");
    RefreshDrives();
    // /mnt/new stands before d in the new table, yet D and E keep their places and it gets F. A
    // stays reserved for the stick, so a path typed with that letter cannot end up on another
    // volume.
    EXPECT_EQ(Letters(), (std::map<char, std::string>{{'A', dir_ + "/usb (gone)"},
                                                      {'C', "/"},
                                                      {'D', dir_ + "/d"},
                                                      {'E', dir_ + "/e"},
                                                      {'F', "/mnt/new"}}));
    // Existing and being mounted are separate questions: a drive that has gone keeps its letter
    // but refuses to be used.
    EXPECT_TRUE(DriveExists(1));
    EXPECT_FALSE(DriveMounted(1));
    std::string text;
    EXPECT_EQ(SelectDrive(1), OsError::DriveNotReady);
    EXPECT_EQ(QueryCurrentDir(1, text), OsError::DriveNotReady);
    EXPECT_EQ(QueryVolumeLabel(1, text), OsError::DriveNotReady);
    // The label call fails and still fills in a text that can be shown in place of a label.
    EXPECT_EQ(text, "NOTREADY");
    FileSystemInfo info;
    EXPECT_EQ(QueryFileSystem(1, info), OsError::DriveNotReady);
    EXPECT_EQ(FullPath("a:", text), OsError::DriveNotReady);
    // Z was not given to any volume, and it gets the same code as a drive that has gone.
    EXPECT_EQ(SelectDrive(26), OsError::DriveNotReady);
    // Back again: the same letter.
    WriteTable(Table());
    RefreshDrives();
    EXPECT_TRUE(DriveMounted(1));
    EXPECT_EQ(SelectDrive(1), OsError::NoError);
}

TEST_F(DrivesTest, LongestMountPointPrefixOwnsThePath) {
    fs::create_directories(dir_ + "/d/in");
    UseTable(
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sda2 " +
        dir_ +
        "/d ext4 rw 0 0\n"
        "/dev/sda3 " +
        dir_ + "/d/in ext4 rw 0 0\n");
    // Prefixes are compared by whole components. dir_/dd is not below dir_/d and falls to the
    // root, drive 3. dir_/d/inner is not below dir_/d/in and stays with drive 4, while dir_/d/in/z
    // lies below both mount points and goes to the longer one, drive 5.
    const struct {
        std::string path;
        int drive;
    } cases[] = {
        {"/", 3},          {"/usr/lib", 3},     {dir_ + "/d", 4},      {dir_ + "/d/x/y", 4},
        {dir_ + "/dd", 3}, {dir_ + "/d/in", 5}, {dir_ + "/d/in/z", 5}, {dir_ + "/d/inner", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveOfPath(c.path), c.drive) << c.path;
}

TEST_F(DrivesTest, EachDriveKeepsItsCurrentDirectory) {
    fs::create_directories(dir_ + "/d/sub/deeper");
    fs::create_directories(dir_ + "/e/x");
    UseTable(Table());
    std::string text;
    ASSERT_EQ(QueryCurrentDir(4, text), OsError::NoError);
    EXPECT_EQ(text, dir_ + "/d");  // initially the mount point
    ASSERT_EQ(SetCurrentDirectory(dir_ + "/d/sub/deeper/.."), OsError::NoError);
    EXPECT_EQ(CurrentDrive(), 4);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/d/sub");
    ASSERT_EQ(SelectDrive(5), OsError::NoError);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/e");
    // The relative name counts from the directory of E, which SelectDrive has just made current.
    ASSERT_EQ(SetCurrentDirectory("x"), OsError::NoError);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/e/x");
    ASSERT_EQ(QueryCurrentDir(4, text), OsError::NoError);
    EXPECT_EQ(text, dir_ + "/d/sub");
    // Drive 0 stands for the current drive, here E.
    ASSERT_EQ(QueryCurrentDir(0, text), OsError::NoError);
    EXPECT_EQ(text, dir_ + "/e/x");
    ASSERT_EQ(SelectDrive(4), OsError::NoError);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/d/sub");
    // A failed change leaves everything as it was.
    EXPECT_EQ(SetCurrentDirectory(dir_ + "/d/missing"), OsError::PathNotFound);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/d/sub");
    // A remembered directory that was removed: the drive starts again at the nearest one above it.
    ASSERT_EQ(SetCurrentDirectory(dir_ + "/d/sub/deeper"), OsError::NoError);
    // Leaving D first makes deeper a remembered directory and not the current one, so the removal
    // is noticed when D is selected again.
    ASSERT_EQ(SelectDrive(5), OsError::NoError);
    fs::remove_all(dir_ + "/d/sub/deeper");
    ASSERT_EQ(SelectDrive(4), OsError::NoError);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/d/sub");
    // The current directory removed under the program keeps its name, and the drive goes up from it.
    fs::create_directories(dir_ + "/d/sub/x/y");
    ASSERT_EQ(SetCurrentDirectory(dir_ + "/d/sub/x/y"), OsError::NoError);
    fs::remove_all(dir_ + "/d/sub");
    // The system can no longer name a directory that has been removed, so this answer has to come
    // from a path the program kept itself.
    EXPECT_EQ(CurrentDirectory(), dir_ + "/d/sub/x/y");
    EXPECT_EQ(CurrentDrive(), 4);
    ASSERT_EQ(SelectDrive(4), OsError::NoError);
    // y, x and sub are all gone, so the search upwards ends at the mount point of D.
    EXPECT_EQ(CurrentDirectory(), dir_ + "/d");
    // A drive is probed at its mount point: one that is gone is not ready.
    fs::remove_all(dir_ + "/e");
    // The table still lists E; it is the missing directory that makes it not ready. The failed
    // selection leaves the current directory on D.
    EXPECT_EQ(SelectDrive(5), OsError::DriveNotReady);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/d");
}

TEST_F(DrivesTest, LinkedDirectoriesKeepThePathTheyWereReachedBy) {
    fs::create_directories(dir_ + "/d/real");
    // The link lies on E and its target on D. The path as typed decides, so the drive is E, and
    // ".." goes up to dir_/e and not to the parent of the target, dir_/d.
    fs::create_directory_symlink(dir_ + "/d/real", dir_ + "/e/link");
    UseTable(Table());
    ASSERT_EQ(SetCurrentDirectory(dir_ + "/e/link"), OsError::NoError);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/e/link");
    EXPECT_EQ(CurrentDrive(), 5);
    ASSERT_EQ(SetCurrentDirectory(".."), OsError::NoError);
    EXPECT_EQ(CurrentDirectory(), dir_ + "/e");
}

TEST_F(DrivesTest, TypedPathForms) {
    fs::create_directories(dir_ + "/d/sub");
    fs::create_directories(dir_ + "/home");
    UseTable(Table());
    // D remembers d/sub while E becomes current, so the forms with "d:" and the plain relative
    // forms start from different directories.
    ASSERT_EQ(SetCurrentDirectory(dir_ + "/d/sub"), OsError::NoError);
    ASSERT_EQ(SelectDrive(5), OsError::NoError);
    const char* savedHome = std::getenv("HOME");
    // The text is copied because the pointer from getenv may no longer be valid after setenv
    // changes the variable.
    const std::string home = savedHome ? savedHome : "";
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    // A slash after the drive means its mount point, so "D:/top" gives d/top and "c:/usr" gives
    // /usr; without the slash the remembered directory of the drive is used. "~" counts as the
    // home directory just when it stands alone or before a slash. ".." may lead out of the drive,
    // and the named files need not exist, since d/top is never created.
    const struct {
        std::string text;
        std::string full;
    } cases[] = {
        {"~", dir_ + "/home"},
        {"~/x/../y/", dir_ + "/home/y"},
        {"~x", dir_ + "/e/~x"},
        {"d:", dir_ + "/d/sub"},
        {"D:more/file", dir_ + "/d/sub/more/file"},
        {"d:..", dir_ + "/d"},
        {"d:./", dir_ + "/d/sub"},
        {"D:/top", dir_ + "/d/top"},
        {"E:", dir_ + "/e"},
        {"c:/usr", "/usr"},
        {"rel/./a/../b", dir_ + "/e/rel/b"},
        {"..", dir_},
        {"", dir_ + "/e"},
        {"/a//b/../c", "/a/c"},
    };
    for (const auto& c : cases) {
        std::string full;
        EXPECT_EQ(FullPath(c.text, full), OsError::NoError) << c.text;
        EXPECT_EQ(full, c.full) << c.text;
    }
    std::string full;
    EXPECT_EQ(FullPath("q:", full), OsError::DriveNotReady);
    // A variable that was not set before is removed again, because an empty HOME is not the same
    // as none.
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(DrivesTest, LabelsKindsAndSpace) {
    std::ofstream(dir_ + "/stickdev") << "";
    // The label is the name of a link that leads to the device, with a blank written as \x20. The
    // device is an ordinary file here, which is enough to match the link with the table entry.
    fs::create_symlink(dir_ + "/stickdev", dir_ + "/labels/MY\\x20STICK");
    UseTable("/dev/sda1 / ext4 rw 0 0\n" + dir_ + "/stickdev " + dir_ +
             "/usb vfat rw 0 0\n"
             "/dev/sda2 " +
             dir_ +
             "/d ext4 rw 0 0\n"
             "srv:/export " +
             dir_ + "/e nfs4 rw 0 0\n");
    std::string label;
    ASSERT_EQ(QueryVolumeLabel(4, label), OsError::NoError);
    EXPECT_EQ(label, "MY STICK");  // the stick is not removable (no sysfs entry): D:
    ASSERT_EQ(QueryVolumeLabel(5, label), OsError::NoError);
    // No link leads to this device, so the last part of the mount point serves as the label. The
    // root has no such part and gives ROOT.
    EXPECT_EQ(label, "d");
    ASSERT_EQ(QueryVolumeLabel(3, label), OsError::NoError);
    EXPECT_EQ(label, "ROOT");

    FileSystemInfo info;
    ASSERT_EQ(QueryFileSystem(4, info), OsError::NoError);
    EXPECT_EQ(info.kind, FileSystemKind::Vfat);
    EXPECT_EQ(info.typeName, "VFAT");
    EXPECT_EQ(info.attachType, 'L');
    EXPECT_GT(info.totalBytes, 0u);
    EXPECT_LE(info.freeBytes, info.totalBytes);
    // Widening before the multiplication keeps the product from overflowing 32 bits. The number of
    // units times this size must give the total exactly, so the total has to be a whole number of
    // units.
    const std::uint64_t unit = std::uint64_t{info.sectorsPerUnit} * info.bytesPerSector;
    EXPECT_EQ(std::uint64_t{info.totalUnits} * unit, info.totalBytes);
    ASSERT_EQ(QueryFileSystem(6, info), OsError::NoError);
    EXPECT_EQ(info.kind, FileSystemKind::Nfs);
    // A network volume is marked R and gives its source as attachData, while the local stick above
    // is marked L.
    EXPECT_EQ(info.attachType, 'R');
    EXPECT_EQ(info.attachData, "srv:/export");
    EXPECT_EQ(KindOfPath(dir_ + "/usb/x"), FileSystemKind::Vfat);
    EXPECT_EQ(KindOfPath(dir_ + "/d"), FileSystemKind::Hpfs);
    // The forced kind is set on the directory and must also hold for paths below it, ahead of the
    // type in the table. TearDown clears it.
    ForceFileSystemKind(dir_ + "/d", FileSystemKind::Fat);
    EXPECT_EQ(KindOfPath(dir_ + "/d/y"), FileSystemKind::Fat);
}

TEST(RealDrivesTest, RootIsDriveC) {
    SetMountSource(MountSource{});
    Drive c;
    ASSERT_TRUE(FindDrive(3, c));
    EXPECT_EQ(c.mountPoint, "/");
    EXPECT_TRUE(c.mounted);
    // Each absolute path lies at least below the root, so some drive owns the current directory on
    // whatever machine the test runs.
    EXPECT_NE(CurrentDrive(), 0);
    FileSystemInfo info;
    EXPECT_EQ(QueryFileSystem(3, info), OsError::NoError);
    EXPECT_FALSE(info.typeName.empty());
    for (const Drive& d : Drives()) EXPECT_TRUE(d.mountPoint.starts_with('/')) << d.mountPoint;
}

}  // namespace
}  // namespace platform
