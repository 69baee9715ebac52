// Start-up in its fixed order, the loop of panel runs and the shutdown.
#include "frame/startup.hpp"

#include "editor/editor.hpp"
#include "editor/viewer_colouring.hpp"
#include "exec/panel_runs.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "companions/companion_files.hpp"
#include "frame/program_output.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "menus/menu.hpp"
#include "panels/directory.hpp"
#include "platform/atomic_file.hpp"
#include "platform/console.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/output_pipe.hpp"
#include "platform/process_info.hpp"
#include "platform/signals.hpp"
#include "platform/terminal_console.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace frame {

namespace {

// Null until SetUserMenuRun is called; RunMainLoop then goes on to the panels without a user menu.
UserMenuFn gUserMenu = nullptr;
// Decides in Shutdown whether the closing text is written.
bool gOnTerminal = false;  // StartTerminal took the real terminal over

constexpr int kSizeMax = 9999;

// The number at the start of text ("132", "50x" gives 50, "xyz" and "" give 0).
int LeadingNumber(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Limiting after each digit keeps a long row of digits from overflowing: the product never
        // exceeds 9999 * 10 + 9. "123456" ends as 9999.
        value = std::min(value * 10 + (c - '0'), kSizeMax);
    }
    return value;
}

bool IsDirectory(const std::string& path) {
    // With an error code the call does not throw; a path that cannot be examined counts as no
    // directory.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool MakeDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories returns false for a directory that already exists, so its result says too
    // little and the path itself is tested.
    return IsDirectory(path);
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // A path ending in "/" gives an empty name, which SettingsPathFor relies on. The view refers
    // to the caller's text.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The pointer leads into the optional and is good only while that is neither changed nor
// destroyed.
const std::string* Pointer(const std::optional<std::string>& value) { return value ? &*value : nullptr; }

void OpenTitleWindows(screen::TextWindow*& title, screen::TextWindow*& os, const std::string& osText) {
    using screen::ColourSlot;
    const std::uint8_t titleAttr = TitleAttribute(screen::Colour(ColourSlot::background));
    const int titleWidth = screen::TextLength(kTitleText);
    (void)screen::OpenWindow(title, 53, 2, titleWidth, 1, titleAttr, titleAttr, 0);
    // WriteField names no window, so each text has to be written right after its own window is
    // opened.
    screen::WriteField(kTitleText, 1, 1, titleWidth, 0);
    const int osWidth = screen::TextLength(osText) + 1;
    const std::uint8_t pulldown = screen::Colour(ColourSlot::pulldown);
    // Sets the window against the right edge: on 80 columns "Linux 6.1" needs 9 + 1 = 10 cells and
    // starts at column 71. A screen narrower than the text starts at column 1.
    const int osCol = std::max(1, screen::Screen().screenCols - osWidth + 1);
    (void)screen::OpenWindow(os, osCol, 2, osWidth, 1, pulldown, pulldown, 0);
    screen::WriteField(osText, 1, 1, osWidth, screen::kFieldPad);
}

// The allocator's figures: the C++ allocation of this program keeps no list of its blocks, so
// the report holds what the allocator itself counts.
void WriteHeapDump(const std::string& settingsPath) {
    std::string text = "QUILLDECK heap report: allocator statistics at exit (mallinfo2)\n";
    text += platform::HeapStatistics();
    (void)platform::WriteFileAtomic(platform::JoinPath(SettingsDirectory(settingsPath), kHeapDumpFileName), text);
}

// Gives the terminal back: the normal screen and the terminal's own modes.
void RestoreConsole() {
    // The screen is shut down while the console is still active; only then is the console
    // suspended.
    screen::ShutdownScreen();
    platform::ActiveConsole().Suspend();
}

void Shutdown(const StartupState& state) {
    input::FlushKeys();
    // Has to come before the closing text, which belongs on the normal screen.
    RestoreConsole();
    platform::StopOutputPipe();
    if (gOnTerminal) platform::WriteTerminalText(ShutdownText());
    const std::string directory = platform::CurrentDirectory();
    // If the current directory cannot be told, the command file is left untouched.
    if (!directory.empty()) (void)WriteExitCommandFile(state.settingsPath, directory);
    if (state.allocationDebug) WriteHeapDump(state.settingsPath);
}

}  // namespace

StartupState& Startup() {
    static StartupState state;
    return state;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    // Bytes outside a to z stay as they are, so UTF-8 characters come through whole.
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Switches are compared in upper case, but paths are taken from the text as typed, since case
// matters in file names. When an argument is repeated, the later one wins.
void ParseArguments(int argc, const char* const* argv, StartupState& state) {
    for (int i = 1; i < argc; ++i) {
        const std::string typed = argv[i] ? argv[i] : "";
        const std::string arg = UpperAscii(typed);
        const std::string_view head = std::string_view(arg).substr(0, 2);
        // A switch holds no "/" after its first character (the start directories of /1 and /2
        // aside), so "/etc/hosts" is a file to edit, not the column switch /S.
        if (head != "/1" && head != "/2" && arg.find('/', 1) != std::string::npos) {
            state.fileToEdit = typed;
        } else if (arg == "/WIN" || arg == "/LFN") {
        } else if (arg == "/ASC") {
            state.asciiFrames = true;
        } else if (arg == "/DEB") {
            state.allocationDebug = true;
        } else if (arg == "/FS") {
            state.directoryTrace = true;
        } else if (arg == "/TST") {
            state.keyboardTest = true;
        } else if (arg == "/MEN") {
            state.userMenuFirst = true;
        } else if (arg.starts_with("/ZBT")) {
        } else if (arg == "/FDEB") {
            state.fileOpenLog = true;
        } else if (head == "/Z") {
            // /ZBT has to be tested before this branch, because its first two characters are /Z as
            // well. "/Z50" gives 50 rows; a bare "/Z" gives 0, for which RunProgram requests 25.
            state.screenRows = LeadingNumber(std::string_view(arg).substr(2));
            state.sizeGiven = true;
        } else if (head == "/S") {
            state.screenCols = LeadingNumber(std::string_view(arg).substr(2));
            state.sizeGiven = true;
        } else if (head == "/1") {
            // A bare "/1" leaves the start directory unset instead of making it empty.
            if (typed.size() > 2) state.leftStart = typed.substr(2);
        } else if (head == "/2") {
            if (typed.size() > 2) state.rightStart = typed.substr(2);
        } else if (!arg.starts_with('/') && arg.size() >= 2) {
            // A plain word needs at least two characters to count as a file name.
            state.fileToEdit = typed;
        }
    }
}

std::string FormatOsText(std::string_view kernelName, std::string_view release) {
    // The leading "6.1" of "6.1.0-18-amd64": digits and dots, at most two parts.
    std::size_t end = 0;
    int dots = 0;
    while (end < release.size() && ((release[end] >= '0' && release[end] <= '9') || release[end] == '.')) {
        // The second dot ends the number: "6.1.0-18-amd64" stops after "6.1".
        if (release[end] == '.' && ++dots == 2) break;
        ++end;
    }
    // A dot left at the end goes too, so "6.-rc" gives "6".
    if (end > 0 && release[end - 1] == '.') --end;
    // A release that does not start with a number is shown whole.
    std::string_view version = end > 0 ? release.substr(0, end) : release;
    std::string text(kernelName);
    if (!version.empty()) text += " " + std::string(version);
    if (text.size() > kOsTextMax) text.resize(kOsTextMax);
    return text;
}

std::string OsText() {
    std::string name;
    std::string release;
    if (!platform::KernelVersion(name, release)) return "Linux";
    return FormatOsText(name, release);
}

std::string SettingsFileName(std::string_view programPath) {
    std::string name(FileNamePart(programPath));
    if (name.empty()) name = kCompanionFallbackName;
    const std::size_t dot = name.rfind('.');
    // A dot in first place belongs to the name and starts no extension: ".prog" becomes
    // ".prog.SET", while "prog.exe" becomes "prog.SET".
    if (dot == std::string::npos || dot == 0) return name + ".SET";
    return name.substr(0, dot + 1) + "SET";
}

std::string ConfigDirectory() {
    std::string base;
    // Relative values are ignored, as the XDG base directory rules ask.
    if (!platform::EnvironmentValue("XDG_CONFIG_HOME", base) || !base.starts_with('/')) {
        base = platform::JoinPath(platform::HomeDirectory(), ".config");
    }
    return platform::JoinPath(base, "quilldeck");
}

std::string ChooseSettingsDirectory(const std::string* qd, const std::string& executablePath) {
    std::string directory;
    if (qd != nullptr) {
        // Only the part before the first ";" counts; without one, find returns npos and substr
        // takes the whole value.
        directory = qd->substr(0, qd->find(';'));
    } else {
        const std::string programDirectory = SettingsDirectory(executablePath);
        // For an empty path SettingsDirectory returns ".", so without the first test the current
        // directory could be taken for the program's.
        if (!executablePath.empty() && platform::IsWritableDirectory(programDirectory)) directory = programDirectory;
    }
    std::string full;
    // A directory from QD must already exist; it is not created. An empty or unusable value falls
    // through to the configuration directory, which is created when needed.
    if (!directory.empty() && platform::FullPath(directory, full) == platform::OsError::NoError && IsDirectory(full)) {
        return full;
    }
    const std::string config = ConfigDirectory();
    if (MakeDirectories(config)) return config;
    // Last resort, when the configuration directory cannot be made either.
    return platform::TemporaryDirectory();
}

std::string SettingsPathFor(const std::string* qd, std::string_view argv0, const std::string& executablePath) {
    // The name the program was called by decides the name of the settings file, so a link with
    // another name gets its own. The path of the executable steps in when argv0 is empty or ends
    // in "/".
    const std::string_view program = FileNamePart(argv0).empty() ? std::string_view(executablePath) : argv0;
    return platform::JoinPath(ChooseSettingsDirectory(qd, executablePath), SettingsFileName(program));
}

std::string SettingsDirectory(const std::string& settingsPath) {
    const std::size_t slash = settingsPath.rfind('/');
    if (slash == std::string::npos) return ".";
    // For a file directly in the root, cutting at the slash would leave an empty string.
    if (slash == 0) return "/";
    return settingsPath.substr(0, slash);
}

std::string TreeDirectoryOf(const std::string& settingsPath) {
    return platform::JoinPath(SettingsDirectory(settingsPath), kTreeDirectoryName);
}

std::string ExitCommandPathOf(const std::string& settingsPath) {
    return platform::JoinPath(SettingsDirectory(settingsPath), kExitCommandFileName);
}

std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and the quoting opened again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string ShellArgument(std::string_view text) {
    // Letters, digits, bytes of UTF-8 characters and punctuation that no shell gives a meaning.
    const auto plain = [](unsigned char c) {
        // The parameter is unsigned because with a signed char the bytes from 0x80 up would be
        // negative and fail this test.
        return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("+,-./:@_").find(static_cast<char>(c)) != std::string_view::npos;
    };
    // Empty text is quoted as well, since a bare empty word would vanish from the command line.
    if (!text.empty() && std::all_of(text.begin(), text.end(), plain)) return std::string(text);
    return ShellQuote(text);
}

// The "--" keeps a directory whose name begins with "-" from being read as an option.
std::string ExitCommandText(std::string_view directory) { return "cd -- " + ShellQuote(directory) + "\n"; }

bool WriteExitCommandFile(const std::string& settingsPath, const std::string& directory) {
    const std::string path = ExitCommandPathOf(settingsPath);
    if (platform::WriteFileAtomic(path, ExitCommandText(directory)) == 0) return true;
    // An older file would send the shell to a directory of an earlier run.
    (void)platform::DeleteFile(path);
    return false;
}

std::uint8_t TitleAttribute(std::uint8_t background) {
    const std::uint8_t low = background & 0x0F;
    const std::uint8_t high = background >> 4;
    // With both halves equal the swap would still give text in its own background colour, so a
    // fixed pair is used: 0x11 gives 0x4F, while 0x17 gives 0x71.
    if (low == high) return 0x4F;
    return static_cast<std::uint8_t>(low << 4 | high);
}

// The two escape sequences move the cursor home and clear the screen.
std::string ShutdownText() { return std::string("\x1b[H\x1b[2J") + "\n\n" + kExitTitleText + "\n"; }

void SetUserMenuRun(UserMenuFn run) { gUserMenu = run; }

bool StartTerminal() {
    auto terminal = std::make_unique<platform::TerminalConsole>();
    // The console is installed only after it has started, so a failure leaves the one in use
    // before.
    if (!terminal->Start()) {
        std::fprintf(stderr, "quilldeck: standard input is not a terminal\n");
        return false;
    }
    platform::InstallConsole(std::move(terminal));
    gOnTerminal = true;
    if (!StartProgramOutput()) {
        // The terminal goes back to its own modes first, so that the message appears on the normal
        // screen.
        RestoreConsole();
        std::fputs("\nMakePipe Fehler\n", stdout);
        std::exit(-1);
    }
    return true;
}

// One pass is one panel run. A restart or a request for the user menu begins another pass with new
// windows and the settings as they now are; any other result ends the loop and is returned.
int RunMainLoop(StartupState& state, PanelRunFn panelRun) {
    int result = 0;
    for (;;) {
        screen::SetCursorShape(screen::CursorKind::Hidden);
        screen::TextWindow* title = nullptr;
        screen::TextWindow* os = nullptr;
        OpenTitleWindows(title, os, state.osText);
        input::FlushKeys();
        result = 0;
        if (state.fileToEdit) {
            // The program only edits this file and ends; its commands go into the history too.
            exec::InstallRunHooks();
            // A copy, so the name kept in state does not change under the editor.
            std::string name = *state.fileToEdit;
            (void)editor::EditFile(name, 0, false);
            // Passes over the panels and, being no restart, ends the loop as well.
            result = kRunSkipped;
        } else if (state.userMenuFirst) {
            menus::SetStandAlone(true);
            if (gUserMenu != nullptr) gUserMenu(state.settingsPath);
            menus::SetStandAlone(false);
        }
        if (result != kRunSkipped) {
            result = panelRun(kInitialPanelMode, Setup().panelLayout, Pointer(state.leftStart), Pointer(state.rightStart));
            // Also clears the flag that /MEN set, so the user menu comes first again only when the
            // run just ended asked for it.
            state.userMenuFirst = result == kRunUserMenu;
        }
        // The windows are closed in reverse order of opening and before InitScreen builds the
        // screen again.
        screen::DestroyWindow(os);
        screen::DestroyWindow(title);
        if (result != kRunRestart && result != kRunUserMenu) return result;
        screen::InitScreen(false);
    }
}

int RunProgram(int argc, char** argv, PanelRunFn panelRun) {
    StartupState& state = Startup();
    // Clears what an earlier call in the same process left behind.
    state = StartupState{};
    ParseArguments(argc, argv, state);
    // Relative start directories name directories below the one the program was started in.
    for (std::optional<std::string>* start : {&state.leftStart, &state.rightStart}) {
        std::string full;
        // If the path cannot be resolved, it stays as typed.
        if (*start && platform::FullPath(**start, full) == platform::OsError::NoError) *start = full;
    }
    state.osText = OsText();
    editor::InstallViewerColouring();

    std::string qd;
    const bool qdSet = platform::EnvironmentValue("QD", qd);
    screen::InitFrameSets(state.asciiFrames);
    input::SetShowKeyCodes(state.keyboardTest);
    panels::SetDirectoryTrace(state.directoryTrace);
    screen::ScreenState& s = screen::Screen();
    s.screenCols = state.screenCols;
    s.screenRows = state.screenRows;
    if (state.sizeGiven) {
        // When only one of /Z and /S gave a number, the other measure is requested as 80 columns
        // or 25 rows.
        platform::ActiveConsole().RequestSize(state.screenCols > 0 ? state.screenCols : 80,
                                              state.screenRows > 0 ? state.screenRows : 25);
    }
    screen::InitScreen(true);
    screen::InstallOutOfMemoryReport();

    const std::string argv0 = argc > 0 && argv[0] ? argv[0] : "";
    state.settingsPath = SettingsPathFor(qdSet ? &qd : nullptr, argv0, platform::ExecutablePath());
    // Once, on the start that creates the settings file: later starts find it there.
    std::error_code ec;
    // With QD set the message is never shown, even if the settings file is missing.
    if (!qdSet && !std::filesystem::is_regular_file(state.settingsPath, ec)) {
        screen::MessageBox("%s", kQdMissingMessage);
    }
    // Set before loading, so that a layout read from the settings file can replace it.
    Setup().panelLayout = kStartLayout;
    LoadSettings(state.settingsPath);
    state.treeDirectory = TreeDirectoryOf(state.settingsPath);
    (void)MakeDirectories(state.treeDirectory);  // a failure shows later, when a tree file is written
    InstallMissingCompanions(state.settingsPath);
    menus::SetHelpFile(CompanionPath(".hlp"));
    input::SetHelpHandler(menus::ShowHelp);

    // The screen is set up a second time because the first came before the settings were loaded;
    // it was needed earlier for the message box.
    screen::InitScreen(false);
    screen::SetCursorShape(screen::CursorKind::Hidden);
    // Not done when a file is to be edited, as that run opens no panels.
    if (Option(kOptionPreviousDirectories) && !state.fileToEdit) {
        std::string left;
        std::string right;
        ReadPreviousDirectories(left, right);
        // Each side is replaced on its own; an empty one keeps the directory given with /1 or /2.
        if (!left.empty()) state.leftStart = left;
        if (!right.empty()) state.rightStart = right;
    }

    (void)RunMainLoop(state, panelRun);
    // Runs after every normal end of the loop; the result of the last panel run does not reach the
    // exit status, which is 0.
    Shutdown(state);
    return 0;
}

bool AskAbortOnBreak() {
    volatile std::sig_atomic_t& flag = platform::BreakRequest();
    // Any value other than 2 is left in place and asks nothing.
    if (flag != 2) return false;
    if (screen::YesNoBox(0, "Abort program ") == 'Y') {
        // This way out skips Shutdown, so no exit command file is written; the terminal and the
        // output pipe still have to be given back here.
        RestoreConsole();
        platform::StopOutputPipe();
        std::fputs("ABNORMAL TERMINATION\n", stderr);
        std::exit(255);
    }
    // Reset only after the answer, so a further request made while the box was open is dropped
    // with it. True tells the caller that the question was asked and the program goes on.
    flag = 0;
    return true;
}

}  // namespace frame
