#include "input/form.hpp"

#include <string>
#include <vector>

#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace input;
using testsupport::ScreenTest;

// What the button routine saw, and what it answers.
std::vector<std::string> gButtonCalls;
int gButtonResult = 1;

int ColoursButton(std::string_view label) {
    gButtonCalls.emplace_back(label);
    return gButtonResult;
}

class FormTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gButtonCalls.clear();
        gButtonResult = 1;
        form.col = 10;
        form.row = 3;
        form.width = 20;
        form.valueColumn = 5;
        form.title = " Setup ";
        form.fields = {
            {"Name", &name, nullptr, nullptr, 20, FieldKind::Text, 11},
            {"Backup copies", nullptr, &backup, nullptr, 0, FieldKind::Check, 12},
            {"Count", &count, nullptr, nullptr, 3, FieldKind::Number, 13},
            {"Colours", nullptr, nullptr, &ColoursButton, 0, FieldKind::Button, 14},
            {"", nullptr, nullptr, nullptr, 0, FieldKind::Separator, 0},
            {std::string(kFormKeysLine), nullptr, nullptr, nullptr, 0, FieldKind::Static, 0},
        };
    }
    int KeyOfArea(int col, int row) {
        const screen::MouseArea* area = screen::FindMouseArea(row, col);
        return area ? area->leftKey : -1;
    }

    std::string name = "ann";
    std::uint16_t backup = 0;
    std::string count = "5";
    Form form;
};

TEST_F(FormTest, LayoutValueColumnAndMouseAreas) {
    AtNextWait([&] {
        // The check box label of 13 characters moves the values to column 16; the closing line
        // of 40 makes the window 43 wide.
        EXPECT_NE(Console().Text(2).find("Setup"), std::string::npos);
        EXPECT_TRUE(Shows(
            9, 3,
            {"│Name           ann" + std::string(23, ' ') + "│",
             "│Backup copies  [NO ]" + std::string(21, ' ') + "│", "│Count          5   ",
             "│<Colours>          ", "├──────────────────", "│< RETURN > < TAB > < SHIFT TAB > < ESC > │"}));
        EXPECT_TRUE(Shows(9, 9, {"└"}));
        EXPECT_TRUE(Shows(51, 9, {"┘"}));
        EXPECT_EQ(Console().CursorCol(), 25);
        EXPECT_EQ(Console().CursorRow(), 3);
        EXPECT_EQ(screen::CurrentWindow()->helpContext, 11);
        const std::pair<std::pair<int, int>, int> areas[] = {
            {{9, 3}, 0x500}, {{51, 3}, 0x500},  {{30, 4}, 0x501}, {{30, 5}, 0x502},  {{12, 6}, 0x503},
            {{20, 7}, -1},   {{10, 8}, RETURN}, {{21, 8}, TAB},   {{31, 8}, SH_TAB}, {{45, 8}, ESC},
        };
        for (const auto& [at, key] : areas)
            EXPECT_EQ(KeyOfArea(at.first, at.second), key) << at.first << "," << at.second;
        Keys({ESC});
    });
    EXPECT_EQ(RunForm(form), ESC);
    EXPECT_EQ(screen::CurrentWindow(), nullptr);
    EXPECT_EQ(screen::Mouse().areas, nullptr);
}

TEST_F(FormTest, FocusWalksTheFieldsAndWraps) {
    Keys({'x', TAB});
    AtNextWait([&] {
        // The check box: cursor on its value, its own help topic.
        EXPECT_EQ(Console().CursorCol(), 26);
        EXPECT_EQ(Console().CursorRow(), 4);
        EXPECT_EQ(screen::CurrentWindow()->helpContext, 12);
        Keys({SPACE});
        AtNextWait([&] {
            EXPECT_TRUE(Shows(25, 4, {"[YES]"}));
            Keys({SPACE, SPACE, DOWN, '7', TAB, TAB, END, 'y', RETURN});
        });
    });
    EXPECT_EQ(RunForm(form), RETURN);
    EXPECT_EQ(name, "xy");  // the TAB after the button wrapped to the first field
    EXPECT_EQ(backup, 1);
    EXPECT_EQ(count, "7");
    EXPECT_TRUE(gButtonCalls.empty());
}

TEST_F(FormTest, BackwardsWrapsToTheLastFocusableField) {
    struct Case {
        std::vector<int> keys;
        int result;
        std::vector<std::string> calls;
        const char* name;
    } cases[] = {
        {{SH_TAB, RETURN, RETURN}, RETURN, {"Colours"}, "ann"},
        {{UP, UP, UP, UP, 'q', ESC}, ESC, {}, "q"},          // button, count, check box, name
        {{TAB, END, RETURN, ESC}, ESC, {"Colours"}, "ann"},  // END in a text field stays there
        {{TAB, TAB, TAB, HOME, 'h', RETURN}, RETURN, {}, "h"},
    };
    for (const Case& c : cases) {
        name = "ann";
        gButtonCalls.clear();
        for (int key : c.keys) Console().PushKey(testsupport::KeyEventFromCode(key));
        EXPECT_EQ(RunForm(form), c.result);
        EXPECT_EQ(gButtonCalls, c.calls);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(FormTest, ButtonAnswers) {
    // 0 closes the form as ESC does.
    gButtonResult = kButtonClose;
    Keys({SH_TAB, RETURN});
    EXPECT_EQ(RunForm(form), ESC);
    // 9 clears the window and starts again at the first field.
    gButtonResult = kButtonRestart;
    Keys({SH_TAB, RETURN, 'z', RETURN});
    EXPECT_EQ(RunForm(form), RETURN);
    EXPECT_EQ(name, "z");
    // Any other answer takes one more key: TAB moves on to the first field.
    gButtonResult = 1;
    Keys({SH_TAB, RETURN, TAB, 'w', RETURN});
    EXPECT_EQ(RunForm(form), RETURN);
    EXPECT_EQ(name, "w");
    EXPECT_EQ(gButtonCalls.size(), 3u);
}

TEST_F(FormTest, NumberFieldsTakeDigitsOnly) {
    // A key outside the digits is not typed; it ends the field's edit, which starts over.
    Keys({TAB, TAB, '4', '2', 'a', KEY_UNICODE_BASE + 0x20AC, SH_TAB, RETURN});
    EXPECT_EQ(RunForm(form), RETURN);
    EXPECT_EQ(count, "42");
    EXPECT_EQ(Edit().rangeKind, kRangeText);
    Keys({TAB, TAB, 'x', SH_TAB, SH_TAB, 'y', RETURN});
    EXPECT_EQ(RunForm(form), RETURN);
    EXPECT_EQ(count, "42");
    EXPECT_EQ(name, "y");
    // A stray key in the middle of typing loses nothing: the edit goes on where it stopped.
    Keys({TAB, TAB, '1', 'a', '2', RETURN});
    EXPECT_EQ(RunForm(form), RETURN);
    EXPECT_EQ(count, "12");
}

TEST_F(FormTest, ClickOnACheckBoxRowTogglesIt) {
    Click(30, 4);  // the check box row, from the name field
    AtNextWait([&] {
        EXPECT_EQ(backup, 1);
        EXPECT_TRUE(Shows(25, 4, {"[YES]"}));
        Click(40, 4);  // and again while the box has the focus
        Keys({RETURN});
    });
    EXPECT_EQ(RunForm(form), RETURN);
    EXPECT_EQ(backup, 0);
}

}  // namespace
