// RunOnSelection: the set-up questions, the status window and the walk over the selected
// entries with the reaction to each entry's result. Entry names are literal names, never masks.
#include "fileops/selection.hpp"

#include <optional>
#include <utility>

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
        : list_(list), op_(operation), panel_(panel) {}
    int Run();

  private:
    bool SetUp();
    void Loop();
    // Applies the operation to one entry; removed is set when the entry left the list.
    int Apply(FileNode& node, bool& removed, Next& next);
    int Transfer(FileNode& node, bool& removed, Next& next);
    int Delete(FileNode& node, bool& removed);
    int Inspect(FileNode& node);
    int Search(FileNode& node);
    int Print(FileNode& node);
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
    bool confirmEach_ = false;
    bool stop_ = false;
    bool escaped_ = false;
    bool generateDirectories_ = false;
    bool showMatches_ = true;  // the text search shows each match until told not to
    int processed_ = 0;
    int selected_ = 0;
    std::string title_;
    std::string destination_;
    std::string mask_ = "*.*";
    ConfirmAnswer answer_ = ConfirmAnswer::AnswerNone;
    screen::TextWindow* status_ = nullptr;
    std::string command_;
    std::string name_;
    int last_ = 1;
};

bool SelectionRun::SetUp() {
    const bool global = (panel_.displayFlags & panels::kDisplayGlobal) != 0;
    switch (op_) {
        case kOpCopy:
        case kOpMove: {
            EnableEaCopy();
            title_ = op_ == kOpCopy ? "Copy " : "Move ";
            std::string& buffer = DestinationBuffer();
            const FilePanel* other = OtherPanel(panel_);
            if (panel_.layout == panels::kLayoutTwoLists && other)
                buffer = other->archiveType != 0 ? other->searchSpec : other->path;
            if (AskDestination(buffer, &panel_) != 1) return false;
            destination_ = buffer;
            if (global && screen::YesNoBox(0, "Generate Directories ?") == 'Y') generateDirectories_ = true;
            if (op_ == kOpCopy && SelectionHoldsDirectory(*list_)) {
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
        case kOpAttributes:
            title_ = "Attribute ";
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
    const int key = screen::YesNoBox(IsTransfer(op_) ? 0 : 1, " With confirmation ? ");
    if (key != 'Y' && key != 'N') return false;
    confirmEach_ = key == 'Y';
    return true;
}

void SelectionRun::ShowStatus(std::string command, std::string name) {
    command_ = std::move(command);
    name_ = std::move(name);
    DrawStatus(false);
}

void SelectionRun::DrawStatus(bool force) {
    if (!status_ || (!force && !PushDue())) return;
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(status_);
    const int width = std::max(status_->width - 14, 1);
    DrawQuietly([&] {
        screen::Printf(1, 1, "%d/%d : ", processed_, selected_);
        screen::WriteField(command_, 12, 1, width, screen::kFieldPad);
        if (!name_.empty()) screen::WriteField(name_, 24, 1, std::max(width - 12, 1), screen::kFieldPad);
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
    if (!generateDirectories_) return platform::JoinPath(destination_, name.substr(name.rfind('/') + 1));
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

int SelectionRun::Transfer(FileNode& node, bool& removed, Next& next) {
    const std::string name(node.entry.name);
    const bool directory = IsDirectoryEntry(node);
    const std::string target = Target(name);
    const std::string source =
        name.starts_with('/') || panel_.path.empty() ? name : platform::JoinPath(panel_.path, name);
    ShowStatus(title_ + name + " " + destination_);

    ConfirmAnswer answer = ConfirmAnswer::AnswerNone;
    if (confirmEach_) {
        Ask();
        answer = ConfirmCopy(name, target, 2, false);
        if (answer == ConfirmAnswer::AnswerAll) confirmEach_ = false;
    } else if (!directory) {
        answer = answer_;
        if (answer != ConfirmAnswer::AnswerAll && frame::Option(kOptionConfirmOverwrite)) {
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
            // The entry by its full path: the copy need not resolve it against the current
            // directory again.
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

int SelectionRun::Inspect(FileNode& node) {
    const std::string name(node.entry.name);
    ShowStatus(title_ + name);
    Ask();
    int result = 0;
    if (op_ == kOpAttributes) {
        (void)EditAttributes(name, node.entry.attributes);
    } else {
        const int viewed = viewer::ViewFile(name, nullptr, viewer::kOwnScreen, false, nullptr, 1);
        if (viewed == viewer::kViewOpenError || viewed == viewer::kViewNoMemory) result = 1;
    }
    // The entry's size, date and attributes may have changed.
    (void)panels::RefreshEntry(&node, panel_);
    if (result == 0) node.marks &= ~panels::kMarkSelected;
    if (confirmEach_) (void)Continue();
    screen::SetCursorShape(screen::CursorKind::Hidden);  // the dialog or the viewer may have shown it
    return result;
}

// The text search: a file without the text loses its selection, one that holds it keeps it.
int SelectionRun::Search(FileNode& node) {
    const std::string name(node.entry.name);
    ShowStatus("Searching :", name);
    Ask();
    const tools::TextSearchResult found =
        tools::TextSearchFile(name, viewer::SharedSearch().text, showMatches_ ? 1 : 0);
    if (found == tools::TextSearchResult::NotFound) node.marks &= ~panels::kMarkSelected;
    if (found == tools::TextSearchResult::FoundStop) stop_ = true;
    if (found == tools::TextSearchResult::FoundStopShowing) showMatches_ = false;
    if (confirmEach_ && !stop_) (void)Continue();
    return found == tools::TextSearchResult::NotFound ? 1 : 0;
}

// Printing: with confirm-each " Continue ? " comes before the file goes to the printer; a print
// cancelled with Esc ends the run.
int SelectionRun::Print(FileNode& node) {
    const std::string name(node.entry.name);
    ShowStatus(title_ + name);
    if (confirmEach_ && !Continue()) return 0;
    Ask();
    const int result = tools::PrintFile(name);
    if (result == 0) {
        node.marks &= ~panels::kMarkSelected;
    } else {
        stop_ = true;
    }
    return result;
}

int SelectionRun::Apply(FileNode& node, bool& removed, Next& next) {
    next = Next::GoOn;
    switch (op_) {
        case kOpCopy:
        case kOpMove:
            return Transfer(node, removed, next);
        case kOpDelete:
            return Delete(node, removed);
        default:
            if (IsDirectoryEntry(node)) return 0;
            if (op_ == kOpTextSearch) return Search(node);
            return op_ == kOpPrint ? Print(node) : Inspect(node);
    }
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
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::infoWindow);
    if (screen::OpenWindow(status_, 1, s.screenRows - 2, s.screenCols, 3, attr, attr, kStatusStyle) != 0)
        status_ = nullptr;
    screen::SelectWindow(previous);
    answer_ = ConfirmAnswer::AnswerNone;
    SetRememberedAnswer(ConfirmAnswer::AnswerNone);
    Loop();
    if (IsTransfer(op_)) CloseProgressWindow();
    if (status_) {
        ForgetDrawn(status_);
        screen::DestroyWindow(status_);
    }
    screen::SelectWindow(previous);
    screen::RestoreScreen(std::move(saved));
    return last_;
}

}  // namespace

bool SelectionOperationOffered(int operation, const panels::FilePanel& panel) {
    if (panel.archiveType != 0) return false;
    return operation == kOpCopy || operation == kOpDelete || operation == kOpMove ||
           operation == kOpAttributes || operation == kOpInternalViewer || operation == kOpTextSearch ||
           operation == kOpPrint;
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
