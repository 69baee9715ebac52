/*
 * Checks the companion texts built into the program: first the ".hlp" text by itself, then how the
 * texts are installed as files beside a settings file. The text tests read the built-in text in
 * two ways, as raw lines with the topic headers still in them, and as the lines of one topic found
 * by the program's own topic reader. The install tests give each run a new temporary directory.
 * The last one shows an installed topic on the test screen and compares it with the built-in text.
 */
#include "companions/companion_files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "platform/text.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Every help topic the program's windows, menus and form fields carry, plus 0 (a window that
// never set one) and 640 (the "Several Settings" form as a whole).
const std::set<int> kProgramTopics = {
    0,   2,   3,                                                     // general, tree, editor
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  // Window
    50,  51,  52,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,
    74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  86,  87,  88,  89,  90,     // File, Directory
    100, 101, 102, 103, 104,                                         // Setup > Programs
    107, 108, 109, 110, 112, 113, 114, 115, 116, 117, 118, 119, 121, 123, 124,  // Setup, Special
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209,                 // sort order; editor File
    220, 221, 222, 223, 224, 225, 226, 230, 232,                      // editor Block, Line
    240, 241, 242, 243, 244, 245, 246, 247, 248, 250, 260,            // editor Search, viewer
    302, 303, 304, 307, 308, 309, 310, 311,                           // layout, command window
    402, 404, 405, 408, 409, 410, 411, 412, 414, 500,                 // Special, the panels
    601, 602, 603, 604,                                               // function keys, hot keys
    620, 621, 622, 623, 624, 625, 626, 627, 628, 629,                 // the 20 options
    630, 631, 632, 633, 634, 635, 636, 637, 638, 639, 640,
};

// The help window of an 80-column screen has 75 cells for a line of text.
constexpr std::size_t kHelpTextWidth = 75;

std::string_view HelpText() { return frame::CompanionText(".hlp"); }

// A final newline adds no empty line at the end: "a\nb\n" gives two lines. Only '\n' is taken off,
// so a stray '\r' stays in the line, where the check for control characters can find it.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The number of characters of a line; invalid is set when it is not valid UTF-8.
std::size_t Characters(std::string_view line, bool& invalid) {
    // The loop header moves only count. DecodeUtf8 has to move pos past each character, or the
    // loop would not end.
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < line.size(); ++count) {
        bool bad = false;
        platform::DecodeUtf8(line, pos, &bad);
        // Once set, invalid stays set for the rest of the line. It is not cleared here either, so
        // the caller must pass it in as false.
        invalid = invalid || bad;
    }
    return count;
}

std::vector<std::string> TopicLines(int topic) {
    std::istringstream in{std::string(HelpText())};
    std::vector<std::string> lines;
    menus::ForEachTopicLine(in, topic, [&](std::string_view line) {
        // The lines are copied into strings, so the result does not depend on how long the reader
        // keeps its buffer.
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

TEST(CompanionHelpText, HasEveryTopicOfTheProgramExactlyOnce) {
    std::map<int, int> headers;
    for (const std::string& line : Lines(HelpText())) {
        const menus::HelpHeader header = menus::ParseHelpHeader(line);
        if (!header.isHeader) continue;
        // The check does not stop the loop. A negative number is still counted below, and is
        // reported again as a topic that nothing uses, since the table holds none.
        EXPECT_GE(header.topic, 0) << "a header without a topic number: " << line;
        ++headers[header.topic];
    }
    // Looking up a missing topic with [] adds it with a count of 0, so it fails here. The loop
    // below then meets that entry too, but passes it because the topic is in the table.
    for (int topic : kProgramTopics) EXPECT_EQ(headers[topic], 1) << "topic " << topic;
    for (const auto& [topic, count] : headers) {
        EXPECT_TRUE(kProgramTopics.contains(topic)) << "topic " << topic << " is used by nothing";
    }
    for (int topic : kProgramTopics) {
        bool text = false;
        // A line made only of blanks does not count as text, so a topic holding nothing but such
        // lines is reported as empty.
        for (const std::string& line : TopicLines(topic)) text = text || line.find_first_not_of(' ') != std::string::npos;
        EXPECT_TRUE(text) << "topic " << topic << " is empty";
    }
}

TEST(CompanionHelpText, LinesFitTheHelpWindow) {
    const std::string_view text = HelpText();
    // This has to stop the test, because back() on an empty view is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    int number = 0;
    for (const std::string& line : Lines(text)) {
        ++number;
        bool invalid = false;
        // Characters also sets invalid, so this check must come before the one that reads it.
        EXPECT_LE(Characters(line, invalid), kHelpTextWidth) << "line " << number << ": " << line;
        EXPECT_FALSE(invalid) << "line " << number << " is not UTF-8";
        // This limit is in bytes and the one above in characters: 75 characters of two bytes each
        // fit the window, yet take 150 bytes.
        EXPECT_LT(line.size(), menus::kHelpLineMax) << "line " << number;
        EXPECT_EQ(line.find_first_of("\t\r"), std::string::npos) << "line " << number;
    }
}

TEST(CompanionHelpText, BuiltInTextIsTheShippedFile) {
    const char* source = std::getenv("QD_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "QD_SOURCE_DIR is not set";
    std::ifstream in(fs::path(source) / "companions" / "quilldeck.hlp", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing inside EXPECT_TRUE keeps a failure down to this one message, where EXPECT_EQ would
    // print both texts in full.
    EXPECT_TRUE(file == HelpText()) << "the build embedded an old copy of companions/quilldeck.hlp";
}

TEST(CompanionText, UnknownExtensionsHaveNoText) {
    // The lookup wants the exact extension: with its dot, in lower case and without a trailing
    // blank.
    for (const char* extension : {".xyz", "", "hlp", ".HLP", ".hlp "}) {
        EXPECT_TRUE(frame::CompanionText(extension).empty()) << '"' << extension << '"';
    }
}

class CompanionInstallTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        settings_ = (dir_ / "quilldeck.set").string();
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(settings_, std::ios::binary) << "settings";
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    testsupport::TempDir temp_{"qd-companions"};
    // This refers to the path held by temp_, so temp_ must stay declared before it.
    const fs::path& dir_ = temp_.Path();
    std::string settings_;
};

TEST_F(CompanionInstallTest, WritesEveryMissingCompanionBesideTheSettings) {
    const int companions = static_cast<int>(frame::EmbeddedCompanions().size());
    // The result is the number of files written, which is why a second call below gives 0.
    EXPECT_EQ(frame::InstallMissingCompanions(settings_), companions);
    for (const frame::EmbeddedCompanion& companion : frame::EmbeddedCompanions()) {
        const fs::path path = frame::CompanionPath(settings_, companion.extension);
        EXPECT_EQ(path.parent_path(), dir_);
        EXPECT_TRUE(Read(path) == companion.text) << path;
    }
    EXPECT_TRUE(fs::exists(dir_ / "quilldeck.hlp"));
    EXPECT_EQ(frame::InstallMissingCompanions(settings_), 0);  // all there now
}

TEST_F(CompanionInstallTest, LeavesAnExistingHelpFileAlone) {
    const fs::path help = dir_ / "quilldeck.hlp";
    // One fewer than all, because the help file is already there when the install runs.
    const int others = static_cast<int>(frame::EmbeddedCompanions().size()) - 1;
    // The second round uses an empty file: it counts as present and must stay empty.
    for (const char* contents : {">500\nmy own panel help\n", ""}) {
        SCOPED_TRACE(contents);
        // Removes what the round before installed. Without this the second round would find every
        // companion in place and return 0 instead of others.
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path() != settings_) fs::remove(entry.path());
        }
        std::ofstream(help, std::ios::binary) << contents;
        EXPECT_EQ(frame::InstallMissingCompanions(settings_), others);
        EXPECT_EQ(Read(help), contents);
    }
    // A link the user put there counts as present even when it points nowhere.
    fs::remove(help);
    fs::create_symlink(dir_ / "elsewhere.hlp", help);
    frame::InstallMissingCompanions(settings_);
    EXPECT_TRUE(fs::is_symlink(help));
    // A write through the link would have created its target, so the missing target shows that the
    // link was not followed.
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere.hlp"));
}

TEST_F(CompanionInstallTest, AMissingDirectoryWritesNothing) {
    EXPECT_EQ(frame::InstallMissingCompanions((dir_ / "no" / "such" / "quilldeck.set").string()), 0);
    // Looks at the topmost missing directory, so a partly created path would be noticed as well.
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(CompanionInstallTest, InstalledHelpShowsThePanelTopic) {
    frame::InstallMissingCompanions(settings_);
    menus::SetHelpFile(frame::CompanionPath(settings_, ".hlp"));
    const std::vector<std::string> topic = TopicLines(500);
    // Stops the test when the topic is too short, since begin() + 19 would then lie past the end
    // of the vector.
    ASSERT_GT(topic.size(), 19u);  // the panel keys fill more than one page
    std::vector<std::string> page(topic.begin(), topic.begin() + 19);
    // Padding to the full 75 cells makes the comparison also cover the blanks to the right of each
    // text.
    for (std::string& line : page) line.resize(kHelpTextWidth, ' ');
    bool waited = false;
    // ShowHelp returns only after a key, so the checks and the ESC that ends it have to be queued
    // before the call. The waited flag proves that they ran; otherwise a help window that never
    // opened would pass.
    AtNextWait([&] {
        waited = true;
        EXPECT_NE(Dump().find("HELP 500"), std::string::npos) << Dump();
        EXPECT_TRUE(Shows(2, 3, page));
        EXPECT_TRUE(Shows(65, 24, {"Press any key !"}));
        Keys({input::ESC});
    });
    menus::ShowHelp(500);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(menus::InHelp());
}

}  // namespace
