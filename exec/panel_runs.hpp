// The panel commands that run programs: the command line on Enter, the quick start and the open
// command by association, running the current file, the history's Alt-F8, the shell, and the
// commands of the user function-key pages.
#pragma once

#include "frame/panel_loop.hpp"

namespace exec {

void ExecuteCommandLine(frame::LoopState& loop);
void QuickStart(frame::LoopState& loop);
void CommandPrompt(frame::LoopState& loop);
void RunCurrentFile(frame::LoopState& loop);
void RunFromHistory(frame::LoopState& loop);
void ShellCommand(frame::LoopState& loop);
void RunUserFunctionKey(frame::LoopState& loop, int index);
// The viewer, editor and word-processor programs of Setup with the current file.
void RunViewerProgram(frame::LoopState& loop);
void RunEditorProgram(frame::LoopState& loop);
void RunWordProcessor(frame::LoopState& loop);

// Connects the history to the line editor and the key translation.
void InstallRunHooks();

}  // namespace exec
