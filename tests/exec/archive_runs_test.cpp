// The archiver runs with archives made by the real Debian tools (zip, lha, arj): files packed,
// members unpacked into a private directory that is gone afterwards, deleted, a whole archive
// unpacked, hostile names quoted, unsafe members refused before anything runs, and an edited
// member put back from an archive panel.
#include "exec/archive_runs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "companions/companion_files.hpp"
#include "exec/command_run.hpp"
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
    for (const Tool& tool : kTools) {
        if (!HaveTool(tool.program)) continue;
        SCOPED_TRACE(tool.archive);
        const std::string archive = dir_ / tool.archive;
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
    }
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
    for (const Tool& tool : kTools) {
        if (!HaveTool(tool.program)) continue;
        SCOPED_TRACE(tool.archive);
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
    }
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
    for (const Tool& tool : kTools) {
        if (!HaveTool(tool.program)) continue;
        SCOPED_TRACE(tool.archive);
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
    }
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
