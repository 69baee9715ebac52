// The output pipe and its thread. The thread always reads the pipe at once, so no writer ever
// blocks on it (the main thread writes its own messages while it holds the gate); what it reads
// waits, cleaned, until the gate opens. A wake-up pipe tells it that the gate opened or that it
// must end.
#include "platform/output_pipe.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/signals.hpp"
#include "platform/text.hpp"

namespace platform {

namespace {

constexpr std::size_t kReadSize = 65536;
constexpr std::size_t kPendingMax = 16384;  // characters kept while the gate is closed: the newest
constexpr std::size_t kSequenceMax = 4096;  // an escape sequence that never ends stops here
// Shortest gap between two shows while the gate is open, so a stream of small writes reaches the
// sink in batches.
constexpr auto kPushGap = std::chrono::milliseconds(20);
constexpr auto kDeliverWait = std::chrono::milliseconds(1000);

constexpr char32_t kEsc = 0x1B;
constexpr char32_t kCancel = 0x18;
constexpr char32_t kSubstitute = 0x1A;
constexpr char32_t kBell = 0x07;
constexpr char32_t kStringTerminator = 0x9C;

bool Kept(char32_t ch) {
    return ch == U'\b' || ch == U'\t' || ch == U'\n' || ch == U'\r';
}

// Where an unfinished UTF-8 sequence starts at the end of text, or text.size() when there is none.
std::size_t UnfinishedTail(std::string_view text) {
    const std::size_t size = text.size();
    // Three bytes back are enough, since a UTF-8 sequence has at most four. For a text ending in
    // E2 82, 82 is a continuation byte and is skipped, then E2 announces three bytes where only
    // two are there, so the result is size - 2.
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = Utf8SequenceLength(byte);
        return length > back ? size - back : size;
    }
    return size;
}

struct PipeState {
    bool running = false;
    int readFd = -1;
    int writeFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    int savedOut = -1;
    int savedErr = -1;
    std::thread thread;
    OutputSink sink;
    OutputFilter filter;
    std::mutex gate;  // held by the main thread while the gate is closed
    std::atomic<bool> gateOpen{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> delivering{false};  // a caller waits for everything to be shown
    std::mutex pendingLock;
    std::condition_variable shown;
    std::u32string pending;

    // Destroying a thread that is still joinable would call std::terminate, so a thread left
    // running is woken and joined here.
    ~PipeState() {
        if (!thread.joinable()) return;
        stop = true;
        const char byte = 'g';
        ssize_t ignored = write(wakeWrite, &byte, 1);
        (void)ignored;
        thread.join();
    }
};

PipeState& Pipe() {
    static PipeState state;
    return state;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The pipes and the saved standard output and error.
void CloseDescriptors(PipeState& p) {
    for (int* fd : {&p.savedOut, &p.savedErr, &p.readFd, &p.writeFd, &p.wakeRead, &p.wakeWrite}) CloseFd(*fd);
}

void Wake(PipeState& p) {
    const char byte = 'g';
    ssize_t ignored = write(p.wakeWrite, &byte, 1);
    (void)ignored;
}

// A failed query counts as empty, so that a waiting caller does not wait for bytes nobody can
// count.
bool PipeEmpty(const PipeState& p) {
    int queued = 0;
    return ioctl(p.readFd, FIONREAD, &queued) != 0 || queued == 0;
}

// Hands what waits to the sink when the gate is open; true when it did.
bool TryShow(PipeState& p) {
    // Never waits for the gate: its holder may be blocked writing to a full pipe, which only this
    // thread can empty.
    std::unique_lock<std::mutex> gate(p.gate, std::try_to_lock);
    if (!gate.owns_lock()) return false;
    std::u32string text;
    {
        std::lock_guard<std::mutex> lock(p.pendingLock);
        text.swap(p.pending);
    }
    // Runs with the gate held but pendingLock free, so pending can already look empty while the
    // sink is still at work.
    if (!text.empty() && p.sink) p.sink(text);
    // The gate is released before the notice, so that a woken caller can take it back at once.
    gate.unlock();
    p.shown.notify_all();
    return true;
}

void ReadLoop(PipeState& p) {
    std::string buffer(kReadSize, '\0');
    std::u32string cleaned;
    // Set one gap into the past so that the first text is shown without delay.
    auto lastShow = std::chrono::steady_clock::now() - kPushGap;
    bool readOpen = true;
    for (;;) {
        bool waiting = false;
        {
            std::lock_guard<std::mutex> lock(p.pendingLock);
            waiting = !p.pending.empty();
        }
        // With the gate closed or nothing waiting there is no deadline: new bytes or a wake-up
        // byte end the poll.
        int timeout = -1;
        const auto now = std::chrono::steady_clock::now();
        if (waiting && p.gateOpen.load() && !p.delivering.load()) {
            // Sleeps only for the rest of the gap: 5 ms after the last show the timeout is 15 ms,
            // and once the gap has passed it is 0.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(lastShow + kPushGap - now);
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        } else if (waiting && p.gateOpen.load()) {
            timeout = 0;
        }
        // poll skips a negative descriptor. After end of file the read end would report a hang-up
        // on every call and keep the loop spinning.
        pollfd fds[2] = {{readOpen ? p.readFd : -1, POLLIN, 0}, {p.wakeRead, POLLIN, 0}};
        const int n = poll(fds, 2, timeout);
        if (p.stop.load()) return;
        if (n < 0 && errno != EINTR) return;
        if (n > 0 && (fds[1].revents & POLLIN)) {
            char drain[64];
            // The wake pipe is non-blocking, so this ends when it is empty, and several wake-ups
            // count as one.
            while (read(p.wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // Read and queued under the lock: a delivery that waits sees the bytes either still
            // in the pipe or waiting here.
            std::lock_guard<std::mutex> lock(p.pendingLock);
            const ssize_t got = read(p.readFd, buffer.data(), buffer.size());
            if (got > 0) {
                cleaned.clear();
                p.filter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), cleaned);
                p.pending += cleaned;
                // Drops the oldest characters: with 20000 waiting, the first 3616 go and 16384
                // stay.
                if (p.pending.size() > kPendingMax) p.pending.erase(0, p.pending.size() - kPendingMax);
            } else if (got == 0) {
                readOpen = false;  // every writer is gone
            }
        }
        if (!p.gateOpen.load()) continue;
        const bool urgent = p.delivering.load();
        if (!urgent && std::chrono::steady_clock::now() - lastShow < kPushGap) continue;
        {
            std::lock_guard<std::mutex> lock(p.pendingLock);
            waiting = !p.pending.empty();
        }
        // A delivery goes through TryShow even with no text, because bytes that were all controls
        // leave pending empty and the waiting caller still needs the notice.
        if ((waiting || urgent) && TryShow(p)) lastShow = std::chrono::steady_clock::now();
    }
}

}  // namespace

void OutputFilter::Feed(std::string_view bytes, std::u32string& out) {
    std::string joined;
    if (!carry_.empty()) {
        // joined owns the bytes that the view points into for the rest of the call, so it must
        // outlive the loop and the final carry_ assignment.
        joined = carry_ + std::string(bytes);
        bytes = joined;
        carry_.clear();
    }
    const std::size_t end = UnfinishedTail(bytes);
    const std::string_view whole = bytes.substr(0, end);
    std::size_t pos = 0;
    while (pos < end) {
        // Plain text outside sequences, the bulk of any output, goes through without decoding.
        if (state_ == State::Ground) {
            const std::size_t start = pos;
            while (pos < end) {
                const unsigned char byte = static_cast<unsigned char>(whole[pos]);
                if (!((byte >= 0x20 && byte < 0x7F) || byte == '\n')) break;
                ++pos;
            }
            if (pos > start) {
                out.append(whole.begin() + static_cast<std::ptrdiff_t>(start), whole.begin() + static_cast<std::ptrdiff_t>(pos));
                continue;
            }
        }
        const char32_t ch = DecodeUtf8(whole, pos);
        // An invalid byte gives its glyph (at U+00A0 and above), never a C1 control.
        Take(ch, out);
    }
    carry_.assign(bytes.substr(end));
}

void OutputFilter::Take(char32_t ch, std::u32string& out) {
    // A sequence over the limit is given up, and the current character is then handled as ordinary
    // text. Without this, an unterminated string would swallow all later output.
    if (state_ != State::Ground && ++sequenceLength_ > kSequenceMax) state_ = State::Ground;
    const auto begin = [this](State state) {
        state_ = state;
        sequenceLength_ = 0;
    };
    // CAN and SUB cancel a sequence in any state and are themselves dropped.
    if (ch == kCancel || ch == kSubstitute) {
        state_ = State::Ground;
        return;
    }
    switch (state_) {
        case State::Ground:
            if (ch == kEsc) {
                begin(State::Escape);
            } else if (ch == 0x9B) {
                begin(State::Csi);
            } else if (ch == 0x9D) {
                begin(State::OscString);
            } else if (ch == 0x90 || ch == 0x98 || ch == 0x9E || ch == 0x9F) {
                begin(State::ControlString);
            } else if (Kept(ch) || (ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch >= 0xA0))) {
                out.push_back(ch);
            }
            return;
        case State::Escape:
            if (ch == U'[') {
                begin(State::Csi);
            } else if (ch == U']') {
                begin(State::OscString);
            } else if (ch == U'P' || ch == U'X' || ch == U'^' || ch == U'_') {
                begin(State::ControlString);
            } else if (ch >= 0x20 && ch <= 0x2F) {
                // Intermediate characters come before the final one: in ESC ( B the parenthesis
                // leads here and the B ends the sequence, with nothing shown.
                state_ = State::EscapeIntermediate;
            } else if (ch != kEsc) {
                state_ = State::Ground;
            }
            return;
        case State::EscapeIntermediate:
            if (ch == kEsc) {
                begin(State::Escape);
            } else if (!(ch >= 0x20 && ch <= 0x2F)) {
                state_ = State::Ground;
            }
            return;
        case State::Csi:
            // Parameters and stray controls match no branch and are swallowed. In ESC [ 3 1 m the
            // digits stay in this state and m, in the final range 0x40 to 0x7E, ends it.
            if (ch == kEsc) {
                begin(State::Escape);
            } else if (ch >= 0x40 && ch <= 0x7E) {
                state_ = State::Ground;
            } else if (ch >= 0x80) {
                state_ = State::Ground;  // no sequence: the character ends it unseen
            }
            return;
        case State::OscString:
        case State::ControlString:
            if (ch == kEsc) {
                state_ = State::StringEscape;
            } else if (ch == kStringTerminator || (ch == kBell && state_ == State::OscString)) {
                // BEL ends only an OSC string; in the other strings it is part of the content.
                state_ = State::Ground;
            }
            return;
        case State::StringEscape:
            if (ch == U'\\') {
                state_ = State::Ground;
            } else {
                // ESC without a backslash does not terminate the string but abandons it and starts
                // a new escape, so the character is taken again in that state. The Escape state
                // never calls Take, so this goes one level deep.
                begin(State::Escape);
                Take(ch, out);
            }
            return;
    }
}

bool StartOutputPipe(OutputSink sink) {
    PipeState& p = Pipe();
    // A second start keeps the running pipe and its first sink; the new sink is not used.
    if (p.running) return true;
    int data[2] = {-1, -1};
    int wake[2] = {-1, -1};
    if (pipe2(data, O_CLOEXEC) != 0) return false;
    // Non-blocking at both ends: the reader can drain until empty, and a wake-up never blocks on a
    // full pipe.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(data[0]);
        close(data[1]);
        return false;
    }
    // Text still in the stdio buffers belongs to the old destination and must leave before the
    // descriptors change.
    std::fflush(stdout);
    std::fflush(stderr);
    // The copies get numbers from 3 up, so they cannot occupy a standard descriptor that happens
    // to be closed.
    p.savedOut = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    p.savedErr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    p.readFd = data[0];
    p.writeFd = data[1];
    p.wakeRead = wake[0];
    p.wakeWrite = wake[1];
    // dup2 gives 1 and 2 without close-on-exec: a child program writes into the same pipe.
    if (dup2(p.writeFd, STDOUT_FILENO) < 0 || dup2(p.writeFd, STDERR_FILENO) < 0) {
        RestoreStandardOutput();
        CloseDescriptors(p);
        return false;
    }
    SetSavedStandardOutput(p.savedOut, p.savedErr);
    p.sink = std::move(sink);
    p.filter = OutputFilter{};
    p.pending.clear();
    p.stop = false;
    // The calling thread keeps this mutex after the return, so the same thread must open the gate
    // or stop the pipe.
    p.gate.lock();
    p.gateOpen = false;
    p.running = true;
    // The signals go to the main thread, whose key wait watches for them; the thread inherits
    // this mask.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // Faults raised by the thread's own instructions stay unblocked, since they cannot wait for
    // another thread to handle them.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    p.thread = std::thread(ReadLoop, std::ref(p));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    static bool atExitRegistered = false;
    // The state was constructed before this registration, so at exit StopOutputPipe runs before
    // the destructor of the state.
    if (!atExitRegistered) atExitRegistered = std::atexit(StopOutputPipe) == 0;
    return true;
}

void RestoreStandardOutput() {
    const PipeState& p = Pipe();
    if (p.savedOut >= 0) dup2(p.savedOut, STDOUT_FILENO);
    if (p.savedErr >= 0) dup2(p.savedErr, STDERR_FILENO);
}

void StandardOutputToPipe() {
    const PipeState& p = Pipe();
    if (!p.running) return;
    dup2(p.writeFd, STDOUT_FILENO);
    dup2(p.writeFd, STDERR_FILENO);
}

void StopOutputPipe() {
    PipeState& p = Pipe();
    if (!p.running) return;
    std::fflush(stdout);
    std::fflush(stderr);
    RestoreStandardOutput();
    // Withdrawn before the saved descriptors are closed below, as their numbers may be reused
    // afterwards.
    SetSavedStandardOutput(-1, -1);
    p.stop = true;
    Wake(p);
    // The sink, the descriptors and the pending text may be cleared only after the thread has
    // ended.
    if (p.thread.joinable()) p.thread.join();
    // A closed gate means this thread holds the mutex; left locked, it would block the next start.
    if (!p.gateOpen.load()) p.gate.unlock();
    p.gateOpen = false;
    p.running = false;
    CloseDescriptors(p);
    p.sink = nullptr;
    p.pending.clear();
}

bool OutputPipeRunning() {
    return Pipe().running;
}

void OpenOutputGate() {
    PipeState& p = Pipe();
    if (!p.running || p.gateOpen.load()) return;
    // The flag and the unlock come before the wake-up: a thread woken earlier could find the gate
    // still taken and go back to sleep without a deadline.
    p.gateOpen = true;
    p.gate.unlock();
    Wake(p);
}

void CloseOutputGate() {
    PipeState& p = Pipe();
    if (!p.running || !p.gateOpen.load()) return;
    // Waits for a sink call in progress, so after the return the caller alone draws.
    p.gate.lock();
    p.gateOpen = false;
}

void DeliverProgramOutput() {
    PipeState& p = Pipe();
    if (!p.running || p.gateOpen.load()) return;
    // Both places are checked under one lock, because the thread moves bytes from the pipe to
    // pending under it.
    const auto nothingWaits = [&p] {
        std::lock_guard<std::mutex> lock(p.pendingLock);
        return p.pending.empty() && PipeEmpty(p);
    };
    std::fflush(stdout);
    std::fflush(stderr);
    if (nothingWaits()) return;
    // Set before the gate opens so that the woken thread skips the gap between shows.
    p.delivering = true;
    OpenOutputGate();
    {
        std::unique_lock<std::mutex> lock(p.pendingLock);
        const auto until = std::chrono::steady_clock::now() + kDeliverWait;
        while (!(p.pending.empty() && PipeEmpty(p))) {
            // Gives up after kDeliverWait, so that a child program that never stops writing cannot
            // keep the caller here.
            if (p.shown.wait_until(lock, until) == std::cv_status::timeout) break;
        }
    }
    p.delivering = false;
    // Also waits for the sink, which may still be showing the last text after pending became
    // empty.
    CloseOutputGate();
}

}  // namespace platform
