// Cost of a captured run: `seq 1000000` through the command processor with its output shown in a
// window by the output pipe and pushed to a pseudo-terminal that a thread drains, against the same
// command writing into a pipe that a plain reader empties (what a terminal without the program
// would have to take in).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "exec/command_run.hpp"
#include "frame/program_output.hpp"
#include "frame/settings.hpp"
#include "platform/child_process.hpp"
#include "platform/output_pipe.hpp"
#include "platform/terminal_console.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace {

// Both benchmarks run this one command, so their times differ only by the path its output takes.
// The first installs a console on the slave side of a pseudo-terminal and counts the bytes
// arriving at the master; the second points this process's own stdout at a pipe for each run and
// restores it afterwards. In both, a second thread keeps reading so that the writer does not stall
// on a full buffer.
constexpr const char* kCommand = "seq 1000000";

// A pseudo-terminal whose master side a thread reads empty.
class DrainedPty {
  public:
    DrainedPty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Leaves slave_ at -1 and starts no thread, which callers detect through Slave().
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        tcgetattr(slave_, &raw);
        // Raw mode turns off output processing, so a newline is not expanded to CR LF and the
        // count matches the bytes written.
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        drain_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                pollfd fd{master_, POLLIN, 0};
                // The 10 ms timeout lets the loop notice stop_ when no output arrives; a failed
                // read returns -1 and is counted as 0.
                if (poll(&fd, 1, 10) > 0) bytes_ += static_cast<std::size_t>(std::max<ssize_t>(read(master_, buf, sizeof buf), 0));
            }
        });
    }
    ~DrainedPty() {
        stop_ = true;
        // The thread must end before master_ is closed, since it still polls and reads it.
        if (drain_.joinable()) drain_.join();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    int Slave() const { return slave_; }
    std::size_t Bytes() const { return bytes_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> bytes_{0};
    std::thread drain_;
};

void CapturedSeqIntoAWindow(benchmark::State& state) {
    DrainedPty pty;
    if (pty.Slave() < 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    platform::InstallConsole(std::make_unique<platform::TerminalConsole>(pty.Slave()));
    screen::Screen().videoMode = -1;
    screen::InitScreen(true);
    screen::TextWindow* window = nullptr;
    (void)screen::OpenWindow(window, 1, 1, 80, 20, 0x17, 0x17, screen::kStyleSingle | screen::kStyleClear);
    for (auto& option : frame::Setup().options) option = 0;
    if (!frame::StartProgramOutput()) {
        state.SkipWithError("no output pipe");
        return;
    }
    for (auto _ : state) exec::RunCaptured(kCommand, false, false);
    platform::StopOutputPipe();
    screen::DestroyWindow(window);
    // The total runs from the construction of the pty, so set-up drawing is included before the
    // division by iterations.
    state.counters["terminal bytes/run"] =
        benchmark::Counter(static_cast<double>(pty.Bytes()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(CapturedSeqIntoAWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void SeqIntoADrainedPipe(benchmark::State& state) {
    for (auto _ : state) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::thread reader([fd = fds[0]] {
            char buf[65536];
            while (read(fd, buf, sizeof buf) > 0) {
            }
        });
        const int savedOut = dup(STDOUT_FILENO);
        // The duplicate does not inherit O_CLOEXEC, so the child keeps it as stdout.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        (void)platform::RunCommandProcessor(kCommand, platform::ChildOutput::Inherit);
        // Replaces this process's last write end of the pipe; without that the reader never sees
        // end of file and join() hangs.
        dup2(savedOut, STDOUT_FILENO);
        close(savedOut);
        reader.join();
        close(fds[0]);
    }
}
BENCHMARK(SeqIntoADrainedPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
