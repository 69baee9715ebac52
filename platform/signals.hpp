// Signals of the full-screen program. The handlers give the terminal back on every way out (every
// signal whose default ends the process), ignore SIGPIPE and SIGXFSZ, leave and re-enter the full
// screen around SIGTSTP/SIGCONT and turn SIGINT and SIGWINCH into flags and a wake-up byte on a
// self-pipe that the key wait watches.
#pragma once

#include <csignal>
#include <string_view>

#include <termios.h>

namespace platform {

// Set to 2 by a SIGINT from outside (Ctrl-C itself arrives as a key); the main loop asks the
// question and clears it.
volatile std::sig_atomic_t& BreakRequest();

// What the handlers write and restore when the program leaves the full screen: the reset byte
// string goes to fd, then the saved terminal modes. Copied into fixed storage so that a handler
// reads it without allocation.
void SetTerminalRestore(int fd, const termios& saved, std::string_view resetBytes);
// While off (not started, suspended for a child, stopped), the handlers leave the terminal alone.
void SetFullScreen(bool on);

// The descriptors of the original standard output and error (-1 for none): a handler that ends
// the program puts them back onto 1 and 2 before it writes its text.
void SetSavedStandardOutput(int out, int err);

// Installs the handlers; Remove puts back the ones found before.
void InstallSignalHandlers();
void RemoveSignalHandlers();

// The read end of the self-pipe (non-blocking): a byte arrives with every SIGWINCH, SIGCONT and
// SIGINT. DrainWakeFd empties it and tells whether a SIGINT was among them.
int WakeFd();
bool DrainWakeFd();

// Taken (and cleared) by the console.
bool TakeWindowChange();
bool WindowChangePending();
// True once after SIGCONT; leftScreen tells whether our SIGTSTP handler had left the full screen.
bool TakeContinue(bool& leftScreen);

}  // namespace platform
