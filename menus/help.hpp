// The help viewer: F1 shows the page of the current window's help topic, read from a plain-text
// help file in which a line ">" plus a number starts each topic.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace menus {

// Where the help texts are read from.
void SetHelpFile(std::string path);
const std::string& HelpFile();

// Set while the viewer runs; F1 pressed then only beeps.
bool InHelp();

// Shows one topic in the work window, paging with "Press any key !"; ESC at a pause ends at once.
// Does nothing while another help is showing.
void ShowHelp(int topic);
// The same over any stream of help text.
void ShowHelpText(std::istream& in, int topic);

// Sets the current window's help topic and restores the previous one (a single saved value).
void PushHelpTopic(int topic);
void PopHelpTopic();

// The help file format.
inline constexpr std::size_t kHelpLineMax = 199;  // longer lines are cut

struct HelpHeader {
    bool isHeader = false;  // the first non-blank character is ">"
    int topic = -1;         // the number after it; -1 when there is none
};
HelpHeader ParseHelpHeader(std::string_view line);

// Reads one line without its line end, cut to kHelpLineMax bytes on a character boundary; false
// at the end of the stream.
bool ReadHelpLine(std::istream& in, std::string& line);

// Calls show with every line of the topic until show returns false; returns whether the topic
// was found.
template <typename Show>
bool ForEachTopicLine(std::istream& in, int topic, Show&& show) {
    std::string line;
    bool found = false;
    while (ReadHelpLine(in, line)) {
        const HelpHeader header = ParseHelpHeader(line);
        if (found) {
            if (header.isHeader || !show(std::string_view(line))) break;
        } else if (header.isHeader && header.topic >= 0 && header.topic == topic) {
            found = true;
        }
    }
    return found;
}

// Tabs replaced by spaces up to the next multiple of 8 characters.
std::string ExpandTabs(std::string_view line);

}  // namespace menus
