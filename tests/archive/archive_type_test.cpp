// Archive types by extension, the reading of archiver definition files (sections, comments, the
// eight-entry limit, malformed headers, a missing file), and the shipped definitions, which must
// land where they are read and drive the real archivers.
#include "archive/archive_type.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive/readers.hpp"
#include "companions/companion_files.hpp"
#include "frame/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace archive {
namespace {

using Texts = std::vector<std::string>;

// Each test gathers the reader's messages in messages_ through the message sink and compares them
// with the expected ones. Load() writes a definition text to a file in the temporary directory,
// has it read for one archive name and copies out the entries that were filled. The definitions
// themselves stay in the shared object behind Definitions(), so a test can still look at its count
// and refused flags after Load() returns.
class ArchiveTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageSink([this](MessageChannel, const std::string& text) { messages_.push_back(text); });
    }
    // The sink's lambda holds this, so it has to go before the fixture does; a later message would
    // otherwise be written into a destroyed messages_.
    void TearDown() override { SetMessageSink({}); }

    // The definitions for an archive from a definition file of this text.
    Texts Load(const std::string& fileText, const std::string& archive) {
        const std::string file = dir_ / "defs.ase";
        // The unnamed stream is closed at the end of this statement, so the whole text is on disk
        // before the reader opens the file.
        std::ofstream(file, std::ios::binary) << fileText;
        messages_.clear();
        LoadArchiverDefinitionsFrom(file, archive);
        const ArchiverDefinitions& d = Definitions();
        return Texts(d.entries.begin(), d.entries.begin() + static_cast<long>(d.count));
    }

    testsupport::TempDir dir_{"qd-ase"};
    Texts messages_;
};

TEST_F(ArchiveTypeTest, TypeFromTheExtension) {
    struct Case {
        const char* name;
        int type;
        bool unknown;  // "Archive type unknown " is shown
    };
    // No dot gives type 0 silently, and a dot in a directory name does not count. A dot with
    // nothing or an unlisted extension behind it gives 0 with the message.
    const Case cases[] = {
        {"DATA.ZIP", 1, false}, {"ARCH.LZH", 2, false}, {"arch.lha", 2, false},  {"OLD.ZOO", 3, false},
        {"PACK.ARJ", 4, false}, {"x.tar.Zip", 1, false}, {"README", 0, false},  {"DATA.RAR", 0, true},
        {"a.zip.bak", 0, true}, {"/home/a.b/README", 0, false}, {".zip", 1, false}, {"name.", 0, true},
    };
    for (const Case& c : cases) {
        messages_.clear();
        EXPECT_EQ(ArchiveType(c.name), c.type) << c.name;
        EXPECT_EQ(messages_, c.unknown ? Texts{"Archive type unknown "} : Texts{}) << c.name;
    }
}

TEST_F(ArchiveTypeTest, DefinitionSections) {
    const std::string twoSections =
        "# archivers\n"
        "F>ZIP\n"
        "pkzip\n"
        "  pkunzip\n"
        "\n"
        "# a comment inside a section\n"
        "-a\n"
        "F>ARJ LZH LHA\n"
        "arj\n"
        "arj\n"
        "\t a\n";
    struct Case {
        const char* what;
        std::string file;
        const char* archive;
        Texts definitions;
        Texts messages;
    };
    // Ten definition lines: 1 to 8 fill the entries, and 9 and 10 bring one message each.
    const std::string nine = "F>zip\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    // Line numbers in the messages count comments and headers too. A refused line keeps its place
    // as an empty entry, so "-q" stays fourth behind it. The length limit depends on the place: 60
    // characters are refused as third entry, while 199 are kept as first.
    const Case cases[] = {
        {"first section, up to the next header", twoSections, "DATA.ZIP", {"pkzip", "pkunzip", "-a"}, {}},
        {"second section, up to the end", twoSections, "dir/PACK.ARJ", {"arj", "arj", "a"}, {}},
        {"a list entry further on", twoSections, "x.lha", {"arj", "arj", "a"}, {}},
        {"no section applies", twoSections, "x.zoo", {}, {}},
        {"no extension: stop at the first header", "F>ZIP\nzip\n", "README", {}, {}},
        {"ten lines keep eight", nine, "a.ZIP", {"1", "2", "3", "4", "5", "6", "7", "8"},
         {"Maximum 8 Definitions", "Maximum 8 Definitions"}},
        {"malformed header outside a section", "#\nX>foo\nF>zip\nX>bar\n", "a.zip", {"X>bar"},
         {"Error in line 2, 'X>foo'"}},
        {"F> inside a line of the section ends it", "F>zip\nzip\nxF>y\nmore\n", "a.zip", {"zip"}, {}},
        {"the extension anywhere in the list", "F>GZIP TAR\ngzip\n", "a.zip", {"gzip"}, {}},
        {"blanks after the >", "F>   zoo\nzoo\n", "a.zoo", {"zoo"}, {}},
        {"CRLF lines", "F>ZIP\r\nzip\r\nunzip\r\n", "a.zip", {"zip", "unzip"}, {}},
        {"an option too long for its size is refused", "F>zip\nzip\nunzip\n" + std::string(60, 'o') + "\n-q\n", "a.zip",
         {"zip", "unzip", "", "-q"}, {"Error in line 4, '" + std::string(60, 'o') + "'"}},
        {"lines are cut at 199 characters", "F>zip\n" + std::string(250, 'p') + "\n", "a.zip", {std::string(199, 'p')}, {}},
    };
    for (const Case& c : cases) {
        // Load() has to run before the messages are compared, since it clears them and collects
        // those of this case.
        EXPECT_EQ(Load(c.file, c.archive), c.definitions) << c.what;
        EXPECT_EQ(messages_, c.messages) << c.what;
    }
    // Multi-byte characters count once: 49 of "ä" are 98 bytes.
    std::string umlauts;
    // 60 characters of two bytes make 120 bytes; the cuts at 98 and 100 bytes both fall between
    // characters.
    for (int i = 0; i < 60; ++i) umlauts += "\xC3\xA4";
    EXPECT_EQ(Load("F>zip\nzip\nunzip\n" + umlauts.substr(0, 98) + "\n", "a.zip").at(2), umlauts.substr(0, 98));
    EXPECT_FALSE(Definitions().refused[2]);
    messages_.clear();
    // 100 bytes are 50 characters, one more than the accepted 49, so the limit lies exactly
    // between the two loads.
    Load("F>zip\nzip\nunzip\n" + umlauts.substr(0, 100) + "\n", "a.zip");
    EXPECT_TRUE(Definitions().refused[2]);
}

TEST_F(ArchiveTypeTest, MissingFileLeavesTheDefinitionsEmpty) {
    // A successful load comes first, so the count of 0 below shows that a missing file clears
    // earlier definitions.
    Load("F>zip\nzip\n", "a.zip");
    ASSERT_EQ(Definitions().count, 1u);
    const std::string missing = dir_ / "none.ase";
    LoadArchiverDefinitionsFrom(missing, "a.zip");
    EXPECT_EQ(Definitions().count, 0u);
    EXPECT_EQ(Definitions().entries[kPacker], "");
    EXPECT_EQ(messages_, Texts{"File " + missing + " fehlt"});
}

// The shipped file is installed beside the settings file, read from there, and its commands work.
TEST_F(ArchiveTypeTest, ShippedDefinitionsDriveTheArchivers) {
    // The settings path outlives the test and is put back at its end; the checks here are all
    // EXPECT, so a failed one does not return before that.
    const std::string saved = frame::SettingsPath();
    frame::SetSettingsPath(dir_ / "quilldeck.ini");
    frame::InstallMissingCompanions(frame::SettingsPath());
    struct Tool {
        const char* archive;
        const char* needs;
    };
    // needs is the program looked for before packing; null means that no definitions are expected.
    const Tool tools[] = {{"t.zip", "zip"}, {"t.lzh", "lha"}, {"t.lha", "lha"}, {"t.arj", "arj"}, {"t.zoo", nullptr}};
    for (const Tool& tool : tools) {
        LoadArchiverDefinitions(tool.archive);
        const ArchiverDefinitions d = Definitions();
        // Debian has no zoo program: ZOO archives list, but no archiver is defined for them.
        EXPECT_EQ(d.count, tool.needs ? 6u : 0u) << tool.archive;
        EXPECT_TRUE(messages_.empty()) << tool.archive << ": " << (messages_.empty() ? "" : messages_[0]);
        // The definitions are checked above even where the archiver is not installed; only the
        // packing is skipped.
        if (!tool.needs || std::system((std::string("command -v ") + tool.needs + " >/dev/null 2>&1").c_str()) != 0) continue;
        // Pack two files, delete one member, extract the other elsewhere.
        const std::string work = dir_ / (std::string("w-") + tool.archive);
        std::filesystem::create_directories(work + "/out");
        std::ofstream(work + "/keep.txt") << "kept\n";
        std::ofstream(work + "/gone.txt") << "gone\n";
        // The command runs inside where, so members are stored by bare name and extracted there.
        // Input from /dev/null keeps an archiver that asks a question from waiting for the
        // terminal.
        const auto run = [&](const std::string& where, std::size_t program, std::size_t option, const std::string& arg) {
            const std::string command = "cd '" + where + "' && " + d.entries[program] + " " + d.entries[option] + " '" +
                                        work + "/" + tool.archive + "' " + arg + " >/dev/null 2>&1 </dev/null";
            return std::system(command.c_str());
        };
        EXPECT_EQ(run(work, kPacker, kAddOption, "keep.txt"), 0) << tool.archive;
        EXPECT_EQ(run(work, kPacker, kAddOption, "gone.txt"), 0) << tool.archive;
        EXPECT_EQ(run(work, kPacker, kDeleteOption, "gone.txt"), 0) << tool.archive;
        // The exit codes are ignored because gone.txt should no longer be in the archive; the
        // files found in out, which starts empty, decide.
        run(work + "/out", kUnpacker, kExtractOption, "keep.txt");
        run(work + "/out", kUnpacker, kExtractOption, "gone.txt");
        std::ifstream kept(work + "/out/keep.txt");
        std::string line;
        EXPECT_TRUE(std::getline(kept, line) && line == "kept") << tool.archive;
        EXPECT_FALSE(std::filesystem::exists(work + "/out/gone.txt")) << tool.archive;
    }
    LoadArchiverDefinitions("t.zip");
    EXPECT_EQ(Definitions().entries[kPacker], "zip");
    EXPECT_EQ(Definitions().entries[kUnpacker], "unzip");
    frame::SetSettingsPath(saved);
}

}  // namespace
}  // namespace archive
