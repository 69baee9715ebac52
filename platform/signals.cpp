// Signal handlers of the full-screen program. Everything a handler touches is a flag, a fixed
// buffer or a file descriptor set up beforehand; the handlers call only async-signal-safe
// functions (write, tcsetattr, sigaction, sigprocmask, raise).
#include "platform/signals.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

volatile std::sig_atomic_t gBreak = 0;
volatile std::sig_atomic_t gWindowChange = 0;
volatile std::sig_atomic_t gContinue = 0;
volatile std::sig_atomic_t gLeftByStop = 0;
volatile std::sig_atomic_t gFullScreen = 0;

int gTtyFd = -1;
termios gSaved{};
char gReset[512];
volatile std::sig_atomic_t gResetLength = 0;
int gPipe[2] = {-1, -1};

constexpr char kCrashMessage[] = "Program just crashing : Signal SIGSEGV\n";

// Every signal whose default action ends the process gives the terminal back first; SIGPIPE and
// SIGXFSZ are ignored, so a closed pipe or a file-size limit makes the write fail instead.
constexpr int kEnding[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,
                           SIGABRT, SIGTRAP, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                           SIGXCPU, SIGSYS,  SIGSTKFLT, SIGPOLL, SIGPWR};
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};
constexpr int kOwn[] = {SIGWINCH, SIGINT, SIGTSTP, SIGCONT};
constexpr std::size_t kRealTimeMax = 64;
constexpr std::size_t kSlots = std::size(kEnding) + std::size(kIgnored) + std::size(kOwn) + kRealTimeMax;

int gSignals[kSlots];
struct sigaction gPrevious[kSlots];
std::size_t gSignalCount = 0;
bool gInstalled = false;

// The descriptors that were standard output and error before the program redirected them; a
// handler puts them back before its text, which is meant for the user's shell.
volatile std::sig_atomic_t gSavedOut = -1;
volatile std::sig_atomic_t gSavedErr = -1;

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Wake(char byte) {
    if (gPipe[1] < 0) return;
    int saved = errno;
    ssize_t ignored = write(gPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

// Gives the terminal back: reset sequences, then the saved modes.
void RestoreTerminal() {
    if (!gFullScreen || gTtyFd < 0) return;
    gFullScreen = 0;
    WriteAll(gTtyFd, gReset, static_cast<std::size_t>(gResetLength));
    tcsetattr(gTtyFd, TCSANOW, &gSaved);
}

void RaiseDefault(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnWindowChange(int) {
    gWindowChange = 1;
    Wake('W');
}

void OnInterrupt(int) {
    gBreak = 2;
    Wake('I');
}

void OnContinue(int) {
    gContinue = 1;
    Wake('C');
}

void PutBackStandardOutput() {
    if (gSavedOut >= 0) dup2(gSavedOut, STDOUT_FILENO);
    if (gSavedErr >= 0) dup2(gSavedErr, STDERR_FILENO);
}

void OnTerminate(int sig) {
    int saved = errno;
    RestoreTerminal();
    PutBackStandardOutput();
    if (sig == SIGSEGV) WriteAll(STDERR_FILENO, kCrashMessage, sizeof kCrashMessage - 1);
    errno = saved;
    RaiseDefault(sig);
}

void InstallOne(int sig, void (*handler)(int));

void OnStop(int) {
    int saved = errno;
    if (gFullScreen) {
        RestoreTerminal();
        gLeftByStop = 1;
    }
    RaiseDefault(SIGTSTP);  // stops here until SIGCONT
    InstallOne(SIGTSTP, OnStop);
    errno = saved;
}

void InstallOne(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The key wait restarts on its own; the fatal paths never return.
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

void OpenPipe() {
    if (gPipe[0] >= 0) return;
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
}

}  // namespace

volatile std::sig_atomic_t& BreakRequest() { return gBreak; }

void SetTerminalRestore(int fd, const termios& saved, std::string_view resetBytes) {
    gFullScreen = 0;
    gTtyFd = fd;
    gSaved = saved;
    std::size_t length = std::min(resetBytes.size(), sizeof gReset);
    std::memcpy(gReset, resetBytes.data(), length);
    gResetLength = static_cast<std::sig_atomic_t>(length);
}

void SetFullScreen(bool on) { gFullScreen = on ? 1 : 0; }

void SetSavedStandardOutput(int out, int err) {
    gSavedOut = out;
    gSavedErr = err;
}

void InstallSignalHandlers() {
    OpenPipe();
    if (gInstalled) return;
    gSignalCount = 0;
    auto install = [](int sig, void (*handler)(int)) {
        gSignals[gSignalCount] = sig;
        sigaction(sig, nullptr, &gPrevious[gSignalCount]);
        ++gSignalCount;
        InstallOne(sig, handler);
    };
    for (int sig : kEnding) install(sig, OnTerminate);
    // The real-time signals end the process too; a program that catches one itself keeps it.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && gSignalCount < kSlots - std::size(kIgnored) - std::size(kOwn); ++sig) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) install(sig, OnTerminate);
    }
    for (int sig : kIgnored) install(sig, SIG_IGN);
    install(SIGWINCH, OnWindowChange);
    install(SIGINT, OnInterrupt);
    install(SIGTSTP, OnStop);
    install(SIGCONT, OnContinue);
    gInstalled = true;
}

void RemoveSignalHandlers() {
    if (!gInstalled) return;
    gFullScreen = 0;
    for (std::size_t i = 0; i < gSignalCount; ++i) sigaction(gSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
}

int WakeFd() {
    OpenPipe();
    return gPipe[0];
}

bool DrainWakeFd() {
    bool interrupted = false;
    char buf[64];
    for (;;) {
        ssize_t n = read(gPipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        interrupted = interrupted || std::memchr(buf, 'I', static_cast<std::size_t>(n)) != nullptr;
    }
    return interrupted;
}

bool TakeWindowChange() {
    if (!gWindowChange) return false;
    gWindowChange = 0;
    return true;
}

bool WindowChangePending() { return gWindowChange != 0; }

bool TakeContinue(bool& leftScreen) {
    if (!gContinue) return false;
    gContinue = 0;
    leftScreen = gLeftByStop != 0;
    gLeftByStop = 0;
    return true;
}

}  // namespace platform
