// The two runners and what makes a command line usable around them.
#include "exec/command_run.hpp"

#include <cstdio>

#include "editor/editor.hpp"
#include "exec/associations.hpp"
#include "exec/command_text.hpp"
#include "exec/history.hpp"
#include "frame/panel_loop.hpp"
#include "frame/panel_run.hpp"
#include "viewer/viewer.hpp"
#include "input/line_editor.hpp"
#include "platform/signals.hpp"
#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "panels/directory.hpp"
#include "platform/child_process.hpp"
#include "platform/console.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/output_pipe.hpp"
#include "platform/process_info.hpp"
#include "platform/program_path.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace exec {

namespace {

// Takes a command line from placeholder text to a finished run. RunCommandList splits the line,
// ExpandCommand fills in each part from the file name and the two directories held in this file's
// globals, and RunCaptured or RunOnConsole runs it. Both runners first offer the command to
// InterceptCommand, which is how a "cd" or a viewer or editor marker is carried out without a
// shell, and both end in AfterRun, which handles the key prompt and the screen. The associations
// and configured programs feed into the same path.
constexpr int kOptionWaitAfterCommand = 3;
constexpr const char* kPressAnyKey = "Press any key !";

// Null means the built-in viewer or editor; ViewFile and EditFile test for it on each call.
FileAction gViewer = nullptr;
FileAction gEditor = nullptr;
std::string gFirstDirectory;
std::string gSecondDirectory;

// Only text is raised to upper case, so prefix must be given in upper case: "cd x" matches "CD ",
// but a prefix "cd " would match nothing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A letter counts only when the platform knows its drive. Drives are numbered from 1, so 'c' is
// looked up as 'C' - 'A' + 1 = 3.
bool IsDriveLetter(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    platform::Drive drive;
    return c >= 'A' && c <= 'Z' && platform::FindDrive(c - 'A' + 1, drive);
}

// Shift changes and idle events are passed over, as they would end the wait without a key having
// been pressed.
int ReadAnyKey() {
    for (;;) {
        const int key = input::ReadKey();
        if (key != input::KEY_SHIFT_CHANGE && key != input::KEY_IDLE) return key;
    }
}

// The saved screen put back after a run: whole, or with half height or the single list and the
// active panel's window current, only the first line, that window and the last two lines, so
// that the rest keeps showing the output.
void PutScreenBack(screen::SavedScreen&& saved) {
    const screen::ScreenState& s = screen::Screen();
    const frame::SetupRecord& setup = frame::Setup();
    const panels::FilePanel* panel = frame::CurrentPanel();
    const screen::TextWindow* current = screen::CurrentWindow();
    const bool panelWindow = panel == nullptr || panel->window == current;
    // The partial way copies rectangles at their old positions, so it is taken only while the
    // screen still has the size it was saved with; after a resize the whole picture goes to
    // RestoreScreen.
    if (!((setup.halfHeight || setup.panelLayout == 0) && panelWindow) || saved.cols != s.screenCols ||
        saved.rows != s.screenRows) {
        screen::RestoreScreen(std::move(saved));
        return;
    }
    const int cols = s.screenCols;
    const int rows = s.screenRows;
    if (setup.halfHeight && setup.panelLayout != 0) {
        // The upper half and four more lines: 25 rows give 25 / 2 + 4 = 16. The minimum matters on
        // tiny screens, where 6 rows would give 7.
        screen::RestoreScreenRect(saved, 0, 0, cols, std::min(rows, rows / 2 + 4));
    } else {
        screen::RestoreScreenRect(saved, 0, 0, cols, 1);
        if (current) {
            screen::RestoreScreenRect(saved, current->left, current->top, current->width, current->height);
        }
    }
    // The bounds keep the rectangle on the screen when it has fewer than two rows.
    screen::RestoreScreenRect(saved, 0, std::max(0, rows - 2), cols, std::min(rows, 2));
    screen::ShowAll();
}

void AfterRun(bool keepScreen, bool wait, bool onConsole, screen::SavedScreen& saved) {
    screen::SetCursorShape(screen::CursorKind::Hidden);
    // Keys typed while the command ran are dropped, or one of them would answer the prompt below
    // at once.
    if (wait || keepScreen) input::FlushKeys();
    if (wait && frame::Option(kOptionWaitAfterCommand)) {
        // The prompt has to appear where the output is: on the user screen after a console run, in
        // the program's own screen after a captured one.
        if (onConsole) {
            platform::Console& console = platform::ActiveConsole();
            console.ShowUserScreen(true);
            console.WriteUserText(std::string("\r\n") + kPressAnyKey);
            (void)ReadAnyKey();
            console.WriteUserText("\r\n");
            if (!frame::Setup().allWindowsOff) console.ShowUserScreen(false);
        } else {
            (void)screen::KeyPrompt(0, "%s", kPressAnyKey);
        }
    }
    if (frame::Setup().allWindowsOff) {
        // The output stays in sight: the panels are off.
        if (onConsole) platform::ActiveConsole().ShowUserScreen(true);
    } else if (keepScreen) {
        // The saved screen is filled by the runners only with keepScreen, so it must not be used
        // on the other paths.
        PutScreenBack(std::move(saved));
    } else {
        screen::ShowAll();
    }
}

}  // namespace

void SetInternalViewer(FileAction view) { gViewer = view; }
void SetInternalEditor(FileAction edit) { gEditor = edit; }

void ViewFile(const std::string& path) {
    if (gViewer) {
        gViewer(path);
    } else {
        (void)viewer::ViewFile(path, nullptr, viewer::kOwnScreen, false, nullptr, 1);
    }
}

void EditFile(const std::string& path) {
    if (gEditor) {
        gEditor(path);
        return;
    }
    std::string name = path;
    (void)editor::EditFile(name, 0, true);
}

// The texts are copied, so the caller's buffers may go away before ExpandCommand reads them.
void SetPanelDirectories(std::string_view first, std::string_view second) {
    gFirstDirectory = first;
    gSecondDirectory = second;
}

// A drive prefix is handled first: "d:/x" selects drive 4 and then changes the directory. If the
// drive cannot be selected, the directory is left alone.
void ChangeToPath(std::string_view path) {
    const std::string text(path);
    if (text.size() >= 2 && text[1] == ':' && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) {
        char letter = text[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        if (panels::SelectDrive(letter - 'A' + 1) != platform::OsError::NoError) {
            screen::MessageBox("Drive not ready");
            return;
        }
        // A bare "d:" names no directory, so selecting the drive is the whole job.
        if (text.size() == 2) return;
    }
    // A path that cannot be resolved comes back empty; the text as typed is then tried instead.
    const std::string full = frame::ResolvedPath(text);
    (void)panels::ChangeDirectory(full.empty() ? text : full);
}

// Expects a single command: a ";" is not looked for here, since RunCommandList has already split
// the line. Only the local view is trimmed, so on false the runner passes on the command exactly
// as it was given.
bool InterceptCommand(std::string_view command) {
    command = TrimRight(command);
    while (!command.empty() && (command.front() == ' ' || command.front() == '\t')) command.remove_prefix(1);
    if (command.empty()) return false;
    // A "cd" without a path has lost its trailing blanks above, fails this test and goes to the
    // command processor.
    if (command.size() > 3 && StartsWithNoCase(command, "CD ")) {
        std::string_view rest = command.substr(3);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        ChangeToPath(UnquoteWord(rest));
        return true;
    }
    // A letter without a known drive is not taken, so "x:" then runs as an ordinary command
    // instead of showing "Drive not ready".
    if (command.size() == 2 && command[1] == ':' && IsDriveLetter(command[0])) {
        ChangeToPath(command);
        return true;
    }
    for (const bool edit : {true, false}) {
        const std::string_view marker = edit ? "[QDEDIT]" : "[QDVIEW]";
        if (!StartsWithNoCase(command, marker)) continue;
        std::string_view rest = command.substr(marker.size());
        // Drops the one separator after the marker, such as the blank ExpandPlaceholders puts
        // before an appended name. UnquoteWord then removes the quoting, because no shell will do
        // it for the viewer or editor.
        if (!rest.empty()) rest.remove_prefix(1);
        const std::string file = UnquoteWord(rest);
        if (edit) {
            EditFile(file);
        } else {
            ViewFile(file);
        }
        return true;
    }
    return false;
}

int RunCaptured(const std::string& command, bool keepScreen, bool wait) {
    if (InterceptCommand(command)) return 0;
    screen::SavedScreen saved;
    if (keepScreen) saved = screen::SaveScreen();
    if (wait && screen::CurrentWindow()) {
        screen::ClearWindow();
        screen::ShowWindowArea(*screen::CurrentWindow());
    }
    screen::SetCursorShape(screen::CursorKind::Underline);
    platform::DeliverProgramOutput();
    // The keyboard mode and the output gate are switched here and switched back after the run, so
    // no return may come in between.
    input::SetAsciiKeyboard();
    input::FlushKeys();
    platform::OpenOutputGate();
    const int status = platform::RunCommandProcessor(command, platform::ChildOutput::Inherit);
    // Everything the command wrote is shown before the window is taken back.
    platform::CloseOutputGate();
    platform::DeliverProgramOutput();
    input::SetBinaryKeyboard();
    // A break pressed during the run belonged to the command; left set, it would still be pending
    // when the program carries on.
    platform::BreakRequest() = 0;
    AfterRun(keepScreen, wait, false, saved);
    return status;
}

void RunOnConsole(const std::string& command, bool keepScreen, bool wait, bool clear) {
    (void)clear;
    if (InterceptCommand(command)) return;
    screen::SavedScreen saved;
    if (keepScreen) saved = screen::SaveScreen();
    platform::DeliverProgramOutput();
    platform::Console& console = platform::ActiveConsole();
    // From the user screen the way to the terminal's screen goes through the program's own, which
    // keeps the terminal's cursor where the user screen has it.
    console.ShowUserScreen(false);
    // Up to Resume the terminal belongs to the command, so nothing may be drawn in between.
    console.Suspend();
    input::FlushKeys();
    (void)platform::RunCommandProcessor(command, platform::ChildOutput::Terminal);
    console.Resume();
    platform::BreakRequest() = 0;
    AfterRun(keepScreen, wait, true, saved);
}

bool ExpandCommand(std::string_view name, std::string& command, std::size_t limit, bool appendName, bool quoteName) {
    // All steps work on this copy, and the caller's command is replaced only at the very end.
    std::string text = command;
    const Placeholders values{name, gFirstDirectory, gSecondDirectory, quoteName};
    std::size_t slot = std::string::npos;
    const ExpandResult result = ExpandPlaceholders(text, values, limit, appendName, &slot);
    if (result != ExpandResult::Done) {
        screen::MessageBox("%s", ExpandMessage(result));
        return false;
    }
    if (slot != std::string::npos) {
        std::string answer;
        const screen::TextWindow* w = screen::CurrentWindow();
        const int col = (w ? w->left : 1) + 10;
        const int row = (w ? w->top : 1) + 10;
        input::InsertOn();
        // The answer is inserted without quoting, so it can hold several words or shell syntax.
        // Leaving the box with any key but RETURN counts as failure, which makes RunCommandList
        // stop the list.
        if (input::InputBox(answer, "Enter parameter  :", col, row, 40, 80) != input::RETURN) return false;
        // The slot is an offset into the expanded text, not into the command as it came in, so it
        // still fits after names of any length were inserted before it.
        text.replace(slot, kParameterSlot.size(), answer);
        // Checked again because the expansion measured the text before the answer was in it.
        if (CharacterCount(text) >= limit) {
            screen::MessageBox("LNG ERROR 2 ");
            return false;
        }
    }
    command = std::move(text);
    return true;
}

bool RunCommandList(std::string_view line, std::string_view name, const ListOptions& options) {
    // Stored before the checks and unexpanded, so a line that is refused can still be recalled
    // with its placeholders.
    if (options.addToHistory) AddToHistory(std::string(line));
    const std::vector<std::string> parts = SplitCommandList(line);
    // A part too long to run is refused before anything runs: nothing is ever cut.
    for (const std::string& part : parts) {
        if (CharacterCount(part) >= kCommandPartMax) {
            screen::MessageBox("%s", ExpandMessage(ExpandResult::LongError1));
            screen::MessageBox("ERROR");
            return false;
        }
    }
    // Each part is expanded just before it runs, so a "[ ]" question comes after the earlier
    // commands have finished, and an expansion error cannot undo them. The exit status is not
    // looked at: a failing command does not stop the list.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        if (options.expand && !ExpandCommand(name, part, kCommandPartMax, options.appendName, options.quoteName)) {
            screen::MessageBox("ERROR");
            return false;
        }
        // Of three parts only the one with i = 2 waits, so the list asks for a key once.
        const bool wait = options.wait && i + 1 == parts.size();
        if (options.console) {
            RunOnConsole(part, options.keepScreen, wait, true);
        } else {
            RunCaptured(part, options.keepScreen, wait);
        }
    }
    return true;
}

// The result is the reverse of the platform call of the same name: true here means the program is
// missing and the user has been told, so callers give up on true.
bool CheckProgramExists(std::string_view command) {
    if (platform::CheckProgramExists(command)) return false;
    const std::string word = platform::FirstCommandWord(command);
    screen::MessageBox("Command '%s' not executable,\nPlease check the syntax !", word.c_str());
    return true;
}

std::string SaveCurrentDirectory() { return platform::CurrentDirectory(); }

void RestoreCurrentDirectory(const std::string& saved) {
    // An empty text stands for no directory to return to.
    if (saved.empty()) return;
    const int drive = platform::DriveOfPath(saved);
    // The drive comes first, so that the directory change happens with the right drive current.
    if (drive != platform::CurrentDrive()) (void)panels::SelectDrive(drive);
    (void)panels::ChangeDirectory(saved);
}

void OpenWithProgram(std::string_view program, const std::string& file, FileAction internal) {
    std::string command(TrimRight(program));
    while (!command.empty() && command.front() == ' ') command.erase(0, 1);
    if (command.empty()) {
        internal(file);
        return;
    }
    // A marker names no program on disk and would fail the existence check. It runs through the
    // same steps as a program: the name is appended, RunOnConsole hands the text to
    // InterceptCommand, and that opens the file.
    const bool marker = StartsWithNoCase(command, "[QDVIEW]") || StartsWithNoCase(command, "[QDEDIT]");
    if (!marker && CheckProgramExists(command)) return;
    if (!ExpandCommand(file, command, kCommandPartMax, true)) return;
    RunOnConsole(command, true, false, true);
}

// A missing preferences file and a name without a matching line give the same message.
bool FindAssociation(std::string_view name, std::string& command) {
    if (LookUpAssociation(name, command) == LookUp::Found) return true;
    screen::MessageBox("Extension not defined");
    return false;
}

bool RunAssociation(const std::string& command, const std::string& file) {
    std::string marker = command;
    input::TrimRight(marker);
    for (char& c : marker) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    // Only the marker standing alone is taken here, and the file name goes over unquoted. A marker
    // followed by text, such as "[QDEDIT] %1", goes through the command list below and is
    // recognised by InterceptCommand after expansion.
    if (marker == "[QDEDIT]") {
        EditFile(file);
        return false;
    }
    if (marker == "[QDVIEW]") {
        ViewFile(file);
        return false;
    }
    ListOptions options;
    options.console = true;
    options.wait = true;
    options.appendName = true;
    (void)RunCommandList(command, file, options);
    // Tells that the list route was taken, even when the list stopped at an error.
    return true;
}

void RunShell() { RunOnConsole(platform::InteractiveShell(), true, true, true); }

}  // namespace exec
