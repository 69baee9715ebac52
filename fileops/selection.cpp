// RunOnSelection: the set-up questions, the status window and the walk over the selected
// entries with the reaction to each entry's result. Entry names are literal names, never masks.
#include "fileops/selection.hpp"

#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "editor/editor.hpp"
#include "exec/archive_runs.hpp"
#include "exec/command_run.hpp"
#include "exec/command_text.hpp"
#include "exec/history.hpp"
#include "fileops/attributes.hpp"
#include "fileops/copy.hpp"
#include "fileops/delete.hpp"
#include "fileops/entry_commands.hpp"
#include "fileops/move.hpp"
#include "fileops/paths.hpp"
#include "fileops/progress.hpp"
#include "fileops/walk.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "panels/directory.hpp"
#include "panels/file_list.hpp"
#include "platform/drives.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "platform/signals.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tools/compare.hpp"
#include "tools/find.hpp"
#include "tools/print.hpp"
#include "tree/tree_window.hpp"
#include "viewer/search.hpp"
#include "viewer/viewer.hpp"

namespace fileops {

namespace {

using panels::FileNode;
using panels::FilePanel;
using platform::OsError;

constexpr int kOptionConfirmMultipleDelete = 11;
constexpr int kPromptWidth = 40;
constexpr int kPromptLength = 80;
constexpr int kOutputLength = 30;
constexpr int kStatusStyle = screen::kStyleSingle | screen::kStyleClear;

constexpr int Code(CopyResult result) {
    return static_cast<int>(result);
}

bool IsDirectoryEntry(const FileNode& node) {
    return (node.entry.attributes & panels::kAttrDirectory) != 0 && !node.entry.isLink;
}

bool IsTransfer(int operation) {
    return operation == kOpCopy || operation == kOpMove;
}

// The operations that start a program for each entry.
bool StartsPrograms(int operation) {
    return operation == kOpViewerProgram || operation == kOpEditorProgram || operation == kOpCommand ||
           operation == kOpFileDifferences || operation == kOpWordProcessor;
}

// The operations that work on the content of a file: in an archive panel each member is unpacked
// for them first.
bool ReadsContent(int operation) {
    switch (operation) {
        case kOpCopy:
        case kOpViewerProgram:
        case kOpEditorProgram:
        case kOpCommand:
        case kOpTextSearch:
        case kOpFileDifferences:
        case kOpInternalEditor:
        case kOpPrint:
        case kOpWordProcessor:
        case kOpInternalViewer:
            return true;
        default:
            return false;
    }
}

// The operations after which each entry is looked up again: its size and date may have changed.
bool RereadsEntries(int operation) {
    return operation == kOpEditorProgram || operation == kOpCommand || operation == kOpAttributes ||
           operation == kOpInternalEditor || operation == kOpInternalViewer;
}

bool HandlesDirectories(int operation) {
    return IsTransfer(operation) || operation == kOpDelete || operation == kOpCompare;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// "[QDVIEW]" and "[QDEDIT]" name the internal viewer and editor, which are always there.
bool IsMarkerProgram(std::string_view program) {
    const std::string head = Upper(program.substr(0, 8));
    return head == "[QDVIEW]" || head == "[QDEDIT]";
}

std::string Field(const char* text, std::size_t size) {
    std::string value(text, strnlen(text, size));
    input::TrimRight(value);
    return value;
}

// The configured program of an operation that runs one.
std::string ProgramOf(int operation) {
    const frame::SetupRecord& setup = frame::Setup();
    switch (operation) {
        case kOpViewerProgram: return Field(setup.viewerProgram, sizeof setup.viewerProgram);
        case kOpEditorProgram: return Field(setup.editorProgram, sizeof setup.editorProgram);
        case kOpWordProcessor: return Field(setup.wordProcessorProgram, sizeof setup.wordProcessorProgram);
        default: return Field(setup.fileDifferencesProgram, sizeof setup.fileDifferencesProgram);
    }
}

std::string LastComponent(const std::string& name) {
    return name.substr(name.rfind('/') + 1);
}

// The panel beside this one in the two-list layout.
const FilePanel* OtherPanel(const FilePanel& panel) {
    const FilePanel* other = panel.next ? panel.next : panel.prev;
    return other && other != &panel ? other : nullptr;
}

bool HasSelection(const FileNode* list) {
    for (const FileNode* n = list; n; n = n->next)
        if ((n->marks & panels::kMarkSelected) && !panels::IsErrorEntry(n)) return true;
    return false;
}

bool SelectionHoldsDirectory(const FileNode* list) {
    for (const FileNode* n = list; n; n = n->next)
        if ((n->marks & panels::kMarkSelected) && IsDirectoryEntry(*n)) return true;
    return false;
}

// The drive letter a path lies on: A or B for a removable volume.
char DriveLetterOf(const std::string& path) {
    std::string full;
    if (platform::FullPath(path, full) != OsError::NoError) return 0;
    return platform::DriveLetter(platform::DriveOfPath(full));
}

// What happens after an entry's result.
enum class Next { GoOn, Retry, Stop };

class SelectionRun {
  public:
    SelectionRun(FileNode** list, int operation, FilePanel& panel)
        : list_(list), op_(operation), panel_(panel), archive_(panel.archiveType != 0) {}
    int Run();

  private:
    // One selected entry: its name as the list shows it (in an archive panel the member's path)
    // and the file the operation reads (the name, or the member unpacked for it).
    struct Entry {
        FileNode& node;
        std::string name;
        std::string file;
        exec::ExtractedMember member;
    };

    bool SetUp();
    bool AskRunDestination();
    bool AskCommand();
    bool AskOutput();
    void Loop();
    // Applies the operation to one entry; removed is set when the entry left the list.
    int Apply(FileNode& node, bool& removed, Next& next);
    int Transfer(Entry& entry, bool& removed, Next& next);
    int Delete(FileNode& node, bool& removed);
    int Inspect(Entry& entry);
    int Search(Entry& entry);
    int Print(Entry& entry);
    int RunProgram(Entry& entry);
    int RunCommand(Entry& entry);
    int Compare(Entry& entry);
    int FileDifferences(Entry& entry);
    int EditInternally(Entry& entry);
    // Editing a member of an archive offers to put the changed copy back.
    void Edit(Entry& entry, const std::function<void()>& edit);
    // Runs a captured command with its output in the output window.
    void RunInOutputWindow(const std::function<void()>& run);
    Next React(int result);
    // The status line: "%d/%d : ", the command at column 12 and, for a delete, the name at
    // column 24. It is drawn when the screen is due for a push (so a run of many small files costs
    // no drawing per file), and always before a question.
    void ShowStatus(std::string command, std::string name = {});
    void DrawStatus(bool force);
    void Ask();
    // " Continue ? ": false stops the run (ESC also asks " Cancel operation ? " after the entry).
    bool Continue();
    std::string Target(const std::string& name) const;

    FileNode** list_;
    int op_;
    FilePanel& panel_;
    bool archive_;
    bool confirmEach_ = false;
    bool stop_ = false;
    bool escaped_ = false;
    bool generateDirectories_ = false;
    bool binary_ = false;
    bool showMatches_ = true;  // the text search shows each match until told not to
    int processed_ = 0;
    int selected_ = 0;
    std::string title_;
    std::string prefix_;   // the program and a blank
    std::string command_;  // the command line of the command on each file
    std::string start_;    // the directory each command starts in
    std::string output_;   // where the file differences go; empty: the output window
    std::string destination_;
    std::string mask_ = "*.*";
    ConfirmAnswer answer_ = ConfirmAnswer::AnswerNone;
    screen::TextWindow* status_ = nullptr;
    screen::TextWindow* outputWindow_ = nullptr;
    bool wantsOutputWindow_ = false;
    std::string statusCommand_;
    std::string statusName_;
    int last_ = 1;
};

bool SelectionRun::AskRunDestination() {
    std::string& buffer = DestinationBuffer();
    const FilePanel* other = OtherPanel(panel_);
    if (panel_.layout == panels::kLayoutTwoLists && other)
        buffer = other->archiveType != 0 ? other->searchSpec : other->path;
    if (AskDestination(buffer, &panel_) != 1) return false;
    destination_ = buffer;
    return true;
}

// "Command :" on the last row; Up picks a line of the history instead.
bool SelectionRun::AskCommand() {
    const screen::ScreenState& s = screen::Screen();
    std::string text;
    for (;;) {
        input::InsertOn();
        const int key = input::PromptLine(text, "Command :", 1, s.screenRows, s.screenCols, exec::kHistoryTextMax, 0);
        if (key == input::UP) {
            const std::optional<std::string> chosen = exec::SelectFromHistory(true);
            if (!chosen) continue;
            text = *chosen;
            break;
        }
        if (key == input::RETURN) break;
        if (key != input::DOWN) return false;
    }
    input::TrimRight(text);
    if (text.find_first_not_of(' ') == std::string::npos) return false;
    command_ = text;
    start_ = exec::SaveCurrentDirectory();
    // "%1" and "%2": the first panel's directory and, with two lists, the second one's.
    const FilePanel& first = panel_.prev ? *panel_.prev : panel_;
    const bool two = first.layout == panels::kLayoutTwoLists && first.next;
    exec::SetPanelDirectories(first.path, two ? std::string_view(first.next->path) : std::string_view());
    return true;
}

bool SelectionRun::AskOutput() {
    std::string output = "CON";
    const int col = (panel_.window ? panel_.window->left + 1 : 1) + 5;
    input::InsertOn();
    if (input::InputBox(output, "Output to :", col, screen::Screen().screenRows / 2, kPromptWidth, kOutputLength) !=
        input::RETURN)
        return false;
    input::TrimRight(output);
    if (output.empty() || Upper(output) == "CON") {  // the output window instead of a file
        wantsOutputWindow_ = true;
    } else {
        // Kept as a full path: the commands run in whatever directory is current.
        output_ = frame::ResolvedPath(output);
    }
    return true;
}

bool SelectionRun::SetUp() {
    const bool global = (panel_.displayFlags & panels::kDisplayGlobal) != 0;
    switch (op_) {
        case kOpCopy:
        case kOpMove: {
            EnableEaCopy();
            title_ = op_ == kOpCopy ? "Copy " : "Move ";
            if (!AskRunDestination()) return false;
            if (global && screen::YesNoBox(0, "Generate Directories ?") == 'Y') generateDirectories_ = true;
            if (op_ == kOpCopy && !archive_ && SelectionHoldsDirectory(*list_)) {
                const int col = (panel_.window ? panel_.window->left + 1 : 1) + 5;
                input::InsertOn();
                if (input::InputBox(mask_, "Mask :", col, screen::Screen().screenRows / 2, kPromptWidth,
                                    kPromptLength) != input::RETURN)
                    return false;
                input::TrimRight(mask_);
                if (mask_.empty()) mask_ = "*.*";
            }
            break;
        }
        case kOpViewerProgram:
        case kOpEditorProgram:
        case kOpWordProcessor:
        case kOpFileDifferences: {
            const std::string program = ProgramOf(op_);
            if (!(op_ != kOpFileDifferences && IsMarkerProgram(program)) && exec::CheckProgramExists(program))
                return false;
            prefix_ = program + " ";
            if (op_ == kOpFileDifferences && (!AskRunDestination() || !AskOutput())) return false;
            break;
        }
        case kOpCommand:
            if (!AskCommand()) return false;
            wantsOutputWindow_ = true;
            break;
        case kOpCompare:
            if (!AskRunDestination()) return false;
            binary_ = screen::YesNoBox(0, " Binary comparison ") == 'Y';
            break;
        case kOpAttributes:
            title_ = "Attribute ";
            break;
        case kOpInternalEditor:
            title_ = "Edit ";
            break;
        case kOpInternalViewer:
            title_ = "View ";
            break;
        case kOpPrint:
            title_ = "Print ";
            break;
        default:
            break;
    }
    const bool askNo = IsTransfer(op_) || op_ == kOpCompare;
    const int key = screen::YesNoBox(askNo ? 0 : 1, " With confirmation ? ");
    if (key != 'Y' && key != 'N') return false;
    confirmEach_ = key == 'Y';
    return true;
}

void SelectionRun::ShowStatus(std::string command, std::string name) {
    statusCommand_ = std::move(command);
    statusName_ = std::move(name);
    DrawStatus(false);
}

void SelectionRun::DrawStatus(bool force) {
    if (!status_ || (!force && !PushDue())) return;
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(status_);
    const int width = std::max(status_->width - 14, 1);
    DrawQuietly([&] {
        screen::Printf(1, 1, "%d/%d : ", processed_, selected_);
        screen::WriteField(statusCommand_, 12, 1, width, screen::kFieldPad);
        if (!statusName_.empty())
            screen::WriteField(statusName_, 24, 1, std::max(width - 12, 1), screen::kFieldPad);
    });
    screen::SelectWindow(previous);
    if (force) PushDrawn(true);
}

void SelectionRun::Ask() {
    DrawStatus(true);
    PushDrawn(true);
}

bool SelectionRun::Continue() {
    Ask();
    const int key = screen::YesNoBox(1, " Continue ? ");
    if (key == 'Y') return true;
    if (key != 'N') escaped_ = true;
    stop_ = true;
    return false;
}

std::string SelectionRun::Target(const std::string& name) const {
    if (!generateDirectories_) return platform::JoinPath(destination_, LastComponent(name));
    // The entry's whole path below the destination.
    std::string full;
    if (platform::FullPath(name, full) != OsError::NoError) full = name;
    return platform::NormalizePath(destination_ + "/" + full);
}

Next SelectionRun::React(int result) {
    if (IsStopRequested()) return Next::Stop;
    switch (result) {
        case Code(CopyResult::CopyOk):
        case Code(CopyResult::AnswerSkip):
        case Code(CopyResult::AnswerNo):
        case Code(CopyResult::CopySourceError):
        case Code(CopyResult::CopyTargetError):
        case Code(CopyResult::CopyReadError):
            return Next::GoOn;
        case Code(CopyResult::CopyWriteError):
        case Code(CopyResult::CopyDiskFull): {
            const char letter = DriveLetterOf(destination_);
            if (letter != 'A' && letter != 'B' && letter != 'a' && letter != 'b') return Next::Stop;
            Ask();
            return screen::YesNoBox(1, "Enter a new Disk in drive %c:  ? ", letter) == 'Y' ? Next::Retry
                                                                                           : Next::Stop;
        }
        default:
            return Next::Stop;
    }
}

int SelectionRun::Transfer(Entry& entry, bool& removed, Next& next) {
    FileNode& node = entry.node;
    const std::string& name = entry.name;
    const bool directory = IsDirectoryEntry(node);
    const std::string target = Target(name);
    // A member is copied from its unpacked copy; an entry by its full path, so that the copy need
    // not resolve it against the current directory again.
    const std::string source = archive_ ? entry.file
                               : name.starts_with('/') || panel_.path.empty() ? name
                                                                              : platform::JoinPath(panel_.path, name);
    ShowStatus(title_ + name + " " + destination_);

    ConfirmAnswer answer = ConfirmAnswer::AnswerNone;
    if (confirmEach_) {
        Ask();
        answer = ConfirmCopy(name, target, 2, false);
        if (answer == ConfirmAnswer::AnswerAll) confirmEach_ = false;
    } else if (!directory) {
        answer = answer_;
        // The question comes only for an existing target: a missing one costs one look and no
        // push of the status line.
        platform::FileStatus existing;
        if (answer != ConfirmAnswer::AnswerAll && frame::Option(kOptionConfirmOverwrite) &&
            platform::StatPath(target, existing, false) == OsError::NoError) {
            Ask();
            answer = ConfirmCopy(name, target, 1, false);
        }
    }
    if (answer == ConfirmAnswer::AnswerAll) answer_ = answer;
    if (answer == ConfirmAnswer::AnswerCancel) {
        stop_ = true;
        next = Next::Stop;
        return Code(CopyResult::AnswerCancel);
    }
    const bool go = answer == ConfirmAnswer::AnswerNone || answer == ConfirmAnswer::AnswerAll ||
                    answer == ConfirmAnswer::AnswerYes;
    if (!go) {
        next = Next::GoOn;
        return static_cast<int>(answer);  // Skip or No: the entry stays, still selected
    }
    const bool confirmed = answer == ConfirmAnswer::AnswerAll || answer == ConfirmAnswer::AnswerYes;
    // Inside a tree "All" holds; a "Yes" given for one entry covers that entry alone.
    SetRememberedAnswer(answer_ == ConfirmAnswer::AnswerAll ? ConfirmAnswer::AnswerAll
                                                            : ConfirmAnswer::AnswerNone);
    int result = 0;
    bool done = false;
    if (op_ == kOpCopy) {
        if (directory) {
            EnableEaCopy();
            // With generated directories the tree's whole path is formed below the destination.
            std::string from = name;
            if (generateDirectories_ && platform::FullPath(name, from) != OsError::NoError) from = name;
            result = CopyTree(from + "/" + mask_, destination_, false, true);
            done = result == 0 && Walk().leftBehind == 0 && !IsStopRequested();
        } else {
            CopyFlags flags = kCopyKeepProgressWindow | kCopyUseRememberedAnswer | kCopyLiteralSource;
            if (confirmed) flags |= kCopyOverwriteConfirmed;
            result = Code(CopyFiles(source, generateDirectories_ ? target : destination_,
                                    generateDirectories_ ? flags : flags | kCopyToDirectory));
            done = result == 0;
        }
    } else {
        unsigned flags = kMoveKeepProgressWindow | kMoveUseRememberedAnswer;
        if (confirmed) flags |= kMoveOverwriteConfirmed;
        const std::string into = generateDirectories_ ? target.substr(0, target.rfind('/')) : destination_;
        if (generateDirectories_) (void)MakePath(into);
        // The entry arrives under its last name component.
        std::string from = name;
        if (name.find('/') != std::string::npos && platform::FullPath(name, from) != OsError::NoError)
            from = name;
        result = MoveFile(from, into, node.entry.attributes, flags);
        // 0 also stands for a move onto itself, and for a tree move that left something behind.
        platform::FileStatus status;
        if (result == 0 && platform::StatPath(name, status, false) != OsError::NoError) {
            removed = true;
        } else {
            done = false;
        }
    }
    // An answer given inside a tree holds for the rest of the run when it was "All".
    if (GetRememberedAnswer() == ConfirmAnswer::AnswerAll) answer_ = ConfirmAnswer::AnswerAll;
    if (GetRememberedAnswer() == ConfirmAnswer::AnswerCancel) stop_ = true;
    if (done) node.marks &= ~panels::kMarkSelected;
    next = React(result);
    return result;
}

int SelectionRun::Delete(FileNode& node, bool& removed) {
    const std::string name(node.entry.name);
    ShowStatus("Delete ", name);
    if (confirmEach_ && !Continue()) return 1;
    bool gone = false;
    if (IsDirectoryEntry(node)) {
        if (name == "..") return 0;
        gone = DeleteTree(name, false) == 1;
        if (DeleteState().stop) RequestStop();
    } else {
        gone = DeleteFileEntry(name, name);
    }
    if (gone) removed = true;
    if (IsStopRequested()) stop_ = true;
    return gone ? 0 : 1;
}

int SelectionRun::Inspect(Entry& entry) {
    ShowStatus(title_ + entry.name);
    Ask();
    int result = 0;
    if (op_ == kOpAttributes) {
        (void)EditAttributes(entry.file, entry.node.entry.attributes);
    } else {
        const int viewed = viewer::ViewFile(entry.file, nullptr, viewer::kOwnScreen, false, nullptr, 1);
        if (viewed == viewer::kViewOpenError || viewed == viewer::kViewNoMemory) result = 1;
    }
    if (result == 0) entry.node.marks &= ~panels::kMarkSelected;
    if (confirmEach_) (void)Continue();
    return result;
}

// The text search: a file without the text loses its selection, one that holds it keeps it.
int SelectionRun::Search(Entry& entry) {
    ShowStatus("Searching :", entry.name);
    Ask();
    const tools::TextSearchResult found =
        tools::TextSearchFile(entry.file, viewer::SharedSearch().text, showMatches_ ? 1 : 0);
    if (found == tools::TextSearchResult::NotFound) entry.node.marks &= ~panels::kMarkSelected;
    if (found == tools::TextSearchResult::FoundStop) stop_ = true;
    if (found == tools::TextSearchResult::FoundStopShowing) showMatches_ = false;
    if (confirmEach_ && !stop_) (void)Continue();
    return found == tools::TextSearchResult::NotFound ? 1 : 0;
}

// Printing: with confirm-each " Continue ? " comes before the file goes to the printer; a print
// cancelled with Esc ends the run.
int SelectionRun::Print(Entry& entry) {
    ShowStatus(title_ + entry.name);
    if (confirmEach_ && !Continue()) return 0;
    Ask();
    const int result = tools::PrintFile(entry.file);
    if (result == 0) {
        entry.node.marks &= ~panels::kMarkSelected;
    } else {
        stop_ = true;
    }
    return result;
}

void SelectionRun::Edit(Entry& entry, const std::function<void()>& edit) {
    if (archive_) {
        (void)exec::WorkOnUnpackedMember(exec::PanelArchive(panel_), entry.member, edit);
    } else {
        edit();
    }
}

void SelectionRun::RunInOutputWindow(const std::function<void()>& run) {
    screen::TextWindow* previous = screen::CurrentWindow();
    if (outputWindow_) screen::SelectWindow(outputWindow_);
    run();
    screen::SelectWindow(previous);
}

// The viewer, editor and word-processor programs: the program with the quoted name, on the
// terminal; the internal viewer or editor when the program is one of their markers.
int SelectionRun::RunProgram(Entry& entry) {
    ShowStatus(prefix_ + entry.name);
    if (confirmEach_ && !Continue()) return 0;
    Ask();
    const exec::FileAction internal = op_ == kOpViewerProgram ? exec::ViewFile : exec::EditFile;
    auto run = [&] { exec::OpenWithProgram(prefix_, entry.file, internal); };
    if (op_ == kOpViewerProgram) {
        run();
    } else {
        Edit(entry, run);
    }
    entry.node.marks &= ~panels::kMarkSelected;
    return 0;
}

// The command on each file: expanded once for the entry's name, then run part by part with its
// output in the output window. A command that cannot be expanded passes the entry over.
int SelectionRun::RunCommand(Entry& entry) {
    std::string command = command_;
    if (!exec::ExpandCommand(entry.file, command, exec::kCommandPartMax, true)) return 1;
    ShowStatus(command);
    if (confirmEach_ && !Continue()) return 0;
    Ask();
    exec::ListOptions options;
    options.keepScreen = false;
    options.expand = false;
    // A "cd" of the command does not move the next file's command, nor the panel.
    exec::RestoreCurrentDirectory(start_);
    bool ran = false;
    RunInOutputWindow([&] { ran = exec::RunCommandList(command, entry.file, options); });
    if (!ran) return 1;
    entry.node.marks &= ~panels::kMarkSelected;
    return 0;
}

// The entry against the entry of its name in the destination: marked, and selected when they
// differ. Directories have no content to compare byte by byte: they go by date, time and size.
int SelectionRun::Compare(Entry& entry) {
    tools::CompareWithDirectory(entry.node, entry.file, destination_, binary_ && !IsDirectoryEntry(entry.node));
    ShowStatus(entry.name);
    if (confirmEach_) (void)Continue();
    return 0;
}

// The file differences program with the entry and its namesake in the destination; the output
// appended to the file given, or shown in the output window.
int SelectionRun::FileDifferences(Entry& entry) {
    using exec::QuotePlace;
    std::string command = prefix_ + exec::QuoteForPlace(entry.file, QuotePlace::Outside) + " " +
                          exec::QuoteForPlace(platform::JoinPath(destination_, LastComponent(entry.name)),
                                              QuotePlace::Outside);
    if (!output_.empty()) command += " >> " + exec::QuoteForPlace(output_, QuotePlace::Outside);
    ShowStatus(command);
    if (confirmEach_ && !Continue()) return 0;
    Ask();
    if (output_.empty()) {
        RunInOutputWindow([&] { exec::RunCaptured(command, false, false); });
    } else {
        exec::RunOnConsole(command, true, false, true);
    }
    entry.node.marks &= ~panels::kMarkSelected;
    return 0;
}

int SelectionRun::EditInternally(Entry& entry) {
    ShowStatus(title_ + entry.name);
    Ask();
    int result = 0;
    Edit(entry, [&] {
        std::string name = entry.file;
        result = editor::EditFile(name, 0, true) == 27 ? 1 : 0;
    });
    if (result == 0) entry.node.marks &= ~panels::kMarkSelected;
    if (confirmEach_) (void)Continue();
    return result;
}

int SelectionRun::Apply(FileNode& node, bool& removed, Next& next) {
    next = Next::GoOn;
    if (op_ == kOpDelete) return Delete(node, removed);
    // A directory member of an archive has no file to unpack.
    if (IsDirectoryEntry(node) && (archive_ || !HandlesDirectories(op_))) return 0;
    Entry entry{node, archive_ ? exec::MemberPath(panel_, node.entry.name) : std::string(node.entry.name), {}, {}};
    entry.file = entry.name;
    if (archive_ && ReadsContent(op_)) {
        // The entry stays selected: its name is no file on disk to work on instead.
        if (!exec::ExtractMember(exec::PanelArchive(panel_), entry.name, entry.member)) return 1;
        entry.file = entry.member.Path();
    }
    screen::SetCursorShape(StartsPrograms(op_) ? screen::CursorKind::Underline : screen::CursorKind::Hidden);
    int result = 0;
    switch (op_) {
        case kOpCopy:
        case kOpMove:
            return Transfer(entry, removed, next);
        case kOpViewerProgram:
        case kOpEditorProgram:
        case kOpWordProcessor:
            result = RunProgram(entry);
            break;
        case kOpCommand:
            result = RunCommand(entry);
            break;
        case kOpTextSearch:
            result = Search(entry);
            break;
        case kOpCompare:
            result = Compare(entry);
            break;
        case kOpFileDifferences:
            result = FileDifferences(entry);
            break;
        case kOpInternalEditor:
            result = EditInternally(entry);
            break;
        case kOpPrint:
            result = Print(entry);
            break;
        default:
            result = Inspect(entry);
            break;
    }
    // The entry's size, date and attributes may have changed, or the file is gone.
    if (RereadsEntries(op_) && !archive_ && panels::RefreshEntry(&node, panel_) != OsError::NoError) removed = true;
    screen::SetCursorShape(screen::CursorKind::Hidden);  // a dialog, the viewer or a program may have shown it
    return result;
}

void SelectionRun::Loop() {
    screen::SetCursorShape(screen::CursorKind::Hidden);
    FileNode* node = *list_;
    while (node && !stop_) {
        if (!(node->marks & panels::kMarkSelected) || panels::IsErrorEntry(node)) {
            node = node->next;
            continue;
        }
        ++processed_;
        bool removed = false;
        Next next = Next::GoOn;
        FileNode* following = node->next;
        last_ = Apply(*node, removed, next);
        if (next == Next::Stop) stop_ = true;
        if (IsStopRequested()) stop_ = true;
        if (removed) {
            // The only node of a list stays as "..", and the walk ends there.
            FileNode* place = panels::RemoveNode(panel_, node);
            node = place == node ? nullptr : following;
        } else if (next != Next::Retry) {
            node = following;
        }
        volatile std::sig_atomic_t& breakRequest = platform::BreakRequest();
        if (escaped_ || breakRequest || input::TakeEscape()) {
            Ask();
            if (screen::YesNoBox(1, " Cancel operation ? ") == 'Y') stop_ = true;
            escaped_ = false;
        }
        breakRequest = 0;
    }
    panels::Recount(*list_, panel_);
}

int SelectionRun::Run() {
    ClearStop();
    if (!HasSelection(*list_)) {
        screen::MessageBox(" No files selected ! ");
        return 1;
    }
    if (!SetUp()) return 1;
    for (const FileNode* n = *list_; n; n = n->next)
        if ((n->marks & panels::kMarkSelected) && !panels::IsErrorEntry(n)) ++selected_;
    screen::SavedScreen saved = screen::SaveScreen();
    screen::TextWindow* previous = screen::CurrentWindow();
    const screen::ScreenState& s = screen::Screen();
    if (wantsOutputWindow_ &&
        screen::OpenWindow(outputWindow_, 1, 3, s.screenCols, std::max(s.screenRows - 5, 3),
                           screen::Colour(screen::ColourSlot::mainWindow),
                           screen::Colour(screen::ColourSlot::mainWindowFrame), kStatusStyle) != 0)
        outputWindow_ = nullptr;
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::infoWindow);
    if (screen::OpenWindow(status_, 1, s.screenRows - 2, s.screenCols, 3, attr, attr, kStatusStyle) != 0)
        status_ = nullptr;
    screen::SelectWindow(previous);
    answer_ = ConfirmAnswer::AnswerNone;
    SetRememberedAnswer(ConfirmAnswer::AnswerNone);
    Loop();
    exec::RestoreCurrentDirectory(start_);
    if (IsTransfer(op_)) CloseProgressWindow();
    if (status_) {
        ForgetDrawn(status_);
        screen::DestroyWindow(status_);
    }
    if (outputWindow_) {
        screen::SelectWindow(outputWindow_);
        (void)screen::KeyPrompt(0, "%s", "Press any key !");
        screen::DestroyWindow(outputWindow_);
    }
    screen::SelectWindow(previous);
    screen::RestoreScreen(std::move(saved));
    return last_;
}

}  // namespace

bool SelectionOperationOffered(int operation, const panels::FilePanel& panel) {
    if (ReadsContent(operation)) return true;
    const bool onDisk = operation == kOpDelete || operation == kOpMove || operation == kOpCompare ||
                        operation == kOpAttributes;
    return onDisk && panel.archiveType == 0;
}

int RunOnSelection(panels::FileNode** list, int operation, panels::FilePanel& panel) {
    if (!list || !SelectionOperationOffered(operation, panel)) return 1;
    SelectionRun run(list, operation, panel);
    return run.Run();
}

int AskDestination(std::string& buffer, const panels::FilePanel* panel) {
    std::string text = buffer;
    const int typed = PromptAndCreatePath(text, "Destination :");
    if (typed == 27) return 0;
    if (typed != 1) {
        if (!panel) panel = frame::CurrentPanel();
        const std::optional<std::string> chosen = panel ? tree::ChooseDirectory(*panel) : std::nullopt;
        if (!chosen) return 0;
        text = *chosen;
    }
    std::string full;
    if (platform::FullPath(text, full) != OsError::NoError) return 0;
    buffer = full;
    return 1;
}

bool ConfirmDeleteSelection() {
    if (!frame::Option(kOptionConfirmDelete) || !frame::Option(kOptionConfirmMultipleDelete)) return true;
    return screen::YesNoBox(1, " Delete ' %s ' ? ", "all selected Files") == 'Y';
}

bool CopyWithMaskCommand(std::string_view directory, const panels::FilePanel& panel,
                         std::string_view defaultDestination, int promptCol, std::string& destination) {
    std::string& buffer = DestinationBuffer();
    if (!defaultDestination.empty()) buffer = defaultDestination;
    if (AskDestination(buffer, &panel) != 1) return false;
    destination = buffer;
    std::string mask = "*.*";
    input::InsertOn();
    if (input::InputBox(mask, "Mask :", promptCol, screen::Screen().screenRows / 2, kPromptWidth,
                        kPromptLength) != input::RETURN)
        return false;
    input::TrimRight(mask);
    if (mask.empty()) mask = "*.*";
    const int key = screen::YesNoBox(1, " Copy with subdirectories ? ");
    if (key != 'Y' && key != 'N') return false;
    const bool current = directory.empty() || directory == "..";
    const std::string dir(directory);
    EnableEaCopy();
    ClearStop();
    SetRememberedAnswer(ConfirmAnswer::AnswerNone);
    if (key == 'Y') return CopyTree(current ? mask : dir + "/" + mask, destination, false) == 0;
    // The directory's own files only: the directory is a literal name, the mask a mask.
    const CopyResult result = CopyFiles(current ? mask : platform::JoinPath(dir, mask), destination, 3);
    return result == CopyResult::CopyOk;
}

}  // namespace fileops
