// Directory searches, attributes, dates and path queries on real files in a temporary directory.
#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/support/local_time.hpp"
#include "tests/support/temp_dir.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Creates real files, links and special files in a fresh directory and checks what searches and
// single queries say about them. Names runs a whole search and collects the names, while Query
// describes one path and by default also reads the stored attribute bits. The free tests cover
// pure conversions: packed dates, the attribute text, file system types and path text. Tests that
// store hidden, system or archive bits first probe for user extended attributes. Forced kinds and
// the time zone are process-wide and are put back afterwards.
class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = temp_.Path().string();
    }
    void TearDown() override {
        ClearForcedKinds();
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);  // so that it can be removed
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Touch(const std::string& name, mode_t mode = 0644) const {
        const int fd = open(Path(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
        ASSERT_GE(fd, 0) << name;
        close(fd);
        // The creation mask may take bits away from the mode given to open, so chmod sets the
        // exact ones.
        chmod(Path(name).c_str(), mode);
    }
    void SetDosAttrib(const std::string& name, std::string_view value) const {
        // The size comes from the view and not from a terminator, so values with zero bytes inside
        // are stored whole.
        ASSERT_EQ(setxattr(Path(name).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0);
    }
    bool HasUserXattrs() const {
        const std::string probe = Path(".xattr_probe");
        Touch(".xattr_probe");
        const bool ok = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        // The probe file has to go again, since several tests compare the complete listing of the
        // directory.
        unlink(probe.c_str());
        return ok;
    }

    // Every name a search delivers.
    std::set<std::string> Names(std::string_view mask, std::uint32_t attributes,
                                unsigned flags = kFindDefault) const {
        std::set<std::string> names;
        FindHandle handle;
        FindEntry entry;
        // Any code other than NoError ends the loop, so a search that fails at the start looks
        // like an empty one. The set also hides the order and any name delivered twice.
        for (OsError rc = FindFirst(dir_, mask, attributes, handle, entry, flags); rc == OsError::NoError;
             rc = FindNext(handle, entry))
            names.insert(entry.name);
        return names;
    }

    FindEntry Query(const std::string& name, unsigned flags = kFindDosAttributes) const {
        FindEntry entry;
        EXPECT_EQ(QueryPathInfo(Path(name), entry, flags), OsError::NoError) << name;
        return entry;
    }

    testsupport::TempDir temp_{"qd-fs"};
    std::string dir_;
};

TEST_F(FileSystemTest, AttributeFilterFollowsOs2Search) {
    if (!HasUserXattrs()) GTEST_SKIP() << "no user extended attributes in /tmp";
    Touch("plain");
    Touch(".dot");
    Touch("hid");
    SetDosAttrib("hid", "0x2");
    Touch("sys");
    SetDosAttrib("sys", "0x24");
    fs::create_directory(Path("sub"));
    fs::create_directory(Path(".hdir"));
    using Set = std::set<std::string>;
    // Bits 0x02, 0x04 and 0x10 admit hidden, system and directory entries; 0x01 and 0x20 bring in
    // nothing more, and the archive bit of sys does not keep it out at 0x04. An entry needs each
    // of its own admitting bits: .hdir is hidden and a directory, so it is missing at 0x35 and
    // appears at 0x37. "." and ".." come with the directory bit and do not count as hidden.
    const struct {
        std::uint32_t attributes;
        Set names;
    } cases[] = {
        {0x00, {"plain"}},
        {0x01 | 0x20, {"plain"}},
        {0x02, {"plain", ".dot", "hid"}},
        {0x04, {"plain", "sys"}},
        {0x10, {".", "..", "plain", "sub"}},
        {0x27, {"plain", ".dot", "hid", "sys"}},
        {0x35, {".", "..", "plain", "sys", "sub"}},
        {0x37, {".", "..", "plain", ".dot", "hid", "sys", "sub", ".hdir"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Names("*", c.attributes), c.names) << "filter " << c.attributes;
}

// A directory big enough to be read ahead in batches described by several threads gives every
// entry as a lookup of its name alone gives it, in the order the directory holds them.
TEST_F(FileSystemTest, BigDirectoriesGiveWhatLookupsGiveInDirectoryOrder) {
    const bool xattrs = HasUserXattrs();
    // The remainders mix the kinds in a fixed way. 350 divides by 7 and by 50 and becomes the
    // directory .n350; 26 becomes the plain file n26 with 26 bytes and the stored value 0x24.
    for (int i = 0; i < 5000; ++i) {
        const std::string name = (i % 7 == 0 ? ".n" : "n") + std::to_string(i);
        if (i % 50 == 0) {
            ASSERT_EQ(mkdir(Path(name).c_str(), 0755), 0);
        } else if (i % 100 == 1) {
            ASSERT_EQ(symlink("n2", Path(name).c_str()), 0);
        } else if (i % 333 == 2) {
            ASSERT_EQ(symlink("missing", Path(name).c_str()), 0);
        } else {
            Touch(name, i % 11 == 0 ? 0755 : 0644);
            ASSERT_EQ(truncate(Path(name).c_str(), i % 97), 0);
            // Without user attributes the test still runs and compares everything else.
            if (xattrs && i % 13 == 0) SetDosAttrib(name, i % 2 ? "0x2" : "0x24");
        }
    }
    std::vector<std::string> order;
    DIR* d = opendir(dir_.c_str());
    ASSERT_NE(d, nullptr);
    // readdir supplies the reference order, so no entry may be added or removed between this pass
    // and the searches below.
    while (const dirent* e = readdir(d))
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") order.push_back(e->d_name);
    closedir(d);
    for (const std::uint32_t attributes : {kAttrAll, kAttrAll & ~kAttrHidden, kAttrAll & ~kAttrDirectory}) {
        for (const unsigned flags : {unsigned{kFindDefault}, unsigned{kFindDosAttributes}}) {
            std::vector<FindEntry> expected;
            for (const std::string& name : order) {
                FindHandle one;
                FindEntry e;
                // A name that the filter refuses fails its own lookup and is left out, so the
                // expected list passes through the same filter as the full search.
                if (FindFirst(dir_, name, attributes, one, e, flags) == OsError::NoError) expected.push_back(e);
            }
            std::vector<FindEntry> got;
            FindHandle handle;
            FindEntry e;
            for (OsError rc = FindFirst(dir_, "*", attributes, handle, e, flags); rc == OsError::NoError;
                 rc = FindNext(handle, e))
                if (e.name != "." && e.name != "..") got.push_back(e);
            // The sizes have to agree before the loop uses one index for both lists. A differing
            // name also stops the test, because each later pair would be out of step.
            ASSERT_EQ(got.size(), expected.size()) << attributes << " " << flags;
            for (std::size_t i = 0; i < got.size(); ++i) {
                const FindEntry& a = got[i];
                const FindEntry& b = expected[i];
                ASSERT_EQ(a.name, b.name) << i;
                EXPECT_EQ(a.attributes, b.attributes) << a.name;
                EXPECT_EQ(a.size, b.size) << a.name;
                EXPECT_EQ(a.date, b.date) << a.name;
                EXPECT_EQ(a.time, b.time) << a.name;
                EXPECT_EQ(a.type, b.type) << a.name;
                EXPECT_EQ(a.isLink, b.isLink) << a.name;
                EXPECT_EQ(a.isDangling, b.isDangling) << a.name;
                EXPECT_EQ(a.mode, b.mode) << a.name;
                EXPECT_EQ(a.inode, b.inode) << a.name;
            }
        }
    }
}

TEST_F(FileSystemTest, StoredBitsAreReadOnlyWhenAskedOrNeeded) {
    if (!HasUserXattrs()) GTEST_SKIP() << "no user extended attributes in /tmp";
    Touch("hid");
    SetDosAttrib("hid", "0x22");
    FindHandle handle;
    FindEntry entry;
    ASSERT_EQ(FindFirst(dir_, "hid", kAttrAll, handle, entry), OsError::NoError);
    // The file carries 0x22, but the default flags do not ask for stored bits, so none are
    // reported.
    EXPECT_EQ(entry.attributes, 0u);
    ASSERT_EQ(FindFirst(dir_, "hid", kAttrAll, handle, entry, kFindDosAttributes), OsError::NoError);
    EXPECT_EQ(entry.attributes, kAttrHidden | kAttrArchive);
    // Here the flags do not ask for stored bits either, but the filter leaves hidden entries out,
    // and that cannot be decided without reading them.
    EXPECT_EQ(FindFirst(dir_, "hid", kAttrAll & ~kAttrHidden, handle, entry), OsError::NoMoreFiles);
}

TEST_F(FileSystemTest, MasksMatchWithoutCaseExactNamesExactly) {
    for (const char* name : {"a.txt", "B.TXT", "readme", "c.doc", "x.tar.gz"}) Touch(name);
    using Set = std::set<std::string>;
    // "*.*" also matches names without a dot, while "*." matches those alone. Patterns ignore
    // case, so "[ab].*" finds B.TXT, but a name without wildcards has to match exactly: "A.TXT"
    // does not find a.txt.
    const struct {
        const char* mask;
        Set names;
    } cases[] = {
        {"*.*", {"a.txt", "B.TXT", "readme", "c.doc", "x.tar.gz"}},
        {"*.txt", {"a.txt", "B.TXT"}},
        {"*.", {"readme"}},
        {"read*.", {"readme"}},
        {"?.doc", {"c.doc"}},
        {"[ab].*", {"a.txt", "B.TXT"}},
        {"*.gz", {"x.tar.gz"}},
        {"a.txt", {"a.txt"}},
        {"A.TXT", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Names(c.mask, 0), c.names) << c.mask;
}

TEST_F(FileSystemTest, SearchResultCodes) {
    Touch("file");
    FindHandle handle;
    FindEntry entry;
    EXPECT_EQ(FindFirst(dir_, "*.none", kAttrAll, handle, entry), OsError::NoMoreFiles);
    EXPECT_FALSE(handle.IsOpen());
    // An exact name that is missing ends like a mask without matches. A missing directory, or a
    // file in the place of one, gives PathNotFound for both forms.
    EXPECT_EQ(FindFirst(dir_, "missing", kAttrAll, handle, entry), OsError::NoMoreFiles);
    EXPECT_EQ(FindFirst(Path("nodir"), "*", kAttrAll, handle, entry), OsError::PathNotFound);
    EXPECT_EQ(FindFirst(Path("nodir"), "x", kAttrAll, handle, entry), OsError::PathNotFound);
    EXPECT_EQ(FindFirst(Path("file"), "*", kAttrAll, handle, entry), OsError::PathNotFound);
    // This form takes one path, whose last part is the name to look for.
    EXPECT_EQ(FindFirst(Path("file"), 0, handle, entry), OsError::NoError);
    EXPECT_EQ(entry.name, "file");
    EXPECT_EQ(FindNext(handle, entry), OsError::NoMoreFiles);
    FindClose(handle);
    // A closed handle is told apart from a search that has run out, which gave NoMoreFiles two
    // steps earlier.
    EXPECT_EQ(FindNext(handle, entry), OsError::InvalidHandle);
}

TEST_F(FileSystemTest, ExactNameIgnoresCaseOnlyOnFatKinds) {
    Touch("ReadMe.TXT");
    FindHandle handle;
    FindEntry entry;
    EXPECT_EQ(FindFirst(dir_, "readme.txt", 0, handle, entry), OsError::NoMoreFiles);
    // Forcing the kind changes just the comparison: the entry comes back with the spelling in the
    // directory and not with the one that was asked for.
    ForceFileSystemKind(dir_, FileSystemKind::Fat);
    ASSERT_EQ(FindFirst(dir_, "readme.txt", 0, handle, entry), OsError::NoError);
    EXPECT_EQ(entry.name, "ReadMe.TXT");
    EXPECT_EQ(KindOfPath(Path("ReadMe.TXT")), FileSystemKind::Fat);
}

TEST_F(FileSystemTest, RootHasNoDotEntries) {
    FindHandle handle;
    FindEntry entry;
    ASSERT_EQ(FindFirst("/", "*", kAttrAll, handle, entry), OsError::NoError);
    do {
        EXPECT_NE(entry.name, ".");
        EXPECT_NE(entry.name, "..");
    } while (FindNext(handle, entry) == OsError::NoError);
    // An ordinary directory does deliver ".." when asked for it by name, but just with the
    // directory bit in the filter.
    EXPECT_EQ(Names("..", kAttrDirectory), std::set<std::string>{".."});
    EXPECT_EQ(Names("..", 0), std::set<std::string>{});
}

TEST_F(FileSystemTest, SizesBeyondFourGigabytes) {
    Touch("big");
    // truncate makes a file with a hole, so it takes hardly any disk space. 5 << 30 is above 2^32;
    // a size cut to 32 bits would come out as 1 << 30.
    ASSERT_EQ(truncate(Path("big").c_str(), 5LL << 30), 0);
    EXPECT_EQ(Query("big").size, 5ULL << 30);
}

TEST_F(FileSystemTest, PackedDatesAreLocalAndClamped) {
    const std::time_t june = testsupport::LocalTime(2021, 6, 15, 13, 45, 31);
    // A date packs the years since 1980, the month and the day; a time packs hours, minutes and
    // half the seconds. 2021 gives 41, and 31 seconds give 15. Times before 1980 become its first
    // day at midnight, and times after 2107 become that year's last day at 23:59:58.
    const struct {
        std::time_t time;
        std::uint16_t date;
        std::uint16_t packedTime;
    } cases[] = {
        {june, (41 << 9) | (6 << 5) | 15, (13 << 11) | (45 << 5) | 15},
        {12 * 3600, (1 << 5) | 1, 0},                                            // 1970
        {7258118400, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2200
    };
    Touch("f");
    for (const auto& c : cases) {
        const timespec modified{c.time, 123456789};
        ASSERT_EQ(SetModifiedTime(Path("f"), modified), OsError::NoError);
        const FindEntry entry = Query("f");
        EXPECT_EQ(entry.date, c.date) << c.time;
        EXPECT_EQ(entry.time, c.packedTime) << c.time;
        // The full time beside the packed one is neither clamped nor rounded.
        EXPECT_EQ(entry.modified.tv_sec, c.time);
        EXPECT_EQ(entry.modified.tv_nsec, 123456789);
    }
    // Halving the seconds loses the odd one: 31 is stored as 15 and comes back as 30.
    EXPECT_EQ(UnpackDateTime(PackDateTime(june)), june - 1);
}

// Packed dates agree with localtime_r around daylight-saving changes, in zones with half-hour
// offsets and in a zone that counts leap seconds.
TEST(PackedDateTimeTest, AgreesWithLocaltimeAcrossZoneChanges) {
    const char* saved = std::getenv("TZ");
    const std::string kept = saved ? saved : "";
    for (const char* zone :
         {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "right/Europe/Berlin", "UTC"}) {
        setenv("TZ", zone, 1);
        // localtime_r need not look at TZ by itself, so the new zone has to be loaded here.
        tzset();
        // Every 7 minutes over the changes of spring and autumn 2021, and a spread of years.
        std::vector<std::time_t> times;
        // Covers three days on each side of midnight UTC on 28 March 2021; the next loop does the
        // same for 31 October. Berlin changes its clocks on both days.
        for (std::time_t t = 1616889600 - 3 * 86400; t < 1616889600 + 3 * 86400; t += 420) times.push_back(t);
        for (std::time_t t = 1635638400 - 3 * 86400; t < 1635638400 + 3 * 86400; t += 420) times.push_back(t);
        // The step is a little under 116 days and no whole number of days, so the time of day
        // moves along with the date.
        for (std::time_t t = 86400; t < 4102444800; t += 9999991) times.push_back(t);
        for (const std::time_t t : times) {
            std::tm tm{};
            ASSERT_NE(localtime_r(&t, &tm), nullptr);
            const PackedDateTime p = PackDateTime(t);
            // Outside 1980 to 2107 the packed value is clamped and cannot equal the plain fields,
            // so these times are left out of the comparison.
            if (tm.tm_year + 1900 < 1980 || tm.tm_year + 1900 > 2107) continue;
            EXPECT_EQ(p.date, ((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday)
                << zone << " " << t;
            // A zone that counts leap seconds can give second 60, which is packed like 59, as 29.
            EXPECT_EQ(p.time, (tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2))
                << zone << " " << t;
        }
    }
    // The later tests run in the same process, so the old zone has to be loaded again, and a
    // variable that was not set has to be removed.
    if (saved) {
        setenv("TZ", kept.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(FileSystemTest, LinksShowTheirTargetAndAreFlagged) {
    fs::create_directory(Path("dir"));
    Touch("file");
    ASSERT_EQ(truncate(Path("file").c_str(), 1234), 0);
    fs::create_directory_symlink("dir", Path("to_dir"));
    fs::create_symlink("file", Path("to_file"));
    fs::create_symlink("nowhere", Path("dangling"));
    const FindEntry toDir = Query("to_dir");
    EXPECT_TRUE(toDir.isLink);
    EXPECT_TRUE(IsDirectory(toDir));
    EXPECT_EQ(toDir.type, EntryType::Directory);
    const FindEntry toFile = Query("to_file");
    EXPECT_TRUE(toFile.isLink);
    EXPECT_EQ(toFile.size, 1234u);
    // Size and inode come from the target, so a link cannot be told from its file by these; isLink
    // is what tells them apart.
    EXPECT_EQ(toFile.inode, Query("file").inode);
    const FindEntry dangling = Query("dangling");
    EXPECT_TRUE(dangling.isLink && dangling.isDangling);
    EXPECT_FALSE(IsDirectory(dangling));
    // Without a target there is no type to show, so the link counts as a special file. It must
    // still be found, or it could not be listed.
    EXPECT_TRUE(IsSpecialFile(dangling));
    EXPECT_FALSE(Query("file").isLink);
    // A search sees links the same way; a link to a directory counts as a directory for the filter.
    EXPECT_EQ(Names("*", 0), (std::set<std::string>{"file", "to_file", "dangling"}));
}

TEST_F(FileSystemTest, SpecialFilesAreFlagged) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    const FindEntry fifo = Query("fifo");
    EXPECT_EQ(fifo.type, EntryType::Fifo);
    EXPECT_TRUE(IsSpecialFile(fifo));
    EXPECT_FALSE(IsDirectory(fifo));
    // A special file needs no filter bit: it is listed even with a filter of 0.
    EXPECT_EQ(Names("*", 0), std::set<std::string>{"fifo"});
    FindEntry null;
    ASSERT_EQ(QueryPathInfo("/dev/null", null), OsError::NoError);
    EXPECT_EQ(null.type, EntryType::CharDevice);
}

TEST_F(FileSystemTest, ReadOnlyIsTheMissingWriteBit) {
    // Setting read-only takes all write bits away, so 0666 becomes 0444. Clearing it gives back
    // just the owner's bit, so 0444 becomes 0644 and not 0666. A mode that already fits stays
    // unchanged, as 0664 does.
    const struct {
        mode_t start;
        std::uint32_t attributes;
        mode_t after;
    } cases[] = {
        {0644, kAttrReadOnly, 0444},
        {0666, kAttrReadOnly, 0444},
        {0444, 0, 0644},
        {0440, 0, 0640},
        {0664, 0, 0664},
        {0400, kAttrReadOnly, 0400},
    };
    for (const auto& c : cases) {
        Touch("f", c.start);
        EXPECT_EQ((Query("f").attributes & kAttrReadOnly) != 0, (c.start & 0222) == 0) << std::oct << c.start;
        ASSERT_EQ(SetFileAttributes(Path("f"), c.attributes), OsError::NoError);
        EXPECT_EQ(Query("f").mode, c.after) << std::oct << c.start;
        // Touch opens the file for writing, which an ordinary user may not do with the read-only
        // file left by the previous case.
        unlink(Path("f").c_str());
    }
}

TEST_F(FileSystemTest, HiddenSystemArchiveLiveInDosAttrib) {
    if (!HasUserXattrs()) GTEST_SKIP() << "no user extended attributes in /tmp";
    Touch("f", 0444);
    // Storing a user attribute needs write permission on the file, which 0444 denies to an
    // ordinary owner. The bits must be stored all the same, and the mode must be 0444 again
    // afterwards.
    ASSERT_EQ(SetFileAttributes(Path("f"), kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive),
              OsError::NoError);
    char value[64] = {};
    const ssize_t n = getxattr(Path("f").c_str(), "user.DOSATTRIB", value, sizeof value);
    // Hidden 0x2, system 0x4 and archive 0x20 make 0x26. Read-only is missing from the text
    // because the mode of the file holds it.
    EXPECT_EQ(std::string(value, n > 0 ? n : 0), "0x26");
    EXPECT_EQ(Query("f").attributes, kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
    EXPECT_EQ(Query("f").mode, 0444u);
    ASSERT_EQ(SetFileAttributes(Path("f"), kAttrArchive), OsError::NoError);
    EXPECT_EQ(Query("f").attributes, kAttrArchive);
    ASSERT_EQ(SetFileAttributes(Path("f"), 0), OsError::NoError);
    // With no bits left the attribute is removed and not stored as a zero.
    EXPECT_LT(getxattr(Path("f").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
    // The Samba 4 record: the same text ended by a zero byte, then binary data.
    Touch("samba");
    // The length 11 is given because the text has zero bytes inside: four characters and seven
    // bytes after them. Without it the view would end after "0x22".
    SetDosAttrib("samba", std::string_view("0x22\0\3\0\3\0\0\0", 11));
    EXPECT_EQ(Query("samba").attributes, kAttrHidden | kAttrArchive);
    // A dot name is hidden whatever is stored.
    Touch(".dot");
    EXPECT_EQ(Query(".dot").attributes, kAttrHidden);
}

TEST_F(FileSystemTest, NoExtendedAttributesGives282) {
    FindEntry comm;
    ASSERT_EQ(QueryPathInfo("/proc/self/comm", comm), OsError::NoError);
    char value[8];
    // errno is looked at just after getxattr has failed, so it belongs to that call. An error
    // other than ENOTSUP means that attributes are supported here, and then there is nothing to
    // test.
    if (getxattr("/proc/self/comm", "user.DOSATTRIB", value, sizeof value) >= 0 || errno != ENOTSUP)
        GTEST_SKIP() << "procfs answers extended attribute calls here";
    EXPECT_EQ(SetFileAttributes("/proc/self/comm", kAttrHidden), OsError::EasNotSupported);
    EXPECT_EQ(SetFileAttributes("/proc/self/comm", 0), OsError::NoError);  // nothing to store
}

TEST(DosAttribTest, ParsesBothFormsRobustly) {
    // The text counts as a whole or not at all: a missing prefix, a letter that is no hex digit, a
    // trailing blank or more than eight digits give 0. Only what stands before the first zero byte
    // is looked at.
    const struct {
        std::string_view value;
        std::uint32_t bits;
    } cases[] = {
        {"0x20", 0x20},
        {"0X2", 0x2},
        {std::string_view("0x22\0\3\0", 7), 0x22},
        {"0x", 0},
        {"20", 0},
        {"0xzz", 0},
        {"0x21 ", 0},
        {"0x123456789", 0},
        {"", 0},
        {"0xffffffff", 0xffffffff},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDosAttrib(c.value), c.bits) << c.value;
    EXPECT_EQ(FormatDosAttrib(0x26), "0x26");
}

TEST_F(FileSystemTest, MissingPathsTellFileFromDirectory) {
    FindEntry entry;
    // FileNotFound means that the last name alone is missing. When a part before it is missing, or
    // is a file as in "file/x", the answer is PathNotFound.
    EXPECT_EQ(QueryPathInfo(Path("missing"), entry), OsError::FileNotFound);
    EXPECT_EQ(QueryPathInfo(Path("nodir/missing"), entry), OsError::PathNotFound);
    Touch("file");
    EXPECT_EQ(QueryPathInfo(Path("file/x"), entry), OsError::PathNotFound);
    EXPECT_EQ(SetFileAttributes(Path("missing"), 0), OsError::FileNotFound);
    ASSERT_EQ(QueryPathInfo(dir_ + "/", entry), OsError::NoError);
    EXPECT_TRUE(IsDirectory(entry));
}

TEST(FileSystemKindTest, TypesMapToKinds) {
    // Unknown types fall to Hpfs, as fuse.other does, while fuse.sshfs is recognised as a network
    // type by its full name.
    const struct {
        const char* type;
        FileSystemKind kind;
    } cases[] = {
        {"msdos", FileSystemKind::Fat},    {"vfat", FileSystemKind::Vfat},
        {"exfat", FileSystemKind::Vfat},   {"ntfs3", FileSystemKind::Vfat},
        {"nfs4", FileSystemKind::Nfs},     {"cifs", FileSystemKind::Nfs},
        {"9p", FileSystemKind::Nfs},       {"fuse.sshfs", FileSystemKind::Nfs},
        {"iso9660", FileSystemKind::Cdfs}, {"udf", FileSystemKind::Cdfs},
        {"ext4", FileSystemKind::Hpfs},    {"fuse.other", FileSystemKind::Hpfs},
        {"tmpfs", FileSystemKind::Hpfs},
    };
    for (const auto& c : cases) EXPECT_EQ(KindOfFsType(c.type), c.kind) << c.type;
}

TEST(PathTextTest, NormalizeAndJoin) {
    // The work is done on the text alone. ".." at the root stays there: in "/a/../../b/" the
    // second one has nothing left to remove, so "/b" remains, without its last slash.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/", "/"}, {"/a/./b//c/..", "/a/b"}, {"/..", "/"}, {"/a/../../b/", "/b"}, {"//x", "/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizePath(c.in), c.out) << c.in;
    EXPECT_EQ(JoinPath("/", "a"), "/a");
    EXPECT_EQ(JoinPath("/x", "a"), "/x/a");
    EXPECT_EQ(JoinPath("/x/", "a"), "/x/a");
}

}  // namespace
}  // namespace platform
