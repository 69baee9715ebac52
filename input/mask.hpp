// File masks: shell wildcards ("*", "?", "[a-z]", "\" escapes) and the mask rules of names
// ("*.*" matches every name, "*." names without extension), lists of masks separated by ";" with
// "<" marking an exclusion.
#pragma once

#include <string_view>

namespace input {

// Wildcard matching of a whole text; with period set a leading "." of the text is matched only by
// a literal dot.
bool MatchPattern(std::string_view pattern, std::string_view text, bool period);
// One mask against a name.
bool MatchMask(std::string_view mask, std::string_view name);
// A ";"-separated list of masks against a name; names and masks compare in lower case unless
// caseSensitive is set.
bool MatchMasks(std::string_view masks, std::string_view name, bool caseSensitive);

}  // namespace input
