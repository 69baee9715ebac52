// The command history: one entry per text, the newest last, 501 at most, a file replaced whole
// and read back up to a damaged record.
#include "exec/history.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "frame/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace exec {
namespace {

// Encodes one entry by hand as the file holds it: the text length in two bytes, low byte first,
// then the text, then a two-byte value. "make" with 7 becomes 04 00, the four letters, 07 00. The
// tests below feed such bytes to the parser and check the list kept in memory. They then go
// through the file beside the settings, recalling lines and picking them in the list dialog. Texts
// reduces a history to its texts in order, oldest first, so one comparison covers both content and
// order.
std::string Record(std::string_view text, std::uint16_t value = 0) {
    std::string out;
    out += static_cast<char>(text.size() & 0xFF);
    out += static_cast<char>(text.size() >> 8);
    out += text;
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
    return out;
}

std::vector<std::string> Texts(const History& history) {
    std::vector<std::string> texts;
    for (const HistoryEntry& e : history.Entries()) texts.push_back(e.text);
    return texts;
}

TEST(HistoryTest, AnEqualTextMovesToTheEndAndTheOldestGoesAtTheLimit) {
    History history;
    history.Add("ls");
    history.Add("make");
    history.Add("ls");
    EXPECT_EQ(Texts(history), (std::vector<std::string>{"make", "ls"}));
    // Two entries are already there, so 501 more make 503: "make" and "ls" drop off the front,
    // leaving "cmd 0" to "cmd 500".
    for (int i = 0; i < 501; ++i) history.Add("cmd " + std::to_string(i));
    EXPECT_EQ(history.Entries().size(), kHistoryEntries);
    EXPECT_EQ(history.Entries().front().text, "cmd 0");
    EXPECT_EQ(history.Entries().back().text, "cmd 500");
    // A text over the limit is not kept (cut, it would come back runnable).
    EXPECT_FALSE(history.Add(std::string(kHistoryTextMax + 1, 'x')));
    // The limit is inclusive: a text of exactly kHistoryTextMax characters is still taken.
    EXPECT_TRUE(history.Add(std::string(kHistoryTextMax, 'x')));
}

TEST(HistoryTest, TheReaderStopsAtABadRecordKeepingTheEarlierOnes) {
    const std::string good = Record("ls -l") + Record("make", 7);
    struct ReadCase {
        std::string bytes;
        std::vector<std::string> texts;
    };
    // The length bytes ff ff announce 65535 characters and 70000 follow, so the record must be
    // refused for its size and not for running out of bytes.
    std::string huge = Record("x");
    huge += '\xff';
    huge += '\xff';
    huge += std::string(70000, 'a');
    // The cut record keeps its length and "cut ", 6 of 12 bytes. The 300-character and the NUL
    // cases are complete records, refused for their content; "after" behind the NUL one shows that
    // reading ends there. The last case is half a length field.
    const ReadCase cases[] = {
        {good, {"ls -l", "make"}},
        {good + Record("cut here").substr(0, 6), {"ls -l", "make"}},
        {good + Record(std::string(300, 'z')), {"ls -l", "make"}},
        {good + Record(std::string("a\0b", 3)) + Record("after"), {"ls -l", "make"}},
        {huge, {"x"}},
        // An empty record holds no command: it is passed over.
        {good + Record("") + Record("after"), {"ls -l", "make", "after"}},
        {"\x01", {}},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(Texts(History::Parse(c.bytes)), c.texts);
    EXPECT_EQ(History::Parse(good).Entries()[1].value, 7);
    EXPECT_EQ(History::Parse(good).Serialize(), good);
}

TEST(HistoryTest, AddingSavesTheFileAndItSurvivesARestart) {
    testsupport::TempDir dir("qd-history");
    // Must come before the first AddToHistory, because the history file takes its directory and
    // base name from the settings path.
    frame::SetSettingsPath(dir / "quilldeck.SET");
    AddToHistory("echo one");
    AddToHistory("echo two");
    AddToHistory("echo one");
    EXPECT_EQ(Texts(LoadHistory()), (std::vector<std::string>{"echo two", "echo one"}));
    EXPECT_EQ(HistoryPath(), dir / "quilldeck._C_");
    std::string line = "typed";
    // -1 steps to older entries and starts at the newest, replacing the typed text. At the oldest
    // entry it stays put; +1 past the newest gives an empty line, not "typed" again.
    RecallHistory(-1, line);
    EXPECT_EQ(line, "echo one");
    RecallHistory(-1, line);
    EXPECT_EQ(line, "echo two");
    RecallHistory(-1, line);
    EXPECT_EQ(line, "echo two");
    RecallHistory(1, line);
    EXPECT_EQ(line, "echo one");
    RecallHistory(1, line);
    EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace exec

#include "input/keys.hpp"
#include "tests/support/screen_test.hpp"

namespace exec {
namespace {

class SelectFromHistoryTest : public testsupport::ScreenTest {};

TEST_F(SelectFromHistoryTest, DelRemovesFromTheFileAndReturnChoosesTheNewestByDefault) {
    testsupport::TempDir dir("qd-history-select");
    frame::SetSettingsPath(dir / "quilldeck.SET");
    for (const char* line : {"first", "second", "third"}) AddToHistory(line);
    // The keys are queued before the call, since SelectFromHistory does not return until the
    // dialog has been answered.
    AtNextWait([this] {
        EXPECT_NE(Dump().find(" Select text "), std::string::npos) << Dump();
        // The newest is chosen; Up, Del removes "second"; Return takes the entry in its place.
        Keys({input::UP, input::DEL, input::RETURN});
    });
    const auto chosen = SelectFromHistory(false);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, "third");
    EXPECT_EQ(Texts(LoadHistory()), (std::vector<std::string>{"first", "third"}));
    AtNextWait([this] { Keys({input::ESC}); });
    EXPECT_FALSE(SelectFromHistory(false).has_value());
}

TEST_F(SelectFromHistoryTest, WithEditingTheEditedLineIsKeptAndAnEmptiedOneNever) {
    testsupport::TempDir dir("qd-history-edit");
    frame::SetSettingsPath(dir / "quilldeck.SET");
    struct EditCase {
        std::vector<int> keys;  // in "Command :", after the choice of "second"
        std::optional<std::string> result;
        std::vector<std::string> texts;
    };
    // An unchanged line moves to the end as a repeated text does, while an edited one is added and
    // leaves "second" in place. Esc returns nothing but still stores the edited line. An emptied
    // or blank line is neither returned nor stored, and the order stays.
    const EditCase cases[] = {
        {{input::RETURN}, "second", {"first", "third", "second"}},
        {{input::END, 'x', input::RETURN}, "secondx", {"first", "second", "third", "secondx"}},
        {{input::END, 'x', input::ESC}, std::nullopt, {"first", "second", "third", "secondx"}},
        {{input::ALT_D, input::RETURN}, std::nullopt, {"first", "second", "third"}},
        {{input::ALT_D, ' ', input::ESC}, std::nullopt, {"first", "second", "third"}},
    };
    for (const EditCase& c : cases) {
        // Each case changes the file, so it is deleted to start again from the same three entries.
        std::filesystem::remove(HistoryPath());
        for (const char* line : {"first", "second", "third"}) AddToHistory(line);
        AtNextWait([this, &c] {
            Keys({input::UP, input::RETURN});
            // Registered from inside the first step, so that it meets the wait of the edit field
            // and not that of the list.
            AtNextWait([this, &c] {
                EXPECT_NE(Dump().find("Command :"), std::string::npos) << Dump();
                for (int key : c.keys) Keys({key});
            });
        });
        EXPECT_EQ(SelectFromHistory(true), c.result);
        EXPECT_EQ(Texts(LoadHistory()), c.texts);
    }
}

}  // namespace
}  // namespace exec
