// The member-name rules of archive lists: which paths may never be unpacked, and how a NUL byte
// of a stored name is shown.
#include "archive/member_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace archive {
namespace {

TEST(MemberName, UnsafePaths) {
    struct Case {
        std::string path;
        bool unsafe;
    };
    const std::vector<Case> cases = {
        {"/etc/passwd", true},  {"\\windows\\x", true}, {"/", true},           {"..", true},
        {"../x", true},         {"a/../../b", true},    {"a\\..\\b", true},    {"a/..", true},
        {"a/b/..\\c", true},    {"a.txt", false},       {"", false},           {".", false},
        {"./x", false},         {"a/./b", false},       {"...", false},        {"..a/b", false},
        {"a../b", false},       {"a//b", false},        {"dir/", false},       {"C:x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUnsafeMemberName(c.path), c.unsafe) << c.path;
}

TEST(MemberName, NulBytesBecomeAMark) {
    const std::string mark(kNulMark);
    EXPECT_EQ(VisibleMemberName(std::string("a\0b", 3)), "a" + mark + "b");
    EXPECT_EQ(VisibleMemberName(std::string("\0\0x", 3)), mark + mark + "x");
    EXPECT_EQ(VisibleMemberName(std::string("a\0b\0\0", 5)), "a" + mark + "b");  // padding at the end goes
    EXPECT_EQ(VisibleMemberName(std::string("\0\0", 2)), "");
    EXPECT_EQ(VisibleMemberName("plain/name.txt"), "plain/name.txt");
    EXPECT_EQ(VisibleMemberName(""), "");
}

}  // namespace
}  // namespace archive
