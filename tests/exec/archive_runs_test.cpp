// The archiver runs with archives made by the real Debian tools (zip, lha, arj): files packed,
// members unpacked into a private directory that is gone afterwards, deleted, a whole archive
// unpacked, hostile names quoted, unsafe members refused before anything runs, the archive panel's
// commands on unpacked members (edit and put back, copy, view, print, text search, execute),
// archives left as they were when an update fails, and selections packed or deleted on one copy.
#include "exec/archive_runs.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "companions/companion_files.hpp"
#include "exec/command_run.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace exec {
namespace {

using namespace input;
namespace fs = std::filesystem;

bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Tool {
    const char* archive;
    const char* program;
    bool pathsInNames;  // the lister names members with their directories
};
constexpr Tool kTools[] = {{"t.zip", "zip", true}, {"t.lzh", "lha", true}, {"t.arj", "arj", false}};

class ArchiveRunsTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = platform::CurrentDirectory();
        frame::Setup() = frame::SetupRecord{};
        for (auto& option : frame::Setup().options) option = 0;
        frame::SetSettingsPath(settings_ / "quilldeck.SET");
        frame::InstallMissingCompanions(settings_ / "quilldeck.SET");
        dir_.Directory("docs");
        std::ofstream(dir_ / "readme.txt") << "readme\n";
        std::ofstream(dir_ / "docs/inner.txt") << "inner\n";
        std::ofstream(dir_ / "-dash.txt") << "dash\n";
        std::ofstream(dir_ / "x;touch P;'y.txt") << "hostile\n";
        platform::SetCurrentDirectory(dir_.Path().string());
    }
    void TearDown() override {
        platform::SetCurrentDirectory(saved_);
        SetInternalEditor(nullptr);
        ScreenTest::TearDown();
    }
    // Answers the next message box, which must hold this text.
    void ExpectBox(const std::string& text) {
        AtNextWait([this, text] {
            EXPECT_NE(Dump().find(text), std::string::npos) << "no box with " << text << "\n" << Dump();
            Keys({ESC});
        });
    }
    bool Pack(const Tool& tool) {
        const std::string archive = dir_ / tool.archive;
        for (const char* file : {"readme.txt", "docs/inner.txt", "-dash.txt", "x;touch P;'y.txt"}) {
            if (!AddToArchive(archive, file)) return false;
        }
        return fs::exists(archive);
    }

    // Runs an archive panel on the archive, one step each time the program waits for a key.
    void RunArchivePanel(const std::string& archive, std::vector<std::function<void()>> steps) {
        std::size_t step = 0;
        Console().OnStarved([&] {
            if (step >= steps.size()) {
                ADD_FAILURE() << Dump();
                Keys({ESC});
                return;
            }
            steps[step++]();
        });
        (void)frame::OpenArchivePanel(frame::kInitialRunMode, 0, archive);
        Console().OnStarved(nullptr);
        EXPECT_EQ(step, steps.size()) << "the panel ended before every step ran";
    }
    // Runs the body once for each archiver the machine has, with the path of its archive in the
    // test directory; a fatal failure ends the loop.
    void ForEachTool(const std::function<void(const Tool&, const std::string&)>& body) {
        for (const Tool& tool : kTools) {
            if (!HaveTool(tool.program)) continue;
            SCOPED_TRACE(tool.archive);
            body(tool, dir_ / tool.archive);
            if (HasFatalFailure()) return;
        }
    }
    // The keys from the top of a packed archive's panel to inner.txt: zip and lha list the
    // directory "docs" first, arj the file names alone ("-dash.txt", "inner.txt", ...).
    std::vector<std::function<void()>> ToInner(const Tool& tool, std::vector<int> keys) {
        keys.insert(keys.begin(), tool.pathsInNames ? 1 : 2, DOWN);
        const auto press = [this, keys] {
            for (int key : keys) Keys({key});
        };
        if (!tool.pathsInNames) return {press};
        return {[this] { Keys({DOWN, RETURN}); }, press};
    }
    // File menu entries: F9 opens the first menu, the second is " ^File".
    static std::vector<int> FileMenu(int hotKey) { return {F9, RIGHT, hotKey}; }
    // The hidden names in the archive's directory: what a packing run may have left behind.
    std::vector<std::string> HiddenNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.') names.push_back(name);
        }
        return names;
    }

    testsupport::TempDir dir_{"qd-arc"};
    testsupport::TempDir settings_{"qd-arc-settings"};
    std::string saved_;
};

// TMP pointed at a directory of the test's own while it lives.
class ScopedTmp {
  public:
    ScopedTmp() {
        const char* before = std::getenv("TMP");
        had_ = before != nullptr;
        if (had_) before_ = before;
        setenv("TMP", dir_.Path().c_str(), 1);
    }
    ~ScopedTmp() {
        if (had_) {
            setenv("TMP", before_.c_str(), 1);
        } else {
            unsetenv("TMP");
        }
    }
    const fs::path& Path() const { return dir_.Path(); }

  private:
    testsupport::TempDir dir_{"qd-arc-tmp"};
    std::string before_;
    bool had_ = false;
};

TEST_F(ArchiveRunsTest, PackUnpackAndDeleteWithTheRealArchivers) {
    ForEachTool([&](const Tool& tool, const std::string& archive) {
        ASSERT_TRUE(Pack(tool));
        std::string privateDirectory;
        {
            ExtractedMember member;
            ASSERT_TRUE(ExtractMember(archive, tool.pathsInNames ? "docs/inner.txt" : "inner.txt", member));
            EXPECT_EQ(Contents(member.Path()), "inner\n");
            privateDirectory = member.Directory();
            EXPECT_NE(privateDirectory.find("qd-member-"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(privateDirectory)) << "the private directory stays";
        {
            ExtractedMember member;
            ASSERT_TRUE(ExtractMember(archive, "x;touch P;'y.txt", member));
            EXPECT_EQ(Contents(member.Path()), "hostile\n");
        }
        EXPECT_FALSE(fs::exists(dir_ / "P"));
        // The whole archive into another directory.
        const std::string out = dir_ / (std::string("out-") + tool.program);
        fs::create_directory(out);
        ASSERT_TRUE(ExtractArchive(archive, out));
        EXPECT_EQ(Contents(out + "/docs/inner.txt"), "inner\n");
        EXPECT_EQ(Contents(out + "/-dash.txt"), "dash\n");
        // A deleted member cannot be unpacked any more.
        ASSERT_TRUE(DeleteFromArchive(archive, "readme.txt"));
        ExpectBox("Error extracting file readme.txt ");
        ExtractedMember gone;
        EXPECT_FALSE(ExtractMember(archive, "readme.txt", gone));
        EXPECT_EQ(platform::CurrentDirectory(), dir_.Path().string());
    });
}

TEST_F(ArchiveRunsTest, UnsafeMembersAreRefusedBeforeAnythingRuns) {
    // No archiver is needed to refuse: the names never reach one.
    for (const std::string name : {"../../x", "/etc/x", "docs/../../x", "-rf"}) {
        ExpectBox(" Unsafe member name '" + name + "' ! ");
        ExtractedMember member;
        EXPECT_FALSE(ExtractMember(dir_ / "t.zip", name, member));
        ExpectBox(" Unsafe member name '" + name + "' ! ");
        EXPECT_FALSE(DeleteFromArchive(dir_ / "t.zip", name));
    }
    // arj would delete every match of a wildcard.
    ExpectBox(" Unsafe member name 'a*b' ! ");
    EXPECT_FALSE(DeleteFromArchive(dir_ / "t.arj", "a*b"));
}

TEST_F(ArchiveRunsTest, ZipWildcardsInNamesAreTakenLiterally) {
    if (!HaveTool("zip")) GTEST_SKIP() << "no zip";
    std::ofstream(dir_ / "a*b") << "star\n";
    std::ofstream(dir_ / "aXb") << "plain\n";
    const std::string archive = dir_ / "w.zip";
    ASSERT_TRUE(AddToArchive(archive, "a*b"));
    ASSERT_TRUE(AddToArchive(archive, "aXb"));
    ASSERT_TRUE(DeleteFromArchive(archive, "a*b"));
    ExtractedMember kept;
    ASSERT_TRUE(ExtractMember(archive, "aXb", kept));
    EXPECT_EQ(Contents(kept.Path()), "plain\n");
}

TEST_F(ArchiveRunsTest, ZooHasNoArchiverAndATooLongOptionLeavesTheRunUndefined) {
    ExpectBox("No archiver defined for ");
    EXPECT_FALSE(AddToArchive(dir_ / "t.zoo", "readme.txt"));
    std::ofstream(settings_ / "quilldeck.ase") << "F>ZIP\nzip\nunzip\n" << std::string(60, 'o') << "\n-q -d\n-o -qq\n";
    // The reader reports the line, the run that needs it says that nothing is defined.
    AtNextWait([this] {
        EXPECT_NE(Dump().find("Error in line 4"), std::string::npos) << Dump();
        Keys({ESC});
        ExpectBox("No archiver defined for ");
    });
    EXPECT_FALSE(AddToArchive(dir_ / "t.zip", "readme.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "t.zip"));
}

TEST_F(ArchiveRunsTest, AMemberEditedInAnArchivePanelGoesBackIntoTheArchive) {
    ForEachTool([&](const Tool& tool, const std::string&) {
        ASSERT_TRUE(Pack(tool));
        static std::string edited;
        SetInternalEditor([](const std::string& path) {
            edited = path;
            std::ofstream(path, std::ios::app) << "more\n";
        });
        const bool paths = tool.pathsInNames;
        // zip and lha list the directory "docs" first, arj the file names alone: "-dash.txt",
        // "inner.txt", ...
        std::vector<std::vector<int>> steps;
        if (paths) steps.push_back({DOWN, RETURN});
        steps.push_back(paths ? std::vector<int>{DOWN, F4} : std::vector<int>{DOWN, DOWN, F4});
        steps.push_back({'y'});
        steps.push_back({ESC});
        std::size_t step = 0;
        Console().OnStarved([&] {
            if (step == steps.size() - 2) {
                EXPECT_NE(Dump().find(" Put '"), std::string::npos) << Dump();
            }
            if (step >= steps.size()) {
                ADD_FAILURE() << Dump();
                Keys({ESC});
                return;
            }
            for (int key : steps[step]) Keys({key});
            ++step;
        });
        edited.clear();
        (void)frame::OpenArchivePanel(frame::kInitialRunMode, 0, tool.archive);
        Console().OnStarved(nullptr);
        EXPECT_FALSE(edited.empty());
        ExtractedMember again;
        ASSERT_TRUE(ExtractMember(dir_ / tool.archive, paths ? "docs/inner.txt" : "inner.txt", again));
        EXPECT_EQ(Contents(again.Path()), "inner\nmore\n");
        fs::remove(dir_ / tool.archive);
    });
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

TEST_F(ArchiveRunsTest, F5CopiesAMemberOutOfAnArchivePanel) {
    if (!HaveTool("zip")) GTEST_SKIP() << "no zip";
    ASSERT_TRUE(Pack(kTools[0]));
    const std::string out = dir_ / "copies";
    fs::create_directory(out);
    // A typed relative destination is taken from the panel's directory, as the full one is.
    for (const std::string& typed : {out, std::string("copies")}) {
        SCOPED_TRACE(typed);
        std::vector<std::function<void()>> steps = ToInner(kTools[0], {F5});
        steps.push_back([&] {
            EXPECT_NE(Dump().find("Destination :"), std::string::npos) << Dump();
            Type(typed);
            Keys({RETURN});
        });
        steps.push_back([&] {
            EXPECT_NE(Dump().find("New name :"), std::string::npos) << Dump();
            Keys({RETURN});
        });
        steps.push_back([&] { Keys({ESC}); });
        RunArchivePanel("t.zip", steps);
        EXPECT_EQ(Contents(out + "/inner.txt"), "inner\n");
        EXPECT_EQ(platform::CurrentDirectory(), dir_.Path().string());
        fs::remove(out + "/inner.txt");
    }
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

TEST_F(ArchiveRunsTest, AnArchiveNamedByAPathOpensFromItsOwnDirectory) {
    if (!HaveTool("zip")) GTEST_SKIP() << "no zip";
    ASSERT_TRUE(Pack(kTools[0]));
    fs::create_directory(dir_ / "sub");
    fs::rename(dir_ / "t.zip", dir_ / "sub/t.zip");
    // A global list names its entries by relative paths; an absolute name comes the same way.
    for (const std::string& name : {std::string("sub/t.zip"), dir_ / "sub/t.zip"}) {
        SCOPED_TRACE(name);
        bool shown = false;
        std::vector<std::function<void()>> steps = ToInner(kTools[0], {F3});
        steps.push_back([&] {
            shown = Dump().find("/docs/inner.txt") != std::string::npos && Shows(0, 1, {"inner "});
            Keys({ESC});
        });
        steps.push_back([&] { Keys({ESC}); });
        RunArchivePanel(name, steps);
        EXPECT_TRUE(shown);
        ASSERT_EQ(platform::SetCurrentDirectory(dir_.Path().string()), platform::OsError::NoError);
    }
}

TEST_F(ArchiveRunsTest, F3ShowsAMemberInTheViewerAndLeavesNoTemporaryFiles) {
    if (!HaveTool("zip")) GTEST_SKIP() << "no zip";
    ASSERT_TRUE(Pack(kTools[0]));
    ScopedTmp temporary;
    bool shown = false;
    std::vector<std::function<void()>> steps = ToInner(kTools[0], {F3});
    steps.push_back([&] {
        // The viewer's title names the unpacked copy; its first row is the member's text.
        shown = Dump().find("/docs/inner.txt") != std::string::npos && Shows(0, 1, {"inner "});
        EXPECT_FALSE(fs::is_empty(temporary.Path())) << "the member is unpacked while it is shown";
        Keys({ESC});
    });
    steps.push_back([&] { Keys({ESC}); });
    RunArchivePanel("t.zip", steps);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(fs::is_empty(temporary.Path())) << "the private directory stays";
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

TEST_F(ArchiveRunsTest, PrintAndTextSearchWorkOnTheUnpackedMember) {
    const std::string printed = dir_ / "printed";
    setenv("QD_LPT1", printed.c_str(), 1);
    frame::Setup().printerPort = 1;
    ForEachTool([&](const Tool& tool, const std::string&) {
        ASSERT_TRUE(Pack(tool));
        ScopedTmp temporary;
        fs::remove(printed);
        std::vector<std::function<void()>> steps = ToInner(tool, {CTRL_F9});
        steps.push_back([&] {
            EXPECT_NE(Dump().find("Print 'inner.txt' ? "), std::string::npos) << Dump();
            Keys({'y'});
        });
        // The search text first; the viewer then stands on the match inside the member.
        steps.push_back([&] {
            for (int key : FileMenu('t')) Keys({key});
        });
        steps.push_back([&] {
            EXPECT_NE(Dump().find(" Define Textsearch "), std::string::npos) << Dump();
            Keys({ALT_D});
            Type("nne");
            Keys({RETURN});
        });
        steps.push_back([&] {
            EXPECT_NE(Dump().find("inner.txt"), std::string::npos) << Dump();
            EXPECT_TRUE(Shows(0, 1, {"inner "})) << Dump();
            Keys({ESC});
        });
        steps.push_back([&] {
            EXPECT_EQ(Dump().find("not found"), std::string::npos) << Dump();
            for (int key : FileMenu('t')) Keys({key});
        });
        steps.push_back([&] {
            Keys({ALT_D});
            Type("absent");
            Keys({RETURN});
        });
        steps.push_back([&] {
            EXPECT_NE(Dump().find("String 'absent' not found ! "), std::string::npos) << Dump();
            Keys({ESC});
        });
        steps.push_back([&] { Keys({ESC}); });
        RunArchivePanel(tool.archive, steps);
        EXPECT_EQ(Contents(printed), "inner\n\f");
        EXPECT_TRUE(fs::is_empty(temporary.Path())) << "the private directory stays";
        fs::remove(dir_ / tool.archive);
    });
    unsetenv("QD_LPT1");
}

TEST_F(ArchiveRunsTest, XRunsTheUnpackedMemberAndRemovesItAfterwards) {
    if (!HaveTool("zip")) GTEST_SKIP() << "no zip";
    std::ofstream(dir_ / "run.sh") << "#!/bin/sh\nprintf '%s' \"$0\" > ran.txt\n";
    fs::permissions(dir_ / "run.sh", fs::perms::owner_all);
    ASSERT_TRUE(AddToArchive(dir_ / "r.zip", "run.sh"));
    fs::remove(dir_ / "run.sh");
    ScopedTmp temporary;
    RunArchivePanel("r.zip", {[this] { Keys({DOWN, F9, RIGHT, 'x'}); }, [this] { Keys({ESC}); }});
    // It ran from the private directory, in the panel's directory, and its copy is gone.
    const std::string ran = Contents(dir_ / "ran.txt");
    EXPECT_EQ(ran.rfind(temporary.Path().string() + "/qd-member-", 0), 0u) << ran;
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_TRUE(fs::is_empty(temporary.Path()));
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

std::string RandomBytes(std::size_t count) {
    std::mt19937 generator(7);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

class ArchiveUpdateTest : public ArchiveRunsTest {
  protected:
    void SetUp() override {
        ArchiveRunsTest::SetUp();
        if (!HaveTool("zip")) GTEST_SKIP() << "no zip";
        archive_ = dir_ / "t.zip";
        ASSERT_TRUE(Pack(kTools[0]));
        std::ofstream(dir_ / "new.txt") << "new\n";
        before_ = Contents(archive_);
    }
    // Packing programs of the definitions in place of zip (the unpacker stays unzip).
    void UsePacker(const std::string& packer) {
        std::ofstream(settings_ / "quilldeck.ase") << "F>ZIP\n" << packer << "\nunzip\n-q\n-q -d\n-o -qq\n";
    }
    // Adding and deleting both fail with the message and leave the archive as it was.
    void ExpectBothRefused(const std::string& message) {
        SCOPED_TRACE(message);
        ExpectBox(message);
        EXPECT_FALSE(AddToArchive(archive_, "new.txt"));
        ExpectBox(message);
        EXPECT_FALSE(DeleteFromArchive(archive_, "readme.txt"));
        EXPECT_EQ(Contents(archive_), before_);
        EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    }

    std::string archive_;
    std::string before_;
};

TEST_F(ArchiveUpdateTest, AFailingArchiverLeavesTheArchiveAsItWas) {
    // Success first: the archive is replaced, keeps its permission bits, and nothing hidden stays.
    fs::permissions(archive_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(AddToArchive(archive_, "new.txt"));
    EXPECT_NE(Contents(archive_), before_);
    EXPECT_EQ(fs::status(archive_).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    before_ = Contents(archive_);
    UsePacker("false");
    ExpectBothRefused(" Archiver error 1 : " + archive_ + " unchanged ");
    // One that ruins the file it works on before it fails.
    UsePacker("sh -c 'printf ruined > \"$2\"; exit 3' sh");
    ExpectBothRefused(" Archiver error 3 : " + archive_ + " unchanged ");
}

TEST_F(ArchiveUpdateTest, AnArchiveChangedWhileTheArchiverRanIsNotOverwritten) {
    // The archiver succeeds, but meanwhile another program appends to the archive itself.
    UsePacker("sh -c 'a=\"$2\"; printf more >> \"${a%/*/*}/${a##*/}\"; exec zip \"$@\"' sh");
    ExpectBox(" " + archive_ + " changed while the archiver ran : left unchanged ");
    EXPECT_FALSE(AddToArchive(archive_, "new.txt"));
    EXPECT_EQ(Contents(archive_), before_ + "more");
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
}

TEST_F(ArchiveUpdateTest, AVanishedArchiveIsNotMadeAgain) {
    fs::remove(archive_);
    for (int run = 0; run < 2; ++run) {
        ExpectBox(" Cannot update " + archive_ + " : No such file or directory ");
        EXPECT_FALSE(run == 0 ? DeleteFromArchive(archive_, "readme.txt") : AddToArchive(archive_, "new.txt", true));
        EXPECT_FALSE(fs::exists(archive_));
    }
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    // Without mustExist the archive is made new, in one step.
    ASSERT_TRUE(AddToArchive(archive_, "new.txt"));
    ExtractedMember member;
    ASSERT_TRUE(ExtractMember(archive_, "new.txt", member));
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
}

TEST_F(ArchiveUpdateTest, AReadOnlyArchiveDirectoryIsReported) {
    const std::string place = dir_ / "ro";
    fs::create_directory(place);
    const bool mounted = geteuid() == 0 && mount("qd-test", place.c_str(), "tmpfs", 0, "size=4m") == 0;
    if (!mounted && geteuid() == 0) GTEST_SKIP() << "no mount possible and root ignores permissions";
    fs::copy_file(archive_, place + "/t.zip");
    archive_ = place + "/t.zip";
    if (mounted) {
        ASSERT_EQ(mount(nullptr, place.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        fs::permissions(place, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ExpectBothRefused(std::string(" Cannot update ") + archive_ + " : " +
                      (mounted ? "Read-only file system" : "Permission denied"));
    if (mounted) umount2(place.c_str(), MNT_DETACH);
}

TEST_F(ArchiveUpdateTest, AFullDiskLeavesTheArchiveAsItWas) {
    // A big member makes the archive larger than the limit allows to copy, a small one the copy
    // possible but the archiver's output too big.
    std::ofstream(dir_ / "big.bin") << RandomBytes(40000);
    ASSERT_TRUE(AddToArchive(archive_, "big.bin"));
    before_ = Contents(archive_);
    std::ofstream(dir_ / "new.txt") << RandomBytes(20000);
    struct Case {
        rlim_t limit;
        std::string message;
    };
    const Case cases[] = {{20000, " Cannot update " + archive_ + " : File too large "},
                          {before_.size() + 1000, " Archiver error "}};
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        struct rlimit limited = saved;
        limited.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        ExpectBox(c.message);
        const bool added = AddToArchive(archive_, "new.txt");
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(added);
        EXPECT_EQ(Contents(archive_), before_);
        EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    }
    sigaction(SIGXFSZ, &previous, nullptr);
}

TEST_F(ArchiveUpdateTest, AnEditThatCannotGoBackStaysOnDisk) {
    ScopedTmp temporary;
    SetInternalEditor([](const std::string& path) { std::ofstream(path, std::ios::app) << "edited\n"; });
    std::vector<std::function<void()>> steps = ToInner(kTools[0], {F4});
    steps.push_back([&] {
        EXPECT_NE(Dump().find(" Put 'docs/inner.txt' back into the archive ? "), std::string::npos) << Dump();
        fs::remove(archive_);
        Keys({'y'});
    });
    steps.push_back([&] {
        EXPECT_NE(Dump().find(" Cannot update "), std::string::npos) << Dump();
        Keys({ESC});
    });
    steps.push_back([&] {
        EXPECT_NE(Dump().find(" The edited file stays in " + temporary.Path().string()), std::string::npos) << Dump();
        Keys({ESC});
    });
    steps.push_back([&] { Keys({ESC}); });
    RunArchivePanel("t.zip", steps);
    std::vector<std::string> kept;
    for (const auto& entry : fs::recursive_directory_iterator(temporary.Path())) {
        if (entry.is_regular_file()) kept.push_back(Contents(entry.path()));
    }
    EXPECT_EQ(kept, std::vector<std::string>{"inner\nedited\n"});
    EXPECT_FALSE(fs::exists(archive_));
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

TEST_F(ArchiveUpdateTest, AnArchiveReachedThroughALinkIsUpdatedWhereItLies) {
    const std::string link = dir_ / "link.zip";
    fs::create_symlink(archive_, link);
    ASSERT_TRUE(AddToArchive(link, "new.txt"));
    EXPECT_TRUE(fs::is_symlink(link));
    ExtractedMember member;
    ASSERT_TRUE(ExtractMember(archive_, "new.txt", member));
    EXPECT_EQ(Contents(member.Path()), "new\n");
    EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
}

}  // namespace
}  // namespace exec

namespace exec {
namespace {

// The real archivers behind wrappers of the same names early on PATH: each run writes the path of
// the file it works on (the copy in the hidden directory beside the archive) into a log, and a run
// that is given the name failOn ruins that file and fails with 2.
class ArchiveBatchTest : public ArchiveRunsTest {
  protected:
    void SetUp() override {
        ArchiveRunsTest::SetUp();
        const char* path = std::getenv("PATH");
        path_ = path ? path : "";
        setenv("PATH", (bin_.Path().string() + ":" + path_).c_str(), 1);
        for (const char* file : {"a.txt", "b.txt", "c.txt"}) std::ofstream(dir_ / file) << file << "\n";
        Wrap("");
    }
    void TearDown() override {
        setenv("PATH", path_.c_str(), 1);
        ArchiveRunsTest::TearDown();
    }
    void Wrap(const std::string& failOn) {
        for (const Tool& tool : kTools) {
            const std::string real = std::string("/usr/bin/") + tool.program;
            const std::string wrapper = bin_ / tool.program;
            std::ofstream(wrapper) << "#!/bin/sh\n"
                                   << "for a; do case $a in */.*.qd*/*) copy=$a;; esac; done\n"
                                   << "[ -n \"$copy\" ] && printf '%s\\n' \"$copy\" >> '" << log_ << "'\n"
                                   << "for a; do if [ \"$a\" = '" << failOn << "' ]; then printf ruined > \"$copy\"; exit 2; fi; done\n"
                                   << "exec " << real << " \"$@\"\n";
            fs::permissions(wrapper, fs::perms::owner_all);
        }
    }
    // The files the archiver worked on since the last call, one line per run.
    std::vector<std::string> Runs() {
        std::vector<std::string> runs;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) runs.push_back(line);
        fs::remove(log_);
        return runs;
    }
    static bool OneCopy(const std::vector<std::string>& runs, std::size_t count) {
        return runs.size() == count && !runs.front().empty() &&
               std::count(runs.begin(), runs.end(), runs.front()) == static_cast<long>(count);
    }
    // The files a.txt, b.txt and c.txt hold their own names.
    bool Holds(const std::string& archive, const std::string& member, const std::string& text = "") {
        ExtractedMember out;
        return ExtractMember(archive, member, out) && Contents(out.Path()) == (text.empty() ? member : text) + "\n";
    }

    testsupport::TempDir bin_{"qd-arc-bin"};
    std::string log_ = bin_ / "runs.log";
    std::string path_;
};

TEST_F(ArchiveBatchTest, SeveralFilesAndMembersTakeOneCopyOfTheArchive) {
    ForEachTool([&](const Tool& tool, const std::string& archive) {
        ASSERT_TRUE(Pack(tool));
        (void)Runs();
        ASSERT_TRUE(AddFilesToArchive(archive, {"a.txt", "b.txt", "c.txt"}));
        EXPECT_TRUE(OneCopy(Runs(), 3));
        for (const char* file : {"a.txt", "b.txt", "c.txt"}) EXPECT_TRUE(Holds(archive, file)) << file;
        ASSERT_TRUE(DeleteMembersFromArchive(archive, {"a.txt", "c.txt"}));
        EXPECT_TRUE(OneCopy(Runs(), 2));
        ExpectBox("Error extracting file a.txt ");
        EXPECT_FALSE(Holds(archive, "a.txt"));
        EXPECT_TRUE(Holds(archive, "b.txt"));
        EXPECT_TRUE(Holds(archive, "readme.txt", "readme"));
        EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    });
}

TEST_F(ArchiveBatchTest, AFailureOnTheSecondNameLeavesTheArchiveAsItWas) {
    ForEachTool([&](const Tool& tool, const std::string& archive) {
        ASSERT_TRUE(Pack(tool));
        ASSERT_TRUE(AddToArchive(archive, "b.txt"));
        const std::string before = Contents(archive);
        (void)Runs();
        Wrap("b.txt");
        // The first run succeeded on the copy, the second ruined it; the third never runs.
        ExpectBox(" Archiver error 2 with b.txt : " + archive + " unchanged ");
        EXPECT_FALSE(AddFilesToArchive(archive, {"a.txt", "b.txt", "c.txt"}));
        EXPECT_TRUE(OneCopy(Runs(), 2));
        EXPECT_EQ(Contents(archive), before);
        ExpectBox(" Archiver error 2 with b.txt : " + archive + " unchanged ");
        EXPECT_FALSE(DeleteMembersFromArchive(archive, {"readme.txt", "b.txt", "x;touch P;'y.txt"}));
        EXPECT_TRUE(OneCopy(Runs(), 2));
        EXPECT_EQ(Contents(archive), before);
        // A file that vanished after it was selected: zip and arj fail on it (lha passes it over).
        Wrap("");
        if (std::string(tool.program) != "lha") {
            ExpectBox(" with gone.txt : " + archive + " unchanged ");
            EXPECT_FALSE(AddFilesToArchive(archive, {"a.txt", "gone.txt"}));
            EXPECT_EQ(Contents(archive), before);
        }
        // A refused name among the members stops the command before anything runs.
        ExpectBox(" Unsafe member name '-dash.txt' ! ");
        (void)Runs();
        EXPECT_FALSE(DeleteMembersFromArchive(archive, {"readme.txt", "-dash.txt"}));
        EXPECT_EQ(Runs(), std::vector<std::string>{});
        EXPECT_EQ(Contents(archive), before);
        EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    });
}

// Deleting every member succeeds: zip and lha keep an empty archive, arj removes the file.
TEST_F(ArchiveBatchTest, DeletingEveryMemberEmptiesTheArchive) {
    ForEachTool([&](const Tool&, const std::string& archive) {
        ASSERT_TRUE(AddFilesToArchive(archive, {"a.txt", "b.txt"}));
        EXPECT_TRUE(DeleteMembersFromArchive(archive, {"a.txt", "b.txt"}));
        if (fs::exists(archive)) {
            ExpectBox("Error extracting file a.txt ");
            EXPECT_FALSE(Holds(archive, "a.txt"));
        }
        EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    });
}

// The other list of the archive's directory is read again after a member went: here arj removed
// the emptied archive, and neither list shows it any more.
TEST_F(ArchiveBatchTest, TheOtherListFollowsTheArchiveChange) {
    if (!HaveTool("arj")) GTEST_SKIP() << "no arj";
    dir_.Directory("two");
    platform::SetCurrentDirectory(dir_ / "two");
    fs::copy_file(dir_ / "a.txt", dir_ / "two/a.txt");
    ASSERT_TRUE(AddFilesToArchive(dir_ / "two/e.arj", {"a.txt"}));
    fs::remove(dir_ / "two/a.txt");
    std::string left = dir_ / "two";
    std::string right = left;
    frame::Setup().panelLayout = 3;
    std::vector<std::function<void()>> steps = {
        [this] {
            EXPECT_NE(Dump().find("e       .arj"), std::string::npos) << Dump();
            Keys({DOWN, RETURN});
        },
        [this] { Keys({DOWN, F8}); },
        [this] {
            EXPECT_NE(Dump().find(" Delete ' a.txt ' ? "), std::string::npos) << Dump();
            Keys({'y'});
        },
        [this] {
            EXPECT_EQ(Dump().find("e       .arj"), std::string::npos) << "inside the archive panel\n" << Dump();
            Keys({ESC});
        },
        [this] {
            EXPECT_EQ(Dump().find("e       .arj"), std::string::npos) << Dump();
            Keys({ESC});
        },
    };
    std::size_t step = 0;
    Console().OnStarved([&] {
        if (step < steps.size()) return steps[step++]();
        ADD_FAILURE() << Dump();
        Keys({ESC});
    });
    (void)frame::PanelRun(frame::kInitialRunMode, 3, &left, &right);
    Console().OnStarved(nullptr);
    EXPECT_EQ(step, steps.size());
    EXPECT_FALSE(fs::exists(dir_ / "two/e.arj"));
}

// The archive among the files to pack (a selection of the whole directory) never goes into itself.
TEST_F(ArchiveBatchTest, TheArchiveIsNeverPackedIntoItself) {
    ForEachTool([&](const Tool& tool, const std::string& archive) {
        ASSERT_TRUE(Pack(tool));
        (void)Runs();
        ASSERT_TRUE(AddFilesToArchive(archive, {"a.txt", tool.archive, "b.txt"}));
        EXPECT_TRUE(OneCopy(Runs(), 2));
        EXPECT_TRUE(Holds(archive, "a.txt"));
        EXPECT_TRUE(Holds(archive, "b.txt"));
        ExpectBox(std::string("Error extracting file ") + tool.archive);
        ExtractedMember inner;
        EXPECT_FALSE(ExtractMember(archive, tool.archive, inner));
        EXPECT_EQ(HiddenNames(), std::vector<std::string>{});
    });
}

TEST_F(ArchiveBatchTest, TheSelectedFilesGoIntoTheArchiveAndSelectedMembersOutOfIt) {
    if (!HaveTool("zip")) GTEST_SKIP() << "no zip";
    // A directory of three files: "..", a.txt, b.txt, c.txt; all three selected, then packed.
    dir_.Directory("pick");
    for (const char* file : {"a.txt", "b.txt", "c.txt"}) fs::copy_file(dir_ / file, dir_ / (std::string("pick/") + file));
    std::string left = dir_ / "pick";
    std::string right = dir_.Path().string();
    frame::Setup().panelLayout = 3;
    std::vector<std::function<void()>> steps = {
        [this] { Keys({DOWN, INS, INS, INS, frame::keys::ALT_F5}); },
        [this] {
            EXPECT_NE(Dump().find("< Select Files >"), std::string::npos) << Dump();
            Keys({'s'});
        },
        [this] {
            EXPECT_NE(Dump().find("Archivname :"), std::string::npos) << Dump();
            Keys({RETURN});
        },
        [this] { Keys({ESC}); },
        [this] { Keys({'y'}); },
    };
    std::size_t step = 0;
    Console().OnStarved([&] {
        if (step < steps.size()) return steps[step++]();
        ADD_FAILURE() << Dump();
        Keys({ESC});
    });
    (void)frame::PanelRun(frame::kInitialRunMode, 3, &left, &right);
    Console().OnStarved(nullptr);
    const std::string archive = dir_ / "pick/ZB.ZIP";
    EXPECT_TRUE(OneCopy(Runs(), 3));
    for (const char* file : {"a.txt", "b.txt", "c.txt"}) EXPECT_TRUE(Holds(archive, file)) << file;

    // In the archive panel: "..", a.txt, b.txt, c.txt; the first two selected and deleted.
    platform::SetCurrentDirectory(left);
    RunArchivePanel("ZB.ZIP", {[this] { Keys({DOWN, INS, INS, F8}); },
                              [this] {
                                  EXPECT_NE(Dump().find(" Delete ' all selected Files ' ? "), std::string::npos) << Dump();
                                  Keys({'y'});
                              },
                              [this] { Keys({ESC}); }});
    EXPECT_TRUE(OneCopy(Runs(), 2));
    EXPECT_TRUE(Holds(archive, "c.txt"));
    ExpectBox("Error extracting file b.txt ");
    EXPECT_FALSE(Holds(archive, "b.txt"));
}

}  // namespace
}  // namespace exec
