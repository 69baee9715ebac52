// Whole-file reads of users' files tell a missing name from one that holds no regular file, and a
// dangling link from a missing name.
#include "platform/user_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "tests/support/temp_dir.hpp"

namespace platform {
namespace {

// The directory holds one name of each kind a reader can meet, and each row of the table expects a
// ReadResult together with what the output string holds afterwards.
TEST(UserFile, ReadsTellWhyNothingWasRead) {
    testsupport::TempDir dir;
    const std::filesystem::path root = dir.Path();
    std::ofstream(root / "file") << "text";
    std::filesystem::create_symlink(root / "file", root / "link");
    std::filesystem::create_symlink(root / "gone", root / "dangling");
    std::filesystem::create_directory(root / "directory");
    // Nothing opens the fifo for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(root / "fifo", root / "fifo-link");

    struct Case {
        std::string path;
        ReadResult result;
    };
    // Links count as their targets: link reads the text, and fifo-link is refused like the fifo.
    // file/below fails to open instead of counting as missing, because a regular file stands where
    // a directory is needed.
    const Case cases[] = {
        {(root / "file").string(), ReadResult::Ok},
        {(root / "link").string(), ReadResult::Ok},
        {(root / "dangling").string(), ReadResult::OpenFailed},
        {(root / "directory").string(), ReadResult::NotRegular},
        {(root / "fifo").string(), ReadResult::NotRegular},
        {(root / "fifo-link").string(), ReadResult::NotRegular},
        {"/dev/null", ReadResult::NotRegular},
        {(root / "missing").string(), ReadResult::Missing},
        {(root / "file/below").string(), ReadResult::OpenFailed},
        {"", ReadResult::Missing},
    };
    for (const Case& c : cases) {
        // The old content shows that a failed read empties the string and a good one replaces it,
        // giving "text" and not "oldtext".
        std::string data = "old";
        EXPECT_EQ(ReadUserFile(c.path, data), c.result) << c.path;
        if (c.result == ReadResult::Ok) EXPECT_EQ(data, "text") << c.path;
        else EXPECT_EQ(data, "") << c.path;
    }
}

}  // namespace
}  // namespace platform
