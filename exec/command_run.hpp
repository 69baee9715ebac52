// Running command lines: a captured run whose output appears in the current window, a console run
// on the terminal's own screen, command lists with placeholders, the commands the program carries
// out itself ("cd", drive changes, its viewer and editor), and the check that a configured program
// exists.
#pragma once

#include <string>
#include <string_view>

namespace exec {

// The viewer and editor the markers "[QDVIEW]" and "[QDEDIT]" name: the built-in ones, unless a
// test sets its own.
using FileAction = void (*)(const std::string& path);
void SetInternalViewer(FileAction view);
void SetInternalEditor(FileAction edit);
void ViewFile(const std::string& path);
void EditFile(const std::string& path);

// The directories of "%1" and "%2", set before a command line runs; an empty second one is none.
void SetPanelDirectories(std::string_view first, std::string_view second);

// Carries out "cd path", "d:" and the viewer and editor markers itself; true when it did.
bool InterceptCommand(std::string_view command);
// Makes a path (or a drive's current directory) current; "Drive not ready" when the drive is not.
void ChangeToPath(std::string_view path);

// The captured run: the command's output goes through the output pipe into the current window.
// keepScreen puts the screen back afterwards; wait clears the window first and, with "Wait after
// command execution on a key" on, asks for a key at its end. Returns the command's exit status
// (0 for a command the program carried out itself, -1 when none could be started).
int RunCaptured(const std::string& command, bool keepScreen, bool wait);
// The console run: the command runs on the terminal's own screen with the terminal as its input
// and output; wait asks for a key there afterwards.
void RunOnConsole(const std::string& command, bool keepScreen, bool wait, bool clear);

// Expands the placeholders of command for the file name (quoted unless quoteName is false) and
// asks for the "[ ]" parameter; shows the error and keeps the old text on failure.
bool ExpandCommand(std::string_view name, std::string& command, std::size_t limit, bool appendName,
                   bool quoteName = true);

struct ListOptions {
    bool console = false;     // RunOnConsole, else RunCaptured
    bool wait = false;        // after the last command
    bool appendName = false;  // a command without placeholders gets the name appended
    bool addToHistory = false;
    bool quoteName = true;    // false: the name is text the user typed (a menu parameter)
    bool keepScreen = true;   // false: what a captured command wrote stays in the window
    bool expand = true;       // false: the line is expanded already, its parts run as they stand
};
// Runs every command of the list in order; stops with "ERROR" at a command that cannot be
// expanded (or is too long) and runs none of the rest. False when it stopped.
bool RunCommandList(std::string_view line, std::string_view name, const ListOptions& options);

// Shows "Command '%s' not executable,\nPlease check the syntax !" and returns true when the first
// word of the command names no program.
bool CheckProgramExists(std::string_view command);

// The current drive's directory kept and made current again (around the user menu).
std::string SaveCurrentDirectory();
void RestoreCurrentDirectory(const std::string& saved);

// A configured program (viewer, editor, word processor) with a file: its markers, or its command
// line with the name quoted and appended, on the console; an empty setting opens the file with
// internal. Shows "Command ... not executable" for a program that does not exist.
void OpenWithProgram(std::string_view program, const std::string& file, FileAction internal);

// The association of a file's name for the quick start; false after "Extension not defined".
bool FindAssociation(std::string_view name, std::string& command);
// Opens file as an association's command says: "[QDEDIT]" or "[QDVIEW]" alone with the internal
// editor or viewer, any other command list on the console, the name appended to a command without
// placeholders, waiting after the last. True when a command list ran.
bool RunAssociation(const std::string& command, const std::string& file);

// The interactive shell on the console, keeping the screen and waiting.
void RunShell();

}  // namespace exec
