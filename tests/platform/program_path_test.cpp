/*
 * Checks how the program name is cut out of a command line and how that name is then looked up.
 * The first test hands command strings straight to the word splitter. The fixture fills two
 * temporary directories and points PATH at them, so that the lookups meet known files. PATH
 * belongs to the whole process, so it is saved before the change and put back after each test.
 */
#include "platform/program_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace {

using platform::FindProgram;
using platform::FirstCommandWord;

TEST(ProgramPath, TheFirstWordAsTheShellSplitsIt) {
    struct Case {
        const char* command;
        const char* word;
    };
    const Case cases[] = {
        {"vim -p", "vim"},
        {"   less", "less"},
        {"'/opt/my editor/ed' -x", "/opt/my editor/ed"},
        {"\"/opt/a \\\"b\\\"\" %", "/opt/a \"b\""},
        {"my\\ prog arg", "my prog"},
        {"pre'fix'ed rest", "prefixed"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstCommandWord(c.command), c.word) << c.command;
}

class ProgramPathLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        bin_.File("tool");
        ::chmod((bin_ / "tool").c_str(), 0755);
        bin_.File("plain");  // not executable
        ::chmod((bin_ / "plain").c_str(), 0644);
        bin_.Directory("dir");
        other_.File("tool2");
        ::chmod((other_ / "tool2").c_str(), 0755);
        ::setenv("PATH", (bin_.Path().string() + "::" + other_.Path().string()).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

    testsupport::TempDir bin_{"qd-bin"};
    testsupport::TempDir other_{"qd-bin2"};
    std::string savedPath_;
};

TEST_F(ProgramPathLookup, OnlyExecutableFilesFromPathOrAPathCount) {
    EXPECT_EQ(FindProgram("tool"), bin_ / "tool");
    EXPECT_EQ(FindProgram("tool2"), other_ / "tool2");  // after the empty entry
    EXPECT_EQ(FindProgram(bin_ / "tool"), bin_ / "tool");
    // A directory usually has x bits too, so the permission alone does not decide: the file type
    // counts in the PATH search as well as for a direct path.
    EXPECT_EQ(FindProgram("dir"), "");
    EXPECT_EQ(FindProgram(bin_ / "dir"), "");
    EXPECT_EQ(FindProgram("qd-nothing-of-that-name"), "");
    EXPECT_EQ(FindProgram(""), "");
    EXPECT_EQ(FindProgram("plain"), "");  // no x bit: not even root may run it
    EXPECT_TRUE(platform::CheckProgramExists("tool --help"));
    // Only the first word decides: tool exists, but here it is merely an argument.
    EXPECT_FALSE(platform::CheckProgramExists("dir tool"));
}

}  // namespace
