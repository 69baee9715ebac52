// The form runner: sizes the window from the labels, draws one field per row, gives every field
// row a mouse area, and moves the focus from field to field by the key that left a field.
#include "input/form.hpp"

#include <algorithm>
#include <utility>

#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace input {

namespace {

constexpr int kFormStyle = screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear;  // 26
constexpr int kFormFieldFlags = 98;
constexpr int kKeepOnFirstKey = 0x200;
constexpr int kStartAtCursor = 5;

// These kinds share their row between a label and a value; the others use the whole row for the
// label.
bool HasValue(FieldKind kind) {
    return kind == FieldKind::Text || kind == FieldKind::Check || kind == FieldKind::Number;
}

// A value field without a variable behind it is shown but cannot get the focus. EditField and
// CheckBox rely on this, as they use the pointers without a test.
bool Focusable(const FormField& f) {
    switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
            return f.text != nullptr;
        case FieldKind::Check:
            return f.check != nullptr;
        case FieldKind::Button:
            return true;
        default:
            return false;
    }
}

// Passes over shift changes and idle reports, so that the caller waits for something the user
// really pressed.
int ReadRealKey() {
    for (;;) {
        const int key = ReadKey();
        if (key != KEY_SHIFT_CHANGE && key != KEY_IDLE) return key;
    }
}

// One run of a form. It works on the caller's own fields, and a check box writes its new value at
// once, so ESC closes the form without taking such changes back.
class FormRun {
  public:
    explicit FormRun(Form& form) : form_(form), fields_(form.fields) {}
    int Run();

  private:
    int Last() const { return static_cast<int>(fields_.size()) - 1; }
    // Never negative, even when a long label pushes the value column past the window's edge.
    int FieldWidth() const { return std::max(window_->width - valueColumn_ - 2, 0); }
    void Measure(int& width);
    void InstallAreas();
    void DrawField(int index);
    void DrawFields();
    int EditField(int index, bool again);
    int CheckBox(int index);
    int Button(int index);

    Form& form_;
    std::vector<FormField>& fields_;
    int valueColumn_ = 0;
    screen::TextWindow* window_ = nullptr;
    std::vector<screen::MouseArea> areas_;
    bool restart_ = false;  // a button asked to start again at the first field
    bool close_ = false;    // a button asked to close the form
    int cursorPos_ = 0;     // where the edit of the current field stopped
};

// The form's own value column and width are minimums. A value label of 12 characters with the
// column at 10 moves the column to 15; such labels do not widen the window, while a longer button,
// counted with its < and >, or static text does.
void FormRun::Measure(int& width) {
    valueColumn_ = form_.valueColumn;
    width = form_.width;
    for (const FormField& f : fields_) {
        const int length = screen::TextLength(f.label) + (f.kind == FieldKind::Button ? 2 : 0);
        if (HasValue(f.kind)) {
            if (length >= valueColumn_) valueColumn_ = length + 3;
        } else if (length > width) {
            width = length;
        }
    }
}

void FormRun::InstallAreas() {
    const screen::TextWindow& w = *window_;
    const std::uint8_t left = MouseAreaCol(w.left);
    const std::uint8_t right = MouseAreaCol(w.left + w.width - 1);
    areas_.clear();
    for (int i = 0; i <= Last(); ++i) {
        const FormField& f = fields_[i];
        const int row = w.top + i + 1;
        // Rows whose code would pass kMouseItemLast get no area, so no click can be taken for a
        // code outside that range; those fields can still be reached by keyboard.
        if (Focusable(f) && screen::kMouseItemBase + i <= screen::kMouseItemLast) {
            areas_.push_back(
                {left, MouseAreaRow(row), right, MouseAreaRow(row), screen::kMouseItemBase + i, 0, 0});
        }
        // The line is known by its text, and a click on one of its labels gives the key itself, so
        // Run needs no special case.
        if (f.kind == FieldKind::Static && f.label == kFormKeysLine) {
            struct Label {
                int first;
                int last;
                int key;
            };
            static constexpr Label kLabels[] = {
                {1, 11, RETURN}, {12, 18, TAB}, {22, 35, SH_TAB}, {35, 41, ESC}};
            for (const Label& l : kLabels) {
                areas_.push_back({MouseAreaCol(w.left + l.first), MouseAreaRow(row),
                                  MouseAreaCol(w.left + l.last), MouseAreaRow(row), l.key, 0, 0});
            }
        }
    }
    areas_.push_back(screen::kMouseAreaEnd);
    // Installed only when complete, since adding to the vector can move its storage; the vector is
    // a member so that it lasts as long as the run.
    screen::InstallMouseAreas(areas_.data());
}

void FormRun::DrawField(int index) {
    const FormField& f = fields_[index];
    const int row = index + 1;
    const int inner = window_->width - 3;
    switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
        case FieldKind::Check:
            screen::WriteField(f.label, 1, row, valueColumn_ - 2, screen::kFieldPad);
            if (f.kind == FieldKind::Check) {
                // A check box without a variable shows as NO.
                const bool yes = f.check && *f.check != 0;
                screen::WriteField(yes ? "[YES]" : "[NO ]", valueColumn_, row, FieldWidth(),
                                   screen::kFieldPad);
            } else if (f.text) {
                screen::WriteField(*f.text, valueColumn_, row, FieldWidth(), screen::kFieldPad);
            }
            break;
        case FieldKind::Button:
            screen::WriteField("<" + f.label + ">", 1, row, inner, screen::kFieldPad);
            break;
        case FieldKind::Separator:
            screen::DrawSeparator(nullptr, 0, row);
            break;
        case FieldKind::Static:
            screen::WriteField(f.label, 1, row, inner, screen::kFieldPad);
            break;
    }
}

void FormRun::DrawFields() {
    for (int i = 0; i <= Last(); ++i) DrawField(i);
}

// SPACE flips the value and stays in the field. Every other key goes back to Run, which decides
// whether the focus moves.
int FormRun::CheckBox(int index) {
    FormField& f = fields_[index];
    screen::SetCursorShape(screen::CursorKind::Underline);
    for (;;) {
        screen::SetWindowCursor(valueColumn_ + 1, index + 1);
        const int key = ReadKey();
        if (key != SPACE) return key;
        *f.check = *f.check ? 0 : 1;
        DrawField(index);
    }
}

// Only RETURN runs the handler; other keys go back to Run unused. When the handler asks to close
// or restart, the flag carries the answer and the key returned is 0, so Run must test the flags
// before the key.
int FormRun::Button(int index) {
    FormField& f = fields_[index];
    screen::SetCursorShape(screen::CursorKind::Underline);
    screen::SetWindowCursor(1, index + 1);
    const int key = ReadRealKey();
    if (key != RETURN) return key;
    const int result = f.button ? f.button(f.label) : kButtonRestart + 1;
    int next = 0;
    if (result == kButtonClose) {
        close_ = true;
    } else if (result == kButtonRestart) {
        screen::ClearWindow();
        restart_ = true;
    } else {
        screen::SetWindowCursor(1, index + 1);
        // Waits for a key before the fields are drawn over whatever the handler showed; that key
        // is then treated as the one that left the button.
        next = ReadRealKey();
    }
    DrawFields();
    return next;
}

// A field entered again after a key that did not move the focus goes on where the edit stopped,
// so that a stray key never throws away what was typed.
int FormRun::EditField(int index, bool again) {
    FormField& f = fields_[index];
    window_->helpContext = f.helpTopic;
    switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Number: {
            if (f.kind == FieldKind::Number) SetDigitRange();
            // On a second entry the low four bits give way to the start at the cursor: 98 is 0x62,
            // which becomes 0x60, then 0x265 with the two flags added.
            const int flags = again ? (kFormFieldFlags & ~0x0F) | kKeepOnFirstKey | kStartAtCursor : kFormFieldFlags;
            if (!again) cursorPos_ = 0;
            const int key = EditLine(valueColumn_, index + 1, *f.text, FieldWidth(), f.maxLength, flags,
                                     &cursorPos_, nullptr, nullptr);
            // The digit range must end with this field, or the next text field would be edited
            // under it.
            if (f.kind == FieldKind::Number) SetTextRange();
            DrawField(index);
            return key;
        }
        case FieldKind::Check:
            return CheckBox(index);
        default:
            return Button(index);
    }
}

// Returns the key that closed the form, ESC when a button closed it, or 0 when there are no fields
// or the window did not open.
int FormRun::Run() {
    if (fields_.empty()) return 0;
    const screen::ScreenState& s = screen::Screen();
    int width = 0;
    Measure(width);
    width = std::min(width + 3, s.screenCols - 1);
    int col = form_.col;
    // Moves the form left when it would pass the right edge: on 80 columns, a width of 63 at
    // column 30 is moved to 17.
    if (col + width > s.screenCols) col = s.screenCols - width;
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::lineEditor);
    if (screen::OpenWindow(window_, col, form_.row, width, Last() + 3, attr, attr, kFormStyle, form_.title) !=
        0) {
        return 0;
    }
    MouseAreaGuard guard(nullptr);
    InstallAreas();
    DrawFields();

    // Without this case the search below for a field that takes the focus would never end.
    const bool anyFocusable = std::any_of(fields_.begin(), fields_.end(), Focusable);
    int focus = 0;
    int direction = 1;
    int key = 0;
    int lastFocus = -1;
    for (;;) {
        if (!anyFocusable) {
            key = ReadRealKey();
            if (key == RETURN || key == ESC) break;
            continue;
        }
        if (!Focusable(fields_[focus])) {
            // Goes on in the direction of the last move and wraps round. Adding the field count
            // keeps the sum from going negative: with 5 fields, going back from 0 gives (0 - 1 +
            // 5) % 5 = 4.
            focus = (focus + direction + Last() + 1) % (Last() + 1);
            continue;
        }
        // lastFocus equals focus only when the key before left the focus where it was, which is
        // what lets the edit go on at its old place.
        key = EditField(focus, focus == lastFocus);
        lastFocus = -1;
        if (close_) {
            key = ESC;
            break;
        }
        if (restart_) {
            restart_ = false;
            focus = 0;
            direction = 1;
            continue;
        }
        if (key == RETURN || key == ESC) break;
        const bool moves = key == TAB || key == DOWN || key == SH_TAB || key == UP || key == HOME || key == END ||
                           (key >= screen::kMouseItemBase && key <= screen::kMouseItemLast);
        if (!moves) lastFocus = focus;
        if (key == TAB || key == DOWN) {
            focus = focus == Last() ? 0 : focus + 1;
            direction = 1;
        } else if (key == SH_TAB || key == UP) {
            focus = focus == 0 ? Last() : focus - 1;
            direction = -1;
        } else if (key == HOME || key == END) {
            focus = key == HOME ? 0 : Last();
            direction = -1;
        } else if (key >= screen::kMouseItemBase && key <= screen::kMouseItemLast) {
            focus = std::min(key - screen::kMouseItemBase, Last());
            direction = 1;
            FormField& f = fields_[focus];
            // A click on a check box flips it as well as moving the focus there, so no SPACE is
            // needed afterwards.
            if (f.kind == FieldKind::Check && f.check) {
                *f.check = *f.check ? 0 : 1;
                DrawField(focus);
            }
        }
    }
    screen::SetCursorShape(screen::CursorKind::Hidden);
    screen::DestroyWindow(window_);
    return key;
}

}  // namespace

Form FormAt(int col, int row, int width, std::string title) {
    Form form;
    form.col = col;
    form.row = row;
    form.width = width;
    form.title = std::move(title);
    return form;
}

// The label must stay equal to kFormKeysLine, because InstallAreas finds the line by that text and
// lays its click areas by fixed columns.
FormField KeysLineField() {
    return {std::string(kFormKeysLine), nullptr, nullptr, nullptr, 0, FieldKind::Static, 0};
}

// The form and the variables its fields point to must stay alive until this returns, since the run
// edits them in place.
int RunForm(Form& form) {
    FormRun run(form);
    return run.Run();
}

}  // namespace input
