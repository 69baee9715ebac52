// The program's own output on the screen: what an archive reader prints to standard output and
// what goes to standard error appear in the current window when the program next waits for a key,
// cleaned of terminal controls, and nowhere else.
#include "frame/program_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "archive/readers.hpp"
#include "input/keys.hpp"
#include "panels/directory.hpp"
#include "platform/output_pipe.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace frame {
namespace {

class ProgramOutputTest : public testsupport::ScreenTest {
protected:
    void TearDown() override {
        platform::StopOutputPipe();
        ScreenTest::TearDown();
    }
};

TEST_F(ProgramOutputTest, ReaderMessagesAppearInTheCurrentWindow) {
    screen::TextWindow* window = nullptr;
    ASSERT_EQ(screen::OpenWindow(window, 10, 5, 50, 6, 0x17, 0x1E, screen::kStyleSingle | screen::kStyleClear), 0);
    ASSERT_TRUE(StartProgramOutput());
    panels::FileNode* head = nullptr;
    panels::FilePanel panel;
    (void)archive::ReadZooList(head, panel, "/nonexistent/a.zoo");
    panels::ClearList(head, panel);
    std::fputs("\x1b[31mred\x1b[0m on stderr\n", stderr);
    Keys({input::ESC});
    const int key = input::ReadKey();
    const int cursorCol = Console().CursorCol();
    const int cursorRow = Console().CursorRow();
    platform::StopOutputPipe();

    EXPECT_EQ(key, input::ESC);
    EXPECT_TRUE(Shows(9, 4, {"┌────────────────────────────────────────────────┐",
                             "│Zoo:  ERROR:  Could not open /nonexistent/a.zoo.│",
                             "│red on stderr                                   │",
                             "│                                                │"}))
        << Dump();
    EXPECT_TRUE(Shows(0, 0, {"          "})) << Dump();
    // The main thread's cursor is where it was.
    EXPECT_EQ(cursorCol, screen::Screen().cursorCol);
    EXPECT_EQ(cursorRow, screen::Screen().cursorRow);
}

TEST_F(ProgramOutputTest, TheLastLineStaysInSightInAOneRowWindow) {
    screen::TextWindow* window = nullptr;
    ASSERT_EQ(screen::OpenWindow(window, 1, 24, 80, 1, 0x17, 0x17, 0), 0);
    ASSERT_TRUE(StartProgramOutput());
    std::printf("first line\nsecond line\n");
    std::fflush(stdout);
    Keys({input::ESC});
    (void)input::ReadKey();
    std::printf("third\n");
    std::fflush(stdout);
    Keys({input::ESC});
    (void)input::ReadKey();
    platform::StopOutputPipe();
    EXPECT_TRUE(Shows(0, 23, {"third      "})) << Dump();
}

}  // namespace
}  // namespace frame
