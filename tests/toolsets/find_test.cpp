// File find, the recursive text search and directory sizes on generated trees, through the menus
// of the panels and on the found list itself.
#include "tools/find.hpp"

#include <sys/stat.h>

#include <set>

#include "tests/toolsets/tools_fixture.hpp"
#include "tools/dir_size.hpp"
#include "viewer/search.hpp"

namespace {

using namespace toolstest;
using input::ESC;
using input::RETURN;

// Index into the setup options used by the table test below. With the option on, names that begin
// with a dot are searched and listed too.
constexpr int kHiddenFiles = 18;

// Shared helpers for the find tests. MakeTree is called only by the tests that want its names; the
// others build smaller trees of their own, so that every count and byte total they expect can be
// worked out from the test itself.
class FindTest : public PanelsTest {
protected:
    // The paths of a found list below the searched directory.
    static std::set<std::string> Paths(const tools::FoundList& found) {
        // Collecting into a set leaves the order of the list out of the comparison. The names come
        // out relative to the searched directory, such as "sub/c.c", because a found entry carries
        // its subdirectory in its name.
        std::set<std::string> paths;
        for (const panels::FileNode* n = *found.panel.list; n; n = n->next) paths.insert(n->entry.name);
        return paths;
    }
    // Each name stands for one rule: D.C for matching without regard to case, .f.c for a hidden
    // file in a visible directory, .hidden/e.c for a visible name inside a hidden directory, and
    // pipe.c for an entry that is not a regular file. A change here alters the expected sets of
    // the tests that call it.
    void MakeTree() {
        left_.File("a.c", 10);
        left_.File("b.txt", 20);
        left_.File("sub/c.c", 30);
        left_.File("sub/deeper/D.C", 40);
        left_.File("sub/.f.c", 50);
        left_.File(".hidden/e.c", 60);
        ASSERT_EQ(mkfifo((left_ / "sub/pipe.c").c_str(), 0600), 0);
    }
};

// Calls FindFiles directly, without menus or screen, so a failure here points at the search itself
// and not at the dialogs around it.
TEST_F(FindTest, FoundListHoldsExactlyTheMatchesAndHiddenNamesFollowTheOption) {
    MakeTree();
    // Turning the option on adds both sub/.f.c and .hidden/e.c, so it governs the descent into
    // directories as well as the file names. The last case expects an empty list, whose head must
    // then be null for the loops over it to end at once.
    struct Case {
        bool hidden;
        std::string mask;
        std::set<std::string> expected;
    } cases[] = {
        {false, "*.c", {"a.c", "sub/c.c", "sub/deeper/D.C", "sub/pipe.c"}},
        {true, "*.c", {"a.c", "sub/c.c", "sub/deeper/D.C", "sub/pipe.c", "sub/.f.c", ".hidden/e.c"}},
        {false, "*.*", {"a.c", "b.txt", "sub/c.c", "sub/deeper/D.C", "sub/pipe.c"}},
        {false, "*.zip", {}},
    };
    for (const Case& c : cases) {
        // The setup record is global, so the option is written in every round, before the search
        // that reads it.
        frame::Setup().options[kHiddenFiles] = c.hidden;
        // A new list for every case, so that nothing found by the previous mask can be counted
        // again.
        tools::FoundList found;
        tools::FindFiles(left_.Path().string(), c.mask, nullptr, found);
        EXPECT_EQ(Paths(found), c.expected) << c.mask << " hidden " << c.hidden;
        // The total is checked against the sum of the entries' own sizes, so the test need not
        // know what size the system reports for the FIFO. For "*.zip" both sides must be 0.
        std::int64_t bytes = 0;
        for (const panels::FileNode* n = *found.panel.list; n; n = n->next) bytes += n->entry.size;
        EXPECT_EQ(found.panel.totalBytes, bytes);
    }
}

// Only the mask is lowered: "/SUB/" keeps its case, because directory names on the disk are
// case-sensitive. The blanks after the mask are dropped, and the directory is not required to
// exist, since this test never creates SUB.
TEST_F(FindTest, SearchPathSplitsIntoDirectoryAndLowerCaseMask) {
    std::string directory;
    std::string mask;
    tools::SplitSearchPath(left_.Path().string() + "/SUB/*.TXT  ", directory, mask);
    EXPECT_EQ(directory, left_.Path().string() + "/SUB/");
    EXPECT_EQ(mask, "*.txt");
    tools::SplitSearchPath(left_.Path().string() + "/", directory, mask);
    // A path that ends in a slash has no mask of its own and gets the one for all files.
    EXPECT_EQ(mask, "*.*");
    // Without a directory the whole drive is searched from its mount point.
    platform::SetCurrentDirectory(left_.Path().string());
    tools::SplitSearchPath("*.c", directory, mask);
    platform::Drive drive;
    ASSERT_TRUE(platform::FindDrive(platform::CurrentDrive(), drive));
    // A root mount point already ends in a slash and must not get a second one; a mount point such
    // as "/home" becomes "/home/".
    EXPECT_EQ(directory, drive.mountPoint == "/" ? "/" : drive.mountPoint + "/");
}

// Walks the whole path from the menu to the found list, then opens another directory from it and
// comes back. The steps are queued here and played in order by Run at the end, so each one checks
// the screen that the keys of the step before have produced.
TEST_F(FindTest, FilefindShowsTheFoundFilesInANestedGlobalList) {
    MakeTree();
    frame::Setup().fileDisplay = 2;  // the long form shows each file with its directory
    const std::string top = left_.Path().string();
    Keys({frame::keys::ALT_S, 'f'});
    ThenShows("Search :", {});
    Then([this, top] {
        // The upper-case mask must still find a.c and sub/c.c as well as D.C.
        Type(top + "/*.C");
        Keys({RETURN});
    });
    Then([this, top] {
        const std::string screen = Dump();
        EXPECT_NE(screen.find("╔"), std::string::npos) << screen;  // the double frame of global lists
        for (const char* path : {"/a.c", "/sub/c.c", "/sub/deeper/D.C", "/sub/pipe.c"})
            EXPECT_NE(screen.find(top + path), std::string::npos) << path << "\n" << screen;
        // b.txt is kept out by the mask, whereas .f.c matches it and is kept out only because it
        // is hidden.
        EXPECT_EQ(screen.find("b.txt"), std::string::npos) << screen;
        EXPECT_EQ(screen.find(".f.c"), std::string::npos) << screen;
        EXPECT_NE(screen.find("TOTAL  FILES"), std::string::npos) << screen;
        // Backspace leaves the list as it is: the parent directory opens in a run of its own.
        Keys({input::BS});
    });
    Then([this] {
        // The title of the nested run shows the parent directory with the mask for all files. Esc
        // then closes only that run, and the next step expects the found list again.
        EXPECT_NE(Dump().find(" " + left_.Path().parent_path().string() + "/*.* "), std::string::npos) << Dump();
        Keys({ESC});
    });
    Then([this, top] {
        EXPECT_NE(Dump().find(top + "/sub/c.c"), std::string::npos) << Dump();
        // A file deleted behind the list's back leaves it at the next refresh; the others stay.
        fs::remove(left_ / "sub/c.c");
        Keys({frame::keys::CTRL_R});
    });
    Then([this, top] {
        EXPECT_EQ(Dump().find(top + "/sub/c.c"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find(top + "/a.c"), std::string::npos) << Dump();
        Keys({ESC});
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

// An empty result gives a message instead of an empty list, so after RETURN there is no list to
// leave with Esc before quitting.
TEST_F(FindTest, FilefindWithoutMatchesSaysSo) {
    left_.File("a.txt", 1);
    Keys({frame::keys::ALT_S, 'f'});
    Then([this] {
        Type(left_.Path().string() + "/*.zip");
        Keys({RETURN});
    });
    ThenShows(" No Files found ! ", {RETURN});
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

TEST_F(FindTest, RecursiveTextSearchKeepsTheFilesThatHoldTheTextWithAndWithoutCase) {
    left_.File("x/plain.txt", 5000);
    // The text stands behind 70000 other bytes, so a search that read only the beginning of a file
    // would miss it. It is in capitals, so it counts as a match only when case is ignored.
    toolstest::WriteBytes(left_ / "x/upper.txt", std::string(70000, 'y') + "NEEDLE in a haystack");
    toolstest::WriteBytes(left_ / "lower.txt", "a needle");
    toolstest::WriteBytes(left_ / "other.c", "needle, but not a text file by its mask");
    // A FIFO in the searched tree is passed over, never opened.
    ASSERT_EQ(mkfifo((left_ / "x/pipe.txt").c_str(), 0600), 0);
    struct Case {
        bool ignoreCase;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    } cases[] = {
        {false, {"/lower.txt"}, {"/x/upper.txt", "/x/plain.txt", "pipe.txt", "other.c"}},
        {true, {"/lower.txt", "/x/upper.txt"}, {"/x/plain.txt", "pipe.txt", "other.c"}},
    };
    frame::Setup().fileDisplay = 2;
    const std::string top = left_.Path().string();
    for (const Case& c : cases) {
        // The form's " Case sensitive ? " shows the shared flag and leaves it as it is.
        viewer::SharedSearch().ignoreCase = c.ignoreCase;
        Keys({frame::keys::ALT_F7});
        ThenShows(c.ignoreCase ? "NO " : "YES", {});
        Then([this] {
            Type("needle");
            // TAB moves from the text to the directory field; RETURN would already start the
            // search with the directory that is offered.
            Keys({input::TAB});
        });
        Then([this, top] {
            // The directory field offers the panel's directory; typing replaces it.
            EXPECT_NE(Dump().find(top + "/"), std::string::npos) << Dump();
            Type(top + "/*.txt");
            Keys({RETURN});
        });
        Then([this, c, top] {
            const std::string screen = Dump();
            for (const std::string& path : c.shown)
                EXPECT_NE(screen.find(top + path), std::string::npos) << path << "\n" << screen;
            for (const std::string& part : c.absent) EXPECT_EQ(screen.find(part), std::string::npos) << part << "\n" << screen;
            // Closes the found list, so that the quit keys that follow reach the panels.
            Keys({ESC});
        });
        ThenQuit();
        Run(top, right_.Path().string());
    }
}

// All four finds happen within a single Run, since the remembered texts are expected to carry over
// from one find to the next in the same session.
TEST_F(FindTest, TheFindPromptsOfferWhatWasTypedLast) {
    left_.File("a.c", 1);
    left_.File("sub/b.c", 2);
    toolstest::WriteBytes(left_ / "sub/x.txt", "a needle");
    toolstest::WriteBytes(right_ / "z.txt", "the needle");
    frame::Setup().fileDisplay = 2;
    const std::string top = left_.Path().string();
    // The screen line of a prompt: its field shows the start of the text.
    const auto field = [this](const std::string& prompt) {
        const std::string screen = Dump();
        // A missing prompt gives an empty string, which the comparison below turns into a failed
        // expectation. If the prompt is on the last line, end is npos and the length comes out
        // huge, which substr cuts to what is left.
        const std::size_t at = screen.find(prompt);
        if (at == std::string::npos) return std::string();
        const std::size_t end = screen.find('\n', at);
        return screen.substr(at + prompt.size(), end - at - prompt.size());
    };
    const auto offers = [](std::string line, const std::string& text) {
        // Drops the blanks between the prompt and its text. On a line of blanks only, the search
        // returns npos and the whole line is erased.
        line.erase(0, line.find_first_not_of(' '));
        // A field may show less than the full path, so at most 16 characters are compared;
        // "needle" has 6 and is compared whole.
        return line.starts_with(text.substr(0, 16));
    };
    // Each find is run twice: typed, then with RETURN on what its prompts offer.
    struct Case {
        std::vector<int> open;
        std::vector<std::pair<std::string, std::string>> fields;  // prompt, text typed into it
        std::string found;
        std::string absent;
    };
    const std::vector<Case> cases = {
        {{frame::keys::ALT_S, 'f'}, {{"Search :", top + "/sub/*.c"}}, top + "/sub/b.c", top + "/a.c"},
        // Another tree than the panel's, which the directory field offers at first.
        {{frame::keys::ALT_F7},
         {{"Search :", "needle"}, {"Directory  :", right_.Path().string() + "/*.txt"}},
         right_.Path().string() + "/z.txt",
         top + "/sub/x.txt"},
    };
    for (const Case& c : cases) {
        for (const bool again : {false, true}) {
            Then([this, c] {
                for (const int key : c.open) Keys({key});
            });
            // Case and flag are captured by copy, because this step runs only after the loops that
            // queue it have ended.
            Then([this, c, again, field, offers] {
                for (const auto& [prompt, text] : c.fields) {
                    if (again) {
                        EXPECT_TRUE(offers(field(prompt), text)) << prompt << "\n" << Dump();
                    } else {
                        // The address tells the first field from the later ones: the cursor is
                        // already in the first, so TAB is needed only before the others. Both
                        // addresses lie in the lambda's own copy of the case, so they can be
                        // compared.
                        if (&text != &c.fields.front().second) Keys({input::TAB});
                        Type(text);
                    }
                }
                Keys({RETURN});
            });
            Then([this, c] {
                // In the second round nothing was typed, so the right result also proves that the
                // offered text is complete beyond the 16 characters compared above.
                EXPECT_NE(Dump().find(c.found), std::string::npos) << Dump();
                EXPECT_EQ(Dump().find(c.absent), std::string::npos) << Dump();
                Keys({ESC});
            });
        }
    }
    ThenQuit();
    Run(top, right_.Path().string());
}

TEST_F(FindTest, TheMaskOfTheFoundListFiltersItsEntriesAndWidensAgain) {
    left_.File("a.c", 1);
    left_.File("b.txt", 2);
    left_.File("sub/c.c", 4);
    left_.File("sub/d.h", 8);
    frame::Setup().fileDisplay = 2;
    const std::string top = left_.Path().string();
    // Filled by the first step after the find and compared by later ones, which is why those steps
    // capture it by reference. It stays alive until Run has returned.
    std::vector<std::string> all;
    auto listed = [this, top] {
        // The found paths in their order on the screen.
        std::vector<std::string> paths;
        // Only rows that begin with the searched directory count as entries, which skips frames
        // and blank rows. The path ends at the first blank, so the names in this test must not
        // contain one.
        for (int row = 1; row < 20; ++row) {
            const std::string line = Console().Text(1, row, 60);
            if (line.rfind(top, 0) == 0) paths.push_back(line.substr(0, line.find(' ')));
        }
        return paths;
    };
    // Only queues the two steps that change the mask, so calls to it have to stand in order
    // between the checks that depend on it.
    auto mask = [this](const std::string& text) {
        // Window > Mask (its letter is Mode's too): four items above the end.
        Then([this] {
            Keys({frame::keys::ALT_N, input::END, input::UP, input::UP, input::UP, input::UP, RETURN});
        });
        Then([this, text] {
            EXPECT_NE(Dump().find("Mask :"), std::string::npos) << Dump();
            Type(text);
            Keys({RETURN});
        });
    };
    Keys({frame::keys::ALT_S, 'f'});
    Then([this, top] {
        Type(top + "/*.*");
        Keys({RETURN});
    });
    Then([&, top] {
        all = listed();
        EXPECT_EQ(all.size(), 4u) << Dump();
        // b.txt selected: a mask that leaves it out drops its selection, as a re-read would.
        const auto b = std::find(all.begin(), all.end(), top + "/b.txt") - all.begin();
        // The position of b.txt is taken from the screen, so the test does not depend on how the
        // list is sorted.
        for (long i = 0; i < b; ++i) Keys({input::DOWN});
        Keys({input::INS});
    });
    Then([this] { EXPECT_TRUE(Shows(66, 8, {"           1"})) << Dump(); });
    mask("*.c");
    Then([&, top] {
        // Built by filtering the full list, so that the order is checked along with the names. Two
        // of the four files remain, a.c and sub/c.c.
        std::vector<std::string> expected;
        for (const std::string& path : all)
            if (path.ends_with(".c")) expected.push_back(path);
        EXPECT_EQ(listed(), expected) << Dump();
        EXPECT_NE(Dump().find(top + "/*.c"), std::string::npos) << Dump();  // the title
        EXPECT_TRUE(Shows(66, 2, {"           2"})) << Dump();              // TOTAL FILES
        EXPECT_TRUE(Shows(66, 8, {"           0"})) << Dump();              // SELECT FILES
    });
    mask("*.*");
    Then([&] { EXPECT_EQ(listed(), all) << Dump(); });
    mask("*.zip");
    Then([&] { EXPECT_TRUE(listed().empty()) << Dump(); });
    mask("*.*");
    Then([&] {
        EXPECT_EQ(listed(), all) << Dump();  // every entry back, in its place
        EXPECT_TRUE(Shows(66, 2, {"           4"})) << Dump();
        // b.txt is back in the list but no longer selected: widening the mask restores entries,
        // not their selection.
        EXPECT_TRUE(Shows(66, 8, {"           0"})) << Dump();
        Keys({ESC});
    });
    ThenQuit();
    Run(top, right_.Path().string());
}

// The files of "one" lie on three levels and add up to 10 + 200 + 3000 = 3210, so a sum that
// missed a level would show at once. The empty directory "three" must be listed with 0.
TEST_F(FindTest, DirectorySizesAreTheSumsOfTheirFiles) {
    left_.File("one/a", 10);
    left_.File("one/deep/b", 200);
    left_.File("one/deep/er/c", 3000);
    left_.File("two/d", 45);
    left_.Directory("three");
    // Directory > Directory size on "..", which has none, then on the directory below it.
    Keys({frame::keys::ALT_R, 'd'});
    Then([this] {
        // On ".." the command must not put up its result box. DOWN then moves to "one", the first
        // directory below it.
        EXPECT_EQ(Dump().find("Files found"), std::string::npos);
        Keys({input::DOWN, frame::keys::ALT_R, 'd'});
    });
    ThenShows("3 Files found, total size 3210 Bytes", {RETURN});
    Then([this] {
        // The result stays available after its box is closed. The 'a' command then sizes every
        // directory of the panel.
        EXPECT_EQ(tools::LastDirectorySize().files, 3);
        Keys({frame::keys::ALT_R, 'a'});
    });
    Then([this] {
        // All three sizes in the full form, which the panel has switched to.
        const std::string screen = Dump();
        EXPECT_NE(screen.find("one               3210"), std::string::npos) << screen;
        EXPECT_NE(screen.find("three                0"), std::string::npos) << screen;
        EXPECT_NE(screen.find("two                 45"), std::string::npos) << screen;
        // The switch to the full form is written to the setup as well, not only drawn.
        EXPECT_EQ(frame::Setup().fileDisplay, 1);
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

// The byte counts follow from the texts: 8 for a.txt, 8 for b.txt and 10 for c.txt make 26, and
// without b.txt 18 remain. The entries number 4 because the panel also counts "..".
TEST_F(FindTest, TextSearchOfTheSelectedFilesKeepsOnlyTheFilesThatHoldTheText) {
    toolstest::WriteBytes(left_ / "a.txt", "a needle");
    toolstest::WriteBytes(left_ / "b.txt", "only hay");
    toolstest::WriteBytes(left_ / "c.txt", "needle too");
    // Every file selected, then File > Text search for the selected files.
    Keys({frame::keys::PAD_STAR, frame::keys::ALT_F, 't'});
    ThenShows("Select Files", {'S'});
    ThenShows(" Define Textsearch ", {});
    Then([this] {
        Type("needle");
        Keys({RETURN});
    });
    ThenShows(" With confirmation ? ", {'N'});
    // The first match is shown; "S" goes on without showing the others.
    ThenShows("Search only", {'S'});
    Then([this] {
        // a.txt and c.txt stay selected, b.txt is not: 2 of 4 entries, 18 of 26 bytes.
        EXPECT_NE(Console().Text(1, 21, 38).find("2/4           18/26"), std::string::npos) << Dump();
        EXPECT_EQ(Dump().find("Search only"), std::string::npos) << Dump();
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

// Two searches in one session: the message of the first must quote the text as typed, and the
// second must replace that text in the form.
TEST_F(FindTest, TextSearchOfTheFileUnderTheCursorShowsTheMatchOrSaysItIsMissing) {
    toolstest::WriteBytes(left_ / "a.txt", std::string(5000, '.') + "\nthe needle\n");
    ThenGoto("a.txt");
    Then([this] { Keys({frame::keys::ALT_F, 't'}); });
    ThenShows(" Define Textsearch ", {});
    Then([this] {
        Type("absent");
        Keys({RETURN});
    });
    ThenShows("String 'absent' not found ! ", {RETURN});
    Then([this] { Keys({frame::keys::ALT_F, 't'}); });
    ThenShows(" Define Textsearch ", {});
    Then([this] {
        Type("needle");
        Keys({RETURN});
    });
    // The viewer opens at the match with its search bar.
    Then([this] {
        EXPECT_NE(Dump().find("the needle"), std::string::npos) << Dump();
        EXPECT_NE(Dump().find("Search only"), std::string::npos) << Dump();
        // Leaves the viewer, so that the quit keys reach the panels.
        Keys({ESC});
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

TEST_F(FindTest, EscapeDuringAFindAsksWhetherToCancel) {
    // The files are spread over the seven directories d0 to d6; number 10, for example, becomes
    // d3/f10.c.
    for (int i = 0; i < 200; ++i) left_.File("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".c", 1);
    const std::string top = left_.Path().string();
    for (const int answer : {'N', 'Y'}) {
        Keys({frame::keys::ALT_S, 'f'});
        Then([this, top] {
            Type(top + "/*.c");
            // Esc is queued together with RETURN so that it is already waiting when the find
            // starts. Sent from a later step, it would arrive after the find had ended and close
            // the list instead.
            Keys({RETURN, ESC});
        });
        ThenShows(" Cancel operation ? ", {answer});
        // After 'N' the list must be complete, so the question may not cost the find a single
        // file. After 'Y' nothing has been collected yet, and the message for an empty result
        // appears.
        if (answer == 'N') {
            // The find went on: every file is in the list.
            Then([this] {
                EXPECT_TRUE(Shows(66, 2, {"         200"})) << Dump();
                Keys({ESC});
            });
        } else {
            ThenShows(" No Files found ! ", {RETURN});
        }
        ThenQuit();
        // One full run for each answer, over the same tree.
        Run(top, right_.Path().string());
    }
}

// The new name is typed without a directory, so the program has to take the directory from the
// entry.
TEST_F(FindTest, RenameInTheFoundListStaysInTheFilesDirectory) {
    left_.File("sub/old.c", 3);
    frame::Setup().fileDisplay = 2;
    const std::string top = left_.Path().string();
    Keys({frame::keys::ALT_S, 'f'});
    Then([this, top] {
        Type(top + "/*.c");
        Keys({RETURN});
    });
    Then([this] { Keys({frame::keys::ALT_F, 'r'}); });
    ThenShows(" Rename File : ", {});
    Then([this] {
        Type("new.c");
        Keys({RETURN});
    });
    Then([this, top] {
        EXPECT_TRUE(fs::exists(left_ / "sub/new.c"));
        EXPECT_FALSE(fs::exists(left_ / "sub/old.c"));
        // Fails if the new name were resolved against the searched directory instead of "sub".
        EXPECT_FALSE(fs::exists(left_ / "new.c"));
        // The list entry must follow the rename and keep its directory, without a refresh.
        EXPECT_NE(Dump().find(top + "/sub/new.c"), std::string::npos) << Dump();
        Keys({ESC});
    });
    ThenQuit();
    Run(top, right_.Path().string());
}

TEST_F(FindTest, RecursiveCommandRunsOnEveryMatchingFileOfTheTree) {
    left_.File("a.bak", 1);
    left_.File("sub/deep/b.BAK", 1);
    left_.File("sub/keep.txt", 1);
    left_.File("odd name.bak", 1);
    Keys({frame::keys::ALT_S, 'r'});
    ThenShows(" Recursive Commands ", {});
    Then([this] {
        Type("*.bak");
        Keys({input::TAB});
        Type("rm");
        Keys({RETURN});
    });
    Then([this] {
        EXPECT_FALSE(fs::exists(left_ / "a.bak"));
        EXPECT_FALSE(fs::exists(left_ / "sub/deep/b.BAK"));
        // Without quotes the shell would split the name at the blank and hand rm two names that do
        // not exist, leaving this file in place.
        EXPECT_FALSE(fs::exists(left_ / "odd name.bak"));  // the path is quoted for the shell
        EXPECT_TRUE(fs::exists(left_ / "sub/keep.txt"));
    });
    ThenQuit();
    Run(left_.Path().string(), right_.Path().string());
}

}  // namespace
