// The text side of running commands: where a position of a command line stands for the shell
// (outside quotes, inside "...", inside '...'), names quoted for that place, a command list split
// at its separators, and the expansion of the placeholders. Nothing here runs or shows anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace exec {

inline constexpr std::size_t kCommandPartMax = 400;  // characters of one command of a list

enum class QuotePlace { Outside, Double, Single };

// A name written so that the shell reads it back unchanged as (part of) one word at that place.
std::string QuoteForPlace(std::string_view name, QuotePlace place);
// A file name as one word of its own outside quotes; a name that begins with "-" gets "./" so
// that no program takes it for an option.
std::string NameArgument(std::string_view name);

// The characters of a UTF-8 text (bytes that continue a sequence do not count).
std::size_t CharacterCount(std::string_view text);

// A command line cut at every ";" that stands outside quotes and not after a backslash; parts
// that hold only blanks are dropped.
std::vector<std::string> SplitCommandList(std::string_view line);

// What the placeholders insert.
struct Placeholders {
    std::string_view name;             // "%", and "%%" without its extension
    std::string_view firstDirectory;   // "%1"
    std::string_view secondDirectory;  // "%2"; empty: the name instead
    bool quote = true;                 // the name is quoted; false for text the user typed (the
                                       // directories are always quoted)
};

enum class ExpandResult {
    Done,
    PercentError1,  // an insertion reached the limit (the name has a ".")
    PercentError2,  // the same, the name without "."
    PercentError3,  // a single "%" reached the limit
    LongError1,     // the finished text is not shorter than the limit
};

// Replaces the placeholders of command in one pass (an inserted text is never looked at again):
// "%1", "%2", "%%" and "%" followed by any other character, which is kept. Without "%" and with
// appendName, a blank and the name are appended. On failure command keeps its old text. slot,
// when given, receives where the first "[ ]" of the command's own text stands in the result
// (npos when it has none): a "[ ]" inside an inserted name is no parameter slot.
inline constexpr std::string_view kParameterSlot = "[ ]";
ExpandResult ExpandPlaceholders(std::string& command, const Placeholders& values, std::size_t limit,
                                bool appendName, std::size_t* slot = nullptr);

// The design's messages of the results ("% ERROR 1" ...); empty for Done.
const char* ExpandMessage(ExpandResult result);

}  // namespace exec

namespace exec {

// A text the shell would read as one word, with its quotes and backslashes taken away: the path
// after "cd" or after the viewer and editor markers. Blanks outside quotes stay as they are.
std::string UnquoteWord(std::string_view text);

}  // namespace exec
