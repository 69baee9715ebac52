// The console run: the terminal leaves the full screen (normal screen, cooked keyboard) and the
// standard output and error point at it while the command runs.
#include "editor/console_run.hpp"

#include "input/keys.hpp"
#include "platform/child_process.hpp"
#include "platform/console.hpp"
#include "platform/output_pipe.hpp"
#include "platform/process_info.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"

namespace editor {

void RunOnConsole(const std::string& command, bool wait) {
    platform::Console& console = platform::ActiveConsole();
    const bool piped = platform::OutputPipeRunning();
    input::FlushKeys();
    console.Suspend();
    if (piped) platform::RestoreStandardOutput();
    platform::WriteTerminalText("\n");
    (void)platform::RunShellCommand(command);
    platform::WriteTerminalText("\n");
    if (piped) platform::StandardOutputToPipe();
    console.Resume();
    if (wait) {
        // The command's output stays in sight until a key is pressed.
        console.ShowUserScreen(true);
        platform::WriteTerminalText("Press any key !");
        input::FlushKeys();
        int key = 0;
        do {
            key = input::ReadKey();
        } while (key == input::KEY_SHIFT_CHANGE || key == input::KEY_IDLE);
        console.ShowUserScreen(false);
    }
    screen::ShowAll();
}

}  // namespace editor
