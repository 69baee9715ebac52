#include "viewer/rows.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using viewer::RowRules;

// The row starts of the text as the forward rule finds them.
std::vector<std::size_t> RowStarts(const std::string& text, const RowRules& rules) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        pos = viewer::ScanTextRow(text, pos, rules, nullptr);
    }
    return starts;
}

// Moving back from every row start reaches the row starts the forward rule found, for line ends
// of every kind, TABs, backspaces, wide characters, invalid bytes and rows cut at the limit.
TEST(ViewerRowsTest, BackwardMovesMeetTheForwardRows) {
    const std::vector<std::string> pieces = {"a",  "bc", "\t", "\b",   "\r\n", "\n",
                                             "\r", "日", "ä",  "\xff", "\x01", "word "};
    std::mt19937 random(12);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int count = 20 + static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        for (const int limit : {7, 16, 498}) {
            for (const int filter : {0, 2}) {
                const RowRules rules{limit, filter};
                const std::vector<std::size_t> starts = RowStarts(text, rules);
                for (std::size_t i = 1; i < starts.size(); ++i) {
                    for (const int n : {1, 3}) {
                        int owed = 0;
                        const std::size_t back = viewer::RowsBack(text, starts[i], n, rules, owed);
                        const std::size_t want = i >= static_cast<std::size_t>(n) ? starts[i - n] : 0;
                        ASSERT_EQ(back, want) << "round " << round << " limit " << limit << " row " << i;
                        EXPECT_EQ(owed, i >= static_cast<std::size_t>(n) ? 0 : n - static_cast<int>(i));
                        EXPECT_EQ(viewer::RowStartAt(text, starts[i], rules), starts[i]);
                    }
                }
            }
        }
    }
}

TEST(ViewerRowsTest, LineEndsOfEveryKindGiveTheSameRows) {
    const RowRules rules;
    for (const char* end : {"\n", "\r", "\r\n"}) {
        const std::string text = std::string("one") + end + "two" + end + end + "three";
        const std::vector<std::size_t> starts = RowStarts(text, rules);
        ASSERT_EQ(starts.size(), 4u) << end;  // one, two, an empty row, three
        viewer::DisplayRow row;
        viewer::ScanTextRow(text, starts[2], rules, &row);
        EXPECT_EQ(row.used, 0);
    }
}

TEST(ViewerRowsTest, AWideCharacterNeverStraddlesTheLimit) {
    const RowRules rules{5, 0};
    const std::string text = "abcd日e";
    viewer::DisplayRow row;
    const std::size_t next = viewer::ScanTextRow(text, 0, rules, &row);
    EXPECT_EQ(next, 4u);  // 日 starts the next row
    EXPECT_EQ(row.used, 4);
    EXPECT_EQ(viewer::ScanTextRow(text, next, rules, &row), text.size());
    EXPECT_EQ(row.cells.substr(0, 3), std::u32string(U"日") + char32_t(0x110000) + U"e");
}

}  // namespace
