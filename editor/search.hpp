// Finding text forward from the cursor, with one or every match replaced, the bracket matching
// the one under the cursor, and the word under the cursor.
#pragma once

#include <string>
#include <string_view>

namespace editor {

struct TextLine;

// The search state of the editor: its own copy of the search text (taken from the shared search
// text whenever the editor starts), the replacement and the two flags.
struct EditorSearch {
    std::string text;
    std::string replacement;
    int allMatches = 0;
    int ignoreCase = 1;
};
EditorSearch& Search();

// The search text shared with the text search form and the viewer (the viewer keeps it).
std::string& SharedSearchText();

struct SearchOutcome {
    TextLine* line = nullptr;  // where the cursor goes; none when nothing was found
    int column = 0;
    bool modified = false;
    int skipped = 0;  // matches left because the replaced line would pass the line limit
};

// Searches from the character after column in from, then each following line. With a replacement
// the match (every match with allMatches) is replaced.
SearchOutcome SearchText(TextLine* from, std::string_view text, bool ignoreCase, int column,
                         const std::string* replacement, bool allMatches);

// The partner of a bracket character, 0 for any other.
char BracketPartner(char ch);
// The line and column of the bracket matching the one at column, or none.
TextLine* MatchBracket(TextLine* line, int& column);

// The word around column: what lies between the delimiters on either side; empty on a delimiter.
std::string WordAtCursor(std::string_view text, int column);

}  // namespace editor
