// The preferences file: masks of extensions, the first match wins, comments and blank lines
// skipped, a written file looked up.
#include "exec/associations.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "companions/companion_files.hpp"
#include "frame/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace exec {
namespace {

// Six lines give four entries, because the comment and the blank line are dropped. Patterns are
// stored in lower case and the blanks around the command are cut off, the carriage return
// included.
TEST(AssociationsTest, TheFirstMatchingLineWins) {
    const auto table = ParseAssociations(
        "# comment\n\n  TXT;log   [QDVIEW]  \r\nc;h\t[QDEDIT]\n*;<zip   xdg-open\nzip\n");
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].pattern, "txt;log");
    EXPECT_EQ(table[0].command, "[QDVIEW]");
    EXPECT_EQ(table[3].command, "");
    struct Case {
        const char* name;
        const char* command;
    };
    // README.TXT is found although the stored pattern is "txt;log", so case does not count. "*"
    // also takes a name without an extension, while "<zip" keeps zip out of that line, so a.zip
    // falls through to the last one and its empty command.
    const Case cases[] = {{"README.TXT", "[QDVIEW]"}, {"dir/main.c", "[QDEDIT]"}, {"photo.jpeg", "xdg-open"},
                          {"a.zip", ""},            {"Makefile", "xdg-open"}};
    for (const Case& c : cases) {
        const auto found = MatchAssociation(table, c.name);
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(*found, c.command) << c.name;
    }
    // No match gives an empty optional, which callers must tell apart from a match whose command
    // is empty.
    EXPECT_FALSE(MatchAssociation(ParseAssociations("txt x\n"), "a.c").has_value());
}

TEST(AssociationsTest, AWrittenFileAndTheShippedOne) {
    testsupport::TempDir dir("qd-pre");
    frame::SetSettingsPath(dir / "quilldeck.SET");
    std::string command;
    EXPECT_EQ(LookUpAssociation("a.txt", command), LookUp::NoFile);
    frame::InstallMissingCompanions(dir / "quilldeck.SET");
    ASSERT_EQ(LookUpAssociation("notes.txt", command), LookUp::Found);
    EXPECT_EQ(command, "[QDVIEW]");
    ASSERT_EQ(LookUpAssociation("main.cpp", command), LookUp::Found);
    EXPECT_EQ(command, "[QDEDIT]");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the lookup. It replaces the installed file whole, which is why x.txt is no longer found
    // below.
    std::ofstream(dir / "quilldeck.pre") << "dat wc -l %\n";
    ASSERT_EQ(LookUpAssociation("x.dat", command), LookUp::Found);
    EXPECT_EQ(command, "wc -l %");
    EXPECT_EQ(LookUpAssociation("x.txt", command), LookUp::NotFound);
}

}  // namespace
}  // namespace exec
