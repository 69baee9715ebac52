// The output pipe: the filter that keeps terminal controls out of the windows, and the pipe with
// its gate, on the real descriptors 1 and 2.
#include "platform/output_pipe.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.hpp"

namespace platform {
namespace {

std::string Filtered(const std::vector<std::string>& reads) {
    OutputFilter filter;
    std::u32string out;
    for (const std::string& bytes : reads) filter.Feed(bytes, out);
    return ToUtf8(out);
}

TEST(OutputFilter, DropsEscapeSequencesAndControlsKeepsText) {
    struct Case {
        std::vector<std::string> reads;
        std::string shown;
    };
    const std::string del = "\x7f";
    const Case cases[] = {
        {{"plain text\n"}, "plain text\n"},
        {{"\x1b[31mred\x1b[0m"}, "red"},
        {{"a\x1b]0;title\x07" "b"}, "ab"},
        {{"a\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\" "b"}, "alinkb"},
        {{"a\x1bPq#0;2;0;0;0\x1b\\" "b"}, "ab"},
        {{"a\x1b(Bb\x1b" "7c\x1b" "8d"}, "abcd"},
        {{"a\xc2\x9b" "31mb"}, "ab"},          // CSI as a C1 control
        {{"a\xc2\x85" "b\xc2\x9d" "0;t\xc2\x9c" "c"}, "abc"},  // NEL, OSC ... ST
        {{"bell\x07 del" + del + " tab\tback\b cr\r"}, "bell del tab\tback\b cr\r"},
        {{"a\x1b[3", "1mb"}, "ab"},             // a sequence split between reads
        {{"\xe2\x82", "\xac"}, "€"},            // UTF-8 split between reads
        {{"\xf0\x9f", "\x98", "\x80!"}, "😀!"},
        {{"\x1b[12\x18" "x"}, "x"},             // CAN ends a sequence
        {{"\xff"}, ToUtf8(std::u32string(1, Cp437Glyph(0xFF)))},
        {{"x\x9b" "y"}, ToUtf8(std::u32string{U'x', Cp437Glyph(0x9B), U'y'})},  // a lone byte is no C1
    };
    for (const Case& c : cases) EXPECT_EQ(Filtered(c.reads), c.shown) << c.reads.front();
}

TEST(OutputFilter, AStringThatNeverEndsStopsSwallowingText) {
    const std::string shown = Filtered({"\x1b]" + std::string(5000, 'x'), "tail"});
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 4), "tail");
    EXPECT_LT(shown.size(), 5000u);
}

// What the sink received, read by the test thread.
struct Received {
    std::mutex lock;
    std::u32string text;
    int calls = 0;
    std::string Text() {
        std::lock_guard<std::mutex> guard(lock);
        return ToUtf8(text);
    }
};

ino_t InodeOf(int fd) {
    struct stat st {};
    fstat(fd, &st);
    return st.st_ino;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

TEST(OutputPipe, ShowsStandardOutputAndErrorOnlyThroughTheGate) {
    const ino_t out = InodeOf(STDOUT_FILENO);
    const ino_t err = InodeOf(STDERR_FILENO);
    Received got;
    ASSERT_TRUE(StartOutputPipe([&got](std::u32string_view text) {
        std::lock_guard<std::mutex> guard(got.lock);
        got.text += text;
        ++got.calls;
    }));
    const bool redirected = InodeOf(STDOUT_FILENO) != out && InodeOf(STDERR_FILENO) != err;

    // The main thread writes a flood while it holds the gate: the thread keeps reading, so the
    // writes never block, and the newest text waits for the gate.
    const bool flooded = WriteAll(STDOUT_FILENO, std::string(1 << 20, 'f')) && WriteAll(STDERR_FILENO, "\x1b[1mend\n");
    const int callsWhileClosed = got.calls;
    DeliverProgramOutput();
    const std::string delivered = got.Text();

    // With the gate open the thread shows what arrives by itself.
    OpenOutputGate();
    std::printf("open \xe2\x82");
    std::fflush(stdout);
    std::fputs("\xac", stderr);
    bool shownWhileOpen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shownWhileOpen && std::chrono::steady_clock::now() < until) {
        shownWhileOpen = got.Text().ends_with("end\nopen €");
        std::this_thread::yield();
    }
    CloseOutputGate();

    // The switch to the terminal and back.
    RestoreStandardOutput();
    const bool restored = InodeOf(STDOUT_FILENO) == out && InodeOf(STDERR_FILENO) == err;
    StandardOutputToPipe();
    const bool backToPipe = WriteAll(STDERR_FILENO, " back");
    DeliverProgramOutput();
    const bool shownAfterSwitch = got.Text().ends_with("open € back");
    StopOutputPipe();
    EXPECT_TRUE(redirected);
    EXPECT_TRUE(flooded);
    EXPECT_EQ(callsWhileClosed, 0);
    ASSERT_GE(delivered.size(), 4u);
    EXPECT_EQ(delivered.substr(delivered.size() - 4), "end\n");
    EXPECT_LT(delivered.size(), 20000u);  // the newest part of the flood
    EXPECT_EQ(delivered.find_first_not_of('f'), delivered.size() - 4);
    EXPECT_TRUE(shownWhileOpen) << got.Text().substr(delivered.size());
    EXPECT_TRUE(restored);
    EXPECT_TRUE(backToPipe && shownAfterSwitch);
    EXPECT_EQ(InodeOf(STDOUT_FILENO), out);
    EXPECT_EQ(InodeOf(STDERR_FILENO), err);
    EXPECT_FALSE(OutputPipeRunning());
}

}  // namespace
}  // namespace platform
