// Searching compares the lines in place, folding case while it compares, so no line is copied;
// columns are characters, a byte outside valid UTF-8 counting as one.
#include "editor/search.hpp"

#include <cstring>

#include "editor/syntax.hpp"
#include "editor/text_buffer.hpp"
#include "input/line_editor.hpp"
#include "platform/text.hpp"
#include "viewer/search.hpp"

namespace editor {

namespace {

// Raw bytes map into the surrogate range, 0x80 to 0xDD00 and 0xFF to 0xDD7F. Valid UTF-8 never
// yields those values, so a raw byte cannot compare equal to a real character.
constexpr char32_t kRawBase = 0xDC80;

char32_t NextChar(std::string_view text, std::size_t& pos) {
    // Decoding moves pos, so the start is kept to fetch the raw byte when the sequence is invalid.
    const std::size_t at = pos;
    bool invalid = false;
    const char32_t ch = platform::DecodeUtf8(text, pos, &invalid);
    return invalid ? kRawBase + static_cast<unsigned char>(text[at]) : ch;
}

// Uses the same NextChar and UpperChar as MatchesFolded applies to the line, so that both sides of
// the compare are folded alike.
std::u32string Folded(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) out.push_back(input::UpperChar(NextChar(text, pos)));
    return out;
}

int CharOfByte(std::string_view text, std::size_t byte) {
    return CharCount(text.substr(0, byte));
}

// Whether the folded pattern matches text at byte pos; end receives the byte after the match.
bool MatchesFolded(std::string_view text, std::size_t pos, std::u32string_view pattern, std::size_t& end) {
    // The pattern must already be folded; only the text is folded here. pos is a copy, and end is
    // written only after the whole pattern has matched, so a failed try leaves the caller's values
    // alone.
    for (char32_t want : pattern) {
        if (pos >= text.size() || input::UpperChar(NextChar(text, pos)) != want) return false;
    }
    end = pos;
    return true;
}

// The first match at or after byte from: its start and end bytes.
bool Find(std::string_view text, std::size_t from, std::string_view pattern, const std::u32string& folded,
          bool ignoreCase, std::size_t& start, std::size_t& end) {
    if (!ignoreCase) {
        // With case respected, plain byte comparison is enough, and the match is as long as the
        // pattern. With folding, the matched bytes can differ in length from the pattern, hence
        // the separate end.
        const std::size_t at = text.find(pattern, from);
        if (at == std::string_view::npos) return false;
        start = at;
        end = at + pattern.size();
        return true;
    }
    // An ASCII first character is looked for in both cases byte by byte before the full compare.
    const char32_t first = folded.front();
    const bool ascii = first < 0x80;
    // The first character is already in upper case after Folded, so only its lower form has to be
    // worked out.
    const char lower = ascii ? static_cast<char>(input::LowerChar(first)) : 0;
    const char upper = ascii ? static_cast<char>(first) : 0;
    for (std::size_t pos = from; pos < text.size();) {
        if (ascii) {
            while (pos < text.size() && text[pos] != lower && text[pos] != upper) ++pos;
            if (pos >= text.size()) return false;
        }
        if (MatchesFolded(text, pos, folded, end)) {
            start = pos;
            return true;
        }
        // An ASCII candidate is one byte long, so one step reaches the next character. Otherwise a
        // whole character is skipped, which keeps pos off the middle of a sequence.
        if (ascii) {
            ++pos;
        } else {
            (void)NextChar(text, pos);
        }
    }
    return false;
}

// Text and comment flags have to change together: CommentStateAbove skips lines by their flags and
// would miss a marker that a replacement brought in.
void Store(TextLine& line, const std::string& text) {
    SetText(line, text);
    UpdateCommentFlags(line);
}

}  // namespace

EditorSearch& Search() {
    // One state for the whole program; the line painter also reads its text and ignoreCase to
    // colour the matches.
    static EditorSearch search;
    return search;
}

std::string& SharedSearchText() {
    return viewer::SharedSearch().text;
}

SearchOutcome SearchText(TextLine* from, std::string_view text, bool ignoreCase, int column,
                         const std::string* replacement, bool allMatches) {
    SearchOutcome outcome;
    // Find reads the first character of the folded pattern, so an empty pattern must not get past
    // here.
    if (text.empty() || !from) return outcome;
    const std::u32string folded = ignoreCase ? Folded(text) : std::u32string();
    // An empty replacement counts as none: the call then only finds and deletes nothing.
    const bool replacing = replacement && !replacement->empty();
    TextLine* line = from;
    std::size_t at = 0;
    if (line->prev) {
        // Starting one character on lets a repeated search leave the match under the cursor: in
        // "aa" with the cursor at column 0, "a" is found at column 1.
        at = ByteOfChar(Text(*line), column + 1);
    } else {
        line = line->next;  // the top line holds no text
    }
    for (; line; line = line->next, at = 0) {
        for (;;) {
            // Fetched again in each round, because Store gives the line a new text.
            const std::string_view lineText = Text(*line);
            std::size_t start = 0;
            std::size_t end = 0;
            if (at > lineText.size() || !Find(lineText, at, text, folded, ignoreCase, start, end)) break;
            if (!replacing) {
                outcome.line = line;
                outcome.column = CharOfByte(lineText, start);
                return outcome;
            }
            // The new text is built in its own string, since lineText still looks into the line
            // being replaced.
            std::string changed(lineText.substr(0, start));
            changed += *replacement;
            const std::size_t after = changed.size();
            changed += lineText.substr(end);
            // The limit counts characters, not bytes.
            if (CharCount(changed) > kMaxLineLength) {
                // The line limit holds: this match stays, the search goes on after it.
                ++outcome.skipped;
                at = end > start ? end : start + 1;
                continue;
            }
            Store(*line, changed);
            outcome.modified = true;
            outcome.column = CharOfByte(changed, start);
            if (!allMatches) {
                outcome.line = line;
                return outcome;
            }
            // When every match is replaced, the line reported is the one the search started from.
            outcome.line = from;
            // Going on behind the inserted text keeps a replacement that contains the pattern from
            // being searched again. Replacing "a" by "aa" in "a" goes on at byte 2 and ends.
            at = after;
        }
    }
    return outcome;
}

namespace {
// The opening bracket comes first in each pair; MatchBracket takes its direction from that.
constexpr char kPairs[][2] = {{'(', ')'}, {'{', '}'}, {'[', ']'}};
}  // namespace

char BracketPartner(char ch) {
    for (const auto& pair : kPairs) {
        if (ch == pair[0]) return pair[1];
        if (ch == pair[1]) return pair[0];
    }
    return 0;
}

TextLine* MatchBracket(TextLine* line, int& column) {
    const std::string_view text = Text(*line);
    const std::size_t here = ByteOfChar(text, column);
    // The line without a predecessor is the top line, which holds no text. column is changed only
    // when a partner is found.
    if (here >= text.size() || !line->prev) return nullptr;
    const char ch = text[here];
    char partner = 0;
    bool forward = true;
    for (const auto& pair : kPairs) {
        if (ch == pair[0]) partner = pair[1];
        if (ch == pair[1]) {
            partner = pair[0];
            forward = false;
        }
    }
    if (!partner) return nullptr;
    // Brackets are ASCII, which never occurs inside a multi-byte character: bytes can be scanned.
    int depth = 0;
    // The scan starts on the bracket itself, which brings depth to 1. In "(a(b))" from byte 0 it
    // goes 1, 2, 1 and reaches 0 at byte 5, the partner.
    std::size_t pos = here;
    for (TextLine* at = line; at && at->prev;) {
        const std::string_view t = Text(*at);
        if (forward) {
            for (; pos < t.size(); ++pos) {
                depth += t[pos] == ch ? 1 : t[pos] == partner ? -1 : 0;
                if (depth == 0) {
                    column = CharOfByte(t, pos);
                    return at;
                }
            }
            at = at->next;
            pos = 0;
        } else {
            // The index is unsigned, so it is tested before it is lowered: the first byte seen is
            // pos, the last is 0, and it cannot wrap.
            for (std::size_t i = pos + 1; i-- > 0;) {
                // Coming from the line below, pos is the length of the text, one past its last
                // byte, and is passed over. An empty line is skipped the same way.
                if (i >= t.size()) continue;
                depth += t[i] == ch ? 1 : t[i] == partner ? -1 : 0;
                if (depth == 0) {
                    column = CharOfByte(t, i);
                    return at;
                }
            }
            at = at->prev;
            pos = at ? Text(*at).size() : 0;
        }
    }
    return nullptr;
}

std::string WordAtCursor(std::string_view text, int column) {
    const std::size_t here = ByteOfChar(text, column);
    // The delimiters come from the loaded keyword colours, so the same text can give different
    // words for different file types.
    if (here >= text.size() || IsDelimiter(text[here])) return {};
    std::size_t first = here;
    while (first > 0 && !IsDelimiter(text[first - 1])) --first;
    std::size_t last = here;
    while (last < text.size() && !IsDelimiter(text[last])) ++last;
    return std::string(text.substr(first, last - first));
}

}  // namespace editor
