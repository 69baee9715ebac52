/*
 * Runs EditLine on scripted keys and checks the key that ended the edit, the resulting text and
 * cursor, and what the screen shows. The flags argument decides most of the behaviour, so many
 * tests walk a table of flag values and key lists. Range, insert mode and the toggle are global
 * and survive an edit, which is why fixtures and loops keep setting them back. Input has to be
 * queued before EditLine is called, as it returns only on an ending key; screens in the middle of
 * an edit are checked from AtNextWait callbacks. The last tests cover the UTF-8 conversion and
 * trimming helpers.
 */
#include "input/line_editor.hpp"

#include <string>
#include <vector>

#include "input/keys.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"
#include "tests/support/screen_test.hpp"

namespace {

using namespace input;
using testsupport::ScreenTest;

// Key code for a character beyond the single-byte codes. Those up to 0xFF, such as 0xE4, are
// passed as plain numbers in the tables below.
constexpr int U(char32_t cp) {
    return KEY_UNICODE_BASE + static_cast<int>(cp);
}

// A frameless one-row window across the top of the screen; the field starts at screen column 4.
class LineEditorTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // An earlier test may have left another range or overwrite mode behind, so the starting
        // state is set here and not assumed.
        SetTextRange();
        Edit().rangeToggle = true;
        InsertOn();
        screen::TextWindow* handle = nullptr;
        ASSERT_EQ(screen::OpenWindow(handle, 1, 1, 40, 1, 0x1E, 0x1E, screen::kStyleClear), 0);
    }
    void TearDown() override {
        SetTextRange();
        Edit().rangeToggle = true;
        ScreenTest::TearDown();
    }

    // Queues the keys and runs one edit in a field of 10 cells; the width argument 9 is one less
    // than that. The list, or input queued before it, must contain a key that ends the edit under
    // these flags, otherwise EditLine is left waiting. Where pos is given, it carries the cursor
    // in and out.
    int Run(std::string& buffer, int flags, const std::vector<int>& keys, int maxLength = 15,
            int* pos = nullptr) {
        for (int key : keys) Console().PushKey(testsupport::KeyEventFromCode(key));
        return EditLine(5, 1, buffer, 9, maxLength, flags, pos, nullptr, nullptr);
    }
};

// Which keys end the edit under each flag combination in use: E ends, - does not.
TEST_F(LineEditorTest, EndingKeysOfEveryFlagFamily) {
    // In hex these are 0x22, 0x62, 0x82, 0x182, 0x385 and 0x685. In the table below, PGUP and PGDN
    // end the edit where 0x80 is set, the cursor and deleting keys where 0x100 is set, and SH_F1,
    // SH_F2 and CTRL_F9 where 0x100 or 0x400 is set. The low digit picks the starting cursor
    // position.
    const int kFlags[] = {34, 98, 130, 386, 901, 1669};
    struct Case {
        int key;
        const char* ends;  // one mark per entry of kFlags
    } cases[] = {
        {UP, "EEEEEE"},         {DOWN, "EEEEEE"},    {PGUP, "--EEEE"},    {PGDN, "--EEEE"},
        {TAB, "-EEEEE"},        {SH_TAB, "-EEEEE"},  {F5, "-EEEEE"},      {LEFT, "---EE-"},
        {RIGHT, "---EE-"},      {HOME, "---EE-"},    {END, "---EE-"},     {DEL, "---EE-"},
        {INS, "---EE-"},        {ALT_D, "---EE-"},   {ALT_V, "---EE-"},   {CTRL_E, "---EE-"},
        {SH_F1, "---EEE"},      {SH_F2, "---EEE"},   {CTRL_F9, "---EEE"}, {CTRL_LEFT, "------"},
        {CTRL_RIGHT, "------"}, {CTRL_UP, "------"}, {CTRL_S, "-EE---"},  {CTRL_D, "-EE---"},
        {'a', "------"},        {RETURN, "EEEEEE"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 6; ++i) {
            std::string buffer = "text";
            const bool ends = c.ends[i] == 'E';
            std::vector<int> keys{c.key};
            // A key that does not end the edit needs ESC after it, and getting ESC back proves the
            // key was passed over. For an ending key nothing is added, because a leftover ESC
            // would end the next case at once.
            if (!ends) keys.push_back(ESC);
            EXPECT_EQ(Run(buffer, kFlags[i], keys), ends ? c.key : ESC)
                << "key 0x" << std::hex << c.key << std::dec << " flags " << kFlags[i];
            // INS and ALT_V are among the keys tried and change global state, which would leak
            // into the next flag value.
            SetTextRange();
            Edit().rangeToggle = true;
            InsertOn();
        }
    }
}

TEST_F(LineEditorTest, ShiftChangeEndsOnlyWithTheEditingKeyFlags) {
    for (int flags : {34, 386, 1669}) {
        std::string buffer;
        Console().PushShift(platform::kShiftCtrl);
        // Flags 34 ignore the modifier change, so the edit needs a key to end on. The other two
        // return the change itself and leave nothing queued.
        if (flags == 34) Keys({ESC});
        EXPECT_EQ(Run(buffer, flags, {}), flags == 34 ? ESC : KEY_SHIFT_CHANGE) << flags;
        // Releasing Ctrl is a change of its own. An edit under flags 34 swallows it, so the next
        // round begins with no modifier held.
        Console().PushShift(0);
        Keys({ESC});
        EXPECT_EQ(Run(buffer, 34, {}), ESC);
    }
}

// The first real key clears the old text when it is a character, unless 0x200 is set.
TEST_F(LineEditorTest, FirstCharacterReplacesTheText) {
    struct Case {
        int flags;
        std::vector<int> keys;
        const char* text;
    } cases[] = {
        {34, {'x'}, "x"},
        {0x24, {'x'}, "x"},
        {0x222, {'x'}, "xhello"},
        {0x224, {'x'}, "hellox"},
        {0x225, {'x'}, "hexllo"},
        {34, {RIGHT, 'x'}, "hxello"},
        {34, {LEFT, 'x'}, "xhello"},
        {34, {F5, 'x'}, "xhello"},
        {34, {'1', '2'}, "12"},
    };
    for (const Case& c : cases) {
        std::string buffer = "hello";
        // Matters for start mode 5 alone: 0x225 inserts at 2 and gives "hexllo", while mode 2
        // starts at the front and mode 4 at the end. F5 does nothing under flags 34 but still
        // counts as the first key, so the 'x' after it no longer clears the text.
        int pos = 2;
        std::vector<int> keys = c.keys;
        keys.push_back(RETURN);
        EXPECT_EQ(Run(buffer, c.flags, keys, 15, &pos), RETURN);
        EXPECT_EQ(buffer, c.text) << "flags " << c.flags;
    }
    // Ctrl/Alt changes are no real keys: the character after them still clears.
    std::string buffer = "hello";
    Console().PushShift(platform::kShiftCtrl);
    Console().PushShift(0);
    EXPECT_EQ(Run(buffer, 34, {'x', RETURN}), RETURN);
    EXPECT_EQ(buffer, "x");
}

TEST_F(LineEditorTest, EditingKeys) {
    // Each case starts with "abcdef" and the cursor at 3, and 0x200 keeps the text on the first
    // character. CTRL_F9 brings back the original text but not the cursor: two characters and one
    // BS leave it at 4. Overwriting past the end appends, so four characters from position 3 make
    // the text one longer. CTRL_LEFT moves by one character here.
    struct Case {
        bool insert;
        std::vector<int> keys;
        const char* text;
        int pos;
    } cases[] = {
        {true, {BS}, "abdef", 2},
        {true, {DEL}, "abcef", 3},
        {true, {CTRL_E}, "abc", 3},
        {true, {ALT_D, 'z'}, "z", 1},
        {true, {SH_F1}, "ABCDEF", 3},
        {true, {'x', 'y', BS, CTRL_F9}, "abcdef", 4},
        {true, {HOME, 'x'}, "xabcdef", 1},
        {true, {END, 'x'}, "abcdefx", 7},
        {true, {LEFT, LEFT, LEFT, LEFT, LEFT, 'x'}, "xabcdef", 1},
        {true, {RIGHT, RIGHT, RIGHT, RIGHT, 'x'}, "abcdefx", 7},
        {true, {CTRL_LEFT, 'x'}, "abxcdef", 3},
        {true, {CTRL_HOME, 'x', CTRL_END, 'y'}, "xabcdefy", 8},
        {false, {'x', 'y'}, "abcxyf", 5},
        {false, {'x', 'y', 'z', 'w'}, "abcxyzw", 7},
        {true, {INS, 'x'}, "abcxef", 4},
        {false, {INS, 'x'}, "abcxdef", 4},
    };
    for (const Case& c : cases) {
        if (c.insert) {
            InsertOn();
        } else {
            InsertOff();
        }
        std::string buffer = "abcdef";
        int pos = 3;
        std::vector<int> keys = c.keys;
        keys.push_back(RETURN);
        EXPECT_EQ(Run(buffer, 0x225, keys, 15, &pos), RETURN);
        EXPECT_EQ(buffer, c.text);
        EXPECT_EQ(pos, c.pos) << c.text;
    }
}

TEST_F(LineEditorTest, MaximumLengthCountsCharacters) {
    for (bool insert : {true, false}) {
        if (insert) {
            InsertOn();
        } else {
            InsertOff();
        }
        std::string buffer;
        Type("abcdefghijklmnopqrst");
        EXPECT_EQ(Run(buffer, 34, {RETURN}), RETURN);
        EXPECT_EQ(buffer, "abcdefghijklmno");
        buffer.clear();
        // These four characters take eight bytes. A limit of 3 keeps three whole characters, six
        // bytes, and so cannot have been counted in bytes.
        Type("äöüß");
        EXPECT_EQ(Run(buffer, 34, {RETURN}, 3), RETURN);
        EXPECT_EQ(buffer, "äöü");
    }
}

TEST_F(LineEditorTest, LongTextScrollsSideways) {
    std::string buffer;
    Type("abcdefghijklmno");
    // Each callback runs once the keys queued before it are used up, and registers the next one
    // before it returns. With 15 characters the cursor at 15 needs a cell of its own, so the view
    // starts at 6 and the cursor lands in cell 9, column 13.
    AtNextWait([&] {
        EXPECT_TRUE(Shows(4, 0, {"ghijklmno "}));
        EXPECT_EQ(Console().CursorCol(), 13);  // the last cell of the field
        Keys({HOME});
        AtNextWait([&] {
            EXPECT_TRUE(Shows(4, 0, {"abcdefghij"}));
            EXPECT_TRUE(Shows(14, 0, {" "}));  // nothing beyond the field
            EXPECT_EQ(Console().CursorCol(), 4);
            Keys({END, BS, BS, BS});
            AtNextWait([&] {
                EXPECT_TRUE(Shows(4, 0, {"ghijkl    "}));
                EXPECT_EQ(Console().CursorCol(), 10);
                // After three BS the text has 12 characters and the view still starts at 6. Six
                // steps left put the cursor on 'g' in the first cell; BS then removes the 'f'
                // hidden to its left and the view start drops to 5, so the same cells stay
                // visible.
                Keys({LEFT, LEFT, LEFT, LEFT, LEFT, LEFT, BS});
                AtNextWait([&] {
                    // BS at the field start moves the view instead of the cursor.
                    EXPECT_TRUE(Shows(4, 0, {"ghijkl    "}));
                    EXPECT_EQ(Console().CursorCol(), 4);
                    Keys({RETURN});
                });
            });
        });
    });
    EXPECT_EQ(EditLine(5, 1, buffer, 9, 40, 34, nullptr, nullptr, nullptr), RETURN);
    EXPECT_EQ(buffer, "abcdeghijkl");
}

TEST_F(LineEditorTest, CursorShapeFollowsInsertMode) {
    std::string buffer = "abc";
    AtNextWait([&] {
        EXPECT_EQ(Console().Shape(), platform::CursorShape::HalfBlock);
        // Start mode 4 puts the cursor behind the three characters, at column 4 + 3.
        EXPECT_EQ(Console().CursorCol(), 7);
        Keys({INS});
        AtNextWait([&] {
            EXPECT_EQ(Console().Shape(), platform::CursorShape::Underline);
            EXPECT_FALSE(InsertModeOn());
            Keys({ESC});
        });
    });
    EXPECT_EQ(EditLine(5, 1, buffer, 9, 15, 0x24, nullptr, nullptr, nullptr), ESC);
    EXPECT_EQ(Console().Shape(), platform::CursorShape::Hidden);
}

TEST_F(LineEditorTest, CharacterRanges) {
    std::string buffer;
    SetDigitRange();
    Type("1a2 3");
    // The letter, the blank and the euro sign are dropped without ending the edit.
    EXPECT_EQ(Run(buffer, 34, {U(0x20AC), RETURN}), RETURN);
    EXPECT_EQ(buffer, "123");

    // ALT_V lets control characters in and a second ALT_V stops them again.
    SetTextRange();
    buffer.clear();
    // Both raw control codes and Ctrl letter codes are tried, in three phases: ignored, stored as
    // bytes 1 and 2 between the two ALT_V, and ignored again. Only 'x' is added after that.
    EXPECT_EQ(Run(buffer, 34, {0x01, ALT_V, 0x01, CTRL_A + 1, ALT_V, 0x01, CTRL_A + 1, 'x', RETURN}), RETURN);
    EXPECT_EQ(buffer, "\x01\x02x");
    EXPECT_EQ(Edit().rangeKind, kRangeText);
    EXPECT_TRUE(Edit().rangeToggle);

    // TAB is one of those characters in a prompt box, where it ends nothing: typed and shown as its
    // glyph. A form field and the command line still end on TAB and hand Ctrl letters back.
    AtNextWait([&] {
        EXPECT_TRUE(Shows(4, 0, {"a○b "}));
        Keys({TAB, RETURN});  // the text range again: TAB is ignored
    });
    buffer.clear();
    EXPECT_EQ(Run(buffer, 34, {'a', ALT_V, TAB, 'b', ALT_V}), RETURN);
    EXPECT_EQ(buffer, "a\tb");
    // The any range admits control characters, yet under these flags TAB and the Ctrl letter are
    // returned and the buffer stays "a". The ending keys are thus decided before the range is
    // asked.
    SetAnyRange();
    for (int flags : {98, 901}) {
        buffer.clear();
        EXPECT_EQ(Run(buffer, flags, {'a', TAB}), TAB) << flags;
        EXPECT_EQ(Run(buffer, flags, {CTRL_A + 9}), CTRL_A + 9) << flags;
        EXPECT_EQ(buffer, "a");
    }
    SetTextRange();

    // The keypad's + and - type their character in a prompt box and end a field edit.
    buffer.clear();
    // The low byte of each keypad code is the character it types: 0x2B is +, 0x2D is - and 0x2A is
    // *.
    EXPECT_EQ(Run(buffer, 34, {0x4E2B, 0x4A2D, 0x372A, RETURN}), RETURN);
    EXPECT_EQ(buffer, "+-*");
    EXPECT_EQ(Run(buffer, 130, {0x4E2B}), 0x4E2B);
    EXPECT_EQ(buffer, "+-*");
}

TEST_F(LineEditorTest, Utf8CharactersAreEditedWhole) {
    // Cursor steps and deletions go by character. In "€ä中" two steps left from the end reach
    // position 1, and BS removes the three bytes of the euro sign in one go. Case changes reach
    // beyond ASCII, and a lead byte without its continuation, as in "\xC3(x", passes through while
    // the 'x' behind it is still converted.
    struct Case {
        std::string start;
        int flags;
        std::vector<int> keys;
        std::string text;
    } cases[] = {
        {"", 34, {U(0x20AC), 0xE4, U(0x4E2D), RETURN}, "€ä中"},
        {"", 34, {U(0x20AC), 0xE4, BS, 'x', RETURN}, "€x"},
        {"€ä中", 0x224, {LEFT, LEFT, BS, RETURN}, "ä中"},
        {"€ä中", 0x224, {LEFT, DEL, 'o', RETURN}, "€äo"},
        {"äöü", 0x224, {SH_F1, RETURN}, "ÄÖÜ"},
        {"ÄBΣЖ", 0x224, {SH_F2, RETURN}, "äbσж"},
        // An invalid byte survives edits around it and goes as one character.
        {"a\xFF"
         "b",
         0x224,
         {'c', BS, BS, 'd', RETURN},
         "a\xFF"
         "d"},
        {"a\xFF"
         "b",
         0x224,
         {LEFT, BS, RETURN},
         "ab"},
        {"\xC3(x", 0x224, {SH_F1, RETURN}, "\xC3(X"},
    };
    for (const Case& c : cases) {
        std::string buffer = c.start;
        EXPECT_EQ(Run(buffer, c.flags, c.keys), RETURN);
        EXPECT_EQ(buffer, c.text) << c.start;
    }
}

TEST_F(LineEditorTest, StartModeFivePutsTheCursorWhereAsked) {
    std::string buffer = "abcdefghijklmnopqrst";
    int pos = 15;
    AtNextWait([&] {
        // Position 15 lies beyond the 10 cells of the field: the view starts at 6.
        EXPECT_TRUE(Shows(4, 0, {"ghijklmnop"}));
        EXPECT_EQ(Console().CursorCol(), 13);
        Keys({ESC});
    });
    EXPECT_EQ(EditLine(5, 1, buffer, 9, 30, 0x225, &pos, nullptr, nullptr), ESC);
    // A position past the end is pulled back to the text length, 20, so the character is appended
    // without a gap.
    pos = 99;
    EXPECT_EQ(Run(buffer, 0x225, {'!', RETURN}, 30, &pos), RETURN);
    EXPECT_EQ(buffer, "abcdefghijklmnopqrst!");
}

// The text editor's line mode: the caller's routine draws, the edit reports cursor and changes.
TEST_F(LineEditorTest, LineModeReportsToTheRedrawRoutine) {
    struct Call {
        int mode;
        int column;
        int offset;
        std::string text;
    };
    std::vector<Call> calls;
    EditContext context;
    const std::string line = "hello";
    context.text = &line;
    auto redraw = [&](EditContext& c) {
        // The text is copied because c.text points to the edit's working line, which goes on
        // changing, and is set back to the caller's string when EditLine returns.
        calls.push_back({c.redrawMode, c.cursorColumn, c.horizontalOffset, c.text ? *c.text : ""});
    };
    std::string buffer = line;
    int pos = 2;
    // 'X' goes in at 2 and moves the cursor to 3; eight steps right take it to 11, beyond the six
    // characters of text. Line mode allows this because the working line is padded with blanks to
    // the maximum length of 20.
    Keys({'X', RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, UP});
    EXPECT_EQ(EditLine(5, 1, buffer, 9, 20, 21, &pos, redraw, &context), UP);
    EXPECT_EQ(buffer, "heXllo");
    // The cursor keeps its place in the padding although the returned text is trimmed to "heXllo".
    // Position 11 in a field of 10 cells needs offset 2.
    EXPECT_EQ(pos, 11);
    EXPECT_EQ(context.text, &line);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].mode, kRedrawCursor);
    // Reported columns count from 1, so position 2 is column 3.
    EXPECT_EQ(calls[0].column, 3);
    EXPECT_EQ(calls[1].mode, kRedrawLine);
    EXPECT_EQ(calls[1].text, "heXllo" + std::string(14, ' '));
    EXPECT_EQ(calls[2].mode, kRedrawCursor);
    EXPECT_EQ(calls[2].column, 4);
    // Moving past the field scrolls the view: position 10 needs offset 1.
    bool scrolled = false;
    for (const Call& c : calls) scrolled |= c.mode == kRedrawScroll && c.offset == 1;
    EXPECT_TRUE(scrolled);
    EXPECT_EQ(context.horizontalOffset, 2);
    EXPECT_EQ(context.scrollDirection, 1);
    EXPECT_EQ(Console().CursorCol(), 4 + 11 - 2);

    // Line mode ends on non-editing keys; ALT_J keeps the padding; a full line takes no insert.
    struct Case {
        // The padding is cut off on return except after ALT_J, where "qabc" keeps 16 blanks. In a
        // line of 20 'z' an insert would push out the last character, so 'q' is refused and the
        // text stays as it was.
        std::string start;
        int key;
        std::string text;
    } cases[] = {
        {"abc", HOME, "qabc"},
        {"abc", TAB, "qabc"},
        {"abc", F5, "qabc"},
        {"abc", ALT_J, "qabc" + std::string(16, ' ')},
        {std::string(20, 'z'), ALT_J, std::string(20, 'z')},
    };
    for (const Case& c : cases) {
        buffer = c.start;
        pos = 0;
        // The context carries the scroll offset from one edit to the next, so it is reset together
        // with the position.
        context.horizontalOffset = 0;
        Keys({'q', c.key});
        EXPECT_EQ(EditLine(5, 1, buffer, 9, 20, 21, &pos, redraw, &context), c.key);
        EXPECT_EQ(buffer, c.text);
    }
}

TEST_F(LineEditorTest, ListClicksEndLineModeAndTheEditingKeyFlags) {
    screen::MouseArea areas[] = {{0, 0, 79, 24, screen::kMouseListClick, 0, 0}, screen::kMouseAreaEnd};
    screen::InstallMouseAreas(areas);
    const std::pair<int, bool> cases[] = {{21, true}, {386, true}, {34, false}, {130, false}};
    for (const auto& [flags, ends] : cases) {
        Click(12, 3);
        Keys({ESC});
        EditContext context;
        std::string buffer = "abc";
        const int key = EditLine(
            5, 1, buffer, 9, 20, flags, nullptr, [](EditContext&) {}, &context);
        EXPECT_EQ(key, ends ? screen::kMouseListClick : ESC) << flags;
        if (ends) {
            // The click ended the edit, so ESC is still queued and has to be read here, or it
            // would end the next case. Line mode alone passes the click position on in the
            // context; with 386 the fields keep their 0.
            EXPECT_EQ(ReadKey(), ESC);
            EXPECT_EQ(context.clickCol, flags == 21 ? 12 : 0);
            EXPECT_EQ(context.clickRow, flags == 21 ? 3 : 0);
        }
    }
    screen::InstallMouseAreas(nullptr);
}

TEST(EditTextTest, EveryByteStringSurvivesDecodingAndEncoding) {
    // A fixed seed makes the sequence the same on each run, so a failing round can be repeated.
    // The unsigned arithmetic wraps by definition.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const int length = round % 13;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Mostly high bytes, so that valid, broken and truncated sequences all turn up.
            const unsigned value = (seed >> 16) & 0xFF;
            // Values below 64 stay as they are and the rest get the high bit, so about three bytes
            // in four are lead or continuation bytes or invalid ones. Lengths run from 0 to 12,
            // which includes the empty string and sequences cut short at the end.
            bytes.push_back(static_cast<char>(value < 64 ? value : value | 0x80));
        }
        EXPECT_EQ(EncodeEditText(DecodeEditText(bytes)), bytes);
    }
}

TEST_F(LineEditorTest, TrimRight) {
    // Blanks at the front and inside stay, a string of blanks becomes empty, and an empty one must
    // come through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"ab  ", "ab"}, {"   ", ""}, {" a b", " a b"}, {"", ""}};
    for (const auto& [text, trimmed] : cases) {
        std::string s = text;
        TrimRight(s);
        EXPECT_EQ(s, trimmed);
    }
}

}  // namespace
