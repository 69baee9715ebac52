// The program's entry: the switches and the environment, where the settings and the tree files
// live, the first screen set-up, the loop of panel runs with its restarts, and the shutdown that
// gives the terminal back and leaves the exit command file for the calling shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

// One panel run: the initial mode, the panel layout and the two start directories (nullptr for
// none). Its result: kRunRestart, kRunUserMenu, anything else ends the program.
using PanelRunFn = int (*)(int mode, int layout, const std::string* left, const std::string* right);
// The user menu, run with the settings path.
using UserMenuFn = void (*)(const std::string& settingsPath);

inline constexpr int kInitialPanelMode = 15;
inline constexpr int kRunRestart = 170;   // rebuild the screen and run the panels again
inline constexpr int kRunUserMenu = 187;  // the user menu, then a restart
inline constexpr int kRunSkipped = 27;    // no panel run (the file to edit was edited)
inline constexpr std::uint16_t kStartLayout = 3;  // two file lists, until the settings say otherwise
inline constexpr int kOptionPreviousDirectories = 15;

inline constexpr const char* kTitleText = " QUILLDECK 0.1 ";
inline constexpr const char* kExitTitleText = "QUILLDECK 0.1, a two-panel file manager";
inline constexpr const char* kQdMissingMessage =
    " Please set QUILLDECK to the path of the program\n in your shell profile with 'export QD=path' ";
inline constexpr const char* kExitCommandFileName = "__qdcd.cmd";
inline constexpr const char* kHeapDumpFileName = "_dumpmem.zb";
inline constexpr const char* kTreeDirectoryName = "QD.TRE";
inline constexpr std::size_t kOsTextMax = 199;

// The process-wide start-up state, read by the Parts that the switches steer.
struct StartupState {
    int screenRows = 0;          // /Z; 0 becomes 25 in the screen set-up
    int screenCols = 0;          // /S; 0 becomes 80
    bool sizeGiven = false;      // /Z or /S was given: the terminal is asked for that size
    bool asciiFrames = false;    // /ASC
    bool allocationDebug = false;  // /DEB: the heap report at exit
    bool directoryTrace = false;   // /FS
    bool keyboardTest = false;     // /TST
    bool fileOpenLog = false;      // /FDEB
    bool userMenuFirst = false;    // /MEN, run result 187
    std::optional<std::string> leftStart;   // /1path, previous-directories file
    std::optional<std::string> rightStart;  // /2path, previous-directories file
    std::optional<std::string> fileToEdit;  // a plain argument
    std::string osText;            // "Linux 6.1"
    std::string settingsPath;      // whole; the settings record holds at most 80 characters
    std::string treeDirectory;     // QD.TRE beside the settings file
};
StartupState& Startup();

// ASCII a-z to A-Z; every other byte stays.
std::string UpperAscii(std::string_view text);
// Applies argv[1] ... argv[argc-1] to state. Switches are recognised upper-cased; the values of
// /1, /2 and the file to edit keep the case they were typed in (Linux names are case-sensitive).
void ParseArguments(int argc, const char* const* argv, StartupState& state);

// "Linux 6.1": the kernel's name and the first two parts of its release.
std::string FormatOsText(std::string_view kernelName, std::string_view release);
std::string OsText();

// The settings file name for a program name: "quilldeck" gives "quilldeck.SET", "qd2.exe"
// "qd2.SET". Only the file name part is looked at; a leading "." is no extension.
std::string SettingsFileName(std::string_view programPath);
// The directory of the settings: QD (cut at its first ";") when set, else the program file's
// directory when writable, else the user's configuration directory. A directory that does not
// exist gives the configuration directory too, created when missing ($XDG_CONFIG_HOME/quilldeck
// or ~/.config/quilldeck), and the temporary directory when even that cannot be made.
std::string ChooseSettingsDirectory(const std::string* qd, const std::string& executablePath);
// $XDG_CONFIG_HOME/quilldeck, else ~/.config/quilldeck.
std::string ConfigDirectory();
// The settings path: the directory chosen above and the settings file name of the program.
std::string SettingsPathFor(const std::string* qd, std::string_view argv0, const std::string& executablePath);

// The directory that holds the settings file, and the files kept beside it.
std::string SettingsDirectory(const std::string& settingsPath);
std::string TreeDirectoryOf(const std::string& settingsPath);
std::string ExitCommandPathOf(const std::string& settingsPath);

// The text in single quotes for a POSIX shell: nothing inside is special ("'" becomes '\'').
std::string ShellQuote(std::string_view text);
// A name for a command line: as it is when the shell takes it as one plain word, else ShellQuote.
std::string ShellArgument(std::string_view text);
// The exit command file's one line: cd -- '<directory>'.
std::string ExitCommandText(std::string_view directory);
// Writes the exit command file beside the settings file (replaced in one step); false when it
// could not be written.
bool WriteExitCommandFile(const std::string& settingsPath, const std::string& directory);

// The attribute of the title window: the Background colour with its nibbles swapped, or 0x4F
// when both nibbles are equal.
std::uint8_t TitleAttribute(std::uint8_t background);
// What the terminal shows after the program: cleared, two new lines, the title.
std::string ShutdownText();

// The user menu that runs before a panel run when user-menu-first is on (none by default).
void SetUserMenuRun(UserMenuFn run);

// Takes the controlling terminal over and installs it as the console; false (with a message on
// standard error) when there is no terminal. RunProgram gives it back at its end.
bool StartTerminal();

// The whole program on the installed console: start-up, the loop of panel runs, shutdown.
// Returns the exit code (0).
int RunProgram(int argc, char** argv, PanelRunFn panelRun);
// The loop of panel runs alone: returns the last run result.
int RunMainLoop(StartupState& state, PanelRunFn panelRun);

// Called by the command loop between commands: after a SIGINT from outside (break flag 2) it
// asks "Abort program "; Yes ends the program with exit code 255, No clears the flag. Returns
// whether a question was asked.
bool AskAbortOnBreak();

}  // namespace frame
