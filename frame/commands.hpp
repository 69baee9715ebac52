// The command vocabulary of the file panels: the command codes that menu items and queued commands
// carry, the follow-up requests a command leaves for the command loop, and the table that maps a
// key or code onto a command, whether it works on the current entry or on the selection, its help
// topic and where it is refused. The dispatcher maps the command identifiers onto routines.
#pragma once

#include <cstdint>
#include <span>

namespace frame {

// Keys of the panel layout that the key reader has no name for.
namespace keys {
inline constexpr int ALT_W = 0x111;
inline constexpr int ALT_E = 0x112;
inline constexpr int ALT_R = 0x113;
inline constexpr int ALT_T = 0x114;
inline constexpr int ALT_Y = 0x115;
inline constexpr int ALT_I = 0x117;
inline constexpr int ALT_O = 0x118;
inline constexpr int ALT_S = 0x11F;
inline constexpr int ALT_F = 0x121;
inline constexpr int ALT_G = 0x122;
inline constexpr int ALT_X = 0x12D;
inline constexpr int ALT_C = 0x12E;
inline constexpr int ALT_N = 0x131;
inline constexpr int SH_F3 = 0x156;
inline constexpr int SH_F5 = 0x158;
inline constexpr int CTRL_F2 = 0x15F;
inline constexpr int CTRL_F3 = 0x160;
inline constexpr int CTRL_F4 = 0x161;
inline constexpr int CTRL_F5 = 0x162;
inline constexpr int CTRL_F6 = 0x163;
inline constexpr int CTRL_F7 = 0x164;
inline constexpr int CTRL_F8 = 0x165;
inline constexpr int ALT_F2 = 0x169;
inline constexpr int ALT_F3 = 0x16A;
inline constexpr int ALT_F4 = 0x16B;
inline constexpr int ALT_F5 = 0x16C;
inline constexpr int ALT_F6 = 0x16D;
inline constexpr int ALT_F7 = 0x16E;
inline constexpr int ALT_F8 = 0x16F;
inline constexpr int ALT_F9 = 0x170;
inline constexpr int ROOT_DIRECTORY = 0x47F;  // Ctrl-Backspace
inline constexpr int CTRL_J = 0x40A;
inline constexpr int CTRL_L = 0x40C;
inline constexpr int CTRL_O = 0x40F;
inline constexpr int CTRL_P = 0x410;
inline constexpr int CTRL_Q = 0x411;
inline constexpr int CTRL_R = 0x412;
inline constexpr int CTRL_X = 0x418;
inline constexpr int PAD_STAR = 0x372A;
inline constexpr int PAD_MINUS = 0x4A2D;
inline constexpr int PAD_PLUS = 0x4E2B;
}  // namespace keys

// Command codes of menu items and queued commands (KeyCodes from 0x1000 on).
inline constexpr int kCmdCopyWithMask = 0x1002;
inline constexpr int kCmdSplitFile = 0x1003;
inline constexpr int kCmdBuildFile = 0x1004;
inline constexpr int kCmdShell = 0x1005;
inline constexpr int kCmdFileFind = 0x1006;
inline constexpr int kCmdAbout = 0x1007;
inline constexpr int kCmdCompareFiles = 0x1008;
inline constexpr int kCmdFileDifferences = 0x1009;
inline constexpr int kCmdTextSearchRecursive = 0x100A;
inline constexpr int kCmdCommandRecursive = 0x100B;
inline constexpr int kCmdMenuAttribute = 0x100C;
inline constexpr int kCmdMenuEdit = 0x100D;
inline constexpr int kCmdMenuCopy = 0x100E;
inline constexpr int kCmdMenuDelete = 0x100F;
inline constexpr int kCmdMenuMove = 0x1010;
inline constexpr int kCmdMenuTextSearch = 0x1011;
inline constexpr int kCmdApplyLayout = 0x1012;
inline constexpr int kCmdRestart = 0x1014;
inline constexpr int kCmdPrint = 0x1015;
inline constexpr int kCmdPrintSelected = 0x1016;
inline constexpr int kCmdExecuteCommandLine = 0x1018;
inline constexpr int kCmdSelect = 0x1022;
inline constexpr int kCmdOpenArchive = 0x1023;
inline constexpr int kCmdCompress = 0x1025;
inline constexpr int kCmdCompressSelected = 0x1026;
inline constexpr int kCmdQuickSearch = 0x1027;
inline constexpr int kCmdCompareDirectories = 0x1028;
inline constexpr int kCmdDriveInformation = 0x1029;
inline constexpr int kCmdMenuExecute = 0x1031;
inline constexpr int kCmdExtract = 0x1032;
inline constexpr int kCmdBinaryCompare = 0x1033;
inline constexpr int kCmdDisplayShort = 0x1034;
inline constexpr int kCmdDisplayFull = 0x1035;
inline constexpr int kCmdTree = 0x1036;
inline constexpr int kCmdAutoview = 0x1037;
inline constexpr int kCmdDrive = 0x1039;
inline constexpr int kCmdWindowOnOff = 0x1040;
inline constexpr int kCmdWindowBigSmall = 0x1041;
inline constexpr int kCmdAllWindowsOff = 0x1042;
inline constexpr int kCmdMask = 0x1043;
inline constexpr int kCmdRefresh = 0x1044;
inline constexpr int kCmdSortName = 0x1045;
inline constexpr int kCmdSortSize = 0x1046;
inline constexpr int kCmdSortDate = 0x1047;
inline constexpr int kCmdSortMode = 0x1048;
inline constexpr int kCmdSortExtension = 0x1049;
inline constexpr int kCmdSortUnsorted = 0x1050;
inline constexpr int kCmdDisplayLong = 0x1051;
inline constexpr int kCmdRedraw = 0x1052;
inline constexpr int kCmdGoto = 0x1053;

// What a command asks the command loop to do before the next key (FilePanel::requestedAction).
enum class PostAction : std::uint32_t {
    None = 0,
    NestedRunEnded = 1,  // back to this panel's directory, then Reread
    CheckDrive = 2,
    Reread = 3,
    Recount = 4,
    Resort = 5,
    Redraw = 6,
};

// Sort modes of SetupRecord::sortMode.
inline constexpr int kSortName = 0;
inline constexpr int kSortSize = 1;
inline constexpr int kSortDate = 2;
inline constexpr int kSortExtension = 3;
inline constexpr int kSortMode = 4;
inline constexpr int kSortUnsorted = 5;

// Help topics the panel commands set before they run.
inline constexpr int kHelpPanels = 500;
inline constexpr int kHelpTree = 2;
inline constexpr int kHelpInternalEditor = 3;
inline constexpr int kHelpQuit = 60;
inline constexpr int kHelpAttributes = 61;
inline constexpr int kHelpCopy = 62;
inline constexpr int kHelpDelete = 63;
inline constexpr int kHelpTextSearch = 64;
inline constexpr int kHelpCommand = 65;
inline constexpr int kHelpMask = 66;
inline constexpr int kHelpQuickStart = 67;
inline constexpr int kHelpRename = 68;
inline constexpr int kHelpSelect = 69;
inline constexpr int kHelpCommandOnSelection = 70;
inline constexpr int kHelpMove = 71;
inline constexpr int kHelpMakeDirectory = 78;
inline constexpr int kHelpAbout = 51;
inline constexpr int kHelpPrint = 82;
inline constexpr int kHelpCompare = 84;
inline constexpr int kHelpSplitFile = 87;
inline constexpr int kHelpBuildFile = 88;
inline constexpr int kHelpCompareFiles = 89;
inline constexpr int kHelpFileDifferences = 90;

// Operation numbers of the selected-files runner.
enum class Operation : int {
    None = 0,
    Copy = 1,
    Delete = 3,
    Move = 4,
    Viewer = 5,
    Editor = 6,
    RunCommand = 7,
    TextSearch = 8,
    Compare = 10,
    FileDifferences = 11,
    Attributes = 12,
    InternalEditor = 13,
    Print = 14,
    Compress = 15,
    WordProcessor = 16,
    InternalViewer = 18,
};

// The commands of the panel loop.
enum class Command : int {
    Ignore,
    Enter,  // enter a directory; on a file as ToggleSelection
    Parent,
    ToggleSelection,  // "!": toggle and move down
    Leave,
    CycleDisplayForm,
    SortDialog,
    RemoveSelected,
    RemoveUnselected,
    Autoview,
    InvertSelection,
    ChangeDirectoryDialog,
    UserMenuRestart,  // end the loop with result 187 (user menu, then restart)
    DriveInformation,
    Attributes,
    Copy,
    CopyWithMask,
    Delete,
    EditorProgram,
    InternalEditor,
    Goto,
    GotoNext,
    HexView,
    TextSearch,
    Mask,
    DriveSelection,
    Move,
    InverseSelect,
    CommandPrompt,  // "Command :" prefilled with the association or the name
    Print,
    QuickStart,
    Rename,
    Select,
    Tree,
    ClearMarks,
    ViewerProgram,
    WordProcessor,
    Run,
    TextView,
    OpenArchive,
    StatePanel,
    WriteFileList,
    Compress,
    Extract,
    UserMenu,
    History,
    DirectorySize,
    AllDirectorySizes,
    Reread,
    NextFileList,
    UserFunctionKey,  // argument: 0-5 for F5-F10
    LayoutCycle,
    MakeDirectory,
    DirectoryHotkey,  // argument: 0-9 for Ctrl-F1 ... Ctrl-F10
    NextUserPage,
    FirstEntry,
    LastEntry,
    PreviousEntry,
    NextEntry,
    ColumnBack,
    ColumnForward,
    RootDirectory,
    SplitFile,
    BuildFile,
    Shell,
    FileFind,
    TextSearchRecursive,
    About,
    CompareFiles,
    FileDifferences,
    CommandRecursive,
    ApplyLayout,
    Restart,  // end the loop with result 170
    ExecuteCommandLine,
    QuickSearch,
    CompareDirectories,
    BinaryCompare,
    DisplayForm,  // argument: fileDisplay 0 short, 1 full, 2 long
    SortBy,       // argument: the sort mode
    Redraw,
};

// Whether a command works on the entry under the cursor or on every selected entry.
enum class Scope : std::uint8_t { Panel, Current, Selected };

// Where a command does nothing.
inline constexpr std::uint8_t kNotInArchive = 0x01;  // archive panels
inline constexpr std::uint8_t kNotInGlobal = 0x02;   // global lists
inline constexpr std::uint8_t kTwoListsOnly = 0x04;  // any layout but two lists
// The command needs the content of the current file: in an archive panel the member is extracted
// into the temporary directory first and deleted afterwards.
inline constexpr std::uint8_t kExtractsMember = 0x08;
// Does nothing on the ".." entry.
inline constexpr std::uint8_t kNotOnParent = 0x10;

struct CommandEntry {
    int key;  // KeyCode or command code
    Command command;
    Scope scope;
    int argument;   // operation number for Selected, else the command's own argument
    int helpTopic;  // 0: the panel topic stays
    std::uint8_t flags;
};

// Every key and code the dispatcher carries out, in the order of the vocabulary.
std::span<const CommandEntry> CommandTable();

// The entry for a key after the translations, or nullptr for a key without a command.
const CommandEntry* FindCommand(int key);

// Whether the command may run on this panel (archive panel, global list, panel layout).
bool CommandAllowed(const CommandEntry& entry, bool archivePanel, bool globalList, std::uint32_t layout);

// The operation of the selected-files runner a Selected entry runs.
inline Operation OperationOf(const CommandEntry& entry) {
    return entry.scope == Scope::Selected ? static_cast<Operation>(entry.argument) : Operation::None;
}

}  // namespace frame
