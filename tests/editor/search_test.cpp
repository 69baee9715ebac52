/*
 * Checks searching, replacing, bracket matching and word picking on lines built in memory, with no
 * file on disk. Text goes through BuildLines into an EditedFile, the function under test gets a
 * line or plain text, and results are compared by line pointer and column or by content.
 */
#include "editor/search.hpp"

#include <memory>

#include "editor/syntax.hpp"
#include "editor/text_buffer.hpp"
#include "gtest/gtest.h"

namespace {

using namespace editor;

// A file of these lines, built as a load builds them.
struct Lines {
    explicit Lines(std::string text) { BuildLines(file, std::make_shared<std::string>(std::move(text))); }
    TextLine* At(int number) { return LineAt(file, number); }
    std::string TextOf(int number) { return std::string(Text(*At(number))); }
    EditedFile file;
};

// The search begins one character past the given column, so in "abc abc" from column 0 the match
// at 0 is passed over for the one at 4. In the row with \xff, two-byte letters and the invalid
// byte count one column each, which puts abc at 6.
TEST(SearchTextTest, Finds) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        int column;
        const char* pattern;
        bool ignoreCase;
        int foundLine;  // 0: not found
        int foundColumn;
    } cases[] = {
        {"the next occurrence, not the one under the cursor", "abc abc\n", 1, 0, "abc", false, 1, 4},
        {"only above the cursor", "abc\nxyz\n", 2, 0, "abc", false, 0, 0},
        {"in a following line from its start", "x\nabc\n", 1, 0, "abc", false, 2, 0},
        {"exact case", "ABC Abc abc\n", 1, 0, "abc", false, 1, 8},
        {"ignoring case", "xABC Abc abc\n", 1, 0, "abc", true, 1, 1},
        {"columns count characters", "\xc3\xa9\xc3\xa9 x\xff abc\n", 1, 0, "abc", false, 1, 6},
        {"folded letters beyond ASCII", "\xc3\xa4 \xc3\x84rger\n", 1, 0, "\xc3\xa4rger", true, 1, 2},
        {"from the top line", "abc\n", 0, 0, "abc", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines(c.text);
        const SearchOutcome outcome =
            SearchText(lines.At(c.line), c.pattern, c.ignoreCase, c.column, nullptr, false);
        if (c.foundLine == 0) {
            EXPECT_EQ(outcome.line, nullptr);
            continue;
        }
        EXPECT_EQ(outcome.line, lines.At(c.foundLine));
        EXPECT_EQ(outcome.column, c.foundColumn);
        EXPECT_FALSE(outcome.modified);
    }
}

TEST(SearchTextTest, ReplacesOneOrAll) {
    Lines all("banana\nnone\nmore a\n");
    const std::string aa = "aa";
    // Text just put in is not searched again, or replacing a by aa would not end: banana becomes
    // baanaanaa. Column 5 is where the a of "more a" stood, so line and column of the outcome name
    // different places.
    SearchOutcome outcome = SearchText(all.At(1), "a", false, 0, &aa, true);
    EXPECT_EQ(all.TextOf(1), "baanaanaa");
    EXPECT_EQ(all.TextOf(3), "more aa");
    EXPECT_TRUE(outcome.modified);
    EXPECT_EQ(outcome.line, all.At(1));  // the line where the search started
    EXPECT_EQ(outcome.column, 5);        // the column of the last replacement

    Lines one("xab ab\n");
    const std::string q = "Q";
    outcome = SearchText(one.At(1), "AB", true, 0, &q, false);
    EXPECT_EQ(one.TextOf(1), "xQ ab");
    EXPECT_EQ(outcome.column, 1);
}

TEST(SearchTextTest, AReplacementPastTheLineLimitIsSkipped) {
    Lines lines(std::string(3998, 'x') + "ab\nab\n");
    const std::string longer = "abcd";
    const SearchOutcome outcome = SearchText(lines.At(1), "ab", false, 0, &longer, true);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(lines.TextOf(1), std::string(3998, 'x') + "ab");
    EXPECT_EQ(lines.TextOf(2), "abcd");
    EXPECT_TRUE(outcome.modified);
}

TEST(MatchBracketTest, FindsThePartner) {
    Lines lines("(a(b)c)\nf(x) {\n  [y]\n}\n");
    // column goes in as the bracket's place and comes back as the partner's: from 6 the inner pair
    // at 2 and 4 is passed over to reach 0. Without a partner it stays as it was.
    int column = 6;
    EXPECT_EQ(MatchBracket(lines.At(1), column), lines.At(1));
    EXPECT_EQ(column, 0);
    column = 5;
    EXPECT_EQ(MatchBracket(lines.At(2), column), lines.At(4));
    EXPECT_EQ(column, 0);
    column = 0;
    EXPECT_EQ(MatchBracket(lines.At(4), column), lines.At(2));
    EXPECT_EQ(column, 5);
    column = 1;
    EXPECT_EQ(MatchBracket(lines.At(1), column), nullptr);  // a letter
    EXPECT_EQ(column, 1);
    Lines open("((x)\n");
    column = 0;
    EXPECT_EQ(MatchBracket(open.At(1), column), nullptr);
    EXPECT_EQ(BracketPartner('('), ')');
}

TEST(WordAtCursorTest, BetweenDelimiters) {
    // Loaded keywords can add delimiters to the shared colours, so leftovers of another test would
    // change where words end.
    ReleaseKeywordColours();
    EXPECT_EQ(WordAtCursor("(abc)", 2), "abc");
    EXPECT_EQ(WordAtCursor("(abc)", 0), "");
    EXPECT_EQ(WordAtCursor("x = value;", 6), "value");
    EXPECT_EQ(WordAtCursor("end", 3), "");
}

}  // namespace
