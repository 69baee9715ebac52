// Command lines for the shell: placeholders expanded once and quoted for their place, lists split
// only at real separators, and hostile names that stay one word when a real shell runs them.
#include "exec/command_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/temp_dir.hpp"

namespace exec {
namespace {

// One expansion: the current name, the typed command, whether the name is added when the command
// has no place for it, and the full text wanted.
struct ExpandCase {
    const char* name;
    const char* command;
    bool appendName;
    const char* expected;
};

// The table pairs each kind of placeholder with names that need no quoting, quoting for their
// place, or a "./" in front. "%%" drops only the last extension, so v.tar.gz gives v.tar.
TEST(ExpandPlaceholdersTest, InsertsEachPlaceholderOnce) {
    const ExpandCase cases[] = {
        {"report.txt", "copy % a:", false, "copy report.txt a:"},
        {"report.txt", "zip %% %", false, "zip report report.txt"},
        {"report.txt", "ren % %%.bak", false, "ren report.txt report.bak"},
        {"makefile", "cat %% %1", false, "cat makefile /first"},
        {"makefile", "diff %1/% %2/%", false, "diff /first/makefile makefile/makefile"},
        {"a.txt", "less", true, "less a.txt"},
        {"a.txt", "less", false, "less"},
        {"a b.txt", "wc %", false, "wc 'a b.txt'"},
        {"it's", "echo \"%\" '%' %", false, "echo \"it's\" 'it'\\''s' 'it'\\''s'"},
        {"$HOME`x`\"\\", "echo \"%\"", false, "echo \"\\$HOME\\`x\\`\\\"\\\\\""},
        // A "%" or ";" inside the name is never looked at again.
        {"50%;x", "echo %", false, "echo '50%;x'"},
        {"%1", "echo %", false, "echo '%1'"},
        {"v.tar.gz", "echo %%", false, "echo v.tar"},
        // A name that begins with "-" is no option where it begins a word.
        {"-dash", "ls -d %", false, "ls -d ./-dash"},
        {"-dash", "ls \"%\" '%' x% --f=%", false, "ls \"./-dash\" './-dash' x-dash --f=-dash"},
        {"-r.txt", "cp %% %%.bak;rm %", false, "cp ./-r ./-r.bak;rm ./-r.txt"},
        {"-dash", "less", true, "less ./-dash"},
    };
    for (const ExpandCase& c : cases) {
        std::string command = c.command;
        // The first directory is set and the second is empty. An empty directory makes its
        // placeholder stand for the name instead, which is why "%2/%" with makefile becomes
        // makefile/makefile. The final true marks the name as the program's text, to be quoted.
        const Placeholders values{c.name, "/first", "", true};
        EXPECT_EQ(ExpandPlaceholders(command, values, kCommandPartMax, c.appendName), ExpandResult::Done) << c.command;
        EXPECT_EQ(command, c.expected) << c.name << " in " << c.command;
    }
}

TEST(ExpandPlaceholdersTest, TypedTextGoesInAsTyped) {
    std::string command = "ls %";
    // With false the name counts as typed by the user and goes in unquoted, so that the shell can
    // still expand "*.c".
    const Placeholders values{"*.c", "", "", false};
    ASSERT_EQ(ExpandPlaceholders(command, values, kCommandPartMax, false), ExpandResult::Done);
    EXPECT_EQ(command, "ls *.c");
    // The panel directories beside a typed parameter are still the program's text: quoted.
    command = "cp % %1 %2";
    const Placeholders menu{"*.c", "/tmp/a b", "/tmp/x;rm y", false};
    ASSERT_EQ(ExpandPlaceholders(command, menu, kCommandPartMax, false), ExpandResult::Done);
    EXPECT_EQ(command, "cp *.c '/tmp/a b' '/tmp/x;rm y'");
}

TEST(ExpandPlaceholdersTest, OverflowsAreReportedAndLeaveTheText) {
    // One copy of 380 characters is accepted, but two already make 760 and exceed the limit. Each
    // command below therefore fails at its second placeholder.
    const std::string longName(380, 'n');
    struct Overflow {
        std::string name;
        const char* command;
        ExpandResult result;
    };
    // The error tells which kind of placeholder did not fit: 1 for "%%", 2 for "%1" and 3 for "%".
    // With empty directories "%1" stands for the name, so it overflows as well. The last case has
    // no placeholder and appends nothing, so its long name does not matter.
    const Overflow cases[] = {
        {longName + ".c", "x %% %%", ExpandResult::PercentError1},
        {longName, "x %1 %1", ExpandResult::PercentError2},
        {longName, "x % %", ExpandResult::PercentError3},
        {std::string(395, 'n'), "xx", ExpandResult::Done},
    };
    for (const Overflow& c : cases) {
        std::string command = c.command;
        const Placeholders values{c.name, "", "", true};
        EXPECT_EQ(ExpandPlaceholders(command, values, kCommandPartMax, false), c.result) << c.command;
        if (c.result != ExpandResult::Done) {
            // The first copy had fitted, so this also checks that no half-expanded text is handed
            // back.
            EXPECT_EQ(command, c.command);
        }
    }
    std::string appended = "cat";
    // "cat", a blank and 397 characters make 401. Appending has an error of its own, separate from
    // the three for placeholders.
    const std::string name(397, 'n');
    const Placeholders values{name, "", "", true};
    EXPECT_EQ(ExpandPlaceholders(appended, values, kCommandPartMax, true), ExpandResult::LongError1);
    EXPECT_EQ(appended, "cat");
    EXPECT_STREQ(ExpandMessage(ExpandResult::PercentError3), "% ERROR 3");
}

TEST(SplitCommandListTest, SplitsOnlyAtSeparatorsOutsideQuotes) {
    struct SplitCase {
        const char* line;
        std::vector<std::string> parts;
    };
    // Empty and blank parts are dropped, while the blanks around a real part stay, as in " ls". A
    // ";" after a backslash does not split, which keeps the end of find -exec intact. Inside
    // single quotes a backslash is an ordinary character, so 'a\' is already closed and the next
    // ";" does split.
    const SplitCase cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;b;", {"a", "b"}},
        {"a; ;b", {"a", "b"}},
        {"echo 'x;y' \"p;q\"", {"echo 'x;y' \"p;q\""}},
        {"find . -name x -exec rm {} \\; ; ls", {"find . -name x -exec rm {} \\; ", " ls"}},
        {"echo \"a\\\";b\";c", {"echo \"a\\\";b\"", "c"}},
        {"echo 'a\\';b", {"echo 'a\\'", "b"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(SplitCommandList(c.line), c.parts) << c.line;
}

TEST(UnquoteWordTest, TakesTheShellQuotesAway) {
    EXPECT_EQ(UnquoteWord("'my dir'"), "my dir");
    EXPECT_EQ(UnquoteWord("my\\ dir"), "my dir");
    // Inside double quotes the backslash goes only where it escapes something: \$ becomes $, but
    // \c keeps its backslash.
    EXPECT_EQ(UnquoteWord("\"a\\$b\\c\""), "a$b\\c");
    EXPECT_EQ(UnquoteWord("'it'\\''s'"), "it's");
    EXPECT_EQ(UnquoteWord("/tmp/plain"), "/tmp/plain");
}

// What a real shell makes of a command with a hostile name inserted at every place.
TEST(ExpandPlaceholdersTest, AHostileNameNeverRunsAnythingInARealShell) {
    testsupport::TempDir dir("qd-hostile");
    // Each name tries a different way out of its word: closing a single or double quote, a command
    // substitution, a leading option, a backslash before the quote, or a newline that would end
    // the command.
    const std::string names[] = {"x;touch P;'y", "$(touch P)", "`touch P`", "a\"b;touch P\"", "-n;touch P",
                                 "a\\\";touch P;\"", "new\nline;touch P"};
    for (const std::string& name : names) {
        // The format comes from the environment: a "%" in the template is a placeholder.
        setenv("QD_FORMAT", "%s|", 1);
        for (const char* templ : {"printf \"$QD_FORMAT\" % > out", "printf \"$QD_FORMAT\" \"%\" > out",
                                  "printf \"$QD_FORMAT\" '%' > out", "printf \"$QD_FORMAT\" x%%y > out"}) {
            // The cd belongs to the command itself, so "out" and a possible P land in the
            // temporary directory. The test's own current directory is not touched.
            std::string command = std::string("cd '") + dir.Path().string() + "' && " + templ;
            const Placeholders values{name, "", "", true};
            // The limit is far above that of a normal part, because the directory path takes up
            // room in the command as well.
            ASSERT_EQ(ExpandPlaceholders(command, values, 4000, false), ExpandResult::Done);
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "P")) << command;
            FILE* out = std::fopen((dir.Path() / "out").c_str(), "r");
            ASSERT_NE(out, nullptr);
            char buffer[256] = {};
            // One byte is held back, and the count read is used for the comparison instead of a
            // closing zero.
            const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, out);
            std::fclose(out);
            // "%%" leaves out the extension. None of these names has a dot, so the stem is the
            // whole name.
            const std::string stem = name.find('.') == std::string::npos ? name : name.substr(0, name.rfind('.'));
            // A name at the start of a word that begins with "-" is given as "./" and the name.
            const std::string asWord = name.front() == '-' ? "./" + name : name;
            // The format puts a bar behind each argument, so a name split into two words would
            // show an extra bar. For "-n;touch P" the first three templates must give "./-n;touch
            // P|". The last must give "x-n;touch Py|", without "./", because the name stands
            // inside a word there.
            const std::string expected = std::string(templ).find("x%%y") != std::string::npos ? "x" + stem + "y|" : asWord + "|";
            EXPECT_EQ(std::string(buffer, got), expected) << command;
        }
    }
}

}  // namespace
}  // namespace exec
