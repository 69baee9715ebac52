// The console on a real terminal: raw keyboard, the alternate screen, escape sequences out
// through TerminalOutput, bytes in through KeyDecoder, SIGWINCH through a self-pipe.
#pragma once

#include <cstdint>
#include <string>

#include <termios.h>

#include "platform/console.hpp"
#include "platform/key_decoder.hpp"
#include "platform/terminal_output.hpp"

namespace platform {

class TerminalConsole : public Console {
public:
    // On the controlling terminal (/dev/tty, or stdin/stdout when that cannot be opened).
    TerminalConsole();
    // On this terminal file descriptor, for reading and writing (a pseudo-terminal in tests).
    // The descriptor stays the caller's.
    explicit TerminalConsole(int fd);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    // Takes the terminal over: raw mode, alternate screen, the queries, the keyboard and mouse
    // modes. False when the descriptor is not a terminal. Stop gives it back (also at exit).
    bool Start();
    void Stop();
    bool Started() const { return started_; }

    bool KittyKeyboard() const { return kitty_; }
    bool LinuxConsole() const { return linuxConsole_; }
    const TerminalReplies& Replies() const { return decoder_.Replies(); }

    void QuerySize(int& cols, int& rows) override;
    void RequestSize(int cols, int rows) override;
    void Push(const Cell* cells, int cols, int rows, int left, int top, int width, int height) override;
    void SetCursor(int col, int row) override;
    void SetCursorShape(CursorShape shape) override;
    bool WaitInput(InputEvent& event, int timeoutMs) override;
    bool InputPending() override;
    int MsUntilSettled() override;
    std::uint16_t ShiftState() override;
    std::uint32_t NowMs() override;
    void SleepMs(int ms) override;
    void Beep(int hz, int ms) override;
    void Suspend() override;
    void Resume() override;
    void SetKeyboardRaw(bool raw) override;
    void ShowUserScreen(bool on) override;
    void WriteUserText(std::string_view text) override;

private:
    void EnterFullScreen(bool withQueries);
    void LeaveFullScreen();
    std::string ModeSequences() const;
    std::string ExitSequences() const;
    void WriteAll(const std::string& bytes);
    std::string ModesOffSequences() const;
    void FlushCursor();
    bool ReadInput();
    bool TakeSignalEvent(InputEvent& event);
    bool PollLinuxShift(InputEvent& event);
    std::uint16_t SampleLinuxShift();

    int inFd_ = -1;
    int outFd_ = -1;
    bool ownsFd_ = false;
    bool ownsOutFd_ = false;
    termios saved_{};
    termios raw_{};
    bool started_ = false;
    bool suspended_ = false;
    bool userScreen_ = false;       // the terminal's own screen is shown
    bool kitty_ = false;
    bool linuxConsole_ = false;
    bool shiftIoctl_ = false;        // TIOCLINUX answers the shift state
    bool inputClosed_ = false;
    std::uint16_t linuxShift_ = 0;   // last Ctrl/Alt state seen through TIOCLINUX
    std::uint32_t lastBeepMs_ = 0;
    bool beeped_ = false;
    KeyDecoder decoder_;
    TerminalOutput output_;
    std::string frame_;
};

}  // namespace platform
