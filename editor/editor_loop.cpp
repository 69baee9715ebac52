// The editor's command loop. Each pass shows the status row, translates the key of the function-key
// layout, offers it to the menu bar, dispatches it, and hands the current line to the line editor,
// whose ending key is the next pass's key.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "editor/editor.hpp"
#include "editor/editor_menus.hpp"
#include "editor/editor_state.hpp"
#include "editor/line_painter.hpp"
#include "editor/search.hpp"
#include "editor/syntax.hpp"
#include "editor/text_buffer.hpp"
#include "exec/command_run.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/file_selector.hpp"
#include "input/form.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "menus/menu.hpp"
#include "panels/directory.hpp"
#include "platform/child_process.hpp"
#include "platform/file_system.hpp"
#include "platform/user_file.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tools/print.hpp"

namespace editor {

namespace {

using namespace input;

// Runs an interactive text editor over a ring of open files, each a linked list of lines behind a
// head node that holds no text of the file. EditFile loads the first file and hands control to
// Editor::Run, where a key kept from the last pass is translated, offered to the menus and
// dispatched; then the current line is edited or a command is read, which yields the next key. The
// cursor lives in the Editor while a file is shown and must be stored in the file before another
// one takes its place. Methods that free lines first move the cursor and block pointers off them.
constexpr int kHelpEditor = 3;  // the help topic of the internal editor

// Set by EditFile just around Editor::Run; a nested EditFile call sees it and only loads into the
// ring.
bool& Running() {
    static bool running = false;
    return running;
}

// Leading blanks of a text.
int LeadingBlanks(std::string_view text) {
    // A text of nothing but blanks counts in full, so NewLine carries its whole width over as
    // indentation.
    const std::size_t first = text.find_first_not_of(' ');
    return static_cast<int>(first == std::string_view::npos ? text.size() : first);
}

std::string TrimmedRight(std::string_view text) {
    std::string out(text);
    TrimRight(out);
    return out;
}

// A piece of a cut long line ends with blanks that lie inside the line; the line editor's fixed
// width cannot tell them from its padding and trims them. They are put back after the edited text
// (trimmed) unless the typing reached into them: typed text inside them takes their places (only
// the ones before it in insert mode). What does not fit the line limit any more is returned in
// overflow, to go on at the start of the next piece.
std::string KeepPieceBlanks(std::string_view original, std::string edited, bool insert, std::string& overflow) {
    overflow.clear();
    // For a piece of blanks only, the body is empty and all its characters count as blanks to be
    // kept.
    const std::size_t last = original.find_last_not_of(' ');
    const std::string_view body = original.substr(0, last == std::string_view::npos ? 0 : last + 1);
    const int blanks = static_cast<int>(original.size() - body.size());
    if (blanks == 0) return edited;
    // Bytes are compared from the front. Only when the whole body is still there and more follows
    // was something typed after it; any other edit leaves taken at 0 and all the blanks come back.
    std::size_t prefix = 0;
    while (prefix < body.size() && prefix < edited.size() && body[prefix] == edited[prefix]) ++prefix;
    int taken = 0;
    if (prefix == body.size() && edited.size() > body.size()) {
        // Typed after the text: the blanks before the typing are in edited already.
        const std::string_view typed = std::string_view(edited).substr(body.size());
        const std::size_t lead = typed.find_first_not_of(' ');
        taken = static_cast<int>(lead == std::string_view::npos ? typed.size() : lead);
        // With original "abc" plus two blanks, "abcX" typed in insert mode takes none and both
        // blanks return; in replace mode the X takes one and one returns. For "abc X" the blank
        // before X is taken already, so one more returns in insert mode and none in replace mode.
        if (!insert) taken += CharCount(typed.substr(std::min(typed.size(), static_cast<std::size_t>(taken))));
    }
    const int wanted = std::max(blanks - taken, 0);
    // The limit counts characters, not bytes. With 2 blanks wanted and room for 1, one is appended
    // here and the other goes to overflow.
    const int room = std::max(kMaxLineLength - CharCount(edited), 0);
    edited.append(static_cast<std::size_t>(std::min(wanted, room)), ' ');
    overflow.assign(static_cast<std::size_t>(std::max(wanted - room, 0)), ' ');
    return edited;
}

// The keys that skip the layout's translation.
bool Untranslated(int key) {
    switch (key) {
        case TAB:
        case RETURN:
        case SH_TAB:
        case HOME:
        case UP:
        case PGUP:
        case LEFT:
        case RIGHT:
        case END:
        case DOWN:
        case PGDN:
        case CTRL_END:
        case CTRL_HOME:
            return true;
        default:
            return false;
    }
}

struct Translation {
    int key;
    int becomes;
};
// A key is looked up once and its result is not looked up again: ESC becomes F3, which Dispatch
// takes as exit, while a typed F3 becomes ALT_L and marks a line. The codes in Dispatch are
// therefore those of the right column, not the keys pressed.
constexpr Translation kLayout[] = {
    {ESC, F3},
    {F10, F3},
    {kAltF4, F3},
    {F3, ALT_L},
    {F4, kAltU},
    {F5, kAltC},
    {F6, ALT_M},
    {F7, kCtrlI},
    {kAltF7, kCtrlI},
    {F8, ALT_D},
    {F9, kAltF},
    {kCtrlF3, ALT_P},
    {kCtrlF7, kAltK},
    {kCtrlF8, kPrintFile},
    {CTRL_F10, SH_F10},
    {kAltF3, F8},
    {kAltF6, kAltG},
    {kAltF8, kPrintBlock},
    {ALT_F10, F10},
    // The Alt bar labels F2 "SaveQui": save and exit.
    {kAltF2, F4},
};

int Translate(int key) {
    if (Untranslated(key)) return key;
    for (const Translation& t : kLayout) {
        if (t.key == key) return t.becomes;
    }
    return key;
}

// Holds the view of the file being shown. The current line, line_ and row_ have to move together:
// line_ is the number of file_->current, with 0 for the head node, and row_ never needs to pass
// line_ + 1, because only the head and line_ - 1 lines lie above the current one. Columns count
// characters from 0, while left_ counts screen cells.
class Editor {
  public:
    Editor(EditedFile* file, int startKey, bool restore) : restore_(restore), pending_(startKey) {
        file_ = file;
    }
    int Run();

  private:
    // Geometry.
    int Height() const { return std::max(screen::Screen().screenRows - 2, 1); }
    // The width follows the screen as it is now, so after a resize it can differ from the open
    // windows until Run has laid them out again.
    int Width() const { return screen::Screen().screenCols; }
    std::uint8_t TextColour() const { return screen::Colour(screen::ColourSlot::lineEditor); }

    bool OpenScreen();
    void CloseScreen();
    void ShowFile(EditedFile* file, bool fresh, bool restore = false);
    void StoreFile();
    void RestoreFile();
    TextLine* TopOfWindow() const;
    void Redraw(const std::string* editedText = nullptr);
    void RedrawLine(const std::string& text);
    void FollowName() { LoadKeywordColours(file_->fileName); }
    void ShowStatus();
    void DrawBar(int kind);
    void Dispatch(int key);
    void EditCurrentLine();
    void ScrollIntoView();

    // Moves.
    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();
    void GoToLine(int number);

    // Lines.
    void NewLine();
    void Join();
    void DeleteCurrentLine();
    void RemoveLine(EditedFile& file, TextLine* line);
    void Modified(EditedFile& file) { file.modified = 1; }

    // Files.
    void Save(bool thenExit);
    void Exit();
    void Rename();
    void Load(std::string name);
    void LoadByName();
    void Step(bool forward);

    // Blocks.
    EditedFile* BlockFile() const;
    void ClearMarks(EditedFile& file);
    void MarkLine();
    void Unmark();
    bool CopyBlock();
    void MoveBlock();
    void DeleteBlock();
    void WriteBlock();
    void AskGoToLine();
    void RecentFiles();
    void EditFileInLine();
    void Print(const TextLine* first, bool blockOnly);

    // Command mode and commands for the system.
    void ReadCommand();
    void RunCommand(std::string command, bool commandMode);
    void AfterCommand(EditedFile* lastBefore);
    void HelpOnWord();

    // Search.
    void SearchForm(bool ignoreCase);
    void RunSearch(bool replace);
    void SearchWord();
    void Bracket();
    void MoveTo(TextLine* line, int column, bool forward);

    // Points into the ring, which owns the file; Exit lets it go stale when the last file is
    // removed.
    EditedFile* file_ = nullptr;
    bool restore_;
    // The key for the next pass: first the caller's start key, later whatever key ended the line
    // edit or the command prompt.
    int pending_;
    int mode_ = 1;  // 1 edit mode, 0 command mode
    int saved_ = 0;
    int column_ = 0;
    // Row inside the text window, from 1 to Height(). It starts at 2 because the head node takes
    // row 1 above the first line.
    int row_ = 2;
    int left_ = 0;
    int line_ = 1;
    // The kind of key bar on the screen; -1 matches no kind and so makes the next DrawBar paint.
    int bar_ = -1;
    int sizeGeneration_ = 0;  // the screen size the windows were laid out for
    // RedrawLine compares the state after each repaint with this one to tell whether the rows
    // below need painting too.
    int editEndState_ = 0;
    std::string joinText_;  // the current line padded to the cursor column by the Alt-J that ended its edit
                            // // comment state at the end of the current line when its edit began
    bool done_ = false;
    screen::TextWindow* status_ = nullptr;
    screen::TextWindow* text_ = nullptr;
    screen::TextWindow* keys_ = nullptr;
    // Kept from one pass to the next, since Dispatch reads the click position that the line editor
    // left here.
    EditContext context_;
    // The mouse code is given a raw pointer to these elements, so they must outlive the
    // installation; Run takes the pointer back before it returns.
    std::vector<screen::MouseArea> areas_;
};

bool Editor::OpenScreen() {
    // Noted before the windows are opened, so a size change that comes later still differs from it
    // and Run lays the screen out again. With 25 rows the status takes row 1, the text rows 2 to
    // 24 and the key bar row 25.
    sizeGeneration_ = screen::Screen().sizeGeneration;
    const int rows = screen::Screen().screenRows;
    const std::uint8_t pulldown = screen::Colour(screen::ColourSlot::pulldown);
    if (screen::OpenWindow(keys_, 1, rows, Width(), 1, pulldown, pulldown, screen::kStyleClear) != 0)
        return false;
    if (screen::OpenWindow(status_, 1, 1, Width(), 1, 0x1E, 0x1E, screen::kStyleClear) != 0) return false;
    return screen::OpenWindow(text_, 1, 2, Width(), Height(), TextColour(), TextColour(),
                              screen::kStyleClear) == 0;
}

// Works on a half-opened screen too: OpenScreen stops at its first failure, and only the windows
// that exist are destroyed here.
void Editor::CloseScreen() {
    if (text_) screen::DestroyWindow(text_);
    if (status_) screen::DestroyWindow(status_);
    if (keys_) screen::DestroyWindow(keys_);
    text_ = status_ = keys_ = nullptr;
}

// Makes file current; a file just loaded starts on its first line, or where the state file says.
void Editor::ShowFile(EditedFile* file, bool fresh, bool restore) {
    file_ = file;
    Ring().current = file;
    if (!file_->lines->next) InsertLineAfter(file_->lines, {}, LineEnd::None);
    if (fresh) {
        file_->current = file_->lines->next;
        column_ = 0;
        row_ = 2;
        left_ = 0;
        line_ = 1;
        if (restore && LookupEditorState(*file_) && file_->lineNumber >= 1 &&
            file_->lineNumber <= CountLines(*file_)) {
            line_ = file_->lineNumber;
            file_->current = LineAt(*file_, line_);
            column_ = std::clamp(file_->cursorColumn, 0, kMaxLineLength - 1);
            row_ = std::clamp(file_->cursorRow, 1, std::min(Height(), line_ + 1));
            ScrollIntoView();
        }
    } else {
        RestoreFile();
    }
    FollowName();
    Redraw();
}

// The current line itself is not copied, as file_->current already belongs to the file. Without
// this call before a switch, RestoreFile would bring back an older cursor.
void Editor::StoreFile() {
    file_->cursorColumn = column_;
    file_->cursorRow = row_;
    file_->leftColumn = left_;
    file_->lineNumber = line_;
}

void Editor::RestoreFile() {
    column_ = file_->cursorColumn;
    left_ = file_->leftColumn;
    // Counted anew from the line pointer instead of taken from lineNumber, because moving a block
    // out of this file while another one was shown may have removed lines above the cursor.
    line_ = NumberOf(*file_, file_->current);
    row_ = std::clamp(file_->cursorRow, 1, std::min(Height(), line_ + 1));
}

TextLine* Editor::TopOfWindow() const {
    TextLine* line = file_->current;
    // Row 5 means four steps back; the walk ends early at the head node, which has no line before
    // it.
    for (int i = 1; i < row_ && line->prev; ++i) line = line->prev;
    return line;
}

// With editedText, that text is painted in place of the stored current line, since the edit in
// progress has not been written back to the list yet.
void Editor::Redraw(const std::string* editedText) {
    screen::SelectWindow(text_);
    screen::BeginDeferredRefresh(1);
    TextLine* line = TopOfWindow();
    const bool tracking = Colours().commentTracking;
    // The first visible row may lie inside a comment opened further up, so its state comes from
    // the lines above. Each painted row then hands its end state to the next.
    int state = tracking && line ? CommentStateAbove(line) : 0;
    for (int row = 1; row <= Height(); ++row) {
        if (line && line == file_->lines) {
            int none = 0;
            PaintLine(line, row, TextColour(), left_, none);
        } else if (line == file_->current && editedText) {
            PaintText(*editedText, (line->lineFlags & kLineMarked) != 0, row, TextColour(), left_, state);
        } else {
            PaintLine(line, row, TextColour(), left_, state);
        }
        if (!tracking) state = 0;
        if (line) line = line->next;
    }
    if (screen::EndDeferredRefresh(1) == 0) screen::ShowWindowArea(*text_);
}

// The line being edited; when its comment state at the end changes, the rows below change too.
void Editor::RedrawLine(const std::string& text) {
    screen::SelectWindow(text_);
    TextLine* current = file_->current;
    int state = 0;
    if (current != file_->lines && Colours().commentTracking) state = CommentStateAbove(current);
    // state goes in as the comment state above the line and comes back as the one at its end.
    PaintText(text, (current->lineFlags & kLineMarked) != 0, row_, TextColour(), left_, state);
    if (!Colours().commentTracking || current == file_->lines) return;
    if (state != editEndState_) {
        // Remembered before the full repaint, so further typing that leaves the state alone
        // repaints one row only.
        editEndState_ = state;
        Redraw(&text);
    }
}

void Editor::ShowStatus() {
    // The line editor's callback calls this in the middle of an edit, so the window it was writing
    // to has to be selected again at the end.
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(status_);
    const std::string name = screen::ShortenText(file_->fileName, 43);
    screen::WriteField(name, 1, 1, Width() - 37, screen::kFieldPad);
    const std::string state = screen::FormatText("Line %-5d Row %-3d  %s", line_, column_ + 1,
                                                 InsertModeOn() ? "INSERT" : "REPLACE");
    // At 80 columns the name fills columns 1 to 43 and this field columns 45 to 78.
    screen::WriteField(state, Width() - 35, 1, 34, screen::kFieldPad);
    screen::SelectWindow(previous);
}

void Editor::DrawBar(int kind) {
    // Run calls this on every pass, so an unchanged bar costs nothing. Code that has written over
    // the key row must set bar_ to -1 first, as ReadCommand and AfterCommand do.
    if (kind == bar_) return;
    bar_ = kind;
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(keys_);
    screen::WriteText(1, 1, kKeyBars[kind], Width() - 1, screen::kTextNoWrap | screen::kTextPad);
    screen::SelectWindow(previous);
}

void Editor::ScrollIntoView() {
    const std::string_view text = Text(*file_->current);
    const int cell = CellOfChar(text, column_);
    if (cell < left_) left_ = cell;
    // Scrolls just far enough: with 80 columns and the cursor on cell 100, left_ becomes 21 and
    // the cursor stands in the last column.
    if (cell > left_ + Width() - 1) left_ = cell - Width() + 1;
}

// Moves the state only and paints nothing. On row 1 the row stays and the text has to scroll,
// which is why Dispatch redraws in that case. The head node can be reached and is where the
// movement ends.
void Editor::LineUp() {
    if (!file_->current->prev) return;
    file_->current = file_->current->prev;
    --line_;
    if (row_ > 1) --row_;
}

void Editor::LineDown() {
    if (!file_->current->next) return;
    file_->current = file_->current->next;
    ++line_;
    // At the bottom row the cursor stays and the top of the window moves on by one line.
    if (row_ < Height()) ++row_;
}

void Editor::PageUp() {
    // One line less than the window, so a line of the old page stays in sight. The row is kept
    // where possible and the text moves under it.
    for (int i = 0; i < Height() - 1 && file_->current->prev; ++i) {
        file_->current = file_->current->prev;
        --line_;
    }
    if (line_ == 0) row_ = 1;
    row_ = std::min(row_, line_ + 1);
}

void Editor::PageDown() {
    for (int i = 0; i < Height() - 1 && file_->current->next; ++i) {
        file_->current = file_->current->next;
        // The row needs no correction here, since a growing line_ only leaves more lines above the
        // cursor.
        ++line_;
    }
}

void Editor::GoToLine(int number) {
    TextLine* line = number >= 1 ? LineAt(*file_, number) : nullptr;
    // A number that finds no line leaves the cursor where it was. Painting is left to the caller.
    if (!line) return;
    file_->current = line;
    line_ = number;
    row_ = std::min(row_, line_ + 1);
}

// Unlinks one line and keeps the file's pointers valid: the block shrinks by that line, or
// vanishes if it was the only one, and the current line moves on. This must come before
// DeleteLine, after which line may not be used. line_ and row_ are the caller's to correct.
void Editor::RemoveLine(EditedFile& file, TextLine* line) {
    if (file.blockFirst == line && file.blockLast == line) {
        file.blockFirst = file.blockLast = nullptr;
    } else if (file.blockFirst == line) {
        file.blockFirst = line->next;
    } else if (file.blockLast == line) {
        file.blockLast = line->prev;
    }
    if (file.current == line) file.current = line->next ? line->next : line->prev;
    DeleteLine(line);
    Modified(file);
}

void Editor::NewLine() {
    TextLine* current = file_->current;
    const bool top = current == file_->lines;
    const std::string_view text = Text(*current);
    // The indentation of the old line; on the head node there is none. It is also the column where
    // the cursor lands on the next line.
    const int blanks = top ? 0 : LeadingBlanks(text);
    // In replace mode or command mode nothing is inserted and RETURN only goes down a line.
    if (mode_ == 1 && InsertModeOn()) {
        TextLine* added;
        if (!top && column_ < CharCount(text)) {
            const std::size_t cut = ByteOfChar(text, column_);
            // Cutting "  foo bar" at column 6 leaves "  foo" and makes "  bar", with the cursor on
            // column 2. Both parts are copied before SetText, because text is only a view of the
            // line being changed.
            const std::string rest = std::string(blanks, ' ') + std::string(text.substr(cut));
            const std::string head = TrimmedRight(text.substr(0, cut));
            // The second half inherits the old line end before the first half gets the file's
            // usual one. A last line without a line end thus still ends the file that way.
            added = InsertLineAfter(current, rest, current->lineEnd);
            SetText(*current, head);
            UpdateCommentFlags(*current);
            UpdateCommentFlags(*added);
            current->lineEnd = file_->newLineEnd;
        } else if (top) {
            added = InsertLineAfter(current, {}, file_->newLineEnd);
        } else {
            added = InsertLineAfter(current, {}, current->lineEnd);
            current->lineEnd = file_->newLineEnd;
        }
        // A line added between two marked ones is marked too. Otherwise the run of marked lines
        // would have a gap, and Print, which stops at the first unmarked line, would end there.
        if ((current->lineFlags & kLineMarked) && added->next && (added->next->lineFlags & kLineMarked)) {
            added->lineFlags |= kLineMarked;
        }
        Modified(*file_);
    }
    // Without an insertion the last line has no successor, and the cursor stays put.
    if (current->next) {
        LineDown();
        column_ = blanks;
        ScrollIntoView();
    }
    Redraw();
}

void Editor::Join() {
    TextLine* current = file_->current;
    if (current == file_->lines || !current->next) return;
    TextLine* next = current->next;
    // A view into the next line's text, so it must be used before RemoveLine frees that line.
    const std::string_view appended =
        Text(*next).substr(static_cast<std::size_t>(LeadingBlanks(Text(*next))));
    // After Alt-J the text comes padded to the cursor: "ab" with the cursor on column 4 is "ab"
    // and two blanks, and joining "  cd" gives "ab  cd".
    const std::string head = joinText_.empty() ? std::string(Text(*current)) : joinText_;
    joinText_.clear();
    // Nothing has been changed at this point, so a join that would grow too long leaves both lines
    // as they were.
    if (CharCount(head) + CharCount(appended) + 2 > kMaxLineLength) {
        screen::MessageBox("Join Error");
        return;
    }
    SetText(*current, head + std::string(appended));
    UpdateCommentFlags(*current);
    // The joined line now stands where the next one ended, so it takes over that line end, which
    // may be none at the end of the file.
    current->lineEnd = next->lineEnd;
    RemoveLine(*file_, next);
    Redraw();
}

void Editor::DeleteCurrentLine() {
    TextLine* current = file_->current;
    if (current == file_->lines) return;
    // Asked before RemoveLine, because current is freed by it.
    const bool last = current->next == nullptr;
    RemoveLine(*file_, current);
    if (last) {
        // RemoveLine has gone back to the previous line. When a line follows, that one takes over
        // the same number and row, and nothing needs correcting.
        --line_;
        if (row_ > 1) --row_;
        // The line before the deleted last line now ends the file as the deleted one did.
    }
    if (!file_->lines->next) {
        InsertLineAfter(file_->lines, {}, LineEnd::None);
        file_->current = file_->lines->next;
        line_ = 1;
    }
    row_ = std::min(row_, line_ + 1);
    Redraw();
}

void Editor::Save(bool thenExit) {
    std::string name = file_->fileName;
    // Puts the cursor into the file first, since UpdateEditorState is given only the file.
    StoreFile();
    const int result = SaveEditedFile(*file_, name);
    saved_ = 1;
    if (!name.empty()) file_->fileName = name;
    if (result == 0) {
        file_->modified = 0;
        UpdateEditorState(*file_);
    }
    FollowName();
    if (thenExit) {
        // If saving failed, leaving would lose the changes, so the user is asked. After a yes, or
        // a good save, modified is cleared so that Exit does not ask a second time.
        if (result != 0 && file_->modified && screen::YesNoBox(0, " Throw away changes ? ") != 'Y') return;
        file_->modified = 0;
        Exit();
        return;
    }
    Redraw();
}

void Editor::Exit() {
    if (file_->modified && screen::YesNoBox(0, " Throw away changes ? ") != 'Y') return;
    // From here file_ must not be used until ShowFile sets it again. With the ring empty, done_
    // makes Run leave the loop before it touches the file.
    RemoveFile(file_);
    if (!Ring().current) {
        done_ = true;
        return;
    }
    ShowFile(Ring().current, false);
}

// Changes only the name the text will be saved under; nothing on disk is renamed. The keyword
// colours depend on the name and are therefore loaded again.
void Editor::Rename() {
    std::string name = file_->fileName;
    if (InputBox(name, " Filename : ", 20, 15, 45, 260) != RETURN || name.empty()) return;
    std::string full;
    if (platform::FullPath(name, full) != platform::OsError::NoError) full = name;
    file_->fileName = full;
    FollowName();
    Redraw();
}

void Editor::Load(std::string name) {
    // The load changes the ring's current file, so the cursor of the file being left is put away
    // first.
    StoreFile();
    const LoadResult result = LoadEditedFile(name);
    if (result != LoadResult::Loaded && result != LoadResult::NewFile) {
        Redraw();
        return;
    }
    // A file loaded in the editor goes where the state file recorded its cursor.
    ShowFile(Ring().current, true, true);
}

void Editor::LoadByName() {
    std::string name;
    if (InputBox(name, " Filename : ", 20, 15, 45, 260) != RETURN || name.empty()) return;
    Load(name);
}

void Editor::Step(bool forward) {
    StoreFile();
    ShowFile(forward ? NextFile(file_) : PreviousFile(file_), false);
}

// At most one file of the ring is meant to hold a block. Without one the current file is returned,
// so callers still have to test blockFirst.
EditedFile* Editor::BlockFile() const {
    EditedFile* holder = BlockHolder();
    return holder ? holder : file_;
}

// Takes away the flags but leaves blockFirst and blockLast alone. It has to run before those are
// moved, because it finds the marked lines by walking between them.
void Editor::ClearMarks(EditedFile& file) {
    if (file.blockFirst) {
        for (TextLine* line = file.blockFirst; line; line = line->next) {
            line->lineFlags &= static_cast<std::uint8_t>(~kLineMarked);
            if (line == file.blockLast) break;
        }
    }
}

void Editor::MarkLine() {
    EditedFile* holder = BlockHolder();
    if (holder && holder != file_) {
        screen::MessageBox("Block already marked in other File");
        return;
    }
    TextLine* current = file_->current;
    if (current == file_->lines) return;
    if (!file_->blockFirst) {
        file_->blockFirst = file_->blockLast = current;
    } else {
        ClearMarks(*file_);
        if (line_ <= NumberOf(*file_, file_->blockFirst)) {
            file_->blockFirst = current;
        } else {
            file_->blockLast = current;
        }
    }
    for (TextLine* line = file_->blockFirst; line; line = line->next) {
        line->lineFlags |= kLineMarked;
        if (line == file_->blockLast) break;
    }
    Redraw();
}

void Editor::Unmark() {
    // The block is released even when it lies in another file than the one shown.
    EditedFile* holder = BlockFile();
    ClearMarks(*holder);
    holder->blockFirst = holder->blockLast = nullptr;
    Redraw();
}

bool InBlock(const EditedFile& file, const TextLine* line) {
    return (line->lineFlags & kLineMarked) && file.blockFirst;
}

bool Editor::CopyBlock() {
    EditedFile* holder = BlockFile();
    if (!holder->blockFirst) {
        screen::MessageBox("Mark required !");
        return false;
    }
    TextLine* current = file_->current;
    // Copies go in after the current line. Inside the block the loop below would run into its own
    // copies; on the last block line it ends before reaching them, so that place is allowed.
    if (holder == file_ && InBlock(*file_, current) && current != file_->blockLast) {
        screen::MessageBox(" Source-Destination conflict ");
        return false;
    }
    // The last line of a file may have no line end; it needs one now that lines follow it.
    if (current != file_->lines && current->lineEnd == LineEnd::None) current->lineEnd = file_->newLineEnd;
    TextLine* at = current;
    for (TextLine* line = holder->blockFirst; line; line = line->next) {
        const bool last = line == holder->blockLast;
        LineEnd end = line->lineEnd;
        // The last copied line must not run on into the text behind it, so a missing or joined end
        // becomes the file's usual one. At the end of the file it gets none.
        if (last && (end == LineEnd::None || end == LineEnd::Joined))
            end = at->next ? file_->newLineEnd : LineEnd::None;
        at = InsertLineAfter(at, Text(*line), end);
        SetCommentFlags(*at, line->lineFlags);
        if (last) break;
    }
    Modified(*file_);
    Redraw();
    return true;
}

void Editor::MoveBlock() {
    EditedFile* holder = BlockFile();
    // The copy comes first; if it is refused, nothing is deleted and the block stays marked.
    if (!CopyBlock()) return;
    const bool currentInside = InBlock(*holder, holder->current);
    TextLine* before = holder->blockFirst->prev;
    TextLine* last = holder->blockLast;
    for (TextLine* line = holder->blockFirst; line;) {
        // Fetched before the line is deleted. The walk stops at last, since the fresh copies may
        // follow right behind it.
        TextLine* next = line == last ? nullptr : line->next;
        if (holder->current == line) holder->current = before;
        DeleteLine(line);
        line = next;
    }
    if (currentInside) holder->current = before;
    holder->blockFirst = holder->blockLast = nullptr;
    Modified(*holder);
    // The move may have emptied the other file, which still needs a line for when it is shown
    // again.
    if (!holder->lines->next) InsertLineAfter(holder->lines, {}, LineEnd::None);
    line_ = NumberOf(*file_, file_->current);
    row_ = std::min(row_, line_ + 1);
    Redraw();
}

void Editor::DeleteBlock() {
    EditedFile* holder = BlockHolder();
    if (holder && holder != file_) {
        screen::MessageBox("Block delete in another file not allowed !");
        return;
    }
    if (!file_->blockFirst) {
        screen::MessageBox("Mark required !");
        return;
    }
    TextLine* before = file_->blockFirst->prev;
    TextLine* last = file_->blockLast;
    for (TextLine* line = file_->blockFirst; line;) {
        TextLine* next = line == last ? nullptr : line->next;
        if (file_->current == line) file_->current = before;
        DeleteLine(line);
        line = next;
    }
    file_->blockFirst = file_->blockLast = nullptr;
    Modified(*file_);
    if (!file_->lines->next) InsertLineAfter(file_->lines, {}, LineEnd::None);
    line_ = NumberOf(*file_, file_->current);
    row_ = std::min(row_, line_ + 1);
    Redraw();
}

void Editor::WriteBlock() {
    EditedFile* holder = BlockFile();
    if (!holder->blockFirst) {
        screen::MessageBox("Mark required !");
        return;
    }
    std::string name;
    if (InputBox(name, " Filename : ", 20, 15, 45, 260) != RETURN || name.empty()) return;
    std::string full;
    if (platform::FullPath(name, full) != platform::OsError::NoError) full = name;
    if (!ConfirmOverwrite(full)) return;
    (void)WriteBlockFile(full, holder->blockFirst);
}

void Editor::RecentFiles() {
    const std::vector<std::string> names = ListRecentFiles();
    std::size_t next = 0;
    const std::string chosen =
        ChooseFile(0, "*.*", kChooseEnumerated, [&](panels::FileEntry& entry, int more) {
            // The chooser pulls the names one at a time: more == 0 starts again from the first,
            // and a result other than 0 reports that none are left.
            if (more == 0) next = 0;
            if (next >= names.size()) return 18;
            entry.name = names[next++];
            return 0;
        });
    if (chosen.empty()) {
        Redraw();
        return;
    }
    Load(chosen);
}

void Editor::EditFileInLine() {
    const std::string word = WordAtCursor(Text(*file_->current), column_);
    std::string full;
    if (word.empty() || platform::FullPath(word, full) != platform::OsError::NoError) return;
    // A word that names no existing file is passed over silently; the editor does not start a new
    // file from it.
    if (!platform::FileExists(full)) return;
    Load(full);
}

// Prints the lines from first (only the marked ones with blockOnly) to the printer port of the
// settings; ESC between lines asks whether to stop.
void Editor::Print(const TextLine* first, bool blockOnly) {
    tools::PrinterOutput printer;
    if (!printer.OpenPort(tools::PrinterPort())) {
        screen::MessageBox("File Open Error, Access denied");
        return;
    }
    screen::TextWindow* info = nullptr;
    screen::InfoBox(info, " Printing... \n Canchel with ESC ");
    bool failed = false;
    // The block is followed by its flags and not by blockLast, so printing ends at the first
    // unmarked line.
    for (const TextLine* line = first; line && (!blockOnly || (line->lineFlags & kLineMarked));
         line = line->next) {
        // Each line with its own line end; a piece of a longer line and the last line get a LF.
        const std::string_view end = LineEndBytes(line->lineEnd);
        if (!printer.Write(Text(*line)) || !printer.Write(end.empty() ? std::string_view("\n") : end)) {
            failed = true;
            break;
        }
        if (TakeEscape() && screen::YesNoBox(1, " Cancel operation ? ") == 'Y') break;
    }
    // Closed after a failed or cancelled print as well, and a failure on closing is reported like
    // one while writing.
    if (!printer.Close()) failed = true;
    screen::CloseInfoBox(info);
    if (failed) screen::MessageBox(" Write error ! ");
    Redraw();
}

// The command line of command mode on the last screen row; RETURN runs the text and reads again,
// any other key that ends it is the next key.
void Editor::ReadCommand() {
    ShowStatus();
    std::string command;
    // Only the commands for the system go into the history, as they are run.
    const bool history = Edit().historyEnabled;
    // Switched off only for this prompt and then put back, so searches and line numbers typed here
    // are not recorded; RunCommand adds the real commands itself.
    Edit().historyEnabled = false;
    const int key = PromptLine(command, "", 1, screen::Screen().screenRows, Width() - 36, kMaxLineLength, 1);
    Edit().historyEnabled = history;
    // The prompt was written over the key row, so the bar must be painted again.
    bar_ = -1;
    if (key != RETURN) {
        pending_ = key;
        return;
    }
    std::size_t first = command.find_first_not_of(' ');
    if (first == std::string::npos) return;
    command.erase(0, first);
    if (command[0] == '/' || command[0] == '\\') {
        Search().text = command.substr(1, 259);
        // "/text" searches with case, "\text" without it.
        Search().ignoreCase = command[0] == '\\' ? 1 : 0;
        Search().replacement.clear();
        RunSearch(false);
        return;
    }
    if (command[0] >= '1' && command[0] <= '9') {
        int number = 0;
        std::from_chars(command.data(), command.data() + command.size(), number);
        GoToLine(number);
        Redraw();
        return;
    }
    RunCommand(command, true);
}

// A command for the system: a command ending in "~NSWP" (no screen swap) runs captured in the
// text window without the marker, any other on the terminal's own screen. "cd", drive changes
// and the viewer and editor markers are carried out by the runners themselves: "cd" changes only
// the process's directory, "[QDEDIT] x" loads x into the ring, which then shows it.
void Editor::RunCommand(std::string command, bool commandMode) {
    TrimRight(command);
    if (command.empty()) return;
    bool captured = false;
    const std::size_t tilde = command.rfind('~');
    // At least four characters must follow the last tilde. The check ignores case, so "ls ~nswp"
    // runs "ls" captured. Outside command mode the marker has no meaning and stays in the text.
    if (commandMode && tilde != std::string::npos && command.size() - tilde > 4) {
        std::string tail = command.substr(tilde + 1, 4);
        for (char& ch : tail) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (tail == "NSWP") {
            command.erase(tilde);
            captured = true;
        }
    }
    if (commandMode) AddToHistory(command);
    // The end of the ring is noted before the command runs; AfterCommand recognises newly loaded
    // files by their standing behind it.
    EditedFile* last = file_;
    while (last->next) last = last->next;
    StoreFile();
    screen::SelectWindow(text_);
    if (captured) {
        // The output fills the text window from its top.
        screen::SetWindowCursor(1, 1);
        exec::RunCaptured(command, true, true);
    } else {
        exec::RunOnConsole(command, true, true, true);
    }
    AfterCommand(last);
}

// After a command: a file the command loaded into the ring is shown, else the screen is drawn
// again, with the keyword colouring of the file (the viewer of "[QDVIEW]" releases it).
void Editor::AfterCommand(EditedFile* lastBefore) {
    bar_ = -1;
    DrawBar(0);
    FollowName();
    if (lastBefore->next) {
        // If several files were loaded, the last one is shown and the others wait in the ring.
        EditedFile* loaded = lastBefore->next;
        while (loaded->next) loaded = loaded->next;
        ShowFile(loaded, true, true);
        return;
    }
    Redraw();
}

void Editor::HelpOnWord() {
    const std::string word = WordAtCursor(Text(*file_->current), column_);
    if (word.empty()) return;
    // After "--" a word that begins with "-" is a page name, not an option.
    RunCommand("man -- " + frame::ShellQuote(word), false);
}

void Editor::AskGoToLine() {
    std::string answer;
    if (InputBox(answer, "Goto line :", 20, 15, 45, 260) != RETURN) return;
    int number = 0;
    const auto [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), number);
    (void)end;
    // Text that is no number, zero and negative numbers leave the cursor alone.
    if (error == std::errc() && number > 0) GoToLine(number);
    Redraw();
}

// Steps to the line one at a time so that line_ stays in step with it. The caller must give the
// direction in which the line lies; the wrong one runs to that end of the file and stops there.
void Editor::MoveTo(TextLine* line, int column, bool forward) {
    while (file_->current != line) {
        TextLine* next = forward ? file_->current->next : file_->current->prev;
        if (!next) break;
        file_->current = next;
        line_ += forward ? 1 : -1;
    }
    row_ = std::min(row_, line_ + 1);
    column_ = std::clamp(column, 0, kMaxLineLength - 1);
    const int cell = CellOfChar(Text(*file_->current), column_);
    // The view stays if the cursor is strictly inside it. Otherwise, at 80 columns, cell 50 shows
    // the line from its start and cell 100 sets left_ to 60, with the cursor in mid-screen.
    if (!(cell - left_ > 0 && cell - left_ < Width() - 1))
        left_ = cell < Width() - 1 ? 0 : cell - Width() / 2;
}

void Editor::RunSearch(bool replace) {
    EditorSearch& s = Search();
    const SearchOutcome outcome = SearchText(file_->current, s.text, s.ignoreCase != 0, column_,
                                             replace ? &s.replacement : nullptr, s.allMatches != 0);
    if (outcome.modified) Modified(*file_);
    if (outcome.skipped > 0) {
        screen::MessageBox(" %d matches not replaced: the line would pass %d characters ", outcome.skipped,
                           kMaxLineLength);
    }
    // The search starts at the cursor and goes on from there, so the found line is reached by
    // walking forward. A replacement that changed text but names no line is not reported as a
    // failure.
    if (outcome.line) {
        MoveTo(outcome.line, outcome.column, true);
    } else if (!outcome.modified) {
        screen::MessageBox("String '%s' not found ! ", s.text.c_str());
    }
    Redraw();
}

void Editor::SearchForm(bool ignoreCase) {
    EditorSearch& s = Search();
    s.replacement.clear();
    s.allMatches = 0;
    s.ignoreCase = ignoreCase ? 1 : 0;
    std::uint16_t all = 0;
    // The form asks the opposite of ignoreCase, so the value is turned round here and back again
    // after the form.
    std::uint16_t caseSensitive = ignoreCase ? 0 : 1;
    input::Form form = input::FormAt(15, 10, 50, " Search / Replace ");
    form.valueColumn = 9;
    form.fields = {
        {" Search         : ", &s.text, nullptr, nullptr, 259, input::FieldKind::Text, 250},
        {" Replace        : ", &s.replacement, nullptr, nullptr, 259, input::FieldKind::Text, 250},
        {" All matches    : ", nullptr, &all, nullptr, 0, input::FieldKind::Check, 250},
        {" Case sensitiv  : ", nullptr, &caseSensitive, nullptr, 0, input::FieldKind::Check, 250},
        {"", nullptr, nullptr, nullptr, 0, input::FieldKind::Separator, 0},
        input::KeysLineField(),
    };
    (void)input::RunForm(form);
    s.allMatches = all;
    s.ignoreCase = caseSensitive ? 0 : 1;
    if (s.text.empty()) {
        Redraw();
        return;
    }
    // An empty replacement field means a plain search.
    RunSearch(!s.replacement.empty());
}

void Editor::SearchWord() {
    const std::string word = WordAtCursor(Text(*file_->current), column_);
    // With no word at the cursor, the previous search text is used again.
    if (!word.empty()) Search().text = word;
    Search().replacement.clear();
    RunSearch(false);
}

void Editor::Bracket() {
    const std::string_view text = Text(*file_->current);
    const std::size_t at = ByteOfChar(text, column_);
    // Beyond the end of the text there is no character, and 0 stands for it.
    const char ch = at < text.size() ? text[at] : 0;
    const char partner = BracketPartner(ch);
    if (!partner || file_->current == file_->lines) return;
    int column = column_;
    // column goes in as the place of the bracket and comes back as the place of its partner.
    TextLine* found = MatchBracket(file_->current, column);
    if (!found) {
        const char name[2] = {partner, 0};
        screen::MessageBox("String '%s' not found ! ", name);
        Redraw();
        return;
    }
    // The partner of an opening bracket lies further on, that of a closing one further back;
    // MoveTo depends on being told which.
    MoveTo(found, column, ch == '(' || ch == '{' || ch == '[');
    Redraw();
}

// Carries out one translated key or menu command; unknown ones fall through to default and do
// nothing. Since exit can free the current file, Run checks done_ straight after this call.
void Editor::Dispatch(int key) {
    const int height = Height();
    switch (key) {
        case RETURN:
            NewLine();
            return;
        case TAB:
        case SH_TAB: {
            // Stops lie every 8 columns: TAB from column 10 goes to 16, Shift-TAB from 10 to 8 and
            // from 8 to 0.
            const int target = key == TAB ? column_ / 8 * 8 + 8 : std::max((column_ - 1) / 8 * 8, 0);
            TextLine* current = file_->current;
            // Only in insert mode, with text to the right of the cursor, does TAB push that text
            // along; elsewhere it just moves the cursor.
            if (key == TAB && mode_ == 1 && InsertModeOn() && current != file_->lines &&
                column_ < CharCount(Text(*current))) {
                std::string text(Text(*current));
                text.insert(ByteOfChar(text, column_), static_cast<std::size_t>(target - column_), ' ');
                // If the blanks would make the line too long, the text is left alone and only the
                // cursor moves.
                if (CharCount(text) <= kMaxLineLength) {
                    SetText(*current, text);
                    UpdateCommentFlags(*current);
                    Modified(*file_);
                }
            }
            column_ = std::min(target, kMaxLineLength - 1);
            ScrollIntoView();
            Redraw();
            return;
        }
        case UP:
            // Tested before the move: on row 1 the text scrolls and everything is painted again,
            // on other rows only the cursor changes place.
            if (row_ == 1 && file_->current->prev) {
                LineUp();
                Redraw();
            } else {
                LineUp();
            }
            return;
        case DOWN:
            LineDown();
            if (row_ == height) Redraw();
            return;
        case PGUP:
            PageUp();
            Redraw();
            return;
        case PGDN:
            PageDown();
            Redraw();
            return;
        case HOME:
            column_ = 0;
            left_ = 0;
            Redraw();
            return;
        case END:
            column_ = std::min(CharCount(Text(*file_->current)), kMaxLineLength - 1);
            ScrollIntoView();
            Redraw();
            return;
        case LEFT:
        case RIGHT:
            // In edit mode the line editor moves the cursor itself; in command mode these keys
            // scroll the text sideways.
            if (mode_ == 0) {
                left_ = std::clamp(left_ + (key == LEFT ? -1 : 1), 0, kMaxLineLength - 1);
                Redraw();
            }
            return;
        case CTRL_HOME:
        case CTRL_END:
            if (key == CTRL_HOME) {
                file_->current = file_->lines;
                line_ = 0;
            } else {
                while (file_->current->next) {
                    file_->current = file_->current->next;
                    ++line_;
                }
            }
            // Both ends use row 1: at the start the head node is the top row, at the end the last
            // line is.
            row_ = 1;
            column_ = 0;
            left_ = 0;
            Redraw();
            return;
        case F2:
            Save(false);
            return;
        case F4:
            Save(true);
            return;
        case F3:
            Exit();
            return;
        case F7:
            Rename();
            return;
        case F8:
            // An empty name makes the loader ask for one.
            Load(std::string());
            return;
        case F6:
            LoadByName();
            return;
        case F10:
        case SH_F10:
            Step(key == F10);
            return;
        case kAltC:
            (void)CopyBlock();
            return;
        case ALT_D:
            DeleteBlock();
            return;
        case ALT_M:
            MoveBlock();
            return;
        case ALT_L:
            MarkLine();
            return;
        case kAltU:
            Unmark();
            return;
        case kAltW:
            WriteBlock();
            return;
        case kCtrlBs:
            DeleteCurrentLine();
            return;
        case kAltG:
            AskGoToLine();
            return;
        case CTRL_S:
        case kCtrlI:
            SearchForm(key == kCtrlI);
            return;
        case kCtrlF:
        case kCtrlN:
            Search().replacement.clear();
            Search().allMatches = 0;
            RunSearch(false);
            return;
        case kCtrlW:
            SearchWord();
            return;
        case kAltK:
            Bracket();
            return;
        case F5:
        case ALT_P:
            RecentFiles();
            return;
        case kCtrlY:
            EditFileInLine();
            return;
        case kPrintFile:
            Print(file_->lines->next, false);
            return;
        case kPrintBlock:
            if (file_->blockFirst) Print(file_->blockFirst, true);
            return;
        case kMenuCommandMode:
            mode_ = 1 - mode_;
            return;
        case kShellCommand:
            RunCommand(platform::InteractiveShell(), false);
            return;
        case kAltX:
            // Runs the text of the current line as a command, without history or the capture
            // marker, as it is not command mode.
            if (file_->current != file_->lines) RunCommand(std::string(Text(*file_->current)), false);
            return;
        case CTRL_F1:
        case kAltH:
            HelpOnWord();
            return;
        case kKeywordsCommand:
            Load(KeywordColourPath());
            return;
        case ALT_J:
            Join();
            return;
        case screen::kMouseListClick:
        case screen::kMouseListRightClick: {
            const int targetRow =
                std::clamp(context_.clickRow, 1, height);  // the window starts on screen row 1
            while (row_ < targetRow && file_->current->next) LineDown();
            while (row_ > targetRow && file_->current->prev) LineUp();
            const int cell = std::max(context_.clickCol + left_, 0);
            int chars = 0;
            // Finds the last character that starts at or before the clicked cell, so a click on
            // the later cells of a wide character or tab picks that character.
            while (CellOfChar(Text(*file_->current), chars + 1) <= cell && chars < kMaxLineLength - 1)
                ++chars;
            column_ = chars;
            if (key == screen::kMouseListRightClick) MarkLine();
            return;
        }
        default:
            return;
    }
}

void Editor::EditCurrentLine() {
    TextLine* current = file_->current;
    std::string buffer(Text(*current));
    // Kept without trailing blanks, because the line editor returns its text that way and the two
    // are compared to see whether anything changed.
    const std::string before = TrimmedRight(buffer);
    context_.text = &buffer;
    context_.marked = (current->lineFlags & kLineMarked) != 0;
    context_.horizontalOffset = left_;
    context_.screenRow = row_;
    context_.cursorColumn = column_ + 1;
    screen::SelectWindow(text_);
    editEndState_ = 0;
    if (Colours().commentTracking && current != file_->lines) {
        // The state before any typing, so that RedrawLine repaints the rows below only once an
        // edit opens or closes a comment.
        editEndState_ = CommentStateAfter(Text(*current), CommentStateAbove(current));
    }
    int position = column_;
    const int key = EditLine(
        1, row_, buffer, Width() - 1, kMaxLineLength, kEditLineMode | kEditStartAtPos, &position,
        [this](EditContext& c) {
            switch (c.redrawMode) {
                case kRedrawScroll:
                    // The line editor proposes a new offset; the clamped value is written back so
                    // that both sides agree before the text is painted.
                    left_ = std::clamp(c.horizontalOffset, 0, kMaxLineLength - 1);
                    c.horizontalOffset = left_;
                    Redraw();
                    break;
                case kRedrawLine:
                    RedrawLine(*c.text);
                    break;
                default:
                    column_ = c.cursorColumn - 1;
                    ShowStatus();
                    break;
            }
        },
        &context_);
    column_ = position;
    left_ = context_.horizontalOffset;
    pending_ = key;
    joinText_.clear();
    // A piece of a long line that was cut on loading; its trailing blanks belong to the text and
    // need KeepPieceBlanks.
    const bool piece = current != file_->lines && current->lineEnd == LineEnd::Joined;
    // The line editor leaves the text untrimmed for Alt-J.
    if (key == ALT_J) buffer = TrimmedRight(buffer);
    const bool changed = buffer != before;
    std::string overflow;
    if (piece && changed) buffer = KeepPieceBlanks(Text(*current), buffer, InsertModeOn(), overflow);
    if (key == ALT_J) {
        // A join lands at the cursor: the text is padded to the cursor column for it.
        const std::string head = piece && !changed ? std::string(Text(*current)) : buffer;
        joinText_ = head + std::string(static_cast<std::size_t>(std::max(column_ - CharCount(head), 0)), ' ');
    }
    // The head node cannot be edited: what was typed there is dropped and the row painted again
    // from the stored text.
    if (current == file_->lines) {
        if (buffer != Text(*current)) RedrawLine(std::string(Text(*current)));
        return;
    }
    // An unchanged line keeps its bytes, trailing blanks included.
    if (changed) {
        Modified(*file_);
        SetText(*current, buffer);
        UpdateCommentFlags(*current);
        if (!overflow.empty() && current->next) {
            // Blanks pushed out of a full piece go on at the start of the next one, or in a piece
            // of their own when that one is full too.
            TextLine* next = current->next;
            if (CharCount(Text(*next)) + CharCount(overflow) <= kMaxLineLength) {
                SetText(*next, overflow + std::string(Text(*next)));
            } else {
                InsertLineAfter(current, overflow, LineEnd::Joined);
            }
        }
    }
}

int Editor::Run() {
    FlushKeys();
    if (!OpenScreen()) {
        CloseScreen();
        return 0;
    }
    InsertOn();
    ShowFile(file_, true, restore_);
    bar_ = -1;
    DrawBar(0);
    while (!done_) {
        // Checked between edits only, when no line edit is holding on to the old windows.
        if (sizeGeneration_ != screen::Screen().sizeGeneration) {
            // A new screen size: the three windows are laid out again for it.
            (void)TakeResize();
            CloseScreen();
            if (!OpenScreen()) break;
            row_ = std::clamp(row_, 1, std::min(Height(), line_ + 1));
            ScrollIntoView();
            Redraw();
            bar_ = -1;
            DrawBar(0);
        }
        // The vector may get new memory here, so its pointer is installed again at once, before
        // any input is read.
        areas_ = EditorAreas();
        screen::InstallMouseAreas(areas_.data());
        ShowStatus();
        int key = pending_;
        // Cleared so that a key is acted on only once; the line editor or the prompt supplies the
        // next.
        pending_ = 0;
        if (!Untranslated(key)) key = Translate(key);
        DrawBar(CtrlHeld() ? 2 : AltHeld() ? 1 : 0);
        if (key != 0 && key != KEY_IDLE && key != KEY_SHIFT_CHANGE) {
            // The menu bar may answer with a different key, the command chosen in a menu, and that
            // is what gets dispatched.
            key = menus::RunMenuBar(EditorMenuBar(), false, key);
        }
        Dispatch(key);
        // The last file is gone by now, and the edit below would use it.
        if (done_) break;
        if (mode_ == 1) {
            EditCurrentLine();
        } else {
            ReadCommand();
        }
    }
    screen::InstallMouseAreas(nullptr);
    InsertOff();
    CloseScreen();
    return saved_;
}

}  // namespace

int EditFile(std::string& name, int startKey, bool restorePosition) {
    if (Running()) {
        // A request while the editor runs loads the file into its ring.
        std::string loaded = name;
        // name is left as it was, and the running editor finds the new file in its ring once the
        // command that asked for it has ended.
        return LoadEditedFile(loaded) == LoadResult::Cancelled ? 27 : 0;
    }
    const LoadResult result = LoadEditedFile(name);
    if (result != LoadResult::Loaded && result != LoadResult::NewFile) return 27;
    Running() = true;
    Search().text = SharedSearchText().substr(0, 259);
    Editor editor(Ring().current, startKey, restorePosition);
    const int saved = editor.Run();
    Running() = false;
    // Done only after Run has returned, as the Editor works on files that belong to the ring.
    ClearRing();
    ReleaseKeywordColours();
    return saved;
}

bool EditorRunning() {
    return Running();
}

}  // namespace editor
