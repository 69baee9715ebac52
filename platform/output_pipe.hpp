// The program's own output: standard output and error (descriptors 1 and 2) are the write end of a
// pipe. Its reader thread takes out terminal controls and hands the text to a sink (the current
// window) while the main thread has opened the gate; the main thread holds it closed otherwise, and
// only the gate's holder draws.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Turns the bytes of program output into the characters a window may show: escape sequences
// (CSI, OSC, DCS and the other strings, two-byte escapes) and C0/C1 controls are dropped, except
// backspace, tab, line feed and carriage return. A UTF-8 sequence split between two reads stays
// whole; a byte that is no valid UTF-8 gives its CP437 glyph.
class OutputFilter {
  public:
    void Feed(std::string_view bytes, std::u32string& out);

  private:
    enum class State { Ground, Escape, EscapeIntermediate, Csi, OscString, ControlString, StringEscape };
    void Take(char32_t ch, std::u32string& out);

    State state_ = State::Ground;
    std::size_t sequenceLength_ = 0;  // characters inside the current sequence
    std::string carry_;               // the start of a UTF-8 sequence that the next read completes
};

// Receives the cleaned text on the pipe thread, with the gate held.
using OutputSink = std::function<void(std::u32string_view text)>;

// Creates the pipe, points descriptors 1 and 2 at it (the originals are kept, also for the signal
// handlers) and starts the thread with the gate closed by the calling thread. False, with nothing
// changed, when the pipe cannot be made.
bool StartOutputPipe(OutputSink sink);
// Puts the original descriptors back and ends the thread; text not yet shown is dropped.
void StopOutputPipe();
bool OutputPipeRunning();

// The two switches: standard output and error back to what they were (the terminal), and to the
// pipe again. Neither allocates, so the ways out that still write text meant for the user's shell
// use the first one.
void RestoreStandardOutput();
void StandardOutputToPipe();

// The gate, opened and closed by the thread that started the pipe: while it is open (a captured
// command runs) the pipe thread shows what arrives, pushing at most every few milliseconds.
void OpenOutputGate();
void CloseOutputGate();

// Shows everything written to the pipe so far: opens the gate until the thread has handed it all
// to the sink, then closes it. The key wait calls it, so that the program's own messages appear
// before it waits. Does nothing when nothing is waiting.
void DeliverProgramOutput();

}  // namespace platform
