// Starting a command through the command processor and waiting for it: COMSPEC when set, else
// /bin/sh, with "-c" and the command, in the current directory, with default signal dispositions.
#pragma once

#include <string>

namespace platform {

// Runs command and waits for it; while it runs, SIGINT and SIGQUIT are ignored by this process
// (Ctrl-C ends the child). Returns the child's exit status, or -1 when it could not be started.
int RunShellCommand(const std::string& command);

// The interactive shell: COMSPEC, else SHELL, else /bin/sh.
std::string InteractiveShell();

}  // namespace platform
