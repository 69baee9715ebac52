/*
 * Checks loading, saving, backups, block writes, the ring of open files and the stored cursor
 * positions against real files in temporary directories. A test writes bytes, loads them into the
 * ring, changes lines through SetText and compares what a save leaves on disk, with counts of
 * directory entries to catch leftover temporary files. Keys and message boxes are scripted, so an
 * answer must be queued before the call that asks for it. Failures are provoked with file size
 * limits, permissions and child processes that give up root.
 */
#include "editor/text_buffer.hpp"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/editor_state.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "tests/support/file_bytes.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace editor;
using input::ESC;
using input::RETURN;

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The list begins with a top line that is not part of the file's text, so the walk starts at its
// next.
std::vector<std::string> LinesOf(const EditedFile& file) {
    std::vector<std::string> lines;
    for (const TextLine* line = file.lines->next; line; line = line->next) lines.emplace_back(Text(*line));
    return lines;
}

// Counts directories, links and FIFOs as well as files, without going into subdirectories; the
// expected numbers in the tests include them.
int FilesIn(const std::filesystem::path& dir) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Runs fn with writes past limit bytes failing as on a full disk (SIGXFSZ ignored, so the write
// fails with EFBIG instead of ending the process).
template <typename Fn>
auto WithFileSizeLimit(rlim_t limit, Fn fn) {
    // The guard must live until fn has returned, and the result is computed before it is
    // destroyed. The limit holds for the whole process, so fn should do no more than the write
    // being tested.
    testsupport::FileSizeLimit limited(limit);
    return fn();
}

// Runs fn in a child process as the user nobody, for whom permissions hold as they do for users
// (root passes them all); true when fn returned true there.
template <typename Fn>
bool AsNobody(Fn fn) {
    // Output still buffered at the fork would otherwise exist in both processes and could be
    // printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Groups and group id are given up before the user id, because after setuid the process no
        // longer has the right to change them.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // _exit skips the exit handlers and buffers inherited from the parent. Expectations that
        // fail in the child are recorded only there, which is why callers add !HasFailure() to the
        // result of fn.
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives each test default settings, a directory for its files and a separate one for the settings,
// so that state written beside the settings does not disturb the counts in dir_.
class TextBufferTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        frame::Setup() = frame::SetupRecord{};
        frame::SetSettingsPath((settings_.Path() / "quilldeck.SET").string());
    }
    void TearDown() override {
        // The files are closed while the screen fixture is still set up; the base class goes last,
        // in the reverse order of SetUp.
        ClearRing();
        ScreenTest::TearDown();
    }
    // The name is passed as a variable because the load takes it by reference; the check shows
    // that it comes back unchanged. The result is the ring's current file, so this helper fits
    // loads that leave one there, Loaded and NewFile. Tests of refused loads call LoadEditedFile
    // directly.
    EditedFile& Load(const std::string& path, LoadResult expected = LoadResult::Loaded) {
        std::string name = path;
        EXPECT_EQ(LoadEditedFile(name), expected);
        EXPECT_EQ(name, path);
        return *Ring().current;
    }
    // Saves under the name the box offers, with the box's answer queued.
    int Save(EditedFile& file) {
        // The answer is queued before the save starts, because the box would otherwise wait for a
        // key. The result is 0 for a saved file and 1 for a failed one.
        Keys({RETURN});
        std::string name = file.fileName;
        return SaveEditedFile(file, name);
    }
    // The message box shown next, answered with RETURN.
    void ExpectMessage(const std::string& text) {
        // This only registers the check, so it has to come before the call that shows the message.
        // The text is captured by value since the lambda runs after this function has returned.
        AtNextWait([this, text] {
            EXPECT_NE(Dump().find(text), std::string::npos) << Dump();
            Keys({RETURN});
        });
    }
    testsupport::TempDir settings_{"qd-edit-settings"};
    testsupport::TempDir dir_{"qd-edit"};
};

TEST_F(TextBufferTest, UneditedFilesSaveByteForByte) {
    std::string invalid = "caf\xc3\xa9 \xff\xfe\xc3(\x80 end\n";
    // The length is given because the data holds zero bytes, at which the constructor without a
    // length would stop.
    std::string nul = std::string("a\0b\n\0\n", 6);
    // 5000 characters are loaded as pieces of 4000 and 1000, and the save must write them without
    // a line end in between.
    std::string longLine = std::string(5000, 'x') + "\n" + "short\n";
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> lines;
    } cases[] = {
        {"lf", "one\ntwo\n", {"one", "two"}},
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"cr", "one\rtwo\r", {"one", "two"}},
        {"mixed", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
        {"no final newline", "a\nlast", {"a", "last"}},
        {"tabs", "all:\n\tcc -o x x.c\n", {"all:", "\tcc -o x x.c"}},
        {"trailing blanks", "a   \n  \n", {"a   ", "  "}},
        {"nul", nul, {std::string("a\0b", 3), std::string(1, '\0')}},
        {"invalid utf-8", invalid, {invalid.substr(0, invalid.size() - 1)}},
        {"5000 characters", longLine, {std::string(4000, 'x'), std::string(1000, 'x'), "short"}},
        {"empty", "", {}},
        {"blank lines", "\n\n\r\n", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ / "file.txt";
        WriteBytes(path, c.data);
        EditedFile& file = Load(path);
        EXPECT_EQ(LinesOf(file), c.lines);
        // The file on disk is overwritten after the load, so the save has to write the text from
        // memory; one that left an unedited file alone would fail the comparison.
        WriteBytes(path, "something else");
        EXPECT_EQ(Save(file), 0);
        EXPECT_EQ(ReadBytes(path), c.data);
        EXPECT_EQ(FilesIn(dir_.Path()), 1);  // no temporary file left
        // The same path is loaded again in the next round, which must start from an empty ring.
        // The reference file is not valid after this.
        ClearRing();
    }
}

TEST_F(TextBufferTest, AnEditedLineChangesOnlyThatLine) {
    const std::string path = dir_ / "Makefile";
    // Four kinds of line in one file: two with CR LF, one of 5 + 4100 = 4105 characters that is
    // split into 4000 and 105, and a last one without a line end.
    WriteBytes(path, "all:\r\n\tcc x.c   \r\nlong " + std::string(4100, 'y') + "\nend");
    EditedFile& file = Load(path);
    TextLine* second = file.lines->next->next;
    SetText(*second, "\tcc y.c");
    TextLine* piece = second->next;  // the first 4000 characters of the long line
    EXPECT_EQ(piece->lineEnd, LineEnd::Joined);
    // The text is copied into a new string before SetText replaces it. The length stays 4000, and
    // the piece keeps its Joined end, so the save puts the two pieces back together as one line.
    SetText(*piece, "LONG" + std::string(Text(*piece)).substr(4));
    EXPECT_EQ(Save(file), 0);
    // The edited second line loses its trailing blanks because the new text has none, but keeps
    // its CR LF; the others come back as they were.
    EXPECT_EQ(ReadBytes(path), "all:\r\n\tcc y.c\r\nLONG " + std::string(4100, 'y') + "\nend");
}

TEST_F(TextBufferTest, NewLinesTakeTheFirstLinesEnd) {
    WriteBytes(dir_ / "dos.txt", "a\r\nb");
    EXPECT_EQ(Load(dir_ / "dos.txt").newLineEnd, LineEnd::CrLf);
    // With no line end in the file to copy, new lines get LF.
    WriteBytes(dir_ / "one.txt", "a");
    EXPECT_EQ(Load(dir_ / "one.txt").newLineEnd, LineEnd::Lf);
}

TEST_F(TextBufferTest, OnlyAMissingFileStartsANewOne) {
    // The message appears for a missing file too; what differs is the result, NewFile with an
    // entry in the ring, against NotOpened for a name that exists but cannot be read as a file.
    ExpectMessage("File open error");
    EditedFile& fresh = Load(dir_ / "new.txt", LoadResult::NewFile);
    EXPECT_EQ(fresh.lines->next, nullptr);
    EXPECT_EQ(Text(*fresh.lines), TopLineText());

    std::filesystem::create_directory(dir_.Path() / "sub");
    ExpectMessage("File open error");
    std::string name = dir_ / "sub";
    EXPECT_EQ(LoadEditedFile(name), LoadResult::NotOpened);

    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a load
    // that did so would hang instead of failing.
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    ExpectMessage("File open error");
    name = dir_ / "fifo";
    EXPECT_EQ(LoadEditedFile(name), LoadResult::NotOpened);

    WriteBytes(dir_ / "secret", "data");
    chmod((dir_ / "secret").c_str(), 0);
    // Root may read the file in spite of mode 0, so this part is left out for root.
    if (geteuid() != 0) {
        ExpectMessage("File open error");
        name = dir_ / "secret";
        EXPECT_EQ(LoadEditedFile(name), LoadResult::NotOpened);
    }
    // Just new.txt is in the ring; the refused names have added no entry.
    int files = 0;
    for (EditedFile* f = Ring().head; f; f = f->next) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(TextBufferTest, ReadErrorDoesNotOpenTheFile) {
    std::string name = "/proc/self/mem";  // a regular file whose read at offset 0 fails with EIO
    // A file that opens but cannot be read gets its own message and no ring entry. If it were kept
    // with the text read so far, a later save could write that over the real content.
    ExpectMessage("Read error");
    EXPECT_EQ(LoadEditedFile(name), LoadResult::NotOpened);
    EXPECT_EQ(Ring().head, nullptr);
}

TEST_F(TextBufferTest, SaveKeepsModeAndSymlinkAndMakesBackup) {
    const std::string path = dir_ / "run.sh";
    WriteBytes(path, "#!/bin/sh\necho old\n");
    chmod(path.c_str(), 0751);
    // The link is relative and resolves in its own directory, so loading link.sh reads run.sh.
    std::filesystem::create_symlink("run.sh", dir_.Path() / "link.sh");
    // This option turns on the backup that is checked below.
    frame::Setup().options[7] = 1;
    EditedFile& file = Load(dir_ / "link.sh");
    SetText(*file.lines->next->next, "echo new");
    EXPECT_EQ(Save(file), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.Path() / "link.sh"));
    EXPECT_EQ(ReadBytes(path), "#!/bin/sh\necho new\n");
    // The backup takes its name from the file the link points to, run.bak, and holds the content
    // from before the save.
    EXPECT_EQ(ReadBytes(dir_ / "run.bak"), "#!/bin/sh\necho old\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // run.sh, link.sh and run.bak, with no temporary file beside them.
    EXPECT_EQ(FilesIn(dir_.Path()), 3);
}

TEST_F(TextBufferTest, SaveKeepsExtendedAttributes) {
    const std::string path = dir_ / "flagged.txt";
    WriteBytes(path, "old\n");
    // Not all file systems take user attributes; without them there is nothing to test. The value
    // is stored as 4 bytes without a terminating zero.
    if (setxattr(path.c_str(), "user.DOSATTRIB", "0x24", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes here";
    EditedFile& file = Load(path);
    SetText(*file.lines->next, "new");
    EXPECT_EQ(Save(file), 0);
    // The zeroed buffer supplies the terminator that the stored value lacks, which the string
    // comparison below needs.
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value), 4);
    EXPECT_STREQ(value, "0x24");
    EXPECT_EQ(ReadBytes(path), "new\n");
}

// The extension starts at the last dot of the name, so x.tar.gz becomes x.tar.bak. A dot in a
// directory does not count, nor does one that begins the name: .profile gets .bak appended.
TEST_F(TextBufferTest, BackupNames) {
    EXPECT_EQ(BackupName("/src/main.c"), "/src/main.bak");
    EXPECT_EQ(BackupName("/src.d/README"), "/src.d/README.bak");
    EXPECT_EQ(BackupName("/home/ann/.profile"), "/home/ann/.profile.bak");
    EXPECT_EQ(BackupName("/a/x.tar.gz"), "/a/x.tar.bak");
}

TEST_F(TextBufferTest, ReadOnlyFileIsNotSaved) {
    const std::string path = dir_ / "ro.txt";
    WriteBytes(path, "keep\n");
    // Nothing is left out for root here, although root could open the file for writing: the
    // refusal has to follow from the file's mode.
    chmod(path.c_str(), 0444);
    EditedFile& file = Load(path);
    SetText(*file.lines->next, "changed");
    ExpectMessage("File Open Error, Access denied");
    EXPECT_EQ(Save(file), 1);
    EXPECT_EQ(ReadBytes(path), "keep\n");
}

TEST_F(TextBufferTest, SaveUnderAFileSizeLimitKeepsTheOriginal) {
    const std::string path = dir_ / "big.txt";
    const std::string original = std::string(3000, 'o') + "\n";
    WriteBytes(path, original);
    EditedFile& file = Load(path);
    // The new text takes 3901 bytes with its line end and the original 3001, so a limit of 3500
    // stops the write partway. The original must survive, and the partial output must not stay in
    // the directory.
    SetText(*file.lines->next, std::string(3900, 'n'));
    ExpectMessage(" Write error ! ");
    EXPECT_EQ(WithFileSizeLimit(3500, [&] { return Save(file); }), 1);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(FilesIn(dir_.Path()), 1);
}

// The lines of file from the first on marked as the block.
void MarkAll(EditedFile& file) {
    // Setting the bit with |= leaves the other flags of the line alone.
    for (TextLine* line = file.lines->next; line; line = line->next) line->lineFlags |= kLineMarked;
}

TEST_F(TextBufferTest, BlockWriteUnderAFileSizeLimitOrOntoAReadOnlyFileLosesNothing) {
    const std::string source = dir_ / "source.txt";
    WriteBytes(source, std::string(3900, 'n') + "\n");
    EditedFile& file = Load(source);
    MarkAll(file);
    const std::string target = dir_ / "target.txt";
    WriteBytes(target, "keep\n");
    const std::string fresh = dir_ / "fresh.txt";
    ExpectMessage(" Write error ! ");
    // The block is 3901 bytes long, over the limit of 3500. The existing target has to keep its
    // content, and the new name in the second call must not be left behind as a partial file.
    EXPECT_EQ(WithFileSizeLimit(3500, [&] { return WriteBlockFile(target, file.lines->next); }), 1);
    ExpectMessage(" Write error ! ");
    EXPECT_EQ(WithFileSizeLimit(3500, [&] { return WriteBlockFile(fresh, file.lines->next); }), 1);
    EXPECT_EQ(ReadBytes(target), "keep\n");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // A read-only file is refused as a save refuses it, though its directory would allow a new one.
    chmod(target.c_str(), 0444);
    ExpectMessage("File Open Error, Access denied");
    EXPECT_EQ(WriteBlockFile(target, file.lines->next), 1);
    EXPECT_EQ(ReadBytes(target), "keep\n");
    EXPECT_EQ(FilesIn(dir_.Path()), 2);
    chmod(target.c_str(), 0644);
    // Once writable, the target is replaced as a whole; nothing of "keep" remains.
    EXPECT_EQ(WriteBlockFile(target, file.lines->next), 0);
    EXPECT_EQ(ReadBytes(target), std::string(3900, 'n') + "\n");
}

// A name that holds no regular file (a directory, a FIFO) cannot be opened as the file to write:
// a block write onto it is refused as an open failure, and what is there stays.
TEST_F(TextBufferTest, BlockWriteOntoADirectoryOrAFifoIsAnOpenFailure) {
    const std::string source = dir_ / "source.txt";
    WriteBytes(source, "text\n");
    EditedFile& file = Load(source);
    MarkAll(file);
    const std::string directory = dir_ / "sub";
    std::filesystem::create_directory(directory);
    const std::string fifo = dir_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO for writing normally waits for a reader, and none exists here, so the write
    // has to refuse it without waiting.
    for (const std::string& target : {directory, fifo}) {
        SCOPED_TRACE(target);
        ExpectMessage("File Open Error, Access denied");
        EXPECT_EQ(WriteBlockFile(target, file.lines->next), 1);
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(FilesIn(dir_.Path()), 3);
}

// Where no second name can be made for the file, the backup is a copy: here a set-user-id file of
// another user, which the kernel's hard-link protection keeps others from linking. A copy that
// fails, on a full disk or onto an old backup that cannot be replaced, stops the save: the file
// keeps its content and the old backup stays.
TEST_F(TextBufferTest, BackupByCopyAndItsFailuresLoseNothing) {
    std::ifstream protection("/proc/sys/fs/protected_hardlinks");
    // Stays 0 when the setting cannot be read, and the test is then skipped.
    int protectedLinks = 0;
    protection >> protectedLinks;
    if (geteuid() != 0 || protectedLinks != 1) GTEST_SKIP() << "needs root and protected hard links";
    frame::Setup().options[7] = 1;
    const std::string old = std::string(3000, 'o') + "\n";
    const std::string path = dir_ / "notes.txt";
    const std::string backup = dir_ / "notes.bak";
    // Root's files, made anew (a file nobody saved belongs to nobody).
    const auto rootFile = [](const std::string& name, std::string_view data) {
        std::filesystem::remove(name);
        WriteBytes(name, data);
    };
    // Sets up a round from scratch as root and returns the loaded, edited file. The load happens
    // before the fork, so the child finds the file in its copy of the ring, and what it does there
    // does not change the parent's.
    const auto prepare = [&](mode_t directoryMode) {
        ClearRing();
        rootFile(path, old);
        // The mode is set after writing because the umask does not affect chmod. Write permission
        // for all lets nobody save the file, while the set-user-id bit keeps nobody from linking
        // it.
        chmod(path.c_str(), 04666);
        chmod(dir_.Path().c_str(), directoryMode);
        EditedFile& file = Load(path);
        SetText(*file.lines->next, "new");
        return &file;
    };
    struct stat before {};

    EditedFile* file = prepare(0777);
    // The inode is noted before the save: a backup made as a second name for the old file would
    // have the same number.
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_TRUE(AsNobody([&] { return Save(*file) == 0 && !HasFailure(); }));
    EXPECT_EQ(ReadBytes(path), "new\n");
    EXPECT_TRUE(ReadBytes(backup) == old);
    struct stat copy {};
    ASSERT_EQ(stat(backup.c_str(), &copy), 0);
    EXPECT_NE(copy.st_ino, before.st_ino);  // a copy, not the old file under a second name

    // The old file does not fit under the limit, the new text would.
    rootFile(backup, "older backup\n");
    file = prepare(0777);
    // The limit of 1000 lies between the 3001 bytes of the old file and the 4 bytes of "new\n", so
    // it is the backup that fails and not the save itself. The message is registered inside the
    // child, where it will be shown.
    EXPECT_TRUE(AsNobody([&] {
        ExpectMessage("Backupfile Error");
        return WithFileSizeLimit(1000, [&] { return Save(*file); }) == 1 && !HasFailure();
    }));
    EXPECT_TRUE(ReadBytes(path) == old);
    EXPECT_EQ(ReadBytes(backup), "older backup\n");
    EXPECT_EQ(FilesIn(dir_.Path()), 2);

    // The old backup belongs to root in a sticky directory: nobody may not replace it.
    file = prepare(01777);
    // In a sticky directory a file can be renamed or removed only by its owner, the directory's
    // owner or root, so the write permission of mode 01777 does not help nobody here.
    EXPECT_TRUE(AsNobody([&] {
        ExpectMessage("Backupfile Error");
        return Save(*file) == 1 && !HasFailure();
    }));
    chmod(dir_.Path().c_str(), 0755);
    EXPECT_TRUE(ReadBytes(path) == old);
    EXPECT_EQ(ReadBytes(backup), "older backup\n");
    EXPECT_EQ(FilesIn(dir_.Path()), 2);
}

TEST_F(TextBufferTest, SaveIntoAReadOnlyDirectoryKeepsTheOriginal) {
    const std::filesystem::path sub = dir_.Path() / "ro";
    std::filesystem::create_directory(sub);
    const std::string path = (sub / "notes.txt").string();
    WriteBytes(path, "keep\n");
    EditedFile& file = Load(path);
    SetText(*file.lines->next, "changed");
    const passwd* nobody = getpwnam("nobody");
    // Run as root, the test hands the file to nobody, with 65534 if there is no such entry;
    // otherwise the current user already owns it. The file itself is then writable, and what stops
    // the save is the directory.
    const uid_t uid = geteuid() == 0 ? (nobody ? nobody->pw_uid : 65534) : geteuid();
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), uid, static_cast<gid_t>(-1)), 0);
    }
    chmod(sub.c_str(), 0555);
    // The child may be another user and needs to pass through the outer directory to reach sub.
    chmod(dir_.Path().c_str(), 0755);
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Root writes into any directory: the save runs as a user for whom permissions hold.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(uid) != 0)) {
            // A separate exit code tells a failed change of user from a wrong save result, which
            // ends with 1; the parent prints the status.
            _exit(3);
        }
        ExpectMessage(" Write error ! ");
        const int result = Save(file);
        _exit(result == 1 && !HasFailure() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Write permission is given back so that the temporary directory can be cleared away.
    chmod(sub.c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), "keep\n");
    EXPECT_EQ(FilesIn(sub), 1);
}

TEST_F(TextBufferTest, RingOrderAndRemoval) {
    for (const char* name : {"a", "b", "c"}) {
        WriteBytes(dir_ / name, "x");
        Load(dir_ / name);
    }
    EditedFile* a = Ring().head;
    EditedFile* b = a->next;
    EditedFile* c = b->next;
    // The ring wraps in both directions, and the files follow in the order of loading.
    EXPECT_EQ(NextFile(c), a);
    EXPECT_EQ(PreviousFile(a), c);
    Ring().current = b;
    // Removing the current file moves current to the next one, or to a remaining file when the
    // last in the list goes; with the last file gone, head and current are null.
    RemoveFile(b);
    EXPECT_EQ(Ring().current, c);
    RemoveFile(c);
    EXPECT_EQ(Ring().current, a);
    RemoveFile(a);
    EXPECT_EQ(Ring().head, nullptr);
    EXPECT_EQ(Ring().current, nullptr);
}

TEST_F(TextBufferTest, StateFileKeepsTheLatestFirstAndEachNameOnce) {
    EditedFile a;
    a.fileName = "/x/a";
    a.cursorColumn = 3;
    a.cursorRow = 4;
    a.lineNumber = 50;
    EditedFile b;
    b.fileName = "/x/b";
    UpdateEditorState(a);
    UpdateEditorState(b);
    a.lineNumber = 60;
    // Saving the state of a again moves its record to the front and replaces it, so there are two
    // records and not three.
    UpdateEditorState(a);
    EXPECT_EQ(ListRecentFiles(), (std::vector<std::string>{"/x/a", "/x/b"}));
    const std::string data = ReadBytes(EditorStatePath());
    ASSERT_EQ(data.size(), 2 * kStateRecordSize);
    EXPECT_EQ(data.substr(0, 4), "/x/a");
    // The record begins with the name and has the line number's low byte at offset 269; 60 rather
    // than 50 shows that the newer values were stored.
    EXPECT_EQ(static_cast<unsigned char>(data[269]), 60);
    EXPECT_EQ(EditorStatePath(), (settings_.Path() / "quilldeck.EST").string());
    EXPECT_FALSE(std::filesystem::exists(EditorStateTemporaryPath()));
    EditedFile found;
    found.fileName = "/x/a";
    EXPECT_TRUE(LookupEditorState(found));
    EXPECT_EQ(found.cursorColumn, 3);
    EXPECT_EQ(found.cursorRow, 4);
    EXPECT_EQ(found.lineNumber, 60);
    // Names are compared with their case, so /x/A is a different file.
    found.fileName = "/x/A";
    EXPECT_FALSE(LookupEditorState(found));
}

TEST_F(TextBufferTest, StateFileCarriesSeventyOlderRecords) {
    std::string data;
    // Each round passes the previous result back in and puts the new record first. Of the 80, the
    // newest and 70 older ones stay: /f79 down to /f9, which makes 71, while /f0 to /f8 drop out.
    for (int i = 0; i < 80; ++i) data = UpdatedEditorState(data, {"/f" + std::to_string(i), 0, 1, i});
    EXPECT_EQ(data.size(), 71 * kStateRecordSize);
    const auto records = ParseEditorState(data, 71);
    EXPECT_EQ(records.front().name, "/f79");
    EXPECT_EQ(records.back().name, "/f9");
}

}  // namespace

namespace {

using namespace editor;

// The same fixture under a second suite name, for loads that are interrupted or show a message.
class TextBufferLoadTest : public TextBufferTest {};

TEST_F(TextBufferLoadTest, EscapeWhileReadingCancelsTheLoad) {
    WriteBytes(dir_ / "a.txt", "data\n");
    // ESC is queued before the load starts, so it is found while the file is being read; the Y for
    // the question that follows is sent once the box is on screen.
    Keys({input::ESC});
    AtNextWait([this] {
        EXPECT_NE(Dump().find("Cancel operation ?"), std::string::npos) << Dump();
        Keys({'Y'});
    });
    std::string name = dir_ / "a.txt";
    EXPECT_EQ(LoadEditedFile(name), LoadResult::Cancelled);
    EXPECT_EQ(Ring().head, nullptr);
}

TEST_F(TextBufferLoadTest, ReadOnlyMessageWithTheOption) {
    const std::string path = dir_ / "ro.txt";
    WriteBytes(path, "x\n");
    chmod(path.c_str(), 0444);
    // With this option set, loading a read-only file shows a message but still succeeds, as the
    // default result expected by Load requires.
    frame::Setup().options[4] = 1;
    ExpectMessage(" File '" + path + "' is readonly ! ");
    Load(path);
    EXPECT_EQ(Text(*Ring().current->lines->next), "x");
}

}  // namespace
