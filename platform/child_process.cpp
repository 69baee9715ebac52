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

int WaitForChild(pid_t pid) {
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

int Spawn(const std::vector<std::string>& arguments, ChildOutput output) {
    if (arguments.empty() || arguments[0].empty()) return -1;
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
    int tty = -1;
    if (output == ChildOutput::Terminal) {
        RestoreStandardOutput();
        tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (tty >= 0) {
            for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, tty, fd);
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    int result = -1;
    {
        IgnoreTerminalSignals ignore;
        pid_t pid = 0;
        const bool search = arguments[0].find('/') == std::string::npos;
        const int failed = search ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                                  : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
        if (failed == 0) result = WaitForChild(pid);
    }
    if (tty >= 0) close(tty);
    if (output == ChildOutput::Terminal) StandardOutputToPipe();
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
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

}  // namespace platform
