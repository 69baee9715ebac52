// The running commands of the file panels.
#include "exec/panel_runs.hpp"

#include <cstring>

#include "exec/associations.hpp"
#include "exec/command_run.hpp"
#include "exec/command_text.hpp"
#include "exec/history.hpp"
#include "frame/key_bar.hpp"
#include "frame/key_layout.hpp"
#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"

namespace exec {

namespace {

// Runs commands for the panel loop and then marks in LoopState what must be refreshed. Lines that
// are typed, prompted, chosen from the history or built from the current file go through
// RunTypedLine, which sets the directories, runs the list and asks for a reread. Associations,
// user keys and the Setup programs take their own ways, since their options or their refresh
// differ. InstallRunHooks hands the history functions to the line editor and the frame, which can
// then call back into them.
constexpr int kOptionRefreshAfterCommand = 12;
constexpr int kCommandInputMax = 254;

bool IsDirectory(const panels::FileNode* node) {
    return node && (node->entry.attributes & panels::kAttrDirectory) != 0;
}

// An empty name means that nothing stands under the cursor. The commands that need a file return
// on it; RunTypedLine and the user keys pass it on.
std::string CurrentName(const frame::LoopState& loop) {
    const panels::FileNode* cursor = loop.panel->cursor;
    return cursor ? std::string(cursor->entry.name) : std::string();
}

// The directories of "%1" and "%2": the first panel's and the second panel's, when there is one.
void SetDirectoriesOf(const frame::LoopState& loop) {
    // "%1" is the first panel even when the cursor is in the other one, and loop.firstPanel must
    // not be null. A second panel counts only in the two-list layout; otherwise the empty text
    // makes "%2" insert the name.
    const panels::FilePanel* first = loop.firstPanel;
    const panels::FilePanel* second = first->next;
    SetPanelDirectories(first->path, second && first->layout == panels::kLayoutTwoLists ? second->path : "");
}

// After a command both panels are read again: it may have changed files or the directory.
void RereadAfterCommand(frame::LoopState& loop) {
    loop.post = frame::PostAction::Reread;
    loop.placement = 1;
    loop.otherAction = 3;
    loop.fullRedraw = true;
}

void RunTypedLine(frame::LoopState& loop, const std::string& line) {
    SetDirectoriesOf(loop);
    ListOptions options;
    options.console = true;
    options.wait = true;
    options.addToHistory = true;
    (void)RunCommandList(line, CurrentName(loop), options);
    RereadAfterCommand(loop);
}

void HistoryAdd(std::string_view text) { AddToHistory(std::string(text)); }

bool HistoryChoose(std::string& chosen) {
    const std::optional<std::string> line = SelectFromHistory(false);
    // Without a choice chosen keeps its old text.
    if (!line) return false;
    chosen = *line;
    return true;
}

}  // namespace

void ExecuteCommandLine(frame::LoopState& loop) {
    // The line is copied and cleared, and its input closed, before anything runs, so a blank line
    // too leaves no open command line behind.
    std::string line = loop.commandLine;
    input::TrimRight(line);
    loop.commandLine.clear();
    input::CloseCommandLine();
    if (line.find_first_not_of(' ') == std::string::npos) return;
    RunTypedLine(loop, line);
}

void QuickStart(frame::LoopState& loop) {
    const std::string name = CurrentName(loop);
    if (name.empty() || IsDirectory(loop.panel->cursor)) return;
    std::string command;
    if (!FindAssociation(name, command)) return;
    SetDirectoriesOf(loop);
    // Only a true result with the option off gets by with a redraw; after a false result the
    // panels are reread whatever the option says.
    if (RunAssociation(command, name) && !frame::Option(kOptionRefreshAfterCommand)) {
        loop.fullRedraw = true;
        return;
    }
    RereadAfterCommand(loop);
}

void CommandPrompt(frame::LoopState& loop) {
    const std::string name = CurrentName(loop);
    if (name.empty()) return;
    SetDirectoriesOf(loop);
    std::string text;
    // An association with an empty text falls back to the quoted name, and a failed expansion ends
    // the command before the prompt opens. Directories are not refused here, unlike in QuickStart.
    if (LookUpAssociation(name, text) == LookUp::Found && !text.empty()) {
        if (!ExpandCommand(name, text, kCommandPartMax, true)) return;
    } else {
        text = QuoteForPlace(name, QuotePlace::Outside);
    }
    const screen::ScreenState& s = screen::Screen();
    input::InsertOn();
    if (input::InputBoxCompact(text, "Command :", 1, s.screenRows, s.screenCols, kCommandInputMax, 0) != input::RETURN) {
        return;
    }
    input::TrimRight(text);
    if (text.find_first_not_of(' ') == std::string::npos) return;
    RunTypedLine(loop, text);
}

void RunCurrentFile(frame::LoopState& loop) {
    const std::string name = CurrentName(loop);
    if (name.empty() || IsDirectory(loop.panel->cursor)) return;
    // A name in the current directory runs as "./name", not as a program found on PATH.
    RunTypedLine(loop, QuoteForPlace(name.find('/') == std::string::npos ? "./" + name : name, QuotePlace::Outside));
}

void RunFromHistory(frame::LoopState& loop) {
    const std::optional<std::string> line = SelectFromHistory(false);
    if (!line || line->find_first_not_of(' ') == std::string::npos) return;
    RunTypedLine(loop, *line);
}

void ShellCommand(frame::LoopState& loop) {
    RunShell();
    RereadAfterCommand(loop);
}

void RunUserFunctionKey(frame::LoopState& loop, int index) {
    // Pages count from 1 and keys from 0, so page 1 with index 0 is the first valid pair.
    if (loop.userPage < 1 || index < 0 || index >= frame::kFunctionKeysPerPage) return;
    const std::string command = frame::UserKeyCommand(loop.userPage, index);
    if (command.find_first_not_of(' ') == std::string::npos) return;
    SetDirectoriesOf(loop);
    ListOptions options;
    options.console = true;
    options.wait = true;
    // A key's command without "%" is to get the current name appended. Unlike RunTypedLine, this
    // does not ask for an entry in the history.
    options.appendName = true;
    (void)RunCommandList(command, CurrentName(loop), options);
    RereadAfterCommand(loop);
}

namespace {

// strnlen stops at the end of the array, so a program name that fills it without a NUL is still
// read within bounds. For that, size must be the sizeof of the array itself.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

void OpenCurrentWith(frame::LoopState& loop, const std::string& program, FileAction internal) {
    const std::string name = CurrentName(loop);
    if (name.empty() || IsDirectory(loop.panel->cursor)) return;
    OpenWithProgram(program, name, internal);
    // No result is looked at here, unlike in QuickStart: the option alone decides between reread
    // and redraw.
    if (frame::Option(kOptionRefreshAfterCommand)) {
        RereadAfterCommand(loop);
    } else {
        loop.fullRedraw = true;
    }
}

}  // namespace

void RunViewerProgram(frame::LoopState& loop) {
    OpenCurrentWith(loop, Field(frame::Setup().viewerProgram, sizeof frame::Setup().viewerProgram), ViewFile);
}

void RunEditorProgram(frame::LoopState& loop) {
    OpenCurrentWith(loop, Field(frame::Setup().editorProgram, sizeof frame::Setup().editorProgram), EditFile);
}

void RunWordProcessor(frame::LoopState& loop) {
    OpenCurrentWith(loop, Field(frame::Setup().wordProcessorProgram, sizeof frame::Setup().wordProcessorProgram),
                    EditFile);
}

void InstallRunHooks() {
    input::SetHistoryHooks(HistoryAdd, HistoryChoose);
    frame::Hooks().recallHistory = RecallHistory;
}

}  // namespace exec
