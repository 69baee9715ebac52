// Child programs through posix_spawn: every signal at its default disposition and unblocked in the
// child, whatever this process ignores or blocks.
#include "platform/child_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process_info.hpp"

extern char** environ;

namespace platform {

namespace {

std::string CommandProcessor() {
    std::string shell;
    if (EnvironmentValue("COMSPEC", shell) && !shell.empty()) return shell;
    return "/bin/sh";
}

}  // namespace

std::string InteractiveShell() {
    std::string shell;
    if (EnvironmentValue("COMSPEC", shell) && !shell.empty()) return shell;
    if (EnvironmentValue("SHELL", shell) && !shell.empty()) return shell;
    return "/bin/sh";
}

int RunShellCommand(const std::string& command) {
    const std::string shell = CommandProcessor();
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    char* const argv[] = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"),
                          const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, shell.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    int result = -1;
    if (spawned == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
}

}  // namespace platform
