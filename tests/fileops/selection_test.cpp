// The runner of operations on the selected entries and the recursive walker, on real directories:
// a panel list read from disk, entries selected by name, the questions answered on the headless
// screen, then what is on disk and what is still selected.
#include "fileops/selection.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "fileops/delete.hpp"
#include "fileops/entry_commands.hpp"
#include "fileops/walk.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "panels/directory.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "tests/fileops/fileops_test.hpp"
#include "tests/support/file_size_limit.hpp"

namespace {

using fileops::CopyResult;
using namespace input;
using testsupport::FileOpsTest;

constexpr int Code(CopyResult result) {
    return static_cast<int>(result);
}

class SelectionTest : public FileOpsTest {
  protected:
    void SetUp() override {
        FileOpsTest::SetUp();
        saved_ = platform::CurrentDirectory();
        dir_.Directory("src");
        dir_.Directory("dst");
        fileops::DestinationBuffer().clear();
    }
    void TearDown() override {
        panels::FreeList(panel_.listHead);
        platform::SetCurrentDirectory(saved_);
        FileOpsTest::TearDown();
    }
    // Reads src as the panel's list and selects the names.
    void Select(const std::vector<std::string>& names) {
        panels::FreeList(panel_.listHead);
        ASSERT_EQ(platform::SetCurrentDirectory(Path("src")), platform::OsError::NoError);
        panel_.layout = panels::kLayoutSingle;
        panel_.path = Path("src");
        panels::ReadDirectory(panel_.listHead, "*.*", panel_);
        for (panels::FileNode* n = panel_.listHead; n; n = n->next)
            if (std::find(names.begin(), names.end(), n->entry.name) != names.end())
                n->marks |= panels::kMarkSelected;
        panels::Recount(panel_.listHead, panel_);
    }
    const panels::FileNode* Node(const std::string& name) const {
        for (const panels::FileNode* n = panel_.listHead; n; n = n->next)
            if (n->entry.name == name) return n;
        return nullptr;
    }
    bool Selected(const std::string& name) const {
        const panels::FileNode* n = Node(name);
        return n && (n->marks & panels::kMarkSelected);
    }
    int Run(int operation) { return fileops::RunOnSelection(panel_.list, operation, panel_); }

    // The destination typed, "Mask :" taken as offered when asked, the answer to " With
    // confirmation ? ", then the boxes.
    void Script(const std::string& destination, int confirmEach,
                std::vector<std::pair<std::string, int>> boxes, bool mask = false) {
        std::vector<std::function<void()>> steps;
        if (!destination.empty()) {
            steps.push_back([this, destination] {
                Expect("Destination :", {});
                Type(destination);
                Keys({RETURN});
            });
        }
        if (mask) steps.push_back([this] { Expect("Mask :", {RETURN}); });
        steps.push_back([this, confirmEach] { Expect(" With confirmation ? ", {confirmEach}); });
        for (const auto& [text, key] : boxes) steps.push_back([this, text, key] { Expect(text, {key}); });
        Steps(std::move(steps));
    }

    panels::FilePanel panel_;

  private:
    std::string saved_;
};

// Every answer of the overwrite question, asked only where a target exists; "A" given inside a
// selected directory's tree holds for the rest of the selection.
TEST_F(SelectionTest, CopyAsksOnlyForExistingTargetsAndAllHolds) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    struct Case {
        std::vector<int> keys;  // the answers for d/x (directories come first), b, c, e (as far as asked)
        std::map<std::string, std::string> after;
        std::vector<std::string> stillSelected;
        int result;
    } cases[] = {
        {{'y', 'y', 'n', 'y'},
         {{"a", "new"}, {"b", "new"}, {"c", "old"}, {"d/x", "new"}, {"e", "new"}},
         {"c"},
         0},
        {{'a'}, {{"a", "new"}, {"b", "new"}, {"c", "new"}, {"d/x", "new"}, {"e", "new"}}, {}, 0},
        {{'n', 's', 'n', 'n'},
         {{"a", "new"}, {"b", "old"}, {"c", "old"}, {"d/x", "old"}, {"e", "old"}},
         {"b", "c", "d", "e"},
         Code(CopyResult::AnswerNo)},
        {{'y', 'c'},
         {{"a", "new"}, {"b", "old"}, {"c", "old"}, {"d/x", "new"}, {"e", "old"}},
         {"b", "c", "e"},
         Code(CopyResult::AnswerCancel)},
    };
    for (const Case& c : cases) {
        for (const char* name : {"a", "b", "c", "d/x", "d/.hidden", "e"})
            Write(std::string("src/") + name, "new");
        std::filesystem::remove_all(Path("dst"));
        for (const char* name : {"b", "c", "d/x", "e"}) Write(std::string("dst/") + name, "old");
        Select({"a", "b", "c", "d", "e"});
        std::vector<std::pair<std::string, int>> boxes;
        const char* asked[] = {"Source : x", "Source : b", "Source : c", "Source : e"};
        for (std::size_t i = 0; i < c.keys.size(); ++i) boxes.emplace_back(asked[i], c.keys[i]);
        Script(Path("dst"), 'n', boxes, true);
        EXPECT_EQ(Run(fileops::kOpCopy), c.result);
        for (const auto& [name, data] : c.after) EXPECT_EQ(Read(Path("dst/" + name)), data) << name;
        EXPECT_TRUE(Exists(Path("dst/d/.hidden")));
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            const bool kept =
                std::find(c.stillSelected.begin(), c.stillSelected.end(), name) != c.stillSelected.end();
            EXPECT_EQ(Selected(name), kept) << name;
        }
    }
}

TEST_F(SelectionTest, WithConfirmationEveryFileIsAskedUntilAll) {
    for (const char* name : {"a", "b", "c", "e"}) Write(std::string("src/") + name, "new");
    Write("dst/b", "old");
    Select({"a", "b", "c", "e"});
    Script(Path("dst"), 'y',
           {{" Copy File : a", 'y'}, {" FILE EXISTS !, Copy file ?", 'n'}, {" Copy File : c", 'a'}});
    EXPECT_EQ(Run(fileops::kOpCopy), 0);
    EXPECT_EQ(Read(Path("dst/a")), "new");
    EXPECT_EQ(Read(Path("dst/b")), "old");
    EXPECT_EQ(Read(Path("dst/c")), "new");
    EXPECT_EQ(Read(Path("dst/e")), "new");
    EXPECT_TRUE(Selected("b"));
    EXPECT_FALSE(Selected("e"));
}

// A refused read-only target, a source removed after it was selected: the run goes on with the
// next entry, and the failed entries stay selected.
TEST_F(SelectionTest, AFailingEntryLetsTheRestGoOn) {
    for (const char* name : {"a", "b", "c", "gone"}) Write(std::string("src/") + name, "new");
    Write("dst/b", "old");
    chmod(Path("dst/b").c_str(), 0444);
    Select({"a", "b", "c", "gone"});
    std::filesystem::remove(Path("src/gone"));
    Script(Path("dst"), 'n',
           {{" File '" + Path("dst/b") + "' is readonly ! ", 'n'},
            {"File open error", RETURN},
            {"File open error", RETURN}});
    EXPECT_EQ(Run(fileops::kOpCopy), Code(CopyResult::CopySourceError));
    EXPECT_EQ(Read(Path("dst/a")), "new");
    EXPECT_EQ(Read(Path("dst/b")), "old");
    EXPECT_EQ(Read(Path("dst/c")), "new");
    EXPECT_FALSE(Selected("a"));
    EXPECT_TRUE(Selected("b"));
    EXPECT_FALSE(Selected("c"));
    EXPECT_TRUE(Selected("gone"));
}

TEST_F(SelectionTest, EscapeCancelsInTheMiddleAndLeavesNoPartialTarget) {
    Write("src/a", Pattern(3 * fileops::kCopyBlock));
    Write("src/b", "b");
    Select({"a", "b"});
    Steps({[this] {
               Expect("Destination :", {});
               Type(Path("dst"));
               Keys({RETURN});
           },
           [this] {
               Expect(" With confirmation ? ", {'n', ESC});
           },
           [this] { Expect(" Cancel operation ? ", {'y'}); }});
    EXPECT_EQ(Run(fileops::kOpCopy), Code(CopyResult::CopyCancelled));
    EXPECT_TRUE(Names(Path("dst")).empty());
    EXPECT_TRUE(Selected("a"));
    EXPECT_TRUE(Selected("b"));
}

// A write that fails under a file-size limit stops the run (the target is no removable disk) and
// leaves neither the failed copy nor a temporary file.
TEST_F(SelectionTest, FileSizeLimitLeavesNoPartialTarget) {
    Write("src/a", "small");
    Write("src/b", Pattern(4 * fileops::kCopyBlock));
    Write("src/c", "small");
    Select({"a", "b", "c"});
    Script(Path("dst"), 'n', {{" Write error ! ", RETURN}});
    int result = 0;
    {
        testsupport::FileSizeLimit limit(2 * fileops::kCopyBlock);
        ASSERT_TRUE(limit.Set());
        result = Run(fileops::kOpCopy);
    }
    EXPECT_EQ(result, Code(CopyResult::CopyWriteError));
    EXPECT_EQ(Names(Path("dst")), (std::set<std::string>{"a"}));
    EXPECT_TRUE(Selected("b"));
    EXPECT_TRUE(Selected("c"));
}

// Within one file system a move is a rename: files and directories keep their inodes, their nodes
// leave the list; a declined file stays at the source, selected.
TEST_F(SelectionTest, MoveWithinOneFileSystemRenames) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    Write("src/a", "a");
    Write("src/b", "new");
    Write("src/d/.git/config", "cfg");
    Write("src/keep", "k");
    Write("dst/b", "old");
    const ino_t a = Stat(Path("src/a")).st_ino;
    const ino_t d = Stat(Path("src/d")).st_ino;
    Select({"a", "b", "d"});
    Script(Path("dst"), 'n', {{"Source : b", 'n'}});
    EXPECT_EQ(Run(fileops::kOpMove), Code(CopyResult::AnswerNo));
    EXPECT_EQ(Stat(Path("dst/a")).st_ino, a);
    EXPECT_EQ(Stat(Path("dst/d")).st_ino, d);
    EXPECT_EQ(Read(Path("dst/d/.git/config")), "cfg");
    EXPECT_EQ(Read(Path("dst/b")), "old");
    EXPECT_EQ(Names(Path("src")), (std::set<std::string>{"b", "keep"}));
    EXPECT_EQ(Node("a"), nullptr);
    EXPECT_EQ(Node("d"), nullptr);
    EXPECT_TRUE(Selected("b"));
    EXPECT_EQ(panel_.selectedCount, 1);
}

TEST_F(SelectionTest, MoveAcrossFileSystemsCopiesTheTreeAndKeepsWhatWasDeclined) {
    testsupport::ScratchMount mount(Path("dst"));
    if (!mount.Mounted()) GTEST_SKIP() << "a second file system needs root";
    SetOption(fileops::kOptionConfirmOverwrite, true);
    Write("src/a", "a");
    Write("src/b", "new");
    Write("src/d/.config/x", "x");
    Write("src/d/sub/y", "y");
    Write("dst/b", "old");
    Select({"a", "b", "d"});
    Script(Path("dst"), 'n', {{"Source : b", 'n'}});
    EXPECT_EQ(Run(fileops::kOpMove), Code(CopyResult::AnswerNo));
    EXPECT_EQ(Read(Path("dst/a")), "a");
    EXPECT_EQ(Read(Path("dst/d/.config/x")), "x");
    EXPECT_EQ(Read(Path("dst/d/sub/y")), "y");
    EXPECT_EQ(Read(Path("dst/b")), "old");
    EXPECT_EQ(Names(Path("src")), (std::set<std::string>{"b"}));
    EXPECT_TRUE(Selected("b"));
    EXPECT_EQ(Node("d"), nullptr);
}

// Copy and move of a selected directory into its own subdirectory are refused before anything is
// written, also when the destination is reached through a symbolic link.
TEST_F(SelectionTest, ADirectoryIntoItsOwnSubdirectoryIsRefused) {
    Write("src/d/sub/f", "f");
    std::filesystem::create_directory_symlink(Path("src/d/sub"), Path("dst/link"));
    for (const int op : {fileops::kOpCopy, fileops::kOpMove}) {
        for (const std::string& into : {Path("src/d/sub"), Path("dst/link")}) {
            Select({"d"});
            Script(into, 'n', {{"Cyclical copy not possibel ! ", RETURN}, {" -> ", RETURN}},
                   op == fileops::kOpCopy);
            EXPECT_EQ(Run(op), Code(CopyResult::CopySameFile));
            EXPECT_EQ(Names(Path("src/d/sub")), (std::set<std::string>{"f"}));
            EXPECT_TRUE(Selected("d"));
        }
    }
}

// Delete of a selection: a read-only file only with "Delete also readonly files"; a directory with
// dot directories goes entirely.
TEST_F(SelectionTest, DeleteKeepsReadOnlyFilesUnlessAllowed) {
    for (const bool allowed : {false, true}) {
        SetOption(fileops::kOptionDeleteReadOnly, allowed);
        Write("src/a", "a");
        Write("src/ro", "r");
        chmod(Path("src/ro").c_str(), 0444);
        Write("src/d/.git/objects/o", "o");
        Write("src/other", "o");
        Select({"a", "ro", "d"});
        std::vector<std::pair<std::string, int>> boxes;
        if (!allowed) boxes.emplace_back("Error : File ro not deleted", RETURN);
        Script("", 'n', boxes);
        EXPECT_EQ(Run(fileops::kOpDelete), allowed ? 0 : 1);  // the read-only file comes last
        EXPECT_EQ(Names(Path("src")),
                  allowed ? (std::set<std::string>{"other"}) : (std::set<std::string>{"other", "ro"}));
        EXPECT_EQ(Selected("ro"), !allowed);
        EXPECT_EQ(Node("d"), nullptr);
    }
}

TEST_F(SelectionTest, NothingSelected) {
    Write("src/a", "a");
    Select({});
    Answer({{" No files selected ! ", RETURN}});
    EXPECT_EQ(Run(fileops::kOpDelete), 1);
    EXPECT_TRUE(Exists(Path("src/a")));
}

// The walker counts and copies names that begin with ".", copies a link as a link and never walks
// through it.
TEST_F(SelectionTest, WalksTakeDotEntriesAndKeepLinks) {
    Write("outside/big", Pattern(1000));
    Write("src/t/.config/c", "cc");
    Write("src/t/f", "ffff");
    std::filesystem::create_directory_symlink(Path("outside"), Path("src/t/link"));
    fileops::Walk() = fileops::WalkValues{};
    long files = 0;
    EXPECT_EQ(fileops::WalkTree(Path("src/t"), files, fileops::kWalkCount), 0);
    EXPECT_EQ(files, 3);  // c, f and the link itself
    EXPECT_EQ(fileops::Walk().bytes, 6u + Path("outside").size());
    ASSERT_EQ(platform::SetCurrentDirectory(Path("src")), platform::OsError::NoError);
    EXPECT_EQ(fileops::CopyTree("t/*", Path("dst"), false), 0);
    EXPECT_EQ(Read(Path("dst/t/.config/c")), "cc");
    EXPECT_EQ(Read(Path("dst/t/f")), "ffff");
    EXPECT_TRUE(std::filesystem::is_symlink(Path("dst/t/link")));
    // A mask: only the matching files, in every directory.
    EXPECT_EQ(fileops::CopyTree("t/c", Path("dst/masked"), false), 0);
    EXPECT_EQ(Names(Path("dst/masked/t")), (std::set<std::string>{".config"}));
    EXPECT_EQ(Read(Path("dst/masked/t/.config/c")), "cc");
}

// A name full of the characters masks use is one literal name: only that entry is copied.
TEST_F(SelectionTest, NamesAreLiteral) {
    Write("src/a*", "star");
    Write("src/ab", "ab");
    Write("src/[x]", "bracket");
    Write("src/x", "x");
    Select({"a*", "[x]"});
    Script(Path("dst"), 'n', {});
    EXPECT_EQ(Run(fileops::kOpCopy), 0);
    EXPECT_EQ(Names(Path("dst")), (std::set<std::string>{"a*", "[x]"}));
}

}  // namespace

namespace {

// The attribute dialog for each selected file in turn; directories are passed over and the
// entries show their new attributes.
// Each selected file goes to the printer with a form feed after it; directories are passed over.
TEST_F(SelectionTest, PrintOfTheSelectedFiles) {
    Write("src/a", "first");
    Write("src/b", "second");
    Write("src/d/x", "x");
    const std::string printer = Path("printer.out");
    setenv("QD_LPT1", printer.c_str(), 1);
    frame::Setup().printerPort = 1;
    Select({"a", "b", "d"});
    Steps({[this] { Expect(" With confirmation ? ", {'n'}); }});
    EXPECT_EQ(Run(fileops::kOpPrint), 0);
    unsetenv("QD_LPT1");
    std::ifstream in(printer, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "first\fsecond\f");
    EXPECT_FALSE(Selected("a"));
    EXPECT_FALSE(Selected("b"));
    EXPECT_TRUE(Selected("d"));
}

TEST_F(SelectionTest, AttributesOfTheSelectedFiles) {
    Write("src/a", "a");
    Write("src/b", "b");
    Write("src/d/x", "x");
    Select({"a", "b", "d"});
    Steps({[this] { Expect(" With confirmation ? ", {'n'}); },
           [this] {
               Expect(" File : a", {'R', RETURN});
           },
           [this] { Expect(" File : b", {RETURN}); }});
    EXPECT_EQ(Run(fileops::kOpAttributes), 0);
    EXPECT_EQ(Stat(Path("src/a")).st_mode & 0222, 0u);
    EXPECT_NE(Stat(Path("src/b")).st_mode & 0200, 0u);
    EXPECT_NE(Node("a")->entry.attributes & panels::kAttrReadOnly, 0);
    EXPECT_FALSE(Selected("a"));
    EXPECT_FALSE(Selected("b"));
    EXPECT_TRUE(Selected("d"));
}

}  // namespace

namespace {

// In a list of entries of several directories, "Generate Directories ?" recreates each entry's
// whole path below the destination.
TEST_F(SelectionTest, GeneratedDirectoriesKeepTheWholePath) {
    Write("src/a", "a");
    Write("src/d/x", "x");
    Select({"a", "d"});
    panel_.displayFlags |= panels::kDisplayGlobal;
    Steps({[this] {
               Expect("Destination :", {});
               Type(Path("dst"));
               Keys({RETURN});
           },
           [this] { Expect("Generate Directories ?", {'y'}); }, [this] { Expect("Mask :", {RETURN}); },
           [this] { Expect(" With confirmation ? ", {'n'}); }});
    EXPECT_EQ(Run(fileops::kOpCopy), 0);
    EXPECT_EQ(Read(Path("dst") + Path("src/a")), "a");
    EXPECT_EQ(Read(Path("dst") + Path("src/d/x")), "x");
}

}  // namespace

namespace {

// "All" at the first existing target of a move replaces the rest without a question, each asked
// once only.
TEST_F(SelectionTest, MoveAllHoldsAndNothingIsAskedTwice) {
    SetOption(fileops::kOptionConfirmOverwrite, true);
    for (const char* name : {"b", "c", "e"}) {
        Write(std::string("src/") + name, "new");
        Write(std::string("dst/") + name, "old");
    }
    Select({"b", "c", "e"});
    Script(Path("dst"), 'n', {{"Source : b", 'a'}});
    EXPECT_EQ(Run(fileops::kOpMove), 0);
    for (const char* name : {"b", "c", "e"}) EXPECT_EQ(Read(Path(std::string("dst/") + name)), "new") << name;
    EXPECT_TRUE(Names(Path("src")).empty());
}

}  // namespace

namespace {

// A tree moved by the walker: file by file a rename where it can be (the inode stays), a copy and
// delete across file systems; a file whose overwrite was declined stays at the source with its
// directory.
TEST_F(SelectionTest, TreeMoveRenamesAndKeepsDeclinedFiles) {
    testsupport::ScratchMount mount(Path("other"));
    SetOption(fileops::kOptionConfirmOverwrite, true);
    for (const std::string& into : {Path("dst"), Path("other")}) {
        if (into == Path("other") && !mount.Mounted()) continue;
        Write("src/t/a", "a");
        Write("src/t/.dot/b", "new");
        Write(into.substr(dir_.Path().string().size() + 1) + "/t/.dot/b", "old");
        const ino_t a = Stat(Path("src/t/a")).st_ino;
        ASSERT_EQ(platform::SetCurrentDirectory(Path("src")), platform::OsError::NoError);
        Answer({{" FILE EXISTS : b", 'n'}});
        EXPECT_EQ(fileops::CopyTree("t/*", into, true),
                  Code(CopyResult::AnswerNo));  // the last file's answer
        EXPECT_EQ(Read(into + "/t/a"), "a");
        EXPECT_EQ(Read(into + "/t/.dot/b"), "old");
        EXPECT_EQ(Read(Path("src/t/.dot/b")), "new");
        EXPECT_FALSE(Exists(Path("src/t/a")));
        if (into == Path("dst")) {
            EXPECT_EQ(Stat(into + "/t/a").st_ino, a);
        }
        std::filesystem::remove_all(Path("src/t"));
    }
}

}  // namespace

namespace {

// A write error on a removable volume (drive A:) offers a new disk: "Y" tries the same entry
// again, counted once more; "N" ends the run.
TEST_F(SelectionTest, WriteErrorOnARemovableDriveOffersANewDisk) {
    dir_.Directory("usb");
    dir_.Directory("sys/sdb/sdb1");
    Write("sys/sdb/removable", "1\n");
    std::filesystem::create_directory_symlink("sdb/sdb1", Path("sys/sdb1"));
    Write("mounts", "/dev/root / ext4 rw 0 0\n/dev/sdb1 " + Path("usb") + " ext4 rw 0 0\n");
    platform::MountSource source;
    source.tablePath = Path("mounts");
    source.sysBlockDir = Path("sys");
    source.labelDir = Path("labels");
    platform::SetMountSource(source);
    Write("src/big", Pattern(4 * fileops::kCopyBlock));
    Write("src/small", "s");
    Select({"big", "small"});
    Steps({[this] {
               Expect("Destination :", {});
               Type(Path("usb"));
               Keys({RETURN});
           },
           [this] { Expect(" With confirmation ? ", {'n'}); },
           [this] { Expect(" Write error ! ", {RETURN}); },
           [this] { Expect("Enter a new Disk in drive A:  ? ", {'y'}); },
           [this] { Expect(" Write error ! ", {RETURN}); },
           [this] {
               Expect("2/2 : ", {});  // the retried entry is counted again
               Expect("Enter a new Disk in drive A:  ? ", {'n'});
           }});
    int result = 0;
    {
        testsupport::FileSizeLimit limit(2 * fileops::kCopyBlock);
        ASSERT_TRUE(limit.Set());
        result = Run(fileops::kOpCopy);
    }
    platform::SetMountSource(platform::MountSource{});
    EXPECT_EQ(result, Code(CopyResult::CopyWriteError));
    EXPECT_TRUE(Names(Path("usb")).empty());
    EXPECT_TRUE(Selected("small"));
}

}  // namespace
