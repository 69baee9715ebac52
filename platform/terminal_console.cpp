// The real terminal: start-up and exit in a fixed order, one write per frame, and a key wait
// that watches the terminal, the self-pipe of the signal handlers and the decoder's ESC timeout.
#include "platform/terminal_console.hpp"

#include "platform/key_tables.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/signals.hpp"

namespace platform {

namespace {

// Step 1 and 2 of the start-up: the alternate screen, then the queries with DA1 last, whose
// answer ends the wait for the others.
constexpr char kEnterScreen[] = "\x1b[?1049h";
constexpr char kQueries[] = "\x1b[?u\x1b[?2026$p\x1b[>0q\x1b[c";
constexpr int kQueryWaitMs = 500;
constexpr char kKittyPush[] = "\x1b[>31u";
constexpr char kLegacyModes[] = "\x1b[>4;2m\x1b[?1h\x1b=";
constexpr char kCommonModes[] = "\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[?1004h\x1b[?25l";
constexpr int kShiftPollMs = 50;
constexpr int kBeepGapMs = 100;
constexpr int kResizeWaitMs = 100;

TerminalConsole* gActive = nullptr;  // the console that atexit gives back

void StopAtExit() {
    if (gActive != nullptr) gActive->Stop();
}

termios RawModes(const termios& cooked) {
    termios raw = cooked;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void Sleep(int ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

TerminalConsole::TerminalConsole() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        inFd_ = outFd_ = fd;
        ownsFd_ = true;
    } else {
        inFd_ = STDIN_FILENO;
        // A descriptor of its own: standard output may be pointed elsewhere later.
        const int terminal = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
        outFd_ = fcntl(terminal, F_DUPFD_CLOEXEC, 3);
        if (outFd_ < 0) {
            outFd_ = terminal;
        } else {
            ownsOutFd_ = true;
        }
    }
}

TerminalConsole::TerminalConsole(int fd) : inFd_(fd), outFd_(fd) {}

TerminalConsole::~TerminalConsole() {
    Stop();
    if (ownsFd_) close(inFd_);
    if (ownsOutFd_) close(outFd_);
}

bool TerminalConsole::Start() {
    if (started_) return true;
    if (tcgetattr(inFd_, &saved_) != 0) return false;
    raw_ = RawModes(saved_);
    // TCSADRAIN, not TCSAFLUSH: keys typed ahead stay.
    if (tcsetattr(inFd_, TCSADRAIN, &raw_) != 0) return false;

    const char* term = std::getenv("TERM");
    shiftIoctl_ = SampleLinuxShift() != 0xFFFF;
    linuxConsole_ = shiftIoctl_ || (term != nullptr && std::strcmp(term, "linux") == 0);
    linuxShift_ = shiftIoctl_ ? SampleLinuxShift() : 0;

    started_ = true;
    suspended_ = false;
    inputClosed_ = false;
    decoder_ = KeyDecoder();  // the replies of this start-up, not of an earlier one
    decoder_.SetLinuxConsole(linuxConsole_);
    EnterFullScreen(true);
    SetTerminalRestore(outFd_, saved_, ExitSequences());
    InstallSignalHandlers();
    SetFullScreen(true);
    static bool atExitRegistered = false;
    if (!atExitRegistered) atExitRegistered = std::atexit(StopAtExit) == 0;
    gActive = this;
    return true;
}

void TerminalConsole::Stop() {
    if (!started_) return;
    SetFullScreen(false);
    if (!suspended_) LeaveFullScreen();
    RemoveSignalHandlers();
    started_ = false;
    suspended_ = false;
    if (gActive == this) gActive = nullptr;
}

// The sequences of start-up steps 3 and 4, the same after a Resume.
std::string TerminalConsole::ModeSequences() const {
    std::string bytes = kitty_ ? kKittyPush : kLegacyModes;
    bytes += kCommonModes;
    return bytes;
}

// The modes of start-up steps 3 and 4 switched off again, the kitty flags first.
std::string TerminalConsole::ModesOffSequences() const {
    std::string bytes = kitty_ ? "\x1b[<u" : "";
    bytes += "\x1b[>4;0m\x1b[?1006l\x1b[?1002l\x1b[?2004l\x1b[?1004l\x1b[?1l\x1b>";
    return bytes;
}

// The exit order; the kitty flags are popped while the alternate screen is still there.
std::string TerminalConsole::ExitSequences() const {
    std::string bytes = ModesOffSequences();
    // The Linux console has its own cursor shape sequence; it would print DECSCUSR's final q.
    bytes += linuxConsole_ ? "\x1b[?0c" : "\x1b[0 q";
    bytes += "\x1b[?25h\x1b[0m\x1b[?1049l";
    return bytes;
}

void TerminalConsole::EnterFullScreen(bool withQueries) {
    if (!withQueries) {
        tcsetattr(inFd_, TCSADRAIN, &raw_);
        WriteAll(kEnterScreen + ModeSequences());
    } else {
        WriteAll(std::string(kEnterScreen) + kQueries);
        // Read until the DA1 answer; keys typed meanwhile stay queued in the decoder.
        const std::uint32_t start = NowMs();
        while (!decoder_.Replies().primaryAttributes && !inputClosed_) {
            const int elapsed = static_cast<int>(NowMs() - start);
            if (elapsed >= kQueryWaitMs) break;
            pollfd fd{inFd_, POLLIN, 0};
            int n = poll(&fd, 1, kQueryWaitMs - elapsed);
            if (n < 0 && errno != EINTR) break;
            if (n > 0) ReadInput();
        }
        kitty_ = decoder_.Replies().kittyKeyboard;
        if (kitty_) shiftIoctl_ = false;  // the modifier keys report themselves
        const int sync = decoder_.Replies().syncOutput;
        output_.SetSyncOutput(sync == 1 || sync == 2);
        output_.SetLinuxConsole(linuxConsole_);
        WriteAll(ModeSequences());
    }
    output_.Invalidate();
    int cols = 0, rows = 0;
    QuerySize(cols, rows);
}

void TerminalConsole::LeaveFullScreen() {
    WriteAll(ExitSequences());
    tcsetattr(inFd_, TCSADRAIN, &saved_);
}

void TerminalConsole::Suspend() {
    if (!started_ || suspended_) return;
    SetFullScreen(false);
    LeaveFullScreen();
    suspended_ = true;
}

void TerminalConsole::Resume() {
    if (!started_ || !suspended_) return;
    suspended_ = false;
    userScreen_ = false;  // Resume comes back to the program's own screen
    EnterFullScreen(false);
    decoder_.ForgetModifiers();
    SetFullScreen(true);
}

void TerminalConsole::ShowUserScreen(bool on) {
    if (!started_ || suspended_ || on == userScreen_) return;
    userScreen_ = on;
    if (on) {
        WriteAll("\x1b[?1049l\x1b[?25h");
    } else {
        WriteAll(kEnterScreen);
        output_.Invalidate();
    }
}

void TerminalConsole::WriteUserText(std::string_view text) {
    if (!started_ || suspended_ || !userScreen_) return;
    WriteAll(std::string(text));
}

// The cooked modes serve a child program that writes into the program's own screen: the keys
// arrive as the terminal sends them without the program's modes, and whatever the child or the
// echo drew is sent over again afterwards.
void TerminalConsole::SetKeyboardRaw(bool raw) {
    if (!started_ || suspended_) return;
    if (raw) {
        tcsetattr(inFd_, TCSADRAIN, &raw_);
        WriteAll(ModeSequences());
        decoder_.ForgetModifiers();
        output_.Invalidate();
    } else {
        WriteAll(ModesOffSequences());
        tcsetattr(inFd_, TCSADRAIN, &saved_);
    }
}

void TerminalConsole::WriteAll(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        ssize_t n = write(outFd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fd{outFd_, POLLOUT, 0};
            poll(&fd, 1, 100);
            continue;
        }
        if (n <= 0) return;  // the terminal is gone
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TerminalConsole::QuerySize(int& cols, int& rows) {
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        cols = size.ws_col;
        rows = size.ws_row;
    } else {
        cols = 80;
        rows = 25;
    }
    output_.SetScreenSize(cols, rows);
}

// Asks an xterm-like terminal to resize its window, and gives the SIGWINCH a moment to arrive.
void TerminalConsole::RequestSize(int cols, int rows) {
    if (!started_ || suspended_ || cols <= 0 || rows <= 0) return;
    int nowCols = 0, nowRows = 0;
    QuerySize(nowCols, nowRows);
    if (nowCols == cols && nowRows == rows) return;
    WriteAll("\x1b[8;" + std::to_string(rows) + ';' + std::to_string(cols) + 't');
    const std::uint32_t start = NowMs();
    while (!WindowChangePending() && static_cast<int>(NowMs() - start) < kResizeWaitMs) Sleep(5);
}

void TerminalConsole::Push(const Cell* cells, int cols, int rows, int left, int top, int width, int height) {
    if (suspended_ || userScreen_) return;  // not our screen now; coming back resends everything
    output_.Push(frame_, cells, cols, rows, left, top, width, height);
    WriteAll(frame_);
    frame_.clear();
}

void TerminalConsole::SetCursor(int col, int row) { output_.SetCursor(col, row); }

void TerminalConsole::SetCursorShape(CursorShape shape) { output_.SetCursorShape(shape); }

// A cursor change without a push goes out before the program waits (not onto the terminal's
// own screen: coming back from it resends the cursor).
void TerminalConsole::FlushCursor() {
    if (!started_ || suspended_ || userScreen_) return;
    output_.PushCursor(frame_);
    WriteAll(frame_);
    frame_.clear();
}

bool TerminalConsole::ReadInput() {
    char buf[4096];
    ssize_t n = read(inFd_, buf, sizeof buf);
    if (n > 0) {
        decoder_.Feed(buf, static_cast<std::size_t>(n), NowMs());
        return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) inputClosed_ = true;
    return false;
}

// 0xFFFF when the terminal is no Linux virtual console.
std::uint16_t TerminalConsole::SampleLinuxShift() {
    char state = 6;
    if (ioctl(inFd_, TIOCLINUX, &state) != 0) return 0xFFFF;
    const unsigned bits = static_cast<unsigned char>(state);
    std::uint16_t shift = 0;
    if (bits & 0x04) shift |= kShiftCtrl;
    if (bits & 0x08) shift |= kShiftAlt;
    if (bits & 0x10) shift |= kShiftLeft;
    if (bits & 0x20) shift |= kShiftRight;
    if ((bits & 0x01) && !(bits & 0x30)) shift |= kShiftLeft;
    return shift;
}

bool TerminalConsole::PollLinuxShift(InputEvent& event) {
    const std::uint16_t sample = SampleLinuxShift();
    if (sample == 0xFFFF) return false;
    const std::uint16_t held = sample & (kShiftCtrl | kShiftAlt);
    if (held == linuxShift_) return false;
    linuxShift_ = held;
    event = InputEvent{};
    event.kind = InputKind::ShiftChange;
    return true;
}

bool TerminalConsole::TakeSignalEvent(InputEvent& event) {
    bool leftScreen = false;
    bool resized = false;
    if (TakeContinue(leftScreen)) {
        if (started_ && !suspended_) {
            if (leftScreen) {
                EnterFullScreen(false);
            } else {
                tcsetattr(inFd_, TCSADRAIN, &raw_);
                output_.Invalidate();
            }
            decoder_.ForgetModifiers();
            SetFullScreen(true);
        }
        resized = true;
    }
    resized = TakeWindowChange() || resized;
    if (!resized) return false;
    int cols = 0, rows = 0;
    QuerySize(cols, rows);
    event = InputEvent{};
    event.kind = InputKind::Resize;
    return true;
}

bool TerminalConsole::WaitInput(InputEvent& event, int timeoutMs) {
    FlushCursor();
    const std::uint32_t start = NowMs();
    const int wakeFd = WakeFd();
    for (bool waited = false;; waited = true) {
        if (TakeSignalEvent(event)) return true;
        if (shiftIoctl_ && PollLinuxShift(event)) return true;
        if (decoder_.Next(event)) {
            if (shiftIoctl_ && event.kind == InputKind::Key) {
                const std::uint16_t sample = SampleLinuxShift();
                if (sample != 0xFFFF) {
                    // The console sends no modifiers with the keys: give the key its Ctrl, Alt or
                    // Shift form from the kernel's shift state.
                    if (event.key.shift == 0) {
                        const unsigned mods = ((sample & kShiftCtrl) ? kModCtrl : 0) |
                                              ((sample & kShiftAlt) ? kModAlt : 0) |
                                              ((sample & (kShiftLeft | kShiftRight)) ? kModShift : 0);
                        event.key = WithModifiers(event.key, mods);
                    }
                    linuxShift_ = sample & (kShiftCtrl | kShiftAlt);
                }
            }
            return true;
        }
        const std::uint32_t now = NowMs();
        const int expiry = decoder_.MsUntilExpiry(now);
        if (expiry == 0) {
            decoder_.Expire(now);
            if (decoder_.HasEvent()) continue;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            wait = std::max(0, timeoutMs - static_cast<int>(now - start));
            if (wait == 0 && waited) return false;
        }
        if (expiry > 0) wait = wait < 0 ? expiry : std::min(wait, expiry);
        if (shiftIoctl_) wait = wait < 0 ? kShiftPollMs : std::min(wait, kShiftPollMs);
        if (inputClosed_ && wait < 0) raise(SIGHUP);  // the terminal hung up: nothing more will come

        pollfd fds[2] = {{inputClosed_ ? -1 : inFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int n = poll(fds, 2, wait);
        if (n < 0) continue;  // EINTR: the flags are looked at again
        if (fds[1].revents & POLLIN) {
            // A SIGINT hands control back to the caller, which asks about the break request.
            if (DrainWakeFd()) {
                event = InputEvent{};
                event.kind = InputKind::Break;
                return true;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    }
}

bool TerminalConsole::InputPending() {
    FlushCursor();
    if (decoder_.HasEvent() || WindowChangePending()) return true;
    pollfd fd{inFd_, POLLIN, 0};
    if (!inputClosed_ && poll(&fd, 1, 0) > 0) ReadInput();
    const std::uint32_t now = NowMs();
    if (decoder_.MsUntilExpiry(now) == 0) decoder_.Expire(now);
    return decoder_.HasEvent();
}

int TerminalConsole::MsUntilSettled() { return decoder_.MsUntilExpiry(NowMs()); }

std::uint16_t TerminalConsole::ShiftState() {
    if (shiftIoctl_) {
        const std::uint16_t sample = SampleLinuxShift();
        if (sample != 0xFFFF) return sample & (kShiftCtrl | kShiftAlt);
    }
    return decoder_.ShiftState();
}

std::uint32_t TerminalConsole::NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}

void TerminalConsole::SleepMs(int ms) {
    FlushCursor();
    if (ms > 0) Sleep(ms);
}

// The terminal has one bell sound; a burst of beeps rings it once.
void TerminalConsole::Beep(int, int) {
    const std::uint32_t now = NowMs();
    if (beeped_ && static_cast<int>(now - lastBeepMs_) < kBeepGapMs) return;
    beeped_ = true;
    lastBeepMs_ = now;
    WriteAll("\a");
}

}  // namespace platform
