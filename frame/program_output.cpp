// The output pipe's sink.
#include "frame/program_output.hpp"

#include "platform/output_pipe.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace frame {

namespace {
// The window whose last line feed is still to be written (touched only with the gate held).
const screen::TextWindow* gNewlineWindow = nullptr;
}  // namespace

void ShowProgramOutput(std::u32string_view text) {
    screen::TextWindow* w = screen::CurrentWindow();
    if (!w || text.empty()) return;
    screen::ScreenState& s = screen::Screen();
    const int cursorCol = s.cursorCol;
    const int cursorRow = s.cursorRow;
    const int deferral = s.refreshDeferral;
    s.refreshDeferral = 1;
    if (gNewlineWindow == w) screen::PutChar(U'\n');
    gNewlineWindow = nullptr;
    if (text.back() == U'\n') {
        text.remove_suffix(1);
        gNewlineWindow = w;
    }
    for (char32_t ch : text) screen::PutChar(ch);
    s.refreshDeferral = deferral;
    if (deferral == 0) screen::ShowWindowArea(*w);
    screen::SetCursorPos(cursorCol, cursorRow);
}

bool StartProgramOutput() {
    return platform::StartOutputPipe(ShowProgramOutput);
}

}  // namespace frame
