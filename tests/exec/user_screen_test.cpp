// The command line of the user screen: editing keys and what the terminal gets, with a long line
// scrolled so that the cursor stays in sight and the last column stays free.
#include "exec/user_screen.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include "input/keys.hpp"

namespace exec {
namespace {

TEST(UserScreenLineTest, EditsAndRendersWithTheCursorInSight) {
    UserScreenLine line;
    for (int key : std::initializer_list<int>{'l', 's', input::LEFT, 'x', input::HOME, input::DEL, input::END, 0x01000000 + 0x263A}) {
        EXPECT_TRUE(line.Edit(key));
    }
    EXPECT_EQ(line.text, U"xs\u263A");
    EXPECT_EQ(line.Render("/tmp", 80), "\r\x1b[K/tmp>xs\xe2\x98\xba\r\x1b[8C");
    EXPECT_FALSE(line.Edit(input::F5));
    line.text = std::u32string(30, U'a');
    line.cursor = 30;
    // 10 columns: 9 shown, the cursor on the ninth.
    EXPECT_EQ(line.Render("/p", 10), "\r\x1b[Kaaaaaaaa\r\x1b[8C");
}

}  // namespace
}  // namespace exec
