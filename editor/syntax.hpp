// Keyword colouring: the keyword colour file gives, for the extensions of a section, keywords and
// their colour codes, the block and line comment markers, and one-character delimiters. The
// painter colours keywords and the search text, and follows block comments across lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

struct TextLine;

inline constexpr int kMaxKeywords = 300;
inline constexpr int kCodeSearch = 10;
inline constexpr int kCodeCommentOpen = 20;
inline constexpr int kCodeLineComment = 21;
inline constexpr int kCodeCommentClose = 22;

struct Keyword {
    std::string keyword;
    std::uint8_t colourCode = 0;
};

struct KeywordColours {
    std::vector<Keyword> keywords;  // in file order, at most kMaxKeywords
    std::string delimiters;
    std::string commentOpen;
    std::string lineCommentOpen;
    std::string commentClose;
    bool commentTracking = false;
    bool keywordsIgnoreCase = false;
    int refused = 0;  // keyword lines beyond the limit
};
KeywordColours& Colours();

inline constexpr std::string_view kDefaultDelimiters = "{}()[]; ,*<>=|';?%";

// Reads the keyword colour file's text for a file of this name into the table.
void ParseKeywordColours(std::string_view text, std::string_view fileName, KeywordColours& colours);
// Reads the keyword colour file beside the settings file for this file name; "Maximum %d Keywords"
// when lines were refused.
void LoadKeywordColours(std::string_view fileName);
void ReleaseKeywordColours();
// The keyword colour file's path.
std::string KeywordColourPath();

bool IsDelimiter(char ch);
// Sets the comment bits of a line's flags from its text.
void UpdateCommentFlags(TextLine& line);
// The block-comment state at the start of a line (0 or 1), from the lines above it.
int CommentStateAbove(const TextLine* line);
// The block-comment state after text of several lines (what lies above a viewer's first row), by
// the same rule, read from the last comment marker in it.
int CommentStateAtEnd(std::string_view text);
// The state at the end of text when it starts in state.
int CommentStateAfter(std::string_view text, int state);

// The attribute of every byte of text painted from comment state inComment, which is carried on
// to the end of the line. search is the text to highlight (empty for none).
std::vector<std::uint8_t> LineAttributes(std::string_view text, std::uint8_t baseAttr, int& inComment,
                                         std::string_view search, bool searchIgnoreCase);

}  // namespace editor
