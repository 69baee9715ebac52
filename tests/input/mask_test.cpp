/*
 * Checks name matching at three levels: one pattern against a text, one file mask against a name,
 * and a list of masks separated by semicolons, where '<' marks an exclusion. Each test walks a
 * table and makes one matcher call per row, so rows do not depend on each other. The failing row's
 * strings are printed, since the loop would not show which row it was.
 */
#include "input/mask.hpp"

#include <gtest/gtest.h>

namespace {

using namespace input;

// Matching goes by characters, not bytes: "中" is three bytes in UTF-8 and fits a single "?". A
// byte that is not valid UTF-8 still counts as one character, so "a?" matches "a\xFF".
TEST(MaskTest, MatchPattern) {
    struct Case {
        const char* pattern;
        const char* text;
        // When set, a leading dot in the text must be met by a plain dot in the pattern; '*', '?'
        // and "[.]" all fail on it.
        bool period;
        bool match;
    } cases[] = {
        {"*", "", false, true},
        {"*", "anything", false, true},
        {"a*c", "abbbc", false, true},
        {"a*c", "abbbd", false, false},
        {"*a*a*a", "banana", false, true},
        {"*a*a*a*a", "banana", false, false},
        {"?", "", false, false},
        {"???", "abc", false, true},
        {"??", "ä", false, false},  // one character, two bytes
        {"?", "中", false, true},
        {"[abc]x", "bx", false, true},
        {"[a-c]x", "dx", false, false},
        {"[!a-c]x", "dx", false, true},
        {"[!a-c]x", "ax", false, false},
        {"[]]", "]", false, true},
        {"[a-]", "-", false, true},
        {"[ä-ü]", "ö", false, true},
        {"[abc", "[abc", false, true},  // no closing bracket: literal
        {"\\*", "*", false, true},
        {"\\*", "x", false, false},
        {"a\\?", "a?", false, true},
        {"*", ".profile", true, false},
        {"?profile", ".profile", true, false},
        {"[.]profile", ".profile", true, false},
        {".*", ".profile", true, true},
        {"*", ".profile", false, true},
        {"a*", "a.b", true, true},  // only a leading dot is special
        {"*", "a\xFF", false, true},
        {"a?", "a\xFF", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchPattern(c.pattern, c.text, c.period), c.match) << c.pattern << " / " << c.text;
    }
}

// A mask is looser than a pattern: "*.*" also takes "readme", which has no dot. A mask ending in a
// dot asks for no extension, so "*." takes "readme" and "readme." but not "readme.txt".
TEST(MaskTest, MatchMask) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "readme", true},    {"*.*", "a.b.c", true},          {"*.*", ".hidden", true},
        {"*.", "readme", true},     {"*.", "readme.", true},         {"*.", "readme.txt", false},
        {"read*.", "readme", true}, {"read*.", "readme.txt", false}, {"*.c", "main.c", true},
        {"*.c", "main.cpp", false}, {"*.c", "main.C", false},        {"m?in.c", "main.c", true},
        {"*", ".hidden", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchMask(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

TEST(MaskTest, MatchMasks) {
    struct Case {
        const char* masks;
        const char* name;
        // When false, case is ignored beyond ASCII as well: "*.ÄÖ" matches "x.äö".
        bool caseSensitive;
        bool match;
    } cases[] = {
        {"*.c;*.h", "main.H", false, true},
        {"*.c;*.h", "main.H", true, false},
        {"*.c;*.h", "main.c", true, true},
        {"*.c;*.h", "main.o", false, false},
        {"*.TXT", "notes.txt", false, true},
        {"*.TXT", "notes.txt", true, false},
        {"*.ÄÖ", "x.äö", false, true},
        {"<*.o", "main.o", false, false},
        {"<*.o", "main.c", false, true},
        {"<*.O", "main.o", false, false},
        // One plain mask and one exclusion: every name the exclusion does not match.
        {"*.c;<*.o", "main.c", false, true},
        {"*.c;<*.o", "notes.txt", false, true},
        {"*.c;<*.o", "main.o", false, false},
        {"<*.o;*.c", "main.o", false, false},
        // In order: a matching exclusion ends with 0 even after a matching mask.
        {"*.c;<main*", "main.c", false, false},
        {"*.c;<x*;<y*", "yes.c", false, false},
        {"*.c;*.h;<x*", "zed.h", false, true},
        {"*.*", "anything", false, true},
        {"*.c;", "main.c", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchMasks(c.masks, c.name, c.caseSensitive), c.match)
            << c.masks << " / " << c.name << (c.caseSensitive ? " (case sensitive)" : "");
    }
}

}  // namespace
