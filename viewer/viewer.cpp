// The viewer's session: opening, the key loop with its movements, window reloads, modes and
// searches, the status line, the bars, the menus and the mouse areas, and closing.
#include "viewer/viewer.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "input/form.hpp"
#include "input/keys.hpp"
#include "menus/menu.hpp"
#include "platform/content_file.hpp"
#include "platform/text.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "viewer/read_window.hpp"
#include "viewer/row_painter.hpp"
#include "viewer/rows.hpp"
#include "viewer/search.hpp"

namespace viewer {

namespace {

using namespace input;

constexpr int CTRL_F = 0x406;
constexpr int CTRL_I = 0x409;
constexpr int ALT_F = 0x121;
constexpr int CTRL_F2 = 0x15F;
// Bytes read in front of a match far into the file, so that PlaceAtMatch can find the rows above
// it.
constexpr std::uint64_t kSearchLead = 800;
constexpr std::uint64_t kCommentLookBack = 65536;  // bytes above the screen read for a block comment

constexpr const char* kKeyBar =
    " ^1Help   ^2Wrap   ^3      ^4Hex   ^5Filter^6        ^7Search ^8        ^9PullDn  ^1^0Quit";
constexpr const char* kSearchBar =
    "Abort = ^E^S^C     ^File skip   ^Hexdump   ^Search only   ^Edit   ^Invalid   CTRL_F     ";

// The last value of each item is a key that Act handles, so a command chosen in the menu takes the
// same path as one typed.
const menus::MenuItem kFileItems[] = {
    {"^Hexadezimal    h", nullptr, nullptr, kHelpViewer, 'h'},
    {"^Asciifilter    a", nullptr, nullptr, kHelpViewer, 'a'},
    {"^Printfilter    *", nullptr, nullptr, kHelpViewer, '*'},
    {"^Wordwrap       w", nullptr, nullptr, kHelpViewer, 'w'},
    {"^Exit Viewer  ESC", nullptr, nullptr, kHelpViewer, ESC},
};
const menus::MenuItem kPositionItems[] = {
    {"^Top of file HOME ", nullptr, nullptr, kHelpViewer, HOME},
    {"^End of file  END ", nullptr, nullptr, kHelpViewer, END},
};
menus::Pulldown gFileMenu{0, 0, 0, 0, " ^File ", false, nullptr, nullptr, kFileItems};
menus::Pulldown gPositionMenu{0, 0, 0, 0, " ^Position ", false, nullptr, nullptr, kPositionItems};
menus::Pulldown* const gMenus[] = {&gFileMenu, &gPositionMenu};

menus::MenuBar& ViewerMenuBar() {
    static menus::MenuBar bar{1, 1, 80, 0, gMenus};
    return bar;
}

// The click areas, in the order they are searched; rows above 100 count from the bottom.
constexpr std::uint8_t kRepeat = screen::kMouseAreaRepeat;
// Order settles overlaps: the band of rows 1 to 5 stands before the band of columns 0 to 6, so a
// click at column 3, row 2 gives UP and not LEFT. Inserting an entry before the search bar's areas
// shifts the index that kFirstSearchArea holds.
constexpr std::array<screen::MouseArea, 27> kAreas = {{
    {2, 0, 8, 0, ALT_F, 0, 0},
    {11, 0, 18, 0, ALT_P, 0, 0},
    {76, 101, 76, 101, PGUP, UP, kRepeat},
    {77, 101, 77, 101, PGDN, DOWN, kRepeat},
    {78, 101, 78, 101, CTRL_HOME, 0, 0},
    {79, 101, 79, 101, CTRL_END, 0, 0},
    {0, 102, 12, 102, ESC, 0, 0},
    {16, 102, 24, 102, 'F', 0, 0},
    {28, 102, 34, 102, 'H', 0, 0},
    {38, 102, 47, 102, 'S', 0, 0},
    {51, 102, 54, 102, 'E', 0, 0},
    {58, 102, 65, 102, 'I', 0, 0},
    {69, 102, 74, 102, CTRL_F, 0, 0},
    {0, 1, 79, 5, UP, PGUP, kRepeat},
    {0, 108, 79, 103, DOWN, PGDN, kRepeat},
    {0, 1, 6, 103, LEFT, SH_TAB, kRepeat},
    {74, 1, 79, 103, RIGHT, TAB, kRepeat},
    {1, 101, 6, 101, F1, 0, 0},
    {9, 101, 14, 101, F2, 0, 0},
    {17, 101, 21, 101, F3, 0, 0},
    {24, 101, 28, 101, F4, 0, 0},
    {31, 101, 35, 101, F5, 0, 0},
    {38, 101, 44, 101, F6, 0, 0},
    {47, 101, 52, 101, F7, 0, 0},
    {55, 101, 61, 101, F8, 0, 0},
    {64, 101, 70, 101, F9, 0, 0},
    {73, 101, 78, 101, F10, 0, 0},
}};
// Counted from 0 in kAreas: entries 7 to 11 send F, H, S, E and I. InstallAreas switches just
// these on and off.
constexpr std::size_t kFirstSearchArea = 7;  // "File skip" ... "Invalid"
constexpr std::size_t kSearchAreas = 5;
constexpr screen::MouseArea kTopLeftSquare{0, 0, 1, 0, ESC, 0, 0};

// The keyword colouring of the file's type, for the life of a session.
class KeywordGuard {
  public:
    // Created in Run once the file is open, so the colouring is released on every way out of Run
    // from there on. A hook may be unset and is tested before the call.
    explicit KeywordGuard(const std::string& fileName) {
        if (KeywordStage().load) KeywordStage().load(fileName);
    }
    ~KeywordGuard() {
        if (KeywordStage().release) KeywordStage().release();
    }
    // A copy would call release a second time for one load.
    KeywordGuard(const KeywordGuard&) = delete;
    KeywordGuard& operator=(const KeywordGuard&) = delete;
};

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// One viewing of one file. Run opens the file and the windows, then repeats a pass of formatting,
// painting and reading a key, which Act turns into a change of the state below. The position is
// kept as an index into the loaded part of the file, so each reload has to set it anew.
class ViewSession {
  public:
    ViewSession(const std::string& name, screen::TextWindow* host, int placement, bool hex, int show)
        : name_(name), host_(host), placement_(placement), hex_(hex), show_(show) {}
    // Covers every return from Run; CloseWindows does nothing when no window was ever opened.
    ~ViewSession() { CloseWindows(); }

    int Run(const std::string* searchText);

  private:
    // The position as a file offset, the form that stays valid across a Fill.
    std::uint64_t TopOffset() const { return window_.OffsetOf(top_); }
    std::string_view Bytes() const { return window_.View(); }
    RowRules Rules() const;
    int TextRows() const { return text_ ? InteriorOf(*text_).height : 0; }
    // One less than the rows painted, because FormatRows makes Lines() + 1 of them. In a text
    // window of 23 rows this gives 22, and all 23 are painted; in search mode it gives 21, and the
    // 22 painted rows leave the last one to the search bar.
    int Lines() const { return std::max(TextRows() - (searchMode_ ? 2 : 1), 0); }
    // A page moves by one row less than is painted, so the last row shown becomes the first. At
    // least 1, so that the page keys still move in a very low window.
    int Page() const { return std::max(Lines(), 1); }

    void Fill(std::uint64_t from, FillKind kind);
    bool OpenWindows();
    void CloseWindows();
    void FormatRows();
    int CommentStateAtTop();
    void Paint();
    void WriteStatus();
    void WriteSearchBar();
    void InstallAreas();
    int ReadViewerKey();
    // Returns true when the key ends the session with result_.
    bool Act(int key);

    void MoveDown(int rows);
    void MoveUp(int rows);
    void Home();
    void End();
    void ToggleHex();
    void SearchAgain();
    void NewSearch(bool ignoreCase);
    bool RunSearch(std::uint64_t start);
    void PlaceAtMatch(std::uint64_t match);

    std::string name_;
    screen::TextWindow* host_;
    int placement_;
    bool hex_;
    int show_;
    // What Run returns; Act sets it before it returns true.
    int result_ = kViewDone;

    platform::ContentFile file_;
    ReadWindow window_;
    // Index of the first shown byte within window_, not a file offset. Act clamps it to the
    // window's end after a command.
    std::size_t top_ = 0;
    // File offset of the first shown byte; MoveUp uses it to find that byte again after a reload
    // has changed what the indexes mean.
    std::uint64_t savedTop_ = 0;
    int hOffset_ = 0;
    bool haveMatch_ = false;
    std::uint64_t lastMatch_ = 0;
    std::uint64_t afterMatchTop_ = 0;  // topOffset right after the last match was placed
    bool searchMode_ = false;
    std::string search_;  // the viewer's own copy of the search text
    // The same text as characters, since the painter compares it with cells and not with bytes. It
    // has to be renewed when search_ changes, or the highlight shows the former text.
    std::u32string searchChars_;

    // The two bars stay null when the caller supplies a host window, and the host gets no status
    // line or key bar.
    screen::TextWindow* topBar_ = nullptr;
    screen::TextWindow* text_ = nullptr;
    screen::TextWindow* bottomBar_ = nullptr;
    screen::TextWindow* previous_ = nullptr;
    std::vector<screen::MouseArea> areas_;
    // The screen size the windows were laid out for; Run compares it with the current one on each
    // pass.
    int layoutCols_ = 0;
    int layoutRows_ = 0;

    std::vector<DisplayRow> rows_;
    int topComment_ = 0;          // block-comment state at the start of the first row
    std::vector<char> lookBack_;  // the bytes above the first row when they lie before the window
    // Set when the rows must be formatted again. Painting does not depend on it and happens on
    // every pass.
    bool redraw_ = true;
    bool opened_ = false;
};

// Display and movements both take their rules from here, so that rows are stepped over just as
// they are shown. With word wrap the limit is the width of the text window, which is why the
// windows must be open before a match is placed; otherwise it is kRowColumns.
RowRules ViewSession::Rules() const {
    RowRules rules;
    rules.filter = Modes().filterMode;
    if (Modes().wordWrap && text_) rules.columnLimit = std::max(InteriorOf(*text_).width, 1);
    return rules;
}

void ViewSession::Fill(std::uint64_t from, FillKind kind) {
    // The reload gives the bytes new indexes, so any index taken from the window before this call
    // is void.
    top_ = FillWindow(file_, window_, from, kind);
    // A draw-once view must not stop for a key, so the error stays silent there.
    if (window_.readError && placement_ != kDrawOnce) screen::MessageBox("Read error");
}

bool ViewSession::OpenWindows() {
    // Taken on the first opening only. When a new screen size opens the windows again, the
    // caller's window is still the one to go back to.
    if (!opened_) previous_ = screen::CurrentWindow();
    opened_ = true;
    const screen::ScreenState& s = screen::Screen();
    layoutCols_ = s.screenCols;
    layoutRows_ = s.screenRows;
    if (host_) {
        text_ = host_;
        return true;
    }
    const std::uint8_t bottom = screen::Colour(screen::ColourSlot::pulldown);
    const std::uint8_t top = screen::Colour(screen::ColourSlot::background);
    const std::uint8_t info = screen::Colour(screen::ColourSlot::infoWindow);
    screen::BeginDeferredRefresh(2);
    (void)screen::OpenWindow(bottomBar_, 1, s.screenRows, s.screenCols, 1, bottom, bottom,
                             screen::kStyleClear);
    (void)screen::OpenWindow(topBar_, 1, 1, s.screenCols, 1, top, top, screen::kStyleClear);
    (void)screen::OpenWindow(text_, 1, 2, s.screenCols, std::max(s.screenRows - 2, 1), info, info,
                             screen::kStyleClear);
    screen::EndDeferredRefresh(2);
    screen::ShowAll();
    return text_ != nullptr;
}

// A host window belongs to the caller and is only let go of, not destroyed. The pointers are
// cleared, so a second call, from the destructor after a new layout, destroys nothing twice.
void ViewSession::CloseWindows() {
    if (!opened_) return;
    if (!host_) {
        for (screen::TextWindow** w : {&text_, &topBar_, &bottomBar_}) {
            if (*w) screen::DestroyWindow(*w);
            *w = nullptr;
        }
    }
    text_ = nullptr;
    screen::SelectWindow(previous_);
}

void ViewSession::FormatRows() {
    redraw_ = false;
    const int count = Lines() + 1;
    rows_.resize(static_cast<std::size_t>(count));
    const RowRules rules = Rules();
    // Each row starts where the one before ended. Past the end of the bytes a text row comes out
    // blank and a hexadecimal row shows dashes, so the rest of the window is filled without a
    // special case.
    std::size_t pos = top_;
    for (DisplayRow& row : rows_) {
        if (hex_) {
            FormatHexRow(Bytes(), pos, window_.OffsetOf(pos), Modes().filterMode == kFilterPrint, row);
            pos += kHexRowBytes;
        } else {
            pos = ScanTextRow(Bytes(), pos, rules, &row);
        }
    }
    // Depends on top_, so it is worked out again with the rows and kept for the repaints in
    // between.
    topComment_ = CommentStateAtTop();
}

// The comment state at the first row, read from at most kCommentLookBack bytes above it: the
// window's own bytes when they reach that far, else read from the file. A comment opened farther
// up is not followed.
int ViewSession::CommentStateAtTop() {
    const KeywordColouring& stage = KeywordStage();
    if (hex_ || !stage.stateAfter || !stage.tracksComments || !stage.tracksComments()) return 0;
    const std::uint64_t top = TopOffset();
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(top, kCommentLookBack));
    // With the first row at offset 100000 and a window that starts at 90000, top_ is 10000 and too
    // small, so 65536 bytes are read from offset 34464. Near the start of the file wanted shrinks
    // to the offset itself, and a window starting at 0 holds it all.
    if (top_ >= wanted) return stage.stateAfter(Bytes().substr(top_ - wanted, wanted));
    lookBack_.resize(wanted);
    const std::size_t got = file_.ReadAt(top - wanted, lookBack_.data(), wanted);
    return stage.stateAfter(std::string_view(lookBack_.data(), got));
}

void ViewSession::Paint() {
    RowPaint paint;
    paint.base = text_->textAttr;
    // A view into searchChars_, which must not change while the rows are painted.
    paint.search = searchChars_;
    paint.ignoreCase = SharedSearch().ignoreCase;
    paint.highlight = screen::Colour(screen::ColourSlot::pulldown);
    screen::LockScreen(0, -1);
    screen::HidePointer();
    // Block comments run on from row to row; a hexadecimal row stands alone.
    int inComment = topComment_;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (hex_) inComment = 0;
        PaintRow(*text_, static_cast<int>(i), rows_[i], hOffset_, paint, inComment);
    }
    const Interior in = InteriorOf(*text_);
    // PaintRow pushes nothing to the screen, so the rows are shown here in one go, unless a
    // refresh is being held back.
    if (screen::RefreshDeferred() == 0)
        screen::ShowRect(in.left, in.top, in.width, static_cast<int>(rows_.size()));
    screen::ShowPointer();
    screen::UnlockScreen(0);
}

// "%-30s Delta %6lu Size %6lu  [%c] [%c]", the name padded to 30 characters and never cut.
void ViewSession::WriteStatus() {
    std::string status = name_;
    // A name of 12 characters gets 18 blanks; one of 40 gets none and moves the rest of the line
    // to the right.
    status.append(static_cast<std::size_t>(std::max(30 - screen::TextLength(name_), 0)), ' ');
    const char filter = Modes().filterMode == kFilterPrint   ? '*'
                        : Modes().filterMode == kFilterAscii ? 'A'
                                                             : ' ';
    status += screen::FormatText(
        " Delta %6llu Size %6llu  [%c] [%c]", static_cast<unsigned long long>(TopOffset()),
        static_cast<unsigned long long>(file_.Size()), filter, Modes().wordWrap ? 'W' : ' ');
    const int cols = screen::Screen().screenCols;
    screen::SelectWindow(topBar_);
    // Blanking the line and writing it are held back together, so the empty line is not shown in
    // between; ShowLines then puts out the result.
    screen::BeginDeferredRefresh(1);
    screen::WriteField("", 1, 1, cols - 1, screen::kFieldPad);
    screen::WriteFieldAttr(status, 1, 1, cols - 2, 0, screen::Colour(screen::ColourSlot::pulldown));
    screen::EndDeferredRefresh(1);
    screen::ShowLines(topBar_->top, 1);
    screen::SelectWindow(text_);
}

void ViewSession::WriteSearchBar() {
    screen::SelectWindow(text_);
    // The bar's colour for the time of the write; its "^" letters take the hotkey colour.
    const std::uint8_t attr = text_->textAttr;
    text_->textAttr = screen::Colour(screen::ColourSlot::pulldown);
    // The last row of the text window, which Lines() keeps free in search mode. Paint does not
    // touch it, so one write lasts until the windows are opened again.
    screen::WriteText(1, TextRows(), kSearchBar, InteriorOf(*text_).width - 1,
                      screen::kTextPad | screen::kTextNoWrap);
    // Put back at once, because Paint takes the base colour of the rows from this field.
    text_->textAttr = attr;
}

void ViewSession::InstallAreas() {
    areas_.assign(kAreas.begin(), kAreas.end());
    // Without the search bar these columns are plain text, where a click must not send H and
    // switch to hexadecimal.
    for (std::size_t i = kFirstSearchArea; i < kFirstSearchArea + kSearchAreas; ++i) {
        areas_[i].mode = searchMode_ ? screen::kMouseAreaPlain : screen::kMouseAreaDisabled;
    }
    areas_.push_back(kTopLeftSquare);
    // The table is passed as a bare pointer without a length, so the end mark has to be the last
    // entry.
    areas_.push_back(screen::kMouseAreaEnd);
    screen::InstallMouseAreas(areas_.data());
}

int ViewSession::ReadViewerKey() {
    if (bottomBar_) {
        screen::SelectWindow(bottomBar_);
        screen::WriteText(1, 1, kKeyBar, screen::Screen().screenCols - 1, screen::kTextNoWrap);
        screen::SelectWindow(text_);
    }
    int key = ReadKey();
    // Several function keys become the command keys that Act knows, such as F2 to w and F7 to the
    // search that heeds case. A change of a command letter in Act has to be made here too.
    switch (key) {
        case F2:
            return 'w';
        case F4:
            return 'h';
        case F5:
            return '*';
        case F7:
            return CTRL_S;
        case F9:
            return ALT_F;
        case F10:
            return ESC;
        default:
            break;
    }
    // The menu bar is run only over the viewer's own screen. The key it returns goes on to Act
    // like a typed one.
    if (!host_ && (key == ALT_F || key == ALT_P)) {
        key = menus::RunMenuBar(ViewerMenuBar(), false, key);
        screen::SelectWindow(text_);
    }
    return key;
}

void ViewSession::MoveDown(int rows) {
    if (hex_) {
        top_ += static_cast<std::size_t>(rows) * kHexRowBytes;
        // A new window before the rows on screen reach past the bytes read, unless the file ends there.
        const bool fileGoesOn = window_.OffsetOf(window_.End()) < file_.Size();
        const std::size_t screenBytes = static_cast<std::size_t>(Lines() + 1) * kHexRowBytes;
        // With Lines() at 22 the screen needs 23 * 16 = 368 bytes from top_. The first test also
        // keeps the subtraction from wrapping round when the step went past the window's end.
        if (top_ >= window_.End() || (fileGoesOn && window_.End() - top_ < screenBytes)) {
            Fill(std::min(window_.OffsetOf(top_), file_.Size()), FillKind::LineCompletion);
        }
        return;
    }
    const RowRules rules = Rules();
    int owed = 0;
    top_ = RowsForward(Bytes(), top_, rows, rules, owed);
    int short_ = 0;
    // The move is thrown away; it only measures whether enough rows follow the new top. If Lines()
    // is 22 and 15 rows follow, short_ is 7 and the window is read again from the top row.
    RowsForward(Bytes(), top_, Lines(), rules, short_);
    if (owed > 0 || short_ > 0) {
        const std::uint64_t offset = TopOffset();
        Fill(offset, FillKind::LineCompletion);
        savedTop_ = offset;
    }
}

void ViewSession::MoveUp(int rows) {
    const RowRules rules = Rules();
    const std::size_t bytes = static_cast<std::size_t>(rows) * kHexRowBytes;
    int owed = 0;
    std::size_t to = hex_ ? top_ : RowsBack(Bytes(), top_, rows, rules, owed);
    // The step would leave the loaded bytes. That matters only when the window starts inside the
    // file; at offset 0 it is the real start, and the move simply stops there.
    const bool ranIntoStart = hex_ ? top_ < bytes : owed > 0;
    if (ranIntoStart && window_.offset != 0) {
        savedTop_ = TopOffset();
        // 32 KB further back; from the shown byte itself when it lies too far into the window for
        // the new window to hold it.
        std::uint64_t base = window_.offset;
        if (savedTop_ - base >= kFillSize - kBackStep) base = savedTop_;
        Fill(base > kBackStep ? base - kBackStep : 0, FillKind::LineCompletion);
        // The position chosen by Fill is replaced: the byte shown before gets its index in the new
        // window. For a shown offset of 90100 and a window now starting at 57232 that is 32868,
        // and the rows are counted back again from there.
        top_ = static_cast<std::size_t>(savedTop_ - window_.offset);
        to = hex_ ? top_ : RowsBack(Bytes(), top_, rows, rules, owed);
    }
    // For hexadecimal rows the step is still to be made, and it stops at 0 instead of wrapping
    // round; for text, to is already the new top.
    top_ = hex_ ? (to >= bytes ? to - bytes : 0) : to;
}

void ViewSession::Home() {
    Fill(0, FillKind::LineCompletion);
    hOffset_ = 0;
    savedTop_ = 0;
}

void ViewSession::End() {
    file_.RefreshSize();  // a file that grows while it is viewed ends further on
    const std::uint64_t size = file_.Size();
    Fill(size > kEndFillSize ? size - kEndFillSize : 0, FillKind::End);
    if (hex_) {
        const std::size_t back = static_cast<std::size_t>(Lines()) * kHexRowBytes;
        // Counts back from the end of the loaded bytes: with 22 lines the first row starts 352
        // bytes before it. A shorter file starts at 0.
        top_ = window_.End() > back ? window_.End() - back : 0;
    } else {
        int owed = 0;
        // The rows still owed are of no interest: a file with fewer rows is shown from its first
        // one.
        top_ = RowsBack(Bytes(), window_.End(), Lines(), Rules(), owed);
    }
    savedTop_ = TopOffset();
}

void ViewSession::ToggleHex() {
    hex_ = !hex_;
    // Steps back over the line end in front of the first row, so that its bytes appear in the
    // dump: a top_ of 120 becomes 118. This is done only when hexadecimal is switched on.
    if (hex_ && top_ > 0 && IsLineEnd(Bytes()[top_ - 1])) top_ = top_ >= 2 ? top_ - 2 : 0;
}

void ViewSession::SearchAgain() {
    if (!haveMatch_) {
        NewSearch(SharedSearch().ignoreCase);
        return;
    }
    savedTop_ = TopOffset();
    // If the view has not moved since the last match, the search goes on one byte after it;
    // starting at the top would find the same match again. With a match at 5000 it starts at 5001,
    // but once the user has moved the top to 6000 it starts there.
    RunSearch(TopOffset() == afterMatchTop_ ? lastMatch_ + 1 : TopOffset());
}

// The text search form; RETURN takes the text and starts at the first shown byte.
void ViewSession::NewSearch(bool ignoreCase) {
    SharedSearchState& shared = SharedSearch();
    shared.ignoreCase = ignoreCase;
    // The form asks the opposite question, so the flag is turned round here and back again after
    // RETURN.
    std::uint16_t caseSensitive = shared.ignoreCase ? 0 : 1;
    // The form edits a copy, so leaving it by another key keeps the shared text.
    std::string text = shared.text;
    input::Form form = input::FormAt(15, 10, 50, " Define Textsearch ");
    form.fields.push_back({"Search :", &text, nullptr, nullptr, static_cast<int>(kSearchTextMax),
                           input::FieldKind::Text, kHelpViewer});
    form.fields.push_back(
        {" Case sensitive ? ", nullptr, &caseSensitive, nullptr, 0, input::FieldKind::Check, kHelpViewer});
    form.fields.push_back(input::KeysLineField());
    const int key = input::RunForm(form);
    screen::SelectWindow(text_);
    if (key != RETURN) return;
    shared.text = text;
    shared.ignoreCase = caseSensitive == 0;
    search_ = text;
    searchChars_ = platform::FromUtf8(search_);
    // An empty text removes the highlight and searches for nothing.
    if (search_.empty()) return;
    RunSearch(TopOffset());
}

// When nothing is found, the view and the record of the last match stay as they were.
bool ViewSession::RunSearch(std::uint64_t start) {
    const FileSearch found = SearchFile(file_, start, search_, SharedSearch().ignoreCase);
    if (found.readError) screen::MessageBox("Read error");
    if (!found.found) {
        screen::MessageBox("String '%s' not found ! ", search_.c_str());
        return false;
    }
    PlaceAtMatch(found.match);
    return true;
}

// The window is read from a little before the match; the match's row becomes the third row.
void ViewSession::PlaceAtMatch(std::uint64_t match) {
    haveMatch_ = true;
    lastMatch_ = match;
    // A match up to kFillSize is loaded from the start of the file. Farther on only kSearchLead
    // bytes are taken in front: for a match at 500000 beyond that size, the window is asked for
    // from 499200.
    const std::uint64_t lead = match > kFillSize ? std::min(kSearchLead, match) : match;
    Fill(match - lead, FillKind::Plain);
    top_ = std::min(static_cast<std::size_t>(match - window_.offset), window_.End());
    // In hexadecimal the match itself becomes the first byte shown.
    if (!hex_) {
        const RowRules rules = Rules();
        int owed = 0;
        top_ = RowsBack(Bytes(), RowStartAt(Bytes(), top_, rules), 2, rules, owed);
    }
    savedTop_ = TopOffset();
    // SearchAgain compares the top with this to tell whether the user has moved since.
    afterMatchTop_ = TopOffset();
}

bool ViewSession::Act(int key) {
    switch (key) {
        // Keys without a command here are passed over without the beep of the default case and
        // without formatting the rows again.
        case 0:
        case CTRL_HOME:
        case CTRL_END:
        case CTRL_PGUP:
        case CTRL_PGDN:
        case KEY_SHIFT_CHANGE:
        case KEY_IDLE:
            return false;
        case DOWN:
            MoveDown(1);
            break;
        case PGDN:
            MoveDown(Page());
            break;
        case UP:
            MoveUp(1);
            break;
        case PGUP:
            MoveUp(Page());
            break;
        case HOME:
            Home();
            break;
        case END:
            End();
            break;
        case RIGHT:
            ++hOffset_;
            break;
        case LEFT:
            hOffset_ = std::max(hOffset_ - 1, 0);
            break;
        case TAB:
            if (placement_ == kInteractive) {
                result_ = kViewDone;
                return true;
            }
            hOffset_ += 8;
            break;
        case SH_TAB:
            hOffset_ = std::max(hOffset_ - 8, 0);
            break;
        case 'h':
        case 'H':
            ToggleHex();
            break;
        case 'a':
        case 'A':
            Modes().filterMode = Modes().filterMode == kFilterAscii ? kFilterNone : kFilterAscii;
            break;
        case '*':
            Modes().filterMode = Modes().filterMode == kFilterPrint ? kFilterNone : kFilterPrint;
            break;
        case 'w':
        case 'W':
            Modes().wordWrap = Modes().wordWrap ? 0 : 1;
            break;
        case SPACE:
        case 'n':
        case 'N':
        case CTRL_F:
            SearchAgain();
            break;
        case CTRL_S:
            NewSearch(false);
            break;
        case CTRL_I:
            NewSearch(true);
            break;
        case ESC:
        case CTRL_F2:
            result_ = kViewEscape;
            return true;
        case RETURN:
            result_ = kViewReturn;
            return true;
        case 'E':
        case 'F':
        case 'I':
        case 'S':
        case 'e':
        case 'f':
        case 'i':
        case 's':
            // Result letters for the caller, passed on in the case they were typed. H is not among
            // them, as it switches to hexadecimal here in every mode.
            if (!searchMode_) return false;
            result_ = key;
            return true;
        case 'Z':
        case 'z':
            if (placement_ != kInteractive) return false;
            result_ = key;
            return true;
        default:
            platform::ActiveConsole().Beep(3000, 55);
            return false;
    }
    top_ = std::min(top_, window_.End());
    // Reached by the commands that leave the switch with break; the ignored keys have returned
    // before it.
    redraw_ = true;
    return false;
}

int ViewSession::Run(const std::string* searchText) {
    // Starts with the shared text, so its occurrences are highlighted before any search is made in
    // this session.
    search_ = SharedSearch().text;
    if (file_.Open(name_) != platform::OsError::NoError) {
        if (placement_ != kDrawOnce) screen::MessageBox("File open error %s \n", name_.c_str());
        return kViewOpenError;
    }
    int result = kViewDone;
    std::uint64_t match = 0;
    KeywordGuard keywords(name_);
    if (searchText) {
        searchMode_ = true;
        search_ = *searchText;
        // Searched before a window is opened, so a file without the text never appears on the
        // screen.
        const FileSearch found = SearchFile(file_, 0, search_, SharedSearch().ignoreCase);
        if (!found.found) return kViewDone;
        match = found.match;
        result = kViewFound;
    }
    // With any other value the caller learns only the outcome: kViewFound after a successful
    // search, otherwise kViewDone.
    if (show_ != 1) return result;
    searchChars_ = platform::FromUtf8(search_);
    if (!OpenWindows()) return kViewDone;
    if (searchMode_) {
        PlaceAtMatch(match);
        WriteSearchBar();
    } else {
        Fill(0, FillKind::LineCompletion);
    }
    // The viewer's own screen installs its areas on every pass; the guard gives the caller's table
    // back at the end.
    std::optional<screen::MouseAreaGuard> callerAreas;
    if (!host_) callerAreas.emplace(screen::Mouse().areas);
    result_ = kViewDone;
    bool done = false;
    while (!done) {
        screen::SelectWindow(text_);
        text_->helpContext = kHelpViewer;
        if (screen::Screen().screenCols != layoutCols_ || screen::Screen().screenRows != layoutRows_) {
            // A new screen size: the viewer's own windows are laid out again; a host window is
            // the caller's to lay out.
            if (host_) break;
            // The old windows must go before the new ones are opened. top_ and the loaded bytes
            // are kept, so the view stays at the same place.
            CloseWindows();
            OpenWindows();
            if (searchMode_) WriteSearchBar();
            redraw_ = true;
        }
        if (redraw_) FormatRows();
        if (!host_) InstallAreas();
        Paint();
        if (!host_) WriteStatus();
        // The rows are painted by now, so a draw-once call ends without reading a key.
        if (placement_ == kDrawOnce) break;
        done = Act(ReadViewerKey());
    }
    return result_;
}

}  // namespace

// One set for the whole program: the filter and the word wrap chosen in one file still hold for
// the next.
ViewerModes& Modes() {
    static ViewerModes modes;
    return modes;
}

// The result is taken before the session ends; its destructor then closes the windows and selects
// the caller's again.
int ViewFile(const std::string& fileName, screen::TextWindow* hostWindow, int placement, bool startInHex,
             const std::string* searchText, int show) {
    ViewSession session(fileName, hostWindow, placement, startInHex, show);
    return session.Run(searchText);
}

}  // namespace viewer
