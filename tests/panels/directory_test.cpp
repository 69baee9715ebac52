// Directory reading on real directories made in a temporary folder: acceptance, masks, hidden
// files, the error pseudo-entry, every sort mode, name folding by file-system kind, refreshes that
// keep marks, node removal, archive members, enumerators and the drive routines.
#include "panels/directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "panels/list_order.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace panels {
namespace {

namespace fs = std::filesystem;
using platform::OsError;
using Names = std::vector<std::string>;

// A file or directory to make: size in bytes, modification time (seconds after 2001-01-01).
struct Made {
    std::string name;
    std::int64_t size = 0;
    int age = 0;  // hours before the newest
    // Makes Make call mkdir: size is then ignored and the name must not exist yet, whereas a file
    // can be made again to change it.
    bool directory = false;
};

// Each test runs with its own temporary directory as the current one, so a mask without a path
// reads that directory. Sort mode, option 18, the forced file-system kinds and the directory trace
// live outside the fixture; TearDown resets them, so a test may change them without affecting the
// next one.
class DirectoryTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        dir_ = temp_.Path().string();
        saved_ = platform::CurrentDirectory();
        ASSERT_EQ(platform::SetCurrentDirectory(dir_), OsError::NoError);
        frame::Setup().sortMode = 0;
        // Turns hidden entries on for the tests; those that need them off clear the option
        // themselves.
        frame::Setup().options[18] = 1;
        panel_.layout = kLayoutTwoLists;
    }
    void TearDown() override {
        // The nodes a read leaves behind are freed by the test; tests with panels of their own do
        // the same for those lists.
        FreeList(*panel_.list);
        SetDirectoryTrace(false);
        platform::ClearForcedKinds();
        frame::Setup().sortMode = 0;
        frame::Setup().options[18] = 0;
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // directory by the time temp_ goes.
        platform::SetCurrentDirectory(saved_);
        ScreenTest::TearDown();
    }

    void Make(const std::vector<Made>& items) const {
        for (const Made& m : items) {
            const std::string path = dir_ + "/" + m.name;
            if (m.directory) {
                ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << m.name;
            } else {
                // O_TRUNC lets a test call Make again on an existing name to give the file a new
                // size.
                const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                ASSERT_GE(fd, 0) << m.name;
                // Sets the length without writing data; the tests look at sizes, not at contents.
                ASSERT_EQ(ftruncate(fd, m.size), 0);
                close(fd);
            }
            // Age 0 is 30 days after 2001-01-01, and each hour of age takes 3600 seconds off: age
            // 3 is 21:00 UTC on 30 January. Both the access and the modification time are set.
            const timespec t[2] = {{978307200 + 86400 * 30 - m.age * 3600, 0},
                                   {978307200 + 86400 * 30 - m.age * 3600, 0}};
            // Must come last, since creating or resizing the file sets its modification time to
            // now.
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
        }
    }
    std::vector<std::string> Read(std::string_view mask = "*.*") {
        ReadDirectory(*panel_.list, mask, panel_);
        return ListNames();
    }
    std::vector<std::string> ListNames() const {
        std::vector<std::string> names;
        for (const FileNode* n = *panel_.list; n; n = n->next) {
            // Each walk checks the back links too, so a test that compares names also covers prev.
            if (n->next) {
                EXPECT_EQ(n->next->prev, n);
            }
            names.push_back(n->entry.name);
        }
        return names;
    }
    // Gives null for a name that is not in the list, so callers that use the result directly rely
    // on the entry being there.
    FileNode* Node(std::string_view name) const {
        for (FileNode* n = *panel_.list; n; n = n->next)
            if (n->entry.name == name) return n;
        return nullptr;
    }
    // Names in the order the directory delivers them.
    std::vector<std::string> SearchOrder() const {
        // The order of a directory depends on the file system, so expected lists for unsorted
        // entries are built from this search instead of being written out.
        std::vector<std::string> names;
        platform::FindHandle handle;
        platform::FindEntry e;
        for (OsError rc = platform::FindFirst(dir_, "*.*", 0x37, handle, e); rc == OsError::NoError;
             rc = platform::FindNext(handle, e))
            names.push_back(e.name);
        return names;
    }

    testsupport::TempDir temp_{"qd-dir"};
    std::string dir_;
    std::string saved_;
    FilePanel panel_;
};



TEST_F(DirectoryTest, AcceptanceByKindAndMask) {
    Make({{"a.txt"}, {"b.c"}, {"C.TXT"}, {"dir1", 0, 0, true}, {"dir2.txt", 0, 0, true}});
    struct Case {
        const char* mask;
        Names names;
    };
    // The mask is applied to files and not to directories: dir1 stays even under "*.zip". Case is
    // ignored, so "*.txt" takes "C.TXT".
    const Case cases[] = {
        {"*.*", {"..", "dir1", "dir2.txt", "a.txt", "b.c", "C.TXT"}},
        {"*.txt", {"..", "dir1", "dir2.txt", "a.txt", "C.TXT"}},
        {"*.c;a*", {"..", "dir1", "dir2.txt", "a.txt", "b.c"}},
        {"*.zip", {"..", "dir1", "dir2.txt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.mask), c.names) << c.mask;
        // The ".." entry is counted as well.
        EXPECT_EQ(panel_.entryCount, static_cast<std::int64_t>(c.names.size()));
        EXPECT_EQ(panel_.nameCase, 2u);
    }
}

TEST_F(DirectoryTest, CountersOfARead) {
    Make({{"a", 100}, {"b", 23}, {"d", 0, 0, true}});
    // Stale values, to show that a read starts the selection counters again from 0.
    panel_.selectedCount = 5;
    panel_.selectedBytes = 7;
    Read();
    EXPECT_EQ(panel_.entryCount, 4);
    // 100 + 23; the directory and ".." add nothing, though both are in the entry count of 4.
    EXPECT_EQ(panel_.totalBytes, 123);
    EXPECT_EQ(panel_.selectedCount, 0);
    EXPECT_EQ(panel_.selectedBytes, 0);
    EXPECT_FALSE(panel_.drive.volumeLabel.empty());
}

TEST_F(DirectoryTest, HiddenFilesFollowOption18) {
    Make({{".hidden"}, {"plain"}, {"sys"}});
    // Fails on a file system without user extended attributes; the file then stays an ordinary one
    // and the attribute check below is left out. The length 3 covers the characters of "0x4"
    // without the terminator.
    const bool xattrs = setxattr((dir_ + "/sys").c_str(), "user.DOSATTRIB", "0x4", 3, 0) == 0;
    frame::Setup().options[18] = 1;
    EXPECT_EQ(Read(), (Names{"..", ".hidden", "plain", "sys"}));
    frame::Setup().options[18] = 0;
    // With the option off the dot name goes, but "sys" stays: the system attribute alone does not
    // hide an entry.
    EXPECT_EQ(Read(), (Names{"..", "plain", "sys"}));
    if (xattrs) {
        EXPECT_EQ(Node("sys")->entry.attributes & kAttrSystem, kAttrSystem);
    }
}

TEST_F(DirectoryTest, SearchAttributesByLayoutAndOption18) {
    struct Case {
        std::uint32_t layout;
        int option18;
        std::uint32_t attributes;
    };
    // Two bits vary: the tree-oriented layout drops 0x10 and option 18 off drops 0x02. With both,
    // 0x37 becomes 0x25.
    const Case cases[] = {{kLayoutSingle, 1, 0x37}, {kLayoutTree, 1, 0x37},     {kLayoutTwoLists, 1, 0x37},
                          {kLayoutTreeOriented, 1, 0x27}, {kLayoutTwoLists, 0, 0x35}, {kLayoutTreeOriented, 0, 0x25}};
    for (const Case& c : cases) {
        frame::Setup().options[18] = static_cast<std::uint16_t>(c.option18);
        panel_.layout = c.layout;
        EXPECT_EQ(SearchAttributes(&panel_), c.attributes) << c.layout << " " << c.option18;
    }
    frame::Setup().options[18] = 0;
    // Without a panel there is no layout to narrow the search, so option 18 alone decides.
    EXPECT_EQ(SearchAttributes(nullptr), 0x35u);
}

TEST_F(DirectoryTest, ErrorPseudoEntryAndDotDot) {
    panel_.layout = kLayoutTreeOriented;  // no directories, so no ".." either
    EXPECT_EQ(Read(), (Names{".."}));     // nothing found at all: the search failed
    EXPECT_EQ(panel_.entryCount, 1);
    Make({{"a.txt", 5}, {"sub", 0, 0, true}});
    EXPECT_EQ(Read(), (Names{"a.txt"}));
    // Here the search does find a.txt, but the mask refuses it. The list would be empty, so a
    // pseudo-entry takes its place, and the entry count stays 0.
    EXPECT_EQ(Read("*.c"), (Names{"Error:  18"}));
    const FileNode* head = *panel_.list;
    EXPECT_TRUE(IsErrorEntry(head));
    // The pseudo-entry also passes as a directory, so IsDirectoryEntry alone does not tell it from
    // a real one.
    EXPECT_TRUE(IsDirectoryEntry(head->entry));
    EXPECT_EQ(panel_.entryCount, 0);
    panel_.layout = kLayoutTwoLists;
    // In this layout directories are listed, so the same mask leaves entries and no pseudo-entry
    // is needed.
    EXPECT_EQ(Read("*.c"), (Names{"..", "sub"}));
}

TEST_F(DirectoryTest, EverySortMode) {
    Make({{"b", 10, 3},
          {"a.txt", 30, 1},
          {"c.doc", 10, 0},
          {"d", 30, 2},
          {"Zdir", 0, 9, true},
          {"adir", 0, 0, true}});
    struct Case {
        int mode;
        Names names;
    };
    // Files go by name in mode 0, largest first in 1, newest first in 2, and by extension in 3,
    // with names that have none at the end. Ties fall back to the name: a.txt and d both have 30
    // bytes in mode 1. Mode 4 gives name order here because nothing is selected. Directories stay
    // in front in name order, even in mode 2, where the newer adir would lead anyway but in mode 1
    // too.
    const Case cases[] = {
        {0, {"..", "adir", "Zdir", "a.txt", "b", "c.doc", "d"}},
        {1, {"..", "adir", "Zdir", "a.txt", "d", "b", "c.doc"}},
        {2, {"..", "adir", "Zdir", "c.doc", "a.txt", "d", "b"}},
        {3, {"..", "adir", "Zdir", "c.doc", "a.txt", "b", "d"}},
        {4, {"..", "adir", "Zdir", "a.txt", "b", "c.doc", "d"}},
    };
    for (const Case& c : cases) {
        frame::Setup().sortMode = static_cast<std::uint16_t>(c.mode);
        EXPECT_EQ(Read(), c.names) << "mode " << c.mode;
    }
    // Mode 5: files as the directory delivers them, directories still first and sorted.
    frame::Setup().sortMode = 5;
    Names expected = {"..", "adir", "Zdir"};
    // Picks the four files out of the search, because the directories are already placed in front.
    for (const std::string& name : SearchOrder())
        if (name == "a.txt" || name == "b" || name == "c.doc" || name == "d") expected.push_back(name);
    EXPECT_EQ(Read(), expected);
}

TEST_F(DirectoryTest, NamesDifferingInCaseKeepArrivalOrder) {
    Make({{"abc"}, {"ABC"}, {"Abc"}, {"abd"}});
    // The three spellings of abc compare equal, so their order is whatever the search delivers;
    // abd sorts behind them.
    Names expected = {".."};
    for (const std::string& name : SearchOrder())
        if (CompareNames(name, "abc") == 0) expected.push_back(name);
    expected.push_back("abd");
    // The files are all empty and have no extension, so modes 1 and 3 also end up comparing names.
    for (int mode : {0, 1, 3}) {
        frame::Setup().sortMode = static_cast<std::uint16_t>(mode);
        EXPECT_EQ(Read(), expected) << "mode " << mode;
    }
}

TEST_F(DirectoryTest, NameCaseByFileSystemKind) {
    Make({{"ReadMe.TXT"}, {"Sub", 0, 0, true}});
    struct Case {
        platform::FileSystemKind kind;
        std::uint32_t fileSystem;
        std::uint32_t nameCase;
        Names names;
    };
    // With name case 0 the names are listed in lower case; with 1 and 2 they appear as stored.
    const Case cases[] = {
        {platform::FileSystemKind::Fat, kFsFat, 0, {"..", "sub", "readme.txt"}},
        {platform::FileSystemKind::Nfs, kFsNfs, 1, {"..", "Sub", "ReadMe.TXT"}},
        {platform::FileSystemKind::Vfat, kFsVfat, 2, {"..", "Sub", "ReadMe.TXT"}},
        {platform::FileSystemKind::Hpfs, kFsHpfs, 2, {"..", "Sub", "ReadMe.TXT"}},
    };
    for (const Case& c : cases) {
        // Drops the kind forced by the previous row, so that one setting at a time applies to the
        // directory.
        platform::ClearForcedKinds();
        platform::ForceFileSystemKind(dir_, c.kind);
        // The lower-case mask finds ReadMe.TXT on each of these kinds, including the one with name
        // case 1.
        EXPECT_EQ(Read("readme.*"), c.names);
        EXPECT_EQ(panel_.nameCase, c.nameCase);
        EXPECT_EQ(panel_.drive.fileSystem, c.fileSystem);
    }
}

TEST_F(DirectoryTest, RefreshKeepsMarksOfUnchangedAndChangedEntries) {
    Make({{"a.txt", 1}, {"b.txt", 2}, {"c.txt", 3}, {"d.txt", 4}});
    Read();
    Node("a.txt")->marks = kMarkSelected;
    Node("b.txt")->marks = kMarkSelected | kMarkNew;
    Node("c.txt")->marks = kMarkSelected;
    // Kept to compare addresses: an unchanged entry must keep its node and not get an equal new
    // one.
    FileNode* keptA = Node("a.txt");
    // b grows, c goes, e comes.
    Make({{"b.txt", 200}, {"e.txt", 5}});
    fs::remove(dir_ + "/c.txt");
    RefreshDirectory(*panel_.list, "*.*", panel_);
    EXPECT_EQ(ListNames(), (Names{"..", "a.txt", "b.txt", "d.txt", "e.txt"}));
    EXPECT_EQ(Node("a.txt"), keptA);
    EXPECT_EQ(Node("a.txt")->marks, kMarkSelected);
    // The size of b.txt changed, yet both of its marks carry over.
    EXPECT_EQ(Node("b.txt")->marks, kMarkSelected | kMarkNew);
    EXPECT_EQ(Node("b.txt")->entry.size, 200);
    EXPECT_EQ(Node("d.txt")->marks, 0u);
    EXPECT_EQ(Node("e.txt")->marks, 0u);
    EXPECT_EQ(panel_.entryCount, 5);
    EXPECT_EQ(panel_.totalBytes, 1 + 200 + 4 + 5);
    // The mark on c.txt went with its file, so a.txt and b.txt remain, with 1 + 200 bytes.
    EXPECT_EQ(panel_.selectedCount, 2);
    EXPECT_EQ(panel_.selectedBytes, 201);
}

// A directory big enough for batched reading and for lookups that wait in a ring: the refresh
// keeps unchanged nodes with their marks, gives changed entries new nodes with the old marks, and
// ends in the order a fresh read gives.
TEST_F(DirectoryTest, RefreshOfABigDirectory) {
    frame::Setup().sortMode = 1;
    std::vector<Made> files;
    // Sizes run from 0 to 499 and repeat, so six files share each size and the name has to settle
    // their order.
    for (int i = 0; i < 3000; ++i) files.push_back({"f" + std::to_string(i) + ".dat", i % 500, i % 24});
    files.push_back({"sub", 0, 0, true});
    Make(files);
    Read();
    std::map<std::string, FileNode*> before;
    for (FileNode* n = *panel_.list; n; n = n->next) {
        const std::string name(n->entry.name);
        // Names that do not start with 'f', such as "sub" and "..", have no number; -1 keeps them
        // out of the marking.
        const int i = name[0] == 'f' ? std::stoi(name.substr(1)) : -1;
        if (i >= 0 && i % 3 == 0) n->marks = kMarkSelected;
        before[name] = n;
    }
    std::vector<Made> changed;
    // Each tenth file grows to at least 1000 bytes, more than any old size, so the refresh must
    // move it towards the front and not just update it.
    for (int i = 0; i < 3000; i += 10) changed.push_back({"f" + std::to_string(i) + ".dat", 1000 + i, i % 24});
    for (int i = 0; i < 50; ++i) changed.push_back({"new" + std::to_string(i), i, 1});
    Make(changed);
    // Has to follow Make, which would create the files again: f160.dat is in both the changed and
    // the removed set.
    for (int i = 7; i < 3000; i += 17) fs::remove(dir_ + "/f" + std::to_string(i) + ".dat");
    RefreshDirectory(*panel_.list, "*.*", panel_);

    // A separate panel read from scratch gives the reference order for the refreshed list.
    FilePanel fresh;
    fresh.layout = kLayoutTwoLists;
    ReadDirectory(*fresh.list, "*.*", fresh);
    Names expected;
    for (const FileNode* n = *fresh.list; n; n = n->next) expected.push_back(n->entry.name);
    FreeList(*fresh.list);
    EXPECT_EQ(ListNames(), expected);
    std::int64_t selected = 0;
    for (FileNode* n = *panel_.list; n; n = n->next) {
        const std::string name(n->entry.name);
        if (name[0] != 'f') {
            EXPECT_EQ(n->marks, 0u) << name;
            continue;
        }
        const int i = std::stoi(name.substr(1));
        // Files with i % 17 == 7 were removed, so none of them may still be listed.
        EXPECT_NE(i % 17, 7) << name;
        // Also holds for replaced nodes: f30.dat has changed and was selected, so its new node
        // must carry the old mark.
        EXPECT_EQ(n->marks, i % 3 == 0 ? kMarkSelected : 0u) << name;
        // The node is the old one exactly when the file was left alone. The saved pointer is
        // compared but not followed, as the node of a changed file has been replaced.
        EXPECT_EQ(n == before[name], i % 10 != 0) << name;
        EXPECT_EQ(n->entry.size, i % 10 == 0 ? 1000 + i : i % 500) << name;
        if (i % 3 == 0) ++selected;
    }
    EXPECT_EQ(panel_.selectedCount, selected);
    const std::int64_t entries = panel_.entryCount;
    const std::int64_t bytes = panel_.totalBytes;
    const std::int64_t selectedBytes = panel_.selectedBytes;
    // Counts the list from scratch, so the counters kept up during the refresh must agree with
    // what the nodes say.
    Recount(*panel_.list, panel_);
    EXPECT_EQ(panel_.entryCount, entries);
    EXPECT_EQ(panel_.totalBytes, bytes);
    EXPECT_EQ(panel_.selectedBytes, selectedBytes);
    EXPECT_EQ(entries, static_cast<std::int64_t>(expected.size()));
}

// The second panel on the first one's directory copies its list: what a read gives.
TEST_F(DirectoryTest, CopyOfAListIsWhatAReadGives) {
    Make({{"b.txt", 20}, {"a.c", 10}, {"sub", 0, 0, true}});
    Read();
    // The mark and the counters are set so that the test can show the copy does not take over the
    // selection.
    Node("a.c")->marks = kMarkSelected;
    panel_.selectedCount = 1;
    panel_.selectedBytes = 10;
    FilePanel copy;
    // A wrong count that the copy has to overwrite.
    copy.entryCount = 99;
    CopyDirectoryList(*copy.list, copy, panel_);
    FilePanel read;
    ReadDirectory(*read.list, "*.*", read);
    Names copied;
    Names readNames;
    for (const FileNode* n = *copy.list; n; n = n->next) {
        copied.push_back(n->entry.name);
        EXPECT_EQ(n->marks, 0u);
        if (n->next) {
            EXPECT_EQ(n->next->prev, n);
        }
    }
    for (const FileNode* n = *read.list; n; n = n->next) readNames.push_back(n->entry.name);
    EXPECT_EQ(copied, readNames);
    EXPECT_EQ(copy.entryCount, read.entryCount);
    EXPECT_EQ(copy.totalBytes, 30);
    EXPECT_EQ(copy.selectedCount, 0);
    EXPECT_EQ(copy.nameCase, read.nameCase);
    EXPECT_EQ(copy.volumeLabel, read.volumeLabel);
    FreeList(*copy.list);
    FreeList(*read.list);

    panel_.layout = kLayoutTreeOriented;
    Read("*.zz");  // the error pseudo-entry stays one
    CopyDirectoryList(*copy.list, copy, panel_);
    EXPECT_TRUE(IsErrorEntry(*copy.list));
    EXPECT_EQ(copy.entryCount, panel_.entryCount);
    FreeList(*copy.list);
}

TEST_F(DirectoryTest, RefreshOfAnEmptiedListAndOfAnUnreadList) {
    panel_.layout = kLayoutTreeOriented;
    Make({{"x.c", 1}});
    Read("*.txt");  // the error pseudo-entry, entry count 0
    // Nothing matches this time either, but the refresh leaves ".." with the error mark where the
    // read left "Error:  18".
    RefreshDirectory(*panel_.list, "*.txt", panel_);
    EXPECT_EQ(ListNames(), (Names{".."}));
    EXPECT_EQ((*panel_.list)->marks, kMarkError);
    FreeList(*panel_.list);
    // A count that does not fit the freed list: the refresh must still act like a read and find
    // x.c.
    panel_.entryCount = 3;
    RefreshDirectory(*panel_.list, "*.*", panel_);
    EXPECT_EQ(ListNames(), (Names{"x.c"}));
    EXPECT_EQ((*panel_.list)->marks, 0u);
}

TEST_F(DirectoryTest, RemoveNodeKeepsCountersAndTheLastNode) {
    Make({{"a", 10}, {"b", 20}});
    panel_.layout = kLayoutTreeOriented;
    Read();
    FileNode* a = Node("a");
    a->marks = kMarkSelected;
    // The mark was set by hand, so the counters have to be brought in line before the removal
    // subtracts from them.
    Recount(*panel_.list, panel_);
    EXPECT_EQ(panel_.selectedCount, 1);
    // Returns the node that follows. As a was the head, that node also becomes the new head with
    // no predecessor.
    FileNode* next = RemoveNode(panel_, a);
    EXPECT_EQ(next, Node("b"));
    EXPECT_EQ(*panel_.list, next);
    EXPECT_EQ(next->prev, nullptr);
    EXPECT_EQ(panel_.entryCount, 1);
    EXPECT_EQ(panel_.totalBytes, 20);
    EXPECT_EQ(panel_.selectedCount, 0);
    EXPECT_EQ(panel_.selectedBytes, 0);
    next->marks = kMarkSelected | kMarkOld;
    panel_.selectedCount = 1;
    panel_.selectedBytes = 20;
    // The last node is not taken out but turned into an unmarked "..", so the list does not become
    // empty and the same pointer comes back.
    EXPECT_EQ(RemoveNode(panel_, next), next);
    EXPECT_EQ(ListNames(), (Names{".."}));
    EXPECT_TRUE(IsDirectoryEntry(next->entry));
    EXPECT_EQ(next->marks, 0u);
    EXPECT_EQ(panel_.entryCount, 1);
    // The 20 bytes of b go, while the entry count stays 1 for the "..".
    EXPECT_EQ(panel_.totalBytes, 0);
    EXPECT_EQ(panel_.selectedCount, 0);
}

TEST_F(DirectoryTest, RefreshEntryAfterAnOperation) {
    Make({{"f", 10}});
    Read();
    Node("f")->marks |= kMarkSelected;  // a selected entry's bytes follow its new size too
    Recount(*panel_.list, panel_);
    Make({{"f", 50, 5}});
    // Updates the node and carries the difference into the panel's totals: 10 bytes become 50 in
    // both the total and the selected bytes.
    EXPECT_EQ(RefreshEntry(Node("f"), panel_), OsError::NoError);
    EXPECT_EQ(Node("f")->entry.size, 50);
    EXPECT_EQ(panel_.totalBytes, 50);
    EXPECT_EQ(panel_.selectedBytes, 50);
    fs::remove(dir_ + "/f");
    // A file that has gone is reported by the result; the node is still in the list, and removing
    // it is a separate step.
    EXPECT_EQ(RefreshEntry(Node("f"), panel_), OsError::NoMoreFiles);
    EXPECT_EQ(RefreshEntry(Node(".."), panel_), OsError::NoError);
}

TEST_F(DirectoryTest, EscAsksAndStopsTheRead) {
    std::vector<Made> many;
    for (int i = 0; i < 50; ++i) {
        std::string name = "f";
        many.push_back({name += std::to_string(i)});
    }
    Make(many);
    // Queued before the read starts, so the read finds the key while it is running and asks; the
    // callback then answers the question.
    Keys({input::ESC});
    AtNextWait([&] {
        EXPECT_NE(Dump().find("Cancel operation ?"), std::string::npos) << Dump();
        Keys({'y'});
    });
    Read();
    // A full read would give 51 entries. After the cancel one is left, so the files read so far
    // are not kept.
    EXPECT_EQ(panel_.entryCount, 1);
    EXPECT_EQ(ListNames().size(), 1u);
}

TEST_F(DirectoryTest, TraceShowsEveryEntry) {
    Make({{"a.txt"}});
    // Without directories a.txt is the single entry, so one callback per read is enough.
    panel_.layout = kLayoutTreeOriented;
    SetDirectoryTrace(true);
    for (const char* mask : {"*.c", "*.txt"}) {
        AtNextWait([&, mask] {
            // The third character tells the masks apart: 'c' in "*.c", 't' in "*.txt". The trace
            // also stops at an entry that the mask refuses.
            const std::string expected = std::string(mask[2] == 'c' ? "No match" : "File") + " a.txt Att 0";
            EXPECT_NE(Dump().find(expected), std::string::npos) << Dump();
            Keys({input::RETURN});
        });
        Read(mask);
    }
}

TEST_F(DirectoryTest, ArchiveMembers) {
    panel_.mask = "arc.zip/*.*";
    // Index in the mask where the path inside the archive begins: "arc.zip/" is 8 characters long.
    panel_.archivePath = 8;
    ClearList(*panel_.list, panel_);
    FileEntry dotdot;
    dotdot.attributes = kAttrDirectory;
    dotdot.name = "..";
    // Members come with full paths, with either separator, and without entries for most of their
    // directories.
    const std::vector<std::pair<const char*, std::int64_t>> members = {
        {"Sub/x.c", 1}, {"B.TXT", 2}, {"sub\\y.h", 3}, {"a.c", 4}, {"sub/deep/z", 5}, {"Other/", 0}, {"./", 0}};
    // Starts from an empty list each time, since the prefix and mask decide which members are
    // taken as they are inserted.
    const auto fill = [&](const char* mask, std::string::size_type archivePath) {
        panel_.mask = mask;
        panel_.archivePath = archivePath;
        ClearList(*panel_.list, panel_);
        InsertArchiveEntry(*panel_.list, panel_, dotdot);
        for (const auto& [name, size] : members) {
            FileEntry e;
            e.name = name;
            e.size = size;
            InsertArchiveEntry(*panel_.list, panel_, e);
        }
    };
    // Names keep their case, so Sub and sub are two directories; "./" is no entry.
    fill("arc.zip/*.*", 8);
    // A deeper member shows as its first directory, and that directory appears once: sub\y.h and
    // sub/deep/z share "sub".
    EXPECT_EQ(ListNames(), (Names{"..", "Other", "Sub", "sub", "a.c", "B.TXT"}));
    EXPECT_EQ(panel_.entryCount, 6);
    // B.TXT and a.c, 2 + 4; the sizes of members inside directories do not count at this level.
    EXPECT_EQ(panel_.totalBytes, 6);
    fill("arc.zip/Sub/*.c", 8);
    EXPECT_EQ(ListNames(), (Names{"..", "x.c"}));
    EXPECT_EQ(panel_.totalBytes, 1);
    fill("arc.zip/sub/*.*", 8);
    // Below "sub" the prefix is cut off, which leaves y.h as a file and "deep" as a directory.
    EXPECT_EQ(ListNames(), (Names{"..", "deep", "y.h"}));
    EXPECT_EQ(panel_.totalBytes, 3);
    fill("arc.zip", std::string::npos);  // no separator: every member, no prefix test
    EXPECT_EQ(ListNames(), (Names{"..", "Other", "Sub", "sub", "a.c", "B.TXT"}));
}

TEST_F(DirectoryTest, ArchiveListsFollowTheSortMode) {
    frame::Setup().sortMode = 1;
    ClearList(*panel_.list, panel_);
    panel_.mask = "big.zip/*.*";
    panel_.archivePath = 8;
    // Many members, so that the order comes from the index and can be checked against a sort.
    std::vector<FileEntry*> expected;
    for (int i = 0; i < 300; ++i) {
        // Each fiftieth member lies in a directory of its own, d0 to d250. For the others i * 37 %
        // 300 gives distinct numbers in mixed order, such as m37.c, m74.c, m111, so the 300
        // entries have no duplicates and arrive unsorted.
        FileEntry e;
        e.name = (i % 50 ? "m" : "d") + std::to_string(i % 50 ? (i * 37) % 300 : i) +
                 (i % 50 ? (i % 3 ? ".c" : "") : "/inner");
        e.size = i % 7;
        InsertArchiveEntry(*panel_.list, panel_, e);
    }
    for (FileNode* n = *panel_.list; n; n = n->next) expected.push_back(&n->entry);
    std::vector<FileEntry*> sorted = expected;
    // Sorting a list that is already in order changes nothing, so equal pointer lists show that
    // the insertions put each entry in its place.
    SortInReadOrder(sorted, 1);
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(panel_.entryCount, 300);
}

TEST_F(DirectoryTest, ListDirectoryWithoutAPanel) {
    Make({{"x.c", 1}, {"y.h", 2}, {"sub1", 0, 0, true}});
    FileNode* head = nullptr;
    EXPECT_EQ(ListDirectory(head, dir_ + "/*.*", 0x37), 0);
    std::vector<std::string> names;
    for (FileNode* n = head; n; n = n->next) names.push_back(n->entry.name);
    EXPECT_EQ(names, (Names{"..", "sub1", "x.c", "y.h"}));
    // The mask is part of the path here and applies to directories too, unlike in a panel read:
    // sub1 does not match, the result is 1 and the list holds just "..".
    EXPECT_EQ(ListDirectory(head, dir_ + "/*.zz", 0x37), 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->entry.name, "..");
    EXPECT_EQ(head->next, nullptr);
    FreeList(head);
}

TEST_F(DirectoryTest, ReadWithEnumeratorKeepsDeliveryOrder) {
    struct Delivered {
        const char* name;
        std::uint32_t attributes;
        std::int64_t size;
    };
    const std::vector<Delivered> items = {
        {"z.c", 0, 1}, {"d", kAttrDirectory, 0}, {"a.txt", 0, 2}, {".", kAttrDirectory, 0}, {"x.c", 0, 4}};
    std::size_t at = 0;
    const EntryEnumerator enumerate = [&](FileEntry& e, int next) {
        // The second argument is 0 for the first call of a read, which restarts the sequence; this
        // lets one enumerator serve several reads. A result of 0 delivers an entry and 18 ends the
        // sequence.
        if (next == 0) at = 0;
        if (at >= items.size()) return 18;
        e.name = items[at].name;
        e.attributes = items[at].attributes;
        e.size = items[at].size;
        ++at;
        return 0;
    };
    ReadWithEnumerator(*panel_.list, "*.*", panel_, enumerate);
    // The entries stay in the order delivered, with the directory between the files; "." is
    // dropped.
    EXPECT_EQ(ListNames(), (Names{"z.c", "d", "a.txt", "x.c"}));
    EXPECT_EQ(panel_.entryCount, 4);
    EXPECT_EQ(panel_.totalBytes, 7);
    ReadWithEnumerator(*panel_.list, "*.c", panel_, enumerate);
    // The directory d passes although it does not match the mask, as in an ordinary read.
    EXPECT_EQ(ListNames(), (Names{"z.c", "d", "x.c"}));
    // An enumerator with nothing to deliver still leaves a list with one entry.
    ReadWithEnumerator(*panel_.list, "*.*", panel_, [](FileEntry&, int) { return 18; });
    EXPECT_EQ(ListNames(), (Names{".."}));
}

TEST_F(DirectoryTest, ResortListAfterTheSortModeChanged) {
    Make({{"a", 1}, {"b", 3}, {"c", 2}, {"d1", 0, 0, true}, {"d2", 0, 0, true}});
    Read();
    Node("c")->marks = kMarkSelected;
    Node("d2")->marks = kMarkSelected;
    frame::Setup().sortMode = 4;
    ResortList(*panel_.list);
    // Mode 4 puts selected entries first, separately among directories and files: d2 goes ahead
    // even of "..", and c ahead of a and b.
    EXPECT_EQ(ListNames(), (Names{"d2", "..", "d1", "c", "a", "b"}));
    frame::Setup().sortMode = 8;
    ResortList(*panel_.list);
    EXPECT_EQ(ListNames(), (Names{"d2", "..", "d1", "c", "a", "b"}));
    frame::Setup().sortMode = 1;
    ResortList(*panel_.list);
    // The marks no longer count: ".." is in front again and the files go by size, 3, 2 and 1
    // bytes.
    EXPECT_EQ(ListNames(), (Names{"..", "d1", "d2", "b", "c", "a"}));
}

TEST_F(DirectoryTest, DrivesAndDirectoryChanges) {
    DriveInfo info;
    EXPECT_EQ(QueryDriveInfo(3, info), OsError::NoError);
    EXPECT_NE(info.fileSystem, kFsUnknown);
    EXPECT_GT(info.bytesPerSector, 0u);
    EXPECT_FALSE(info.volumeLabel.empty());
    std::string label;
    EXPECT_EQ(QueryVolumeLabel(label, 4095), platform::CurrentDrive());
    // Searches down from 26 for a drive that does not exist. Drives are numbered from 1 for a, so
    // 26 stands for z.
    int missing = 26;
    while (missing > 0 && platform::DriveExists(missing)) --missing;
    ASSERT_GT(missing, 0);
    EXPECT_EQ(QueryDriveInfo(missing, info), OsError::DriveNotReady);
    // info still held the values of drive 3, so these checks show that a failed query overwrites
    // them.
    EXPECT_EQ(info.fileSystem, kFsUnknown);
    EXPECT_EQ(info.volumeLabel, "NOTREADY");
    EXPECT_EQ(info.totalUnits, 0u);

    // An empty path gives 1, a change that works 0, and a directory that does not exist -1.
    EXPECT_EQ(ChangeDirectory(""), 1);
    Make({{"sub", 0, 0, true}});
    EXPECT_EQ(ChangeDirectory(dir_ + "/sub"), 0);
    EXPECT_EQ(platform::CurrentDirectory(), dir_ + "/sub");
    EXPECT_EQ(ChangeDirectory(dir_ + "/none"), -1);
    const std::string spec = std::string(1, static_cast<char>('a' + missing - 1)) + ":";
    AtNextWait([&] {
        EXPECT_NE(Dump().find("Drive not ready"), std::string::npos) << Dump();
        Keys({input::RETURN});
    });
    // The missing drive is reported in a message that waits for a key, hence the callback; the
    // result is then 1.
    EXPECT_EQ(ChangeDirectory(spec), 1);
    // Neither failed change has moved the process: it is still in the directory of the last one
    // that worked.
    EXPECT_EQ(platform::CurrentDirectory(), dir_ + "/sub");
}

}  // namespace
}  // namespace panels
