// The real-terminal console on a pseudo-terminal: the test holds the master side, plays the
// terminal (answers the start-up queries as kitty or as a plain xterm), types keys and reads back
// every byte the console sent.
#include "platform/terminal_console.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signals.hpp"

namespace platform {
namespace {

// Plays the terminal at the master end of a pty, while the console under test works on the slave.
// A reader thread collects the console's bytes in received_ under the mutex and answers the
// queries once; the test thread types through Type and fetches the collected bytes with TakeUntil.
class FakeTerminal {
public:
    // reply: what goes back once the DA1 query arrives (keys may come first).
    explicit FakeTerminal(std::string reply) : reply_(std::move(reply)) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // On failure slave_ stays -1 and no thread starts; the destructor checks for both, so a
        // half-built object can still be destroyed.
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        SetSize(80, 25);
        reader_ = std::thread([this] { Read(); });
    }
    ~FakeTerminal() {
        // The thread uses master_, so it has to be stopped and joined before the descriptors are
        // closed. Its poll returns after 10 ms at the latest, which keeps the join short.
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }

    int Slave() const { return slave_; }
    void SetSize(int cols, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // Everything received since the last Take, once it ends with `tail` (or after two seconds).
    std::string TakeUntil(const std::string& tail) {
        // An empty tail matches at once, so TakeUntil("") returns whatever has been collected up
        // to now without waiting. After the deadline the incomplete text is returned too, and the
        // caller's comparison then shows what was missing.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (received_.ends_with(tail) || std::chrono::steady_clock::now() > deadline) {
                    std::string taken = received_;
                    received_.clear();
                    return taken;
                }
            }
            // Sleeps outside the inner block, with the mutex released; otherwise the reader could
            // not add the bytes waited for.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    void Read() {
        bool answered = false;
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, 10) <= 0) continue;
            char buf[4096];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            received_.append(buf, static_cast<std::size_t>(n));
            // Searches the whole collected text and not just this read, because the query may
            // arrive in pieces. The flag is needed because the query stays in received_ until it
            // is taken, and each later read would send the reply again.
            if (!answered && received_.find("\x1b[c") != std::string::npos) {
                answered = true;
                ssize_t written = write(master_, reply_.data(), reply_.size());
                (void)written;
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string reply_;
    std::thread reader_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> stop_{false};
};

// The alternate screen comes first, then the questions: kitty keyboard flags, synchronized output
// (mode 2026), terminal version and last DA1. FakeTerminal waits for that last one, so its reply
// goes out after the other queries have arrived.
constexpr char kQueries[] = "\x1b[?1049h\x1b[?u\x1b[?2026$p\x1b[>0q\x1b[c";
constexpr char kCommon[] = "\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[?1004h\x1b[?25l";
// Undoes the modes of kCommon and the keyboard modes, resets cursor shape and colours, and leaves
// the alternate screen last. The kitty case has its own pop sequence in front of this.
constexpr char kExitTail[] =
    "\x1b[>4;0m\x1b[?1006l\x1b[?1002l\x1b[?2004l\x1b[?1004l\x1b[?1l\x1b>\x1b[0 q\x1b[?25h\x1b[0m\x1b[?1049l";

// Compares the flag words and, of the control characters, VMIN alone.
bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN];
}

TEST(TerminalConsole, StartPushKeysAndStopOnAPty) {
    struct Case {
        const char* name;
        std::string reply;  // typed key first: keys that come during the queries are kept
        bool kitty;
        std::string modes;
        std::string push;
        std::string exit;
    } cases[] = {
        {"kitty", "x\x1b[?0u\x1b[?2026;2$y\x1b[?62;22c", true, "\x1b[>31u",
         "\x1b[?2026h\x1b[0m\x1b[2J\x1b[H\x1b[0;93;104mab\x1b[H\x1b[3 q\x1b[?25h\x1b[?2026l",
         std::string("\x1b[<u") + kExitTail},
        {"plain", "x\x1b[?62;22c", false, "\x1b[>4;2m\x1b[?1h\x1b=",
         "\x1b[0m\x1b[2J\x1b[H\x1b[0;93;104mab\x1b[H\x1b[3 q\x1b[?25h", kExitTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerminal term(c.reply);
        termios before{};
        ASSERT_EQ(tcgetattr(term.Slave(), &before), 0);
        {
            TerminalConsole console(term.Slave());
            ASSERT_TRUE(console.Start());
            EXPECT_EQ(console.KittyKeyboard(), c.kitty);
            EXPECT_EQ(term.TakeUntil(kCommon), kQueries + c.modes + kCommon);

            termios raw{};
            tcgetattr(term.Slave(), &raw);
            // Without ISIG a typed Ctrl+C arrives as a byte instead of raising a signal, and
            // without ICRNL the Enter key keeps its carriage return.
            EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
            EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);

            InputEvent event;
            // The x stood in front of the query answers in the reply, so Start must have set it
            // aside while it picked the answers out.
            ASSERT_TRUE(console.WaitInput(event, 1000));
            EXPECT_EQ(event.kind, InputKind::Key);
            EXPECT_EQ(event.key.character, U'x');

            // 0x9E is foreground 14 on background 9, bright yellow on bright blue, which gives the
            // 93 and 104 in the expected push.
            const Cell cells[] = {{U'a', 0x9E}, {U'b', 0x9E}};
            console.Push(cells, 2, 1, 0, 0, 2, 1);
            EXPECT_EQ(term.TakeUntil("\x1b[?25h" + std::string(c.kitty ? "\x1b[?2026l" : "")), c.push);

            // Mouse reports count from 1, cell positions from 0: column 10, row 5 becomes 9, 4.
            term.Type("\x1b[<0;10;5M");
            ASSERT_TRUE(console.WaitInput(event, 1000));
            ASSERT_EQ(event.kind, InputKind::Mouse);
            EXPECT_EQ(event.mouse.col, 9);
            EXPECT_EQ(event.mouse.row, 4);
            EXPECT_EQ(event.mouse.buttons, kMouseLeft);

            // A lone ESC is a key once its timeout has passed, without further bytes.
            term.Type("\x1b");
            ASSERT_TRUE(console.WaitInput(event, 1000));
            EXPECT_EQ(event.kind, InputKind::Key);
            EXPECT_EQ(event.key.character, U'\x1b');
            // Nothing may be left over: the lone ESC has given exactly one event.
            EXPECT_FALSE(console.WaitInput(event, 30));

            console.Stop();
            EXPECT_EQ(term.TakeUntil("\x1b[?1049l"), c.exit);
            termios after{};
            tcgetattr(term.Slave(), &after);
            EXPECT_TRUE(SameModes(before, after));
        }
        EXPECT_EQ(term.TakeUntil(""), "");  // the destructor does not leave twice
    }
}

TEST(TerminalConsole, ResizeBreakSuspendAndResume) {
    FakeTerminal term("\x1b[?62c");
    TerminalConsole console(term.Slave());
    ASSERT_TRUE(console.Start());
    term.TakeUntil(kCommon);

    term.SetSize(100, 30);
    // The pty is not opened as the controlling terminal of the test, so the size change alone
    // brings no SIGWINCH here; the test raises it itself.
    raise(SIGWINCH);
    InputEvent event;
    ASSERT_TRUE(console.WaitInput(event, 1000));
    EXPECT_EQ(event.kind, InputKind::Resize);
    int cols = 0, rows = 0;
    console.QuerySize(cols, rows);
    EXPECT_EQ(cols, 100);
    EXPECT_EQ(rows, 30);

    // SIGINT from outside wakes a wait for ever with a break event, the break request set.
    BreakRequest() = 0;
    // The main thread is meant to be inside the endless wait when the signal comes, hence the
    // short delay in a second thread.
    std::thread interrupter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(getpid(), SIGINT);
    });
    ASSERT_TRUE(console.WaitInput(event, -1));
    EXPECT_EQ(event.kind, InputKind::Break);
    interrupter.join();
    EXPECT_EQ(BreakRequest(), 2);
    // The request is shared by the process, so it is cleared before anything else can act on it.
    BreakRequest() = 0;

    Cell cells[2] = {{U'a', 0x07}, {U'b', 0x07}};
    console.SetCursorShape(CursorShape::Hidden);
    console.Push(cells, 2, 1, 0, 0, 2, 1);
    term.TakeUntil("b\x1b[?25l");

    console.Suspend();
    EXPECT_EQ(term.TakeUntil("\x1b[?1049l"), kExitTail);
    console.Push(cells, 2, 1, 0, 0, 1, 1);  // the child owns the screen: nothing goes out
    console.Resume();
    // The queries are not repeated: Resume relies on what Start learned. Anything the push during
    // Suspend had sent would stand in front of this text and break the comparison.
    EXPECT_EQ(term.TakeUntil(kCommon), std::string("\x1b[?1049h\x1b[>4;2m\x1b[?1h\x1b=") + kCommon);
    // Only column 1 is pushed, yet both cells are expected: the screen's content is unknown after
    // the child, so the rectangle does not limit this push.
    console.Push(cells, 2, 1, 1, 0, 1, 1);  // after Resume every cell goes out again
    EXPECT_EQ(term.TakeUntil("b\x1b[?25l"), "\x1b[0m\x1b[2J\x1b[H\x1b[0;37;40mab\x1b[?25l");
    console.Stop();
}

// While the terminal's own screen is shown, cursor changes stay off it until the program's
// screen is back.
TEST(TerminalConsole, UserScreenGetsNoCursorSequences) {
    FakeTerminal term("\x1b[?62c");
    TerminalConsole console(term.Slave());
    ASSERT_TRUE(console.Start());
    term.TakeUntil(kCommon);
    const Cell cells[2] = {{U'a', 0x07}, {U'b', 0x07}};
    console.Push(cells, 2, 1, 0, 0, 2, 1);
    term.TakeUntil("\x1b[?25h");

    console.ShowUserScreen(true);
    EXPECT_EQ(term.TakeUntil("\x1b[?25h"), "\x1b[?1049l\x1b[?25h");
    console.SetCursor(1, 0);
    console.SetCursorShape(CursorShape::Hidden);
    InputEvent event;
    EXPECT_FALSE(console.WaitInput(event, 20));
    EXPECT_FALSE(console.InputPending());
    // Gives the reader thread time to collect anything sent by mistake, since the empty tail below
    // does not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(term.TakeUntil(""), "");

    console.ShowUserScreen(false);
    console.Push(cells, 2, 1, 0, 0, 2, 1);
    // The hidden shape set while the user screen was shown takes effect only now, with the first
    // push after the return.
    EXPECT_EQ(term.TakeUntil("b\x1b[?25l"), "\x1b[?1049h\x1b[0m\x1b[2J\x1b[H\x1b[0;37;40mab\x1b[?25l");
    console.Stop();
}

// A fatal signal or SIGTERM gives the terminal back before the program dies of it.
TEST(TerminalConsole, SignalsRestoreTheTerminal) {
    // The fast style forks without starting the test program anew, so the child goes on with the
    // slave descriptor opened here.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        int sig;
        const char* message;
    } cases[] = {{SIGSEGV, "Program just crashing : Signal SIGSEGV"}, {SIGTERM, ""}};
    for (const Case& c : cases) {
        // No FakeTerminal is used, so no reader thread is running at the fork. The answer is
        // written beforehand, and the child's output waits in the pty until the parent reads it.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios before{};
        tcgetattr(slave, &before);
        ASSERT_EQ(write(master, "\x1b[?62c", 6), 6);  // the DA1 answer, read once raw
        auto startAndDie = [&] {
            // The deaths are intended; a core file for them would only be litter.
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            TerminalConsole console(slave);
            // Code 3 means Start failed and code 4 that the signal did not kill. Either one fails
            // the expectation, which wants a death by the signal itself, so the handler may not
            // turn it into a normal exit.
            if (!console.Start()) std::_Exit(3);
            raise(c.sig);
            std::_Exit(4);
        };
        EXPECT_EXIT(startAndDie(), testing::KilledBySignal(c.sig), c.message);
        std::string received;
        // The parent still holds the slave open, so the master would not report an end; without
        // O_NONBLOCK the last read would wait for ever.
        fcntl(master, F_SETFL, O_NONBLOCK);
        char buf[4096];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
        EXPECT_NE(received.find(kCommon), std::string::npos);
        EXPECT_TRUE(received.ends_with(kExitTail)) << c.sig;
        termios after{};
        // Modes belong to the terminal device and outlive the process, so the parent can see
        // whether the child put them back.
        tcgetattr(slave, &after);
        EXPECT_TRUE(SameModes(before, after)) << c.sig;
        close(slave);
        close(master);
    }
}

}  // namespace
}  // namespace platform
