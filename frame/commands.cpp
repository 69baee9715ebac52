// The command vocabulary table.
#include "frame/commands.hpp"

#include "input/keys.hpp"

namespace frame {

namespace {

using namespace input;
using namespace keys;

// Maps input codes to commands. Each row of one constant table joins a code to a command, the
// scope it works on, a value for the command, a help topic and flags that limit where it applies.
// FindCommand turns a code into its row, CommandAllowed tests that row's flags against the panel
// and layout the caller describes, and CommandTable hands out all rows for walking. Nothing here
// runs a command or keeps state, and a lookup does not apply the flags, so a caller has to ask
// CommandAllowed separately. The short constants before the table abbreviate its columns.
constexpr Scope P = Scope::Panel;
constexpr Scope C = Scope::Current;
constexpr Scope S = Scope::Selected;
// The value column is a plain int whose meaning depends on the command, so an Operation has to be
// cast to fit. The rows with scope S are the ones that carry an operation; ALT_C, for example,
// holds Operation::Copy, while 'C' holds 0.
constexpr int Op(Operation op) {
    return static_cast<int>(op);
}

// Tested by CommandAllowed, which refuses such a row in an archive panel. Flags are single bits
// joined with "|": 'L' carries kArc | kGlb and is refused both in an archive panel and in a global
// list.
constexpr std::uint8_t kArc = kNotInArchive;
constexpr std::uint8_t kGlb = kNotInGlobal;
// CommandAllowed does not look at this flag or at kPar; whoever carries out the command has to act
// on them. In the table kExt stands only on rows with scope C, those that work on the current
// entry.
constexpr std::uint8_t kExt = kExtractsMember;
// Set on the 'C' and 'M' rows and their small letters, but not on ALT_C and ALT_M, which work on
// the selection.
constexpr std::uint8_t kPar = kNotOnParent;

// Codes are compared exactly, so a letter command needs a row for the capital and one for the
// small letter, and a change to one belongs in the other as well. A command may have several rows
// that differ in their value: F5 to F10 all give UserFunctionKey with 0 to 5, so F7 passes 2, and
// CTRL_F1 to CTRL_F10 give DirectoryHotkey with 0 to 9. The Ignore rows at the end make their
// codes known, so that FindCommand returns a row for them and not null.
constexpr CommandEntry kCommands[] = {
    {RETURN, Command::Enter, C, 0, 0, 0},
    {BS, Command::Parent, P, 0, 0, 0},
    {'!', Command::ToggleSelection, C, 0, 0, 0},
    {ESC, Command::Leave, P, 0, kHelpQuit, 0},
    {SPACE, Command::CycleDisplayForm, P, 0, 0, 0},
    {'#', Command::SortDialog, P, 0, 0, 0},
    {'$', Command::RemoveSelected, P, 0, 0, 0},
    {'&', Command::RemoveUnselected, P, 0, 0, 0},
    {'*', Command::Autoview, C, 0, 0, 0},
    {kCmdAutoview, Command::Autoview, C, 0, 0, 0},
    {'-', Command::InvertSelection, P, 0, 0, 0},
    {'.', Command::ChangeDirectoryDialog, P, 0, 0, 0},
    {'/', Command::UserMenuRestart, P, 0, 0, 0},
    {'?', Command::DriveInformation, P, 0, 0, 0},
    {kCmdDriveInformation, Command::DriveInformation, P, 0, 0, 0},
    {'A', Command::Attributes, C, 0, kHelpAttributes, kArc},
    {'a', Command::Attributes, C, 0, kHelpAttributes, kArc},
    {ALT_A, Command::Attributes, S, Op(Operation::Attributes), kHelpAttributes, kArc},
    {'C', Command::Copy, C, 0, kHelpCopy, kExt | kPar},
    {'c', Command::Copy, C, 0, kHelpCopy, kExt | kPar},
    {ALT_C, Command::Copy, S, Op(Operation::Copy), kHelpCopy, 0},
    {kCmdCopyWithMask, Command::CopyWithMask, C, 0, kHelpCopy, 0},
    {'D', Command::Delete, C, 0, kHelpDelete, 0},
    {'d', Command::Delete, C, 0, kHelpDelete, 0},
    {DEL, Command::Delete, C, 0, kHelpDelete, 0},
    {ALT_D, Command::Delete, S, Op(Operation::Delete), kHelpDelete, 0},
    {'E', Command::EditorProgram, C, 0, 0, kExt},
    {'e', Command::EditorProgram, C, 0, 0, kExt},
    {ALT_E, Command::EditorProgram, S, Op(Operation::Editor), 0, 0},
    {'F', Command::InternalEditor, C, 0, kHelpInternalEditor, kExt},
    {'f', Command::InternalEditor, C, 0, kHelpInternalEditor, kExt},
    {ALT_F, Command::InternalEditor, S, Op(Operation::InternalEditor), kHelpInternalEditor, 0},
    {'G', Command::Goto, P, 0, 0, 0},
    {'g', Command::Goto, P, 0, 0, 0},
    {kCmdGoto, Command::Goto, P, 0, 0, 0},
    {ALT_G, Command::GotoNext, P, 0, 0, 0},
    {'H', Command::HexView, C, 0, 0, kExt},
    {'h', Command::HexView, C, 0, 0, kExt},
    {'I', Command::TextSearch, C, 0, kHelpTextSearch, kExt},
    {'i', Command::TextSearch, C, 0, kHelpTextSearch, kExt},
    {ALT_I, Command::TextSearch, S, Op(Operation::TextSearch), kHelpTextSearch, 0},
    {'K', Command::Mask, P, 0, kHelpMask, 0},
    {'k', Command::Mask, P, 0, kHelpMask, 0},
    {kCmdMask, Command::Mask, P, 0, kHelpMask, 0},
    {'L', Command::DriveSelection, P, 0, 0, kArc | kGlb},
    {'l', Command::DriveSelection, P, 0, 0, kArc | kGlb},
    {kCmdDrive, Command::DriveSelection, P, 0, 0, kArc | kGlb},
    {'M', Command::Move, C, 0, kHelpMove, kPar},
    {'m', Command::Move, C, 0, kHelpMove, kPar},
    {ALT_M, Command::Move, S, Op(Operation::Move), kHelpMove, 0},
    {'N', Command::InverseSelect, P, 0, kHelpSelect, 0},
    {'n', Command::InverseSelect, P, 0, kHelpSelect, 0},
    {'O', Command::CommandPrompt, C, 0, kHelpCommand, 0},
    {'o', Command::CommandPrompt, C, 0, kHelpCommand, 0},
    {'P', Command::Print, C, 0, kHelpPrint, kExt},
    {'p', Command::Print, C, 0, kHelpPrint, kExt},
    {kCmdPrint, Command::Print, C, 0, kHelpPrint, kExt},
    {ALT_P, Command::Print, S, Op(Operation::Print), 0, 0},
    {kCmdPrintSelected, Command::Print, S, Op(Operation::Print), 0, 0},
    {'Q', Command::QuickStart, C, 0, kHelpQuickStart, kExt},
    {'q', Command::QuickStart, C, 0, kHelpQuickStart, kExt},
    {'R', Command::Rename, C, 0, kHelpRename, kArc},
    {'r', Command::Rename, C, 0, kHelpRename, kArc},
    {'S', Command::Select, P, 0, kHelpSelect, 0},
    {'s', Command::Select, P, 0, kHelpSelect, 0},
    {kCmdSelect, Command::Select, P, 0, kHelpSelect, 0},
    {'T', Command::Tree, P, 0, kHelpTree, kArc},
    {'t', Command::Tree, P, 0, kHelpTree, kArc},
    {kCmdTree, Command::Tree, P, 0, kHelpTree, kArc},
    {'U', Command::ClearMarks, P, 0, 0, 0},
    {'u', Command::ClearMarks, P, 0, 0, 0},
    {'V', Command::ViewerProgram, C, 0, 0, kExt},
    {'v', Command::ViewerProgram, C, 0, 0, kExt},
    {ALT_V, Command::ViewerProgram, S, Op(Operation::Viewer), 0, 0},
    {'W', Command::WordProcessor, C, 0, 0, kExt},
    {'w', Command::WordProcessor, C, 0, 0, kExt},
    {CTRL_P, Command::WordProcessor, C, 0, 0, kExt},
    {ALT_W, Command::WordProcessor, S, Op(Operation::WordProcessor), 0, 0},
    {'X', Command::Run, C, 0, kHelpCommand, kExt},
    {'x', Command::Run, C, 0, kHelpCommand, kExt},
    {ALT_X, Command::Run, S, Op(Operation::RunCommand), kHelpCommandOnSelection, 0},
    {'Z', Command::TextView, C, 0, 0, kExt},
    {'z', Command::TextView, C, 0, 0, kExt},
    {ALT_Z, Command::TextView, S, Op(Operation::InternalViewer), 0, 0},
    {ALT_O, Command::OpenArchive, C, 0, 0, kArc},
    {kCmdOpenArchive, Command::OpenArchive, C, 0, 0, kArc},
    {ALT_Q, Command::StatePanel, P, 0, 0, 0},
    {ALT_Y, Command::WriteFileList, P, 0, 0, 0},
    {ALT_F5, Command::Compress, C, 0, 0, kArc},
    {kCmdCompress, Command::Compress, C, 0, 0, kArc},
    {kCmdCompressSelected, Command::Compress, S, Op(Operation::Compress), 0, 0},
    {ALT_F6, Command::Extract, C, 0, 0, kArc},
    {kCmdExtract, Command::Extract, C, 0, 0, kArc},
    {ALT_F7, Command::UserMenu, P, 0, 0, 0},
    {ALT_F8, Command::History, P, 0, 0, 0},
    {F2, Command::DirectorySize, C, 0, 0, 0},
    {SH_F2, Command::AllDirectorySizes, P, 0, 0, 0},
    {F3, Command::Reread, P, 0, 0, 0},
    {kCmdRefresh, Command::Reread, P, 0, 0, 0},
    {F4, Command::NextFileList, P, 0, 0, 0},
    {F5, Command::UserFunctionKey, C, 0, 0, 0},
    {F6, Command::UserFunctionKey, C, 1, 0, 0},
    {F7, Command::UserFunctionKey, C, 2, 0, 0},
    {F8, Command::UserFunctionKey, C, 3, 0, 0},
    {F9, Command::UserFunctionKey, C, 4, 0, 0},
    {F10, Command::UserFunctionKey, C, 5, 0, 0},
    {SH_F3, Command::LayoutCycle, P, 0, 0, kGlb},
    {SH_F5, Command::MakeDirectory, P, 0, kHelpMakeDirectory, 0},
    {CTRL_F1, Command::DirectoryHotkey, P, 0, 0, 0},
    {CTRL_F2, Command::DirectoryHotkey, P, 1, 0, 0},
    {CTRL_F3, Command::DirectoryHotkey, P, 2, 0, 0},
    {CTRL_F4, Command::DirectoryHotkey, P, 3, 0, 0},
    {CTRL_F5, Command::DirectoryHotkey, P, 4, 0, 0},
    {CTRL_F6, Command::DirectoryHotkey, P, 5, 0, 0},
    {CTRL_F7, Command::DirectoryHotkey, P, 6, 0, 0},
    {CTRL_F8, Command::DirectoryHotkey, P, 7, 0, 0},
    {CTRL_F9, Command::DirectoryHotkey, P, 8, 0, 0},
    {CTRL_F10, Command::DirectoryHotkey, P, 9, 0, 0},
    {INS, Command::NextUserPage, P, 0, 0, 0},
    {HOME, Command::FirstEntry, P, 0, 0, 0},
    {END, Command::LastEntry, P, 0, 0, 0},
    {UP, Command::PreviousEntry, P, 0, 0, 0},
    {DOWN, Command::NextEntry, P, 0, 0, 0},
    {PGUP, Command::ColumnBack, P, 0, 0, 0},
    {LEFT, Command::ColumnBack, P, 0, 0, 0},
    {PGDN, Command::ColumnForward, P, 0, 0, 0},
    {RIGHT, Command::ColumnForward, P, 0, 0, 0},
    {ROOT_DIRECTORY, Command::RootDirectory, P, 0, 0, 0},
    {kCmdSplitFile, Command::SplitFile, C, 0, kHelpSplitFile, kArc},
    {kCmdBuildFile, Command::BuildFile, C, 0, kHelpBuildFile, kArc},
    {kCmdShell, Command::Shell, P, 0, 0, 0},
    {kCmdFileFind, Command::FileFind, P, 0, 0, 0},
    {kCmdTextSearchRecursive, Command::TextSearchRecursive, P, 0, 0, 0},
    {kCmdAbout, Command::About, P, 0, kHelpAbout, 0},
    {kCmdCompareFiles, Command::CompareFiles, S, Op(Operation::Compare), kHelpCompareFiles, kArc},
    {kCmdFileDifferences, Command::FileDifferences, S, Op(Operation::FileDifferences), kHelpFileDifferences, 0},
    {kCmdCommandRecursive, Command::CommandRecursive, P, 0, 0, 0},
    {kCmdApplyLayout, Command::ApplyLayout, P, 0, 0, 0},
    {kCmdRestart, Command::Restart, P, 0, 0, 0},
    {kCmdExecuteCommandLine, Command::ExecuteCommandLine, P, 0, 0, 0},
    {kCmdQuickSearch, Command::QuickSearch, P, 0, 0, 0},
    {kCmdCompareDirectories, Command::CompareDirectories, P, 0, kHelpCompare, kTwoListsOnly},
    {kCmdBinaryCompare, Command::BinaryCompare, P, 0, kHelpCompare, kTwoListsOnly},
    {kCmdDisplayShort, Command::DisplayForm, P, 0, 0, 0},
    {kCmdDisplayFull, Command::DisplayForm, P, 1, 0, 0},
    {kCmdDisplayLong, Command::DisplayForm, P, 2, 0, 0},
    {kCmdSortName, Command::SortBy, P, kSortName, 0, 0},
    {kCmdSortSize, Command::SortBy, P, kSortSize, 0, 0},
    {kCmdSortDate, Command::SortBy, P, kSortDate, 0, 0},
    {kCmdSortMode, Command::SortBy, P, kSortMode, 0, 0},
    {kCmdSortExtension, Command::SortBy, P, kSortExtension, 0, 0},
    {kCmdSortUnsorted, Command::SortBy, P, kSortUnsorted, 0, 0},
    {kCmdRedraw, Command::Redraw, P, 0, 0, 0},
    {0x84, Command::Ignore, P, 0, 0, 0},
    {KEY_SHIFT_CHANGE, Command::Ignore, P, 0, 0, 0},
};

}  // namespace

// The span takes its length from the array, so a new row is included without a count to maintain.
// It refers to the table itself, which lasts as long as the program, and nothing has to be freed.
std::span<const CommandEntry> CommandTable() {
    return kCommands;
}

// Searches from the top and returns the first row with this code, so a second row for the same
// code would never be found. The result points into the constant table and stays valid; it is null
// for a code without a row, which the caller must check before passing the row on.
const CommandEntry* FindCommand(int key) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Each flag only forbids: a row with flags 0 is allowed everywhere, and one matching restriction
// is enough to refuse. Delete on 'D' has no flags and passes in an archive panel, Rename on 'R'
// has kArc and does not.
bool CommandAllowed(const CommandEntry& entry, bool archivePanel, bool globalList, std::uint32_t layout) {
    if (archivePanel && (entry.flags & kNotInArchive)) return false;
    if (globalList && (entry.flags & kNotInGlobal)) return false;
    // The two directory comparisons carry this flag, and any layout value other than 3 refuses
    // them.
    if (layout != 3 && (entry.flags & kTwoListsOnly)) return false;
    return true;
}

}  // namespace frame
