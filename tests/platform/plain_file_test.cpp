// The pipe into a command: it runs under the configured command processor, starts with default
// signal dispositions and an empty signal mask whatever the program ignores or blocks, and a
// command that ends early makes writes fail instead of ending the program.
#include "platform/plain_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "platform/regular_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace platform {
namespace {

std::string Read(const std::string& path) {
    std::string text;
    return ReadRegularFile(path, text) ? text : "(unreadable)";
}

class CommandPipeTest : public ::testing::Test {
  protected:
    void TearDown() override { unsetenv("COMSPEC"); }
    bool Feed(const std::string& command, const std::string& data) {
        CommandPipe pipe;
        if (pipe.Start(command) != OsError::NoError) return false;
        std::size_t written = 0;
        const OsError error = pipe.Write(data.data(), data.size(), written);
        return pipe.Finish() && error == OsError::NoError && written == data.size();
    }
    testsupport::TempDir dir_;
};

TEST_F(CommandPipeTest, TheConfiguredCommandProcessorRunsTheCommand) {
    const std::string shell = dir_ / "myshell";
    std::ofstream(shell) << "#!/bin/sh\necho \"$1\" > '" << (dir_ / "used") << "'\nexec /bin/sh \"$@\"\n";
    chmod(shell.c_str(), 0755);
    setenv("COMSPEC", shell.c_str(), 1);
    EXPECT_TRUE(Feed("cat > '" + (dir_ / "out") + "'", "printed\n"));
    EXPECT_EQ(Read(dir_ / "out"), "printed\n");
    EXPECT_EQ(Read(dir_ / "used"), "-c\n");

    setenv("COMSPEC", (dir_ / "missing-shell").c_str(), 1);
    CommandPipe pipe;
    EXPECT_NE(pipe.Start("cat"), OsError::NoError);
    EXPECT_FALSE(pipe.Finish());
}

TEST_F(CommandPipeTest, TheCommandStartsWithDefaultSignalsAndAnEmptyMask) {
    struct sigaction ignore {};
    struct sigaction savedInt {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &savedInt);
    sigset_t block;
    sigset_t savedMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &savedMask);
    const bool fed = Feed("exec grep -E '^Sig(Ign|Blk)' /proc/self/status > '" + (dir_ / "status") + "'", "");
    sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    sigaction(SIGINT, &savedInt, nullptr);
    EXPECT_TRUE(fed);
    // The classic signals 1-31; the C library's own real-time signals are beyond its reach.
    const std::string status = Read(dir_ / "status");
    for (const char* line : {"SigBlk:\t", "SigIgn:\t"}) {
        const std::size_t at = status.find(line);
        ASSERT_NE(at, std::string::npos) << status;
        EXPECT_EQ(std::stoull(status.substr(at + 8, 16), nullptr, 16) & 0x7FFFFFFFu, 0u) << status;
    }
}

TEST_F(CommandPipeTest, ACommandThatEndsEarlyFailsTheWriteAndReportsItsStatus) {
    const std::string big(1 << 20, 'x');
    EXPECT_FALSE(Feed("exit 0", big));
    EXPECT_FALSE(Feed("cat > /dev/null; exit 3", "x"));
    EXPECT_TRUE(Feed("cat > /dev/null", big));
}

}  // namespace
}  // namespace platform
