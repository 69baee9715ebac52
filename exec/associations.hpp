// File-type associations: the preferences file beside the settings file, each line a mask of
// extensions and the command that opens such a file ("[QDVIEW]", "[QDEDIT]" or a command line with
// placeholders).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exec {

inline constexpr std::size_t kAssociationLineMax = 299;
inline constexpr std::size_t kAssociationLinesRead = 119;

struct Association {
    std::string pattern;  // lower case
    std::string command;  // may be empty
};

// The lines of a preferences file's text.
std::vector<Association> ParseAssociations(std::string_view text);
// The command of the first line whose mask matches the name's extension (the text after its
// last "."; empty when it has none).
std::optional<std::string> MatchAssociation(const std::vector<Association>& table, std::string_view name);

enum class LookUp { Found, NotFound, NoFile };
LookUp LookUpAssociation(std::string_view name, std::string& command);

}  // namespace exec
