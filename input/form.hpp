// Forms: the multi-field dialogs of the settings. A form is a list of field records (text, check
// box, static line, button, separator, number) shown one per row and walked with TAB, SH_TAB and
// the cursor keys until RETURN or ESC closes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace input {

enum class FieldKind : int { Text = 1, Check = 2, Static = 3, Button = 4, Separator = 5, Number = 6 };

// What a button's routine answers: close the form as ESC does, start again at the first field,
// or anything else to go on with the next key.
inline constexpr int kButtonClose = 0;
inline constexpr int kButtonRestart = 9;

using FormButton = int (*)(std::string_view label);

struct FormField {
    std::string label;
    std::string* text = nullptr;     // text and number fields
    std::uint16_t* check = nullptr;  // check boxes: 0 or 1
    FormButton button = nullptr;     // buttons
    int maxLength = 0;
    FieldKind kind = FieldKind::Static;
    int helpTopic = 0;
};

struct Form {
    int col = 1;  // 1-based position of the window
    int row = 1;
    int width = 0;        // initial width
    int valueColumn = 0;  // where values start; raised to the longest label + 3
    std::string title;
    std::vector<FormField> fields;
};

// The closing line every settings form ends with.
inline constexpr std::string_view kFormKeysLine = "< RETURN > < TAB > < SHIFT TAB > < ESC >";

// A form at (col, row), width wide, with this title and no fields yet.
Form FormAt(int col, int row, int width, std::string title);
// The closing line of keys (kFormKeysLine), the last field of most forms.
FormField KeysLineField();

// Runs the form; returns RETURN or ESC (0 when the window could not be opened).
int RunForm(Form& form);

}  // namespace input
