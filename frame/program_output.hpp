// The program's own standard output and error shown in the current window: the sink of the output
// pipe and its start.
#pragma once

#include <string_view>

namespace frame {

// Writes text into the current window as the teletype writes (backspace, tab, line feed with
// scrolling, carriage return, wrap) and shows the window once; the screen cursor stays where it
// was. A line feed at the end of the text waits for more text in the same window, so that the last
// line stays in sight. Runs on the pipe thread with the gate held.
void ShowProgramOutput(std::u32string_view text);

// Points standard output and error at the output pipe with ShowProgramOutput as its sink; false
// when the pipe cannot be made.
bool StartProgramOutput();

}  // namespace frame
