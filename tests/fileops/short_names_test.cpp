/*
 * Checks how file names are cut to eight characters plus a three-character extension, counting ü
 * and ä as one character each.
 */
#include <gtest/gtest.h>

#include "fileops/copy.hpp"

namespace {

TEST(ShortNames, EightThreeForms) {
    // Only the last dot separates, so a.b.c gives a_b.c; without a dot the ninth character starts
    // the extension.
    struct Case {
        const char* name;
        const char* shortName;
    } cases[] = {
        {"my.long.filename.txt", "my_long_.txt"},
        {"readme.text", "readme.tex"},
        {"a.b.c", "a_b.c"},
        {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
        {"abcdefgh.txt", "abcdefgh.txt"},
        {"abcdefghij", "abcdefgh.ij"},
        {"two words.doc", "two_word.doc"},
        {"x.jpeg", "x.jpe"},
        {"NAME.TXT", "NAME.TXT"},
        {"überlänge.text", "überläng.tex"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileops::MakeShortName(c.name), c.shortName) << c.name;
}

}  // namespace
