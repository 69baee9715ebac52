// Reading the keyword colour file and tokenising a line into coloured segments.
#include "editor/syntax.hpp"

#include <algorithm>
#include <charconv>

#include "editor/text_buffer.hpp"
#include "frame/settings.hpp"
#include "platform/user_file.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"

namespace editor {

namespace {

// Bytes of a colour file line that are read; the rest of a longer line is ignored.
constexpr std::size_t kMaxLine = 199;
// Once the delimiter set has this size, further one-character keywords are still stored as
// keywords but no longer end words.
constexpr std::size_t kMaxDelimiters = 100;

// Changes only a to z, so the bytes of multi-byte characters pass through unharmed.
char Upper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
}

std::string UpperText(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = Upper(ch);
    return out;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// The extension of the name part of a file name, with its dot; empty without one.
std::string_view ExtensionOf(std::string_view fileName) {
    // The directory part is cut off first, so the dot in "/a.b/make" does not count and the result
    // is empty.
    const std::size_t slash = fileName.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// Only the extension is raised to upper case, so the entries of list must be in upper case
// already.
bool OneOf(std::string_view extension, std::initializer_list<std::string_view> list) {
    const std::string upper = UpperText(extension);
    return std::find(list.begin(), list.end(), upper) != list.end();
}

// A keyword line: the keyword up to a blank, TAB or ","; after the next "," the code.
bool ParseKeywordLine(std::string_view line, Keyword& keyword) {
    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) return false;
    std::size_t end = pos + 1;  // the first character belongs to the keyword, even a ","
    while (end < line.size() && !IsBlank(line[end]) && line[end] != ',') ++end;
    // A keyword that runs to the end of the line has no code, and the line is refused.
    if (end >= line.size()) return false;
    // Anything between the keyword and the comma is passed over: "while  ,2" gives "while" with
    // code 2.
    const std::size_t comma = line.find(',', end);
    if (comma == std::string_view::npos) return false;
    std::size_t number = comma + 1;
    while (number < line.size() && IsBlank(line[number])) ++number;
    int code = 0;
    const auto [ptr, error] = std::from_chars(line.data() + number, line.data() + line.size(), code);
    (void)ptr;
    // A code that is missing or not a number becomes 0, which still colours the word; the line is
    // not refused.
    if (error != std::errc()) code = 0;
    keyword.keyword = std::string(line.substr(pos, end - pos));
    // Only the low byte is kept, so 258 would become 2.
    keyword.colourCode = static_cast<std::uint8_t>(code & 0xFF);
    return true;
}

bool StartsWith(std::string_view text, std::size_t at, std::string_view word, bool ignoreCase) {
    // An empty word matches nowhere, so an unset marker or search text cannot hit at every
    // position.
    if (word.empty() || at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char a = text[at + i];
        const char b = word[i];
        if (ignoreCase ? Upper(a) != Upper(b) : a != b) return false;
    }
    return true;
}

std::uint8_t AttributeOf(int code, std::uint8_t base) {
    // The background half of the base attribute is kept and only the foreground changes: code 2 on
    // base 0x1F gives 0x1A.
    const std::uint8_t background = base & 0xF0;
    switch (code) {
        case 0:
            return background | 0x0D;
        case 1:
            return background | 0x0B;
        case 2:
            return background | 0x0A;
        case 3:
            return background | 0x0E;
        case 4:
            return background | 0x0F;
        case 5:
            return background | 0x0C;
        case kCodeSearch:
            // Search matches take a complete attribute of their own, background included.
            return screen::Colour(screen::ColourSlot::pulldown);
        case kCodeCommentOpen:
        case kCodeCommentClose:
            return base;
        default:
            // Codes not listed above look like code 3.
            return background | 0x0E;
    }
}

// Edits change lines: the cache of the comment state is valid for one generation of the text.
struct StateCache {
    // Holds the comment state at the start of one line. The pointer is only compared, and it
    // counts only while generation equals the present CommentGeneration.
    const TextLine* line = nullptr;
    int state = 0;
    unsigned generation = 0;
};
StateCache& Cache() {
    static StateCache cache;
    return cache;
}

}  // namespace

KeywordColours& Colours() {
    // The default delimiters are there from the start, so IsDelimiter works before a colour file
    // has been loaded.
    static KeywordColours colours{{}, std::string(kDefaultDelimiters), {}, {}, {}, false, false, 0};
    return colours;
}

void ParseKeywordColours(std::string_view text, std::string_view fileName, KeywordColours& colours) {
    // Starting from a fresh value keeps keywords and markers of the previous file type from
    // leaking into this one.
    colours = KeywordColours{};
    colours.delimiters = std::string(kDefaultDelimiters);
    const std::string_view extension = ExtensionOf(fileName);
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Files with CR LF line ends would otherwise carry the CR into the last field.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, kMaxLine);
        if (std::all_of(line.begin(), line.end(), IsBlank)) continue;
        if (!inSection) {
            // Until the right section is found, only lines that begin with "F>" matter.
            if (line.size() < 2 || line[0] != 'F' || line[1] != '>') continue;
            if (extension.empty()) break;
            std::size_t list = 2;
            while (list < line.size() && IsBlank(line[list])) ++list;
            const std::string upperList = UpperText(line.substr(list));
            // This is a search within the list, not a compare of whole entries: for "x.c" the
            // letter C is looked for, and a list with ".CPP" matches as well. The first matching
            // section is used, so the order of sections matters. A bare dot as extension matches
            // none.
            if (extension.size() > 1 && upperList.find(UpperText(extension.substr(1))) != std::string::npos) {
                inSection = true;
            }
            continue;
        }
        const std::size_t header = line.find("F>");
        // The next header ends the section; "F>" is recognised anywhere in the line here, not only
        // at its start.
        if (header != std::string_view::npos) break;
        if (static_cast<int>(colours.keywords.size()) >= kMaxKeywords) {
            // Counted so that LoadKeywordColours can report the limit; the keywords read so far
            // stay in use.
            ++colours.refused;
            continue;
        }
        Keyword keyword;
        if (!ParseKeywordLine(line, keyword)) continue;
        // One-character keywords also end words, so a keyword directly before such a sign is still
        // recognised.
        if (keyword.keyword.size() == 1 && colours.delimiters.size() < kMaxDelimiters) {
            colours.delimiters += keyword.keyword;
        }
        // Markers are remembered here and also stored as keywords, because LineAttributes finds
        // openers through the keyword list. When a code occurs twice, the later line sets the
        // marker.
        if (keyword.colourCode == kCodeCommentOpen) colours.commentOpen = keyword.keyword;
        if (keyword.colourCode == kCodeLineComment) colours.lineCommentOpen = keyword.keyword;
        if (keyword.colourCode == kCodeCommentClose) colours.commentClose = keyword.keyword;
        colours.keywords.push_back(std::move(keyword));
    }
    // Carrying the comment state from line to line needs both markers as well as a C or C++
    // extension. The functions that search for the markers rely on them not being empty then.
    colours.commentTracking = OneOf(extension, {".C", ".H", ".HPP", ".HXX", ".CPP", ".CXX"}) &&
                              !colours.commentOpen.empty() && !colours.commentClose.empty();
    colours.keywordsIgnoreCase = OneOf(extension, {".BAT", ".CMD", ".SYS"});
}

std::string KeywordColourPath() {
    return frame::CompanionPath(".COL");
}

void LoadKeywordColours(std::string_view fileName) {
    std::string text;
    // Without a readable colour file the parse runs on empty text and leaves the default
    // delimiters and no keywords.
    if (platform::ReadUserFile(KeywordColourPath(), text) != platform::ReadResult::Ok) text.clear();
    ParseKeywordColours(text, fileName, Colours());
    // The cached state was worked out with the previous markers and would be wrong under the new
    // ones.
    Cache() = StateCache{};
    if (Colours().refused > 0) screen::MessageBox("Maximum %d Keywords", kMaxKeywords);
}

void ReleaseKeywordColours() {
    // Parsing nothing brings back the defaults, so the colours stay usable after the release.
    ParseKeywordColours({}, {}, Colours());
    Cache() = StateCache{};
}

bool IsDelimiter(char ch) {
    return Colours().delimiters.find(ch) != std::string::npos;
}

void UpdateCommentFlags(TextLine& line) {
    const KeywordColours& c = Colours();
    const std::string_view text = Text(line);
    // Without configured markers the C ones are used, so the flags are set for file types that
    // define no comments too.
    const std::string_view open = c.commentOpen.empty() ? std::string_view("/*") : c.commentOpen;
    const std::string_view close = c.commentClose.empty() ? std::string_view("*/") : c.commentClose;
    SetCommentFlags(line, (text.find(open) != std::string_view::npos ? kLineCommentOpen : 0) |
                              (text.find(close) != std::string_view::npos ? kLineCommentClose : 0));
}

namespace {

// The state a line leaves below it, as the upward walk reads it: the text after its last closer
// decides with an opener (1 unless a line comment starts before it), else a closer gives 0; -1
// for a line without markers.
int StateLeftBy(std::string_view text) {
    const KeywordColours& c = Colours();
    const std::size_t last = text.rfind(c.commentClose);
    const bool closer = last != std::string_view::npos;
    if (closer) text = text.substr(last + c.commentClose.size());
    const std::size_t open = text.find(c.commentOpen);
    if (open != std::string_view::npos) {
        const std::size_t lineComment =
            c.lineCommentOpen.empty() ? std::string_view::npos : text.find(c.lineCommentOpen);
        return lineComment == std::string_view::npos || open < lineComment ? 1 : 0;
    }
    return closer ? 0 : -1;
}

}  // namespace

int CommentStateAbove(const TextLine* line) {
    const KeywordColours& c = Colours();
    // With no marker line in the text no comment can be open, and the walk is saved.
    if (!c.commentTracking || !line || MarkerLines() == 0) return 0;
    StateCache& cache = Cache();
    const unsigned generation = CommentGeneration();
    // Asking again for the same line of unchanged text costs nothing.
    if (cache.generation == generation && cache.line == line) return cache.state;
    int state = 0;
    // Walks up to the nearest line that decides the state; the top line, which has no predecessor,
    // ends the walk with 0.
    for (const TextLine* at = line->prev; at && at->prev; at = at->prev) {
        // A cached line without markers hands on the state it started with, so that state also
        // holds below it. Painting a window downwards therefore needs about one step for each
        // plain line instead of a walk to the last marker.
        if (cache.generation == generation && cache.line == at &&
            !(at->lineFlags & (kLineCommentOpen | kLineCommentClose))) {
            state = cache.state;
            break;
        }
        // The flags let lines without markers be passed without searching their text.
        if (!(at->lineFlags & (kLineCommentOpen | kLineCommentClose)) || at->length == 0) continue;
        const int left = StateLeftBy(Text(*at));
        if (left >= 0) {
            state = left;
            break;
        }
    }
    // Stored even when the walk found nothing, so that the next line down can stop here.
    cache = StateCache{line, state, generation};
    return state;
}

int CommentStateAtEnd(std::string_view text) {
    const KeywordColours& c = Colours();
    if (!c.commentTracking) return 0;
    // The line of the last marker is the first one the upward walk would stop at.
    const std::size_t open = text.rfind(c.commentOpen);
    const std::size_t close = text.rfind(c.commentClose);
    std::size_t marker = open;
    // The marker further back in the text wins, whether it opens or closes.
    if (marker == std::string_view::npos || (close != std::string_view::npos && close > marker)) marker = close;
    if (marker == std::string_view::npos) return 0;
    const std::size_t lineEnd = text.find_first_of("\r\n", marker);
    const std::size_t before = text.find_last_of("\r\n", marker);
    const std::size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
    const std::string_view line =
        text.substr(lineStart, (lineEnd == std::string_view::npos ? text.size() : lineEnd) - lineStart);
    return std::max(StateLeftBy(line), 0);
}

std::vector<std::uint8_t> LineAttributes(std::string_view text, std::uint8_t baseAttr, int& inComment,
                                         std::string_view search, bool searchIgnoreCase) {
    const KeywordColours& c = Colours();
    // One attribute for each byte, so the painter can look a character up by the position of its
    // first byte.
    std::vector<std::uint8_t> attrs(text.size(), baseAttr);
    const auto colour = [&](std::size_t from, std::size_t to, int code) {
        // Inside a comment everything but a search match keeps the base attribute.
        const std::uint8_t attr = inComment && code != kCodeSearch ? baseAttr : AttributeOf(code, baseAttr);
        std::fill(attrs.begin() + static_cast<std::ptrdiff_t>(from),
                  attrs.begin() + static_cast<std::ptrdiff_t>(std::min(to, text.size())), attr);
    };
    const auto searchAt = [&](std::size_t at) { return StartsWith(text, at, search, searchIgnoreCase); };
    const auto nextSearch = [&](std::size_t from) {
        // The text length stands for "no match", which lets the callers use the result directly as
        // a bound.
        if (search.empty()) return text.size();
        for (std::size_t at = from; at < text.size(); ++at) {
            if (searchAt(at)) return at;
        }
        return text.size();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // Blanks are passed over quickly, unless the search text itself begins with a blank and
        // matches here.
        if (text[i] == ' ' && !(search.starts_with(' ') && searchAt(i))) {
            ++i;
            continue;
        }
        // Tested before comments and keywords, so a match shows in its colour inside a comment and
        // over a keyword.
        if (!search.empty() && searchAt(i)) {
            colour(i, i + search.size(), kCodeSearch);
            i += search.size();
            continue;
        }
        if (inComment) {
            const std::size_t close =
                c.commentClose.empty() ? std::string_view::npos : text.find(c.commentClose, i);
            if (close == std::string_view::npos) {
                // The comment runs past this line: jump to the next match or to the end. The i + 1
                // makes sure the loop moves on.
                i = std::max(nextSearch(i), i + 1);
                continue;
            }
            const std::size_t end = std::min(close + 2, text.size());
            const std::size_t match = nextSearch(i);
            // A match that begins before the comment ends is coloured first; inComment stays set
            // and the closer is looked for again behind the match.
            if (match < end) {
                i = match;
                continue;
            }
            i = end;
            inComment = 0;
            continue;
        }
        const Keyword* found = nullptr;
        for (const Keyword& k : c.keywords) {
            if (!StartsWith(text, i, k.keyword, c.keywordsIgnoreCase)) continue;
            const std::size_t after = i + k.keyword.size();
            // Single signs and comment openers count wherever they stand. Other keywords need a
            // delimiter or the end of the text behind them, so "int" is not coloured in "integer".
            const bool free =
                k.keyword.size() == 1 || k.colourCode == kCodeCommentOpen || k.colourCode == kCodeLineComment;
            if (free || after >= text.size() || IsDelimiter(text[after])) {
                found = &k;
                break;
            }
        }
        if (found) {
            // The opener is not coloured and sets the state even without commentTracking, so
            // comments within one line are still recognised.
            if (found->keyword == c.commentOpen) {
                inComment = 1;
                i += found->keyword.size();
                continue;
            }
            if (!c.lineCommentOpen.empty() && found->keyword == c.lineCommentOpen) {
                // The rest of the line is comment text, apart from search matches.
                for (std::size_t at = nextSearch(i); at < text.size(); at = nextSearch(at + search.size())) {
                    colour(at, at + search.size(), kCodeSearch);
                }
                break;
            }
            colour(i, i + found->keyword.size(), found->colourCode);
            i += found->keyword.size();
            continue;
        }
        // A delimiter is one step. Any other byte starts a word that is skipped to its end, or to
        // a search match inside it, so a keyword is not tried in the middle: "print" does not show
        // "int".
        if (IsDelimiter(text[i])) {
            ++i;
            continue;
        }
        while (i < text.size() && !IsDelimiter(text[i]) && !(!search.empty() && searchAt(i))) ++i;
    }
    return attrs;
}

// Runs the painter's own tokeniser and drops the colours, so the state follows the same rules. The
// search text is left empty, because a match would be stepped over as a whole, with any marker in
// it.
int CommentStateAfter(std::string_view text, int state) {
    int inComment = state;
    (void)LineAttributes(text, 0, inComment, {}, false);
    return inComment;
}

}  // namespace editor
