// Starting other programs: the command processor with a command line, or a program with its
// arguments, in the current directory, and waiting for their end. A child starts with default
// signal dispositions and an empty signal mask (the program itself ignores SIGPIPE and SIGXFSZ),
// and while it runs the program ignores SIGINT, SIGQUIT and SIGTSTP, so that Ctrl-C at the
// terminal ends the child and not the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where the child's standard input, output and error go.
enum class ChildOutput {
    Inherit,   // the program's own descriptors (output and error are the output pipe)
    Terminal,  // the controlling terminal (/dev/tty), else the original standard output and error
};

// The command processor: COMSPEC when set, else /bin/sh.
std::string CommandProcessor();
// The interactive shell: COMSPEC, then SHELL, then /bin/sh.
std::string InteractiveShell();

// Runs the command processor with "-c" and the command and waits for it. Returns the exit status
// (128 + the signal for a child that a signal ended), or -1 when it could not be started.
int RunCommandProcessor(const std::string& command, ChildOutput output);
// The command processor with the command, its output and input the program's own descriptors.
int RunShellCommand(const std::string& command);
// Runs a program (looked up on PATH when the first argument has no "/") with its arguments.
int RunProgram(const std::vector<std::string>& arguments, ChildOutput output);

// Starts the command processor with "-c" and the command without waiting for it: its standard
// input is the descriptor input, its output and error go to /dev/null. Returns 0 and the child's
// id in pid, or the errno of the failed start.
int StartCommandFeeding(const std::string& command, int input, int& pid);
// Waits for a child the program started: its exit status, 128 + the signal that ended it, or -1.
int WaitForChild(int pid);

}  // namespace platform
