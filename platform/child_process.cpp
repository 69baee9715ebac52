// Children through posix_spawn; the program waits in waitpid with the terminal's job-control
// signals ignored.
#include "platform/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/output_pipe.hpp"
#include "platform/process_info.hpp"

extern char** environ;

namespace platform {

namespace {

constexpr int kIgnoredWhileRunning[] = {SIGINT, SIGQUIT, SIGTSTP};

// The signals of the terminal ignored for the life of one child, then put back.
class IgnoreTerminalSignals {
  public:
    IgnoreTerminalSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (std::size_t i = 0; i < std::size(kIgnoredWhileRunning); ++i) {
            sigaction(kIgnoredWhileRunning[i], &ignore, &saved_[i]);
        }
    }
    ~IgnoreTerminalSignals() {
        for (std::size_t i = 0; i < std::size(kIgnoredWhileRunning); ++i) {
            sigaction(kIgnoredWhileRunning[i], &saved_[i], nullptr);
        }
    }
    IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
    IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

  private:
    struct sigaction saved_[std::size(kIgnoredWhileRunning)] {};
};

// A child's descriptor that reads and writes /dev/null.
constexpr int kNullDevice = -2;

// Starts a program (looked up on PATH when the first argument has no "/") with default signal
// dispositions and an empty signal mask. descriptors[i] >= 0 becomes the child's descriptor i,
// kNullDevice opens /dev/null there, -1 leaves it as the program's. Returns 0 or the errno.
int StartChild(const std::vector<std::string>& arguments, const int (&descriptors)[3], pid_t& pid) {
    if (arguments.empty() || arguments[0].empty()) return ENOENT;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        if (descriptors[fd] >= 0) posix_spawn_file_actions_adddup2(&actions, descriptors[fd], fd);
        if (descriptors[fd] == kNullDevice) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    const bool search = arguments[0].find('/') == std::string::npos;
    const int failed = search ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                              : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return failed;
}

int Spawn(const std::vector<std::string>& arguments, ChildOutput output) {
    int descriptors[3] = {-1, -1, -1};
    int tty = -1;
    if (output == ChildOutput::Terminal) {
        RestoreStandardOutput();
        tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (tty >= 0) descriptors[0] = descriptors[1] = descriptors[2] = tty;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    int result = -1;
    {
        IgnoreTerminalSignals ignore;
        pid_t pid = 0;
        if (StartChild(arguments, descriptors, pid) == 0) result = WaitForChild(pid);
    }
    if (tty >= 0) close(tty);
    if (output == ChildOutput::Terminal) StandardOutputToPipe();
    return result;
}

}  // namespace

std::string CommandProcessor() {
    std::string value;
    if (EnvironmentValue("COMSPEC", value) && !value.empty()) return value;
    return "/bin/sh";
}

std::string InteractiveShell() {
    std::string value;
    if (EnvironmentValue("COMSPEC", value) && !value.empty()) return value;
    if (EnvironmentValue("SHELL", value) && !value.empty()) return value;
    return "/bin/sh";
}

int RunCommandProcessor(const std::string& command, ChildOutput output) {
    return Spawn({CommandProcessor(), "-c", command}, output);
}

int RunShellCommand(const std::string& command) { return RunCommandProcessor(command, ChildOutput::Inherit); }

int RunProgram(const std::vector<std::string>& arguments, ChildOutput output) {
    return Spawn(arguments, output);
}

int WaitForChild(int pid) {
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WUNTRACED);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // Nobody could bring a stopped child back (the program is no job-control shell): it goes on.
        if (WIFSTOPPED(status)) {
            kill(pid, SIGCONT);
            continue;
        }
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    }
}

int StartCommandFeeding(const std::string& command, int input, int& pid) {
    const int descriptors[3] = {input, kNullDevice, kNullDevice};
    pid_t child = -1;
    const int failed = StartChild({CommandProcessor(), "-c", command}, descriptors, child);
    pid = failed == 0 ? child : -1;
    return failed;
}

}  // namespace platform
