// The program's own files are read only when they are regular files: a FIFO, a device, a
// directory or a missing name reads as missing, and never blocks.
#include "platform/regular_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/temp_dir.hpp"

namespace platform {
namespace {

TEST(RegularFile, OnlyRegularFilesAreRead) {
    testsupport::TempDir dir;
    const std::filesystem::path root = dir.Path();
    std::ofstream(root / "file") << "settings";
    std::filesystem::create_symlink(root / "file", root / "link");
    std::filesystem::create_symlink(root / "gone", root / "dangling");
    std::filesystem::create_directory(root / "directory");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    // The type that counts is that of the link's target: this one must be refused while the link
    // to the plain file is read.
    std::filesystem::create_symlink(root / "fifo", root / "fifo-link");
    // A socket refuses to be opened at all.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (root / "socket").string();
    // copy() writes no terminator, so the length must be strictly smaller: at least one zero byte
    // of the {} initialisation then remains behind the path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string path;
        bool read;
    };
    const Case cases[] = {
        {(root / "file").string(), true},        {(root / "link").string(), true},
        {(root / "dangling").string(), false},   {(root / "directory").string(), false},
        {(root / "fifo").string(), false},       {(root / "fifo-link").string(), false},
        {"/dev/null", false},                    {(root / "missing").string(), false},
        {socketPath, false},                     {"", false},
    };
    for (const Case& c : cases) {
        // The old content shows that a refused read empties the text instead of leaving it as it
        // was.
        std::string text = "old";
        // Cleared so that the ENOENT checked below must come from this call and not from the case
        // before.
        errno = 0;
        EXPECT_EQ(ReadRegularFile(c.path, text), c.read) << c.path;
        EXPECT_EQ(text, c.read ? "settings" : "") << c.path;
        if (!c.read) EXPECT_EQ(errno, ENOENT) << c.path;
    }
    close(listener);
    std::string head;
    // The third argument limits the length: of the eight bytes of "settings" the first three
    // arrive, and a read cut short this way still counts as a success.
    EXPECT_TRUE(ReadRegularFile((root / "file").string(), head, 3));
    EXPECT_EQ(head, "set");
}

}  // namespace
}  // namespace platform
