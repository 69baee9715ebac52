// A FIFO (or any other special file) with an archive's name is never opened by a reader: opening
// one for reading would wait for a writer that never comes.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "archive/readers.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/archive/archive_test_support.hpp"

namespace archive {
namespace {

class SpecialArchiveFileTest : public testsupport::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Console().OnStarved([this] { Console().PushKey(platform::KeyEvent{char32_t{0x1B}, 0, 0}); });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        panels::FreeList(*panel_.list);
        ScreenTest::TearDown();
    }

    testsupport::TempDir dir_{"qd-special-archive"};
    panels::FilePanel panel_;
};

TEST_F(SpecialArchiveFileTest, AFifoIsNotReadByAnyReader) {
    using Reader = int (*)(panels::FileNode*&, panels::FilePanel&, const std::string&);
    const struct {
        const char* name;
        Reader read;
    } cases[] = {{"x.arj", ReadArjList}, {"x.lzh", ReadLzhList}, {"x.zoo", ReadZooList}, {"x.zip", ReadZipList}};
    for (const auto& c : cases) {
        const std::string path = dir_ / c.name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        PrepareArchivePanel(panel_, std::string(c.name) + "/*.*");
        c.read(*panel_.list, panel_, path);  // returns instead of waiting on the FIFO
        for (panels::FileNode* n = *panel_.list; n; n = n->next)
            EXPECT_TRUE(n->entry.name == ".." || panels::IsErrorEntry(n)) << c.name << ": " << n->entry.name;
        panels::FreeList(*panel_.list);
    }
}

}  // namespace
}  // namespace archive
