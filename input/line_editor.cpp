// The line editor. The buffer is edited as a string of characters; bytes that are not valid UTF-8
// travel as U+DC80 + byte, so an edit never loses or alters a byte it did not touch.
#include "input/line_editor.hpp"

#include <algorithm>

#include "input/keys.hpp"
#include "platform/text.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace input {

namespace {

// Both hooks stay null until SetHistoryHooks installs them. AddToHistory and the CTRL_UP case test
// for null, so the editor also works without a history.
HistoryAddFn gHistoryAdd = nullptr;
HistoryChooseFn gHistoryChoose = nullptr;


constexpr char32_t kRawByteBase = 0xDC80;

bool IsRawByte(char32_t ch) {
    return ch >= kRawByteBase && ch <= kRawByteBase + 0xFF;
}

// The low byte of each of these codes is the character itself: 0x372A & 0xFF is 0x2A, "*".
// TypedChar relies on that when it masks the key.
bool IsKeypadChar(int key) {
    return key == 0x372A || key == 0x4A2D || key == 0x4E2B;
}

int CellsOf(char32_t ch) {
    return IsRawByte(ch) ? 1 : platform::CharWidth(platform::DisplayChar(ch));
}

// One run of EditLine.
class LineEdit {
  public:
    // buffer and redraw are held by reference and must outlive the edit. start_ copies the text
    // before Run pads it. lineMode_ is computed through Has, so flags_ must stay declared ahead of
    // it. Without a caller's context the edit uses its own.
    LineEdit(int fieldCol, int row, std::string& buffer, int fieldWidth, int maxLength, int flags,
             EditRedraw& redraw, EditContext* context)
        : fieldCol_(fieldCol),
          row_(row),
          buffer_(buffer),
          fieldWidth_(std::max(fieldWidth, 0)),
          maxLength_(std::max(maxLength, 0)),
          flags_(flags),
          redraw_(redraw),
          context_(context ? context : &ownContext_),
          start_(buffer),
          lineMode_(Has(kEditLineMode)) {}

    int Run(int* cursorPos);

  private:
    bool Has(int bits) const { return (flags_ & bits) != 0; }
    int Length() const { return static_cast<int>(text_.size()); }
    // The last position the cursor may take: after the text, or on the last cell of a line.
    int MaxPos() const { return lineMode_ ? std::max(Length() - 1, 0) : Length(); }
    // Cursor moves may ask for a position outside the text, such as -1 from LEFT at the start; the
    // clamp turns that into staying put.
    void MoveTo(int pos) { pos_ = std::clamp(pos, 0, MaxPos()); }

    void Load(std::string_view bytes);
    void Changed();
    void Show();
    void ShowLine();
    bool TypedChar(int key, char32_t& ch) const;
    void Type(char32_t ch);
    void DeleteAt(int at);
    void EraseToEnd();
    void ToggleRange();
    bool HandleKey(int key, bool firstKey);
    bool HandleEditingKey(int key, bool& handled);

    int fieldCol_;
    int row_;
    std::string& buffer_;
    int fieldWidth_;
    int maxLength_;
    int flags_;
    EditRedraw& redraw_;
    EditContext ownContext_;
    EditContext* context_;
    std::string start_;  // the starting text, for CTRL_F9 and the history
    bool lineMode_;
    std::u32string text_;
    int pos_ = 0;
    int view_ = 0;  // first character shown (outside line mode)
    bool lineChanged_ = false;
};

// In line mode the text is padded with spaces to maxLength_, so the cursor can stand on any cell
// of the line and typing overwrites padding. Longer text is not cut here; the CTRL_UP case does
// that itself.
void LineEdit::Load(std::string_view bytes) {
    text_ = DecodeEditText(bytes);
    if (lineMode_ && Length() < maxLength_) text_.append(maxLength_ - Length(), U' ');
    Changed();
}

// Must follow every change of text_: it brings the caller's buffer back in step and marks the line
// for ShowLine. Since the buffer follows each edit, ESC does not undo anything; a caller that
// wants the old text has to keep it.
void LineEdit::Changed() {
    buffer_ = EncodeEditText(text_);
    lineChanged_ = true;
}

// Redraws through the callback in a fixed order: first the scroll, which sets the new offset, then
// the changed line, then the cursor, and last the real cursor position computed from that offset.
void LineEdit::ShowLine() {
    if (!redraw_) return;
    EditContext& c = *context_;
    const int offset = c.horizontalOffset;
    // The view and the cursor count cells: a TAB reaches the next multiple of 8.
    int cell = 0;
    // For "a", TAB, "b" with the cursor on "b", the "a" brings cell to 1 and the TAB adds 8 - 1 =
    // 7, so the cursor stands on cell 8.
    for (int i = 0; i < pos_; ++i) cell += text_[i] == U'\t' ? 8 - cell % 8 : CellsOf(text_[i]);
    // Cells 0 to fieldWidth_ are visible, one more than the width says. With width 79, offset 0
    // and the cursor on cell 85, the offset becomes 6 and the cursor lands on cell 79.
    if (cell - offset > fieldWidth_ || cell < offset) {
        c.horizontalOffset = cell < offset ? cell : cell - fieldWidth_;
        c.scrollDirection = cell < offset ? -1 : 1;
        c.redrawMode = kRedrawScroll;
        redraw_(c);
    }
    if (lineChanged_) {
        // The callback draws whatever c.text points to, so the edited buffer is lent to it for
        // this one call and the caller's pointer is put back afterwards.
        const std::string* line = c.text;
        c.text = &buffer_;
        c.redrawMode = kRedrawLine;
        redraw_(c);
        c.text = line;
        lineChanged_ = false;
    }
    // This counts characters while cell counts screen cells, so the two differ after a TAB or a
    // wide character.
    c.cursorColumn = pos_ + 1;
    c.redrawMode = kRedrawCursor;
    redraw_(c);
    screen::SetWindowCursor(fieldCol_ + cell - c.horizontalOffset, row_);
}

// Outside line mode the whole field is rewritten after each key. view_ is moved first, so that the
// text and the cursor are drawn from the same starting character.
void LineEdit::Show() {
    if (lineMode_) {
        ShowLine();
        return;
    }
    // The view follows the cursor so that it stands on one of the field's cells.
    if (pos_ < view_) view_ = pos_;
    auto cellsFromView = [&] {
        int cells = 0;
        for (int i = view_; i < pos_; ++i) cells += CellsOf(text_[i]);
        return cells;
    };
    // Characters are dropped from the left until the cursor fits. With width 10 and the cursor
    // after 15 narrow characters, view_ goes from 0 to 5 and cells from 15 to 10. Wide characters
    // take off more than one cell per step, hence the subtraction by CellsOf.
    int cells = cellsFromView();
    while (cells > fieldWidth_ && view_ < pos_) {
        cells -= CellsOf(text_[view_]);
        ++view_;
    }
    // view_ is at most pos_, which is at most the text's length, so substr cannot throw.
    const std::u32string_view shown = std::u32string_view(text_).substr(view_, fieldWidth_ + 1);
    screen::WriteField(EncodeEditText(shown), fieldCol_, row_, fieldWidth_, screen::kFieldPad);
    screen::SetWindowCursor(fieldCol_ + cells, row_);
    lineChanged_ = false;
}

// Decides whether a key types a character under the shared range and this edit's flags. ch is set
// only when the result is true.
bool LineEdit::TypedChar(int key, char32_t& ch) const {
    const EditState& e = Edit();
    if (key >= KEY_UNICODE_BASE) {
        const char32_t cp = static_cast<char32_t>(key - KEY_UNICODE_BASE);
        // A range that stops below 0xFF, such as the digits, also refuses all characters above
        // U+00FF. Refusing surrogates keeps a typed character from being taken for a raw byte by
        // EncodeEditText.
        if (e.rangeHigh < 0xFF || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        ch = cp;
        return true;
    }
    // While any byte is accepted, Ctrl+letter types its control character where it would end
    // nothing: the command line, form fields and the text editor take Ctrl letters as commands.
    if (e.rangeKind == kRangeAny && key >= CTRL_A && key <= CTRL_Z &&
        !Has(kEditLineMode | kEditCommandLine | kEditFieldKeysEnd)) {
        // CTRL_A, 0x401, becomes character 1 and CTRL_Z, 0x41A, becomes 26. CTRL_E does not get
        // this far because HandleEditingKey takes it first.
        ch = static_cast<char32_t>(key - 0x400);
        return true;
    }
    // The keypad's * - + type their character where no caller wants them as keys of their own.
    if (IsKeypadChar(key) && !Has(kEditLineMode | kEditCommandLine | kEditFieldKeysEnd)) key &= 0xFF;
    // Code 0 is refused even in the any-byte range, whose lower bound is 0. Function and cursor
    // keys lie above 0xFF and fail here too.
    if (key <= 0 || key > 0xFF || key < e.rangeLow || key > e.rangeHigh) return false;
    ch = static_cast<char32_t>(key);
    return true;
}

// Types at the cursor and steps right. When there is no room the character is dropped and neither
// the text nor the cursor changes.
void LineEdit::Type(char32_t ch) {
    if (Edit().insertMode) {
        if (lineMode_) {
            // A line keeps its length, so an insertion uses up a space at its end: "ab   " with
            // "x" inserted at position 1 becomes "axb  ". If the last cell holds anything else,
            // the line is full.
            if (text_.empty() || text_.back() != U' ') return;
            text_.pop_back();
        } else if (Length() >= maxLength_) {
            return;
        }
        text_.insert(text_.begin() + pos_, ch);
    } else if (pos_ < Length()) {
        // Overwriting leaves the length alone; past the end of the text, outside line mode, the
        // character is appended instead as long as maxLength_ allows.
        text_[pos_] = ch;
    } else if (!lineMode_ && Length() < maxLength_) {
        text_.push_back(ch);
    } else {
        return;
    }
    Changed();
    MoveTo(pos_ + 1);
}

// A position outside the text is ignored, which covers DEL at the end. The cursor is left alone,
// so BS has to step it back itself.
void LineEdit::DeleteAt(int at) {
    if (at < 0 || at >= Length()) return;
    text_.erase(text_.begin() + at);
    // The space replaces the removed character, keeping the line at its padded length.
    if (lineMode_) text_.push_back(U' ');
    Changed();
}

void LineEdit::EraseToEnd() {
    if (pos_ >= Length()) return;
    if (lineMode_) {
        std::fill(text_.begin() + pos_, text_.end(), U' ');
    } else {
        text_.resize(pos_);
    }
    Changed();
}

// rangeToggle and the range live in the shared state, so the switch outlasts this edit. Starting
// from true, the first ALT_V gives the any-byte range and the second the text range.
void LineEdit::ToggleRange() {
    EditState& e = Edit();
    if (e.rangeToggle) {
        SetAnyRange();
        e.rangeToggle = false;
    } else {
        SetTextRange();
        e.rangeToggle = true;
    }
}

// The editing keys, which end the edit instead with flag 0x100.
bool LineEdit::HandleEditingKey(int key, bool& handled) {
    // The wider flag includes the narrower: whenever the editing keys end the edit, so do SH_F1,
    // SH_F2 and CTRL_F9. With kEditCaseKeysEnd alone just those three do.
    const bool keysEnd = Has(kEditEditingKeysEnd);
    const bool caseKeysEnd = keysEnd || Has(kEditCaseKeysEnd);
    // The return value means something only while handled is true; the default case clears it so
    // that HandleKey goes on with the key.
    handled = true;
    switch (key) {
        case DEL:
            if (keysEnd) return true;
            DeleteAt(pos_);
            return false;
        case INS:
            if (keysEnd) return true;
            if (InsertModeOn()) {
                InsertOff();
            } else {
                InsertOn();
            }
            return false;
        case LEFT:
        case RIGHT:
            if (keysEnd) return true;
            MoveTo(pos_ + (key == LEFT ? -1 : 1));
            return false;
        case HOME:
        case END:
            if (keysEnd || lineMode_) return true;
            MoveTo(key == HOME ? 0 : Length());
            return false;
        case ALT_D:
            if (keysEnd || lineMode_) return true;
            text_.clear();
            pos_ = 0;
            Changed();
            return false;
        case ALT_V:
            if (keysEnd) return true;
            ToggleRange();
            return false;
        case CTRL_E:
            if (keysEnd) return true;
            EraseToEnd();
            return false;
        case SH_F1:
        case SH_F2:
            if (caseKeysEnd) return true;
            // The case mapping replaces one character by one character, so pos_ stays valid and
            // raw bytes pass through unchanged.
            for (char32_t& ch : text_) ch = key == SH_F1 ? UpperChar(ch) : LowerChar(ch);
            Changed();
            return false;
        case CTRL_F9:
            if (caseKeysEnd) return true;
            Load(start_);
            // The restored text may be shorter than the edited one; the clamp in MoveTo brings the
            // cursor back inside it.
            MoveTo(pos_);
            return false;
        default:
            handled = false;
            return false;
    }
}

// One key; true when it ends the edit.
bool LineEdit::HandleKey(int key, bool firstKey) {
    const bool fieldKeysEnd = Has(kEditFieldKeysEnd);
    // Tested before the editing keys, so that the cursor can still be moved in an edit where LEFT
    // and RIGHT end it.
    if (Has(kEditEditingKeysEnd | kEditCaseKeysEnd) && (key == CTRL_D || key == CTRL_S)) {
        MoveTo(pos_ + (key == CTRL_D ? 1 : -1));
        return false;
    }
    // Has to come before the normal handling, which would type the space and swallow the
    // Backspace.
    if (Has(kEditEmptyKeysEnd) && text_.empty() && (key == BS || key == SPACE)) return true;
    bool handled = false;
    const bool end = HandleEditingKey(key, handled);
    if (handled) return end;
    switch (key) {
        case RETURN:
        case ESC:
            return true;
        case BS:
            if (pos_ > 0) {
                DeleteAt(pos_ - 1);
                --pos_;
            }
            return false;
        case CTRL_LEFT:
        case CTRL_RIGHT:
            // These move by one character, not by a word, and do so even where plain LEFT and
            // RIGHT end the edit.
            MoveTo(pos_ + (key == CTRL_LEFT ? -1 : 1));
            return false;
        case CTRL_HOME:
        case CTRL_END:
            if (lineMode_) return true;
            MoveTo(key == CTRL_HOME ? 0 : Length());
            return false;
        case UP:
        case DOWN:
            return lineMode_ || Has(kEditUpDownEnd) || fieldKeysEnd;
        case PGUP:
        case PGDN:
            return lineMode_ || fieldKeysEnd;
        case TAB:
        case SH_TAB:
            if (lineMode_ || Has(kEditCommandLine) || fieldKeysEnd) return true;
            // Where TAB ends nothing it is typed like the other control characters of the any-byte
            // range.
            if (key == TAB && Edit().rangeKind == kRangeAny) break;
            return false;
        case CTRL_UP: {
            if (!Has(kEditUpDownEnd | kEditCommandLine | kEditFieldKeysEnd) || !gHistoryChoose) return false;
            screen::SetCursorShape(screen::CursorKind::Hidden);
            std::string chosen;
            if (gHistoryChoose(chosen)) {
                Load(chosen);
                // Load does not limit the length, and it has already written the long text to the
                // buffer, so the cut needs its own Changed.
                if (Length() > maxLength_) {
                    text_.resize(static_cast<std::size_t>(maxLength_));
                    Changed();
                }
                pos_ = MaxPos();
            }
            // The shape is taken from the shared state again, as insert mode may have changed
            // while the list was open.
            screen::SetCursorShape(Edit().insertMode ? screen::CursorKind::HalfBlock : screen::CursorKind::Underline);
            return false;
        }
        case KEY_SHIFT_CHANGE:
            return lineMode_ || Has(kEditEditingKeysEnd | kEditCaseKeysEnd);
        case KEY_IDLE:
            return lineMode_;
        case screen::kMouseListClick:
        case screen::kMouseListRightClick:
            if (lineMode_) {
                // The click ends a line-mode edit, and the context is how its position reaches the
                // caller along with the returned key.
                context_->clickCol = screen::Mouse().clickCol;
                context_->clickRow = screen::Mouse().clickRow;
            }
            return lineMode_ || Has(kEditEditingKeysEnd);
        default:
            break;
    }
    char32_t ch = 0;
    if (TypedChar(key, ch)) {
        // Typing first replaces the offered text, while a cursor key first keeps it. With "old",
        // insert mode and the cursor at the start, "n" gives "n", but RIGHT and then "n" gives
        // "onld".
        if (firstKey && !Has(kEditKeepText) && !lineMode_) {
            text_.clear();
            pos_ = 0;
        }
        Type(ch);
        return false;
    }
    // This is also reached by characters the range refuses: with the digit range and
    // kEditFieldKeysEnd, "x" ends the edit and is returned to the caller. Without any of these
    // flags such a key is ignored.
    return lineMode_ || Has(kEditCommandLine) || fieldKeysEnd;
}

int LineEdit::Run(int* cursorPos) {
    Load(buffer_);
    // Load marks the line as changed; clearing the mark spares line mode a redraw of text nobody
    // has edited yet.
    lineChanged_ = false;
    pos_ = lineMode_ ? std::max(maxLength_ - 1, 0) : 0;
    switch (flags_ & kEditStartMask) {
        case kEditStartAfterText:
            pos_ = MaxPos();
            break;
        case kEditStartAtPos:
            MoveTo(cursorPos ? *cursorPos : 0);
            break;
        default:
            pos_ = 0;
            break;
    }
    screen::SetCursorShape(Edit().insertMode ? screen::CursorKind::HalfBlock : screen::CursorKind::Underline);
    bool firstKey = true;
    int key = 0;
    for (;;) {
        Show();
        key = ReadKey();
        // A resize or an idle report is not the user's first key, so the next typed character may
        // still replace the text.
        const bool real = key != KEY_SHIFT_CHANGE && key != KEY_IDLE;
        if (HandleKey(key, firstKey && real)) break;
        if (real) firstKey = false;
    }
    screen::SetCursorShape(screen::CursorKind::Hidden);
    // Only a line that was entered: the command line also ends at every function key and pause.
    if (Has(kEditCommandLine) && key == RETURN && buffer_ != start_) AddToHistory(buffer_);
    // Removes the padding from Load, along with any trailing spaces the line had before. ALT_J
    // hands the line back at its full padded length.
    if (lineMode_ && key != ALT_J) TrimRight(buffer_);
    // This is a character index, not a byte offset, and after the trim it may lie beyond the end
    // of the buffer.
    if (cursorPos) *cursorPos = pos_;
    return key;
}

}  // namespace

// One state for the whole program, starting in overwrite mode with the text range. A range set for
// one edit stays in force until another call or ALT_V changes it.
EditState& Edit() {
    static EditState state{false, kRangeText, 32, 255, true, true};
    return state;
}

void SetTextRange() {
    EditState& e = Edit();
    e.rangeKind = kRangeText;
    e.rangeLow = 32;
    e.rangeHigh = 255;
}

void SetDigitRange() {
    EditState& e = Edit();
    e.rangeKind = kRangeDigits;
    e.rangeLow = '0';
    e.rangeHigh = '9';
}

void SetAnyRange() {
    EditState& e = Edit();
    e.rangeKind = kRangeAny;
    e.rangeLow = 0;
    e.rangeHigh = 255;
}

void InsertOn() {
    Edit().insertMode = true;
    screen::SetCursorShape(screen::CursorKind::HalfBlock);
}

void InsertOff() {
    Edit().insertMode = false;
    screen::SetCursorShape(screen::CursorKind::Underline);
}

bool InsertModeOn() {
    return Edit().insertMode;
}

// redraw is taken by value, so the reference LineEdit keeps to it stays valid until Run returns.
int EditLine(int fieldCol, int row, std::string& buffer, int fieldWidth, int maxLength, int flags,
             int* cursorPos, EditRedraw redraw, EditContext* context) {
    LineEdit edit(fieldCol, row, buffer, fieldWidth, maxLength, flags, redraw, context);
    return edit.Run(cursorPos);
}

// Only the space character counts, so a TAB at the end stays. Text made of spaces alone becomes
// empty.
void TrimRight(std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void AddToHistory(std::string_view text) {
    if (gHistoryAdd && !text.empty()) gHistoryAdd(text);
}

void SetHistoryHooks(HistoryAddFn add, HistoryChooseFn choose) {
    gHistoryAdd = add;
    gHistoryChoose = choose;
}

// DecodeUtf8 advances pos, so the start is remembered to fetch the byte that failed. A stray byte
// 0xE9 becomes 0xDC80 + 0xE9 = U+DD69.
std::u32string DecodeEditText(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t at = pos;
        bool invalid = false;
        const char32_t ch = platform::DecodeUtf8(text, pos, &invalid);
        out.push_back(invalid ? kRawByteBase + static_cast<unsigned char>(text[at]) : ch);
    }
    return out;
}

std::string EncodeEditText(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t ch : text) {
        // U+DD69 goes back to the single byte 0xE9. The test must precede AppendUtf8, since these
        // values are surrogates and have no valid UTF-8 form.
        if (IsRawByte(ch)) {
            out.push_back(static_cast<char>(ch - kRawByteBase));
        } else {
            platform::AppendUtf8(out, ch);
        }
    }
    return out;
}

namespace {

// Upper/lower pairs that sit next to each other, upper case first: the start of the run, its end,
// and whether the upper case letter is the even code point.
struct CasePairs {
    char32_t first;
    char32_t last;
    bool upperEven;
};
// Each run starts with an upper-case letter and ends with a lower-case one, so stepping by one
// stays inside it. The gaps, such as 0x130, 0x131 and 0x138, hold letters that do not fit the
// pairing.
constexpr CasePairs kPairs[] = {
    {0x100, 0x12F, true}, {0x132, 0x137, true},  {0x139, 0x148, false},
    {0x14A, 0x177, true}, {0x179, 0x17E, false},
};

}  // namespace

char32_t UpperChar(char32_t ch) {
    if (ch >= U'a' && ch <= U'z') return ch - 0x20;
    // 0xF7 is the division sign, not a letter. 0xFF is handled apart because its capital, 0x178,
    // lies outside Latin-1.
    if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
    if (ch == 0xFF) return 0x178;
    // Both small sigmas share one capital: the final form 0x3C2 is mapped to 0x3A3 explicitly, and
    // 0x3C3 gets there by the subtraction.
    if (ch >= 0x3B1 && ch <= 0x3C9) return ch == 0x3C2 ? 0x3A3 : ch - 0x20;
    if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;
    if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;
    for (const CasePairs& p : kPairs) {
        // 0x101 is odd in a run whose capitals are even, so it is lower case and gives 0x100.
        // 0x13A is even in a run with odd capitals and gives 0x139.
        if (ch >= p.first && ch <= p.last && ((ch % 2 == 0) != p.upperEven)) return ch - 1;
    }
    return ch;
}

// Mirrors UpperChar except for the final sigma: 0x3A3 becomes 0x3C3, so a word ending in 0x3C2
// does not survive upper-casing followed by lower-casing.
char32_t LowerChar(char32_t ch) {
    if (ch >= U'A' && ch <= U'Z') return ch + 0x20;
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 0x20;
    if (ch == 0x178) return 0xFF;
    if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return ch + 0x20;
    if (ch >= 0x410 && ch <= 0x42F) return ch + 0x20;
    if (ch >= 0x400 && ch <= 0x40F) return ch + 0x50;
    for (const CasePairs& p : kPairs) {
        if (ch >= p.first && ch <= p.last && ((ch % 2 == 0) == p.upperEven)) return ch + 1;
    }
    return ch;
}

}  // namespace input
