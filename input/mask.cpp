// The mask matchers work on characters, not bytes, so that "?" stands for one character of a
// UTF-8 name; a byte outside valid UTF-8 counts as one character of its own.
#include "input/mask.hpp"

#include <string>
#include <vector>

#include "input/line_editor.hpp"

namespace input {

namespace {

using Text = std::u32string_view;

// The bracket expression at pattern[at] against ch. Returns false when the "[" opens no complete
// expression (it is then an ordinary character); otherwise sets matched and the index after "]".
bool MatchBracket(Text pattern, std::size_t at, char32_t ch, bool& matched, std::size_t& next) {
    // matched and next are written only when the closing bracket is found, so the caller must not
    // use them after a false result.
    std::size_t i = at + 1;
    bool negate = false;
    if (i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^')) {
        negate = true;
        ++i;
    }
    // Reads one member and moves past it. A backslash makes the next character plain, so "\]" can
    // be a member without closing the expression.
    auto member = [&](std::size_t& j) {
        if (pattern[j] == U'\\' && j + 1 < pattern.size()) ++j;
        return pattern[j++];
    };
    bool found = false;
    bool first = true;
    // A "]" in first place, also after the negation sign, is a member: "[]a]" matches "]" or "a".
    while (i < pattern.size() && (first || pattern[i] != U']')) {
        first = false;
        const char32_t low = member(i);
        // A "-" forms a range only with something other than "]" after it: "[a-c]" matches "b",
        // while "[a-]" matches "a" or "-". A range written backwards, such as "[c-a]", matches
        // nothing.
        if (i + 1 < pattern.size() && pattern[i] == U'-' && pattern[i + 1] != U']') {
            ++i;
            const char32_t high = member(i);
            if (low <= ch && ch <= high) found = true;
        } else if (low == ch) {
            found = true;
        }
    }
    if (i >= pattern.size()) return false;
    matched = found != negate;
    next = i + 1;
    return true;
}

// Walks both strings without recursion, falling back to the last "*" on a mismatch. Remembering
// one star is enough, because an earlier star has already taken the shortest text that works and
// leaves the most for the rest. With period set, a leading dot in the text must be matched by a
// literal dot.
bool Match(Text pattern, Text text, bool period) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starP = Text::npos;  // the last "*" seen, and where its run of text starts
    std::size_t starT = 0;
    const bool hiddenStart = period && !text.empty() && text[0] == U'.';
    while (t < text.size()) {
        bool step = false;
        if (p < pattern.size()) {
            const char32_t pc = pattern[p];
            const char32_t ch = text[t];
            const bool wildOk = !(hiddenStart && t == 0);
            if (pc == U'*') {
                // The star first takes no text at all. For "*ab" on "aab" the attempt at position
                // 0 fails on the second "a", then the star takes one character and the attempt at
                // position 1 succeeds.
                starP = p++;
                starT = t;
                continue;
            }
            if (pc == U'?') {
                step = wildOk;
                if (step) ++p;
            } else if (pc == U'[') {
                bool matched = false;
                std::size_t next = 0;
                if (MatchBracket(pattern, p, ch, matched, next)) {
                    step = matched && wildOk;
                    if (step) p = next;
                } else {
                    // An unclosed "[" stands for itself, so "[ab" matches the text "[ab".
                    step = ch == U'[';
                    if (step) ++p;
                }
            } else {
                char32_t literal = pc;
                std::size_t length = 1;
                // A backslash as the last character of the pattern has nothing to escape and
                // matches itself.
                if (pc == U'\\' && p + 1 < pattern.size()) {
                    literal = pattern[p + 1];
                    length = 2;
                }
                step = literal == ch;
                if (step) p += length;
            }
        }
        if (step) {
            ++t;
            continue;
        }
        // Let the last "*" take one more character, never the leading dot of a hidden name.
        if (starP == Text::npos || (hiddenStart && starT == 0)) return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    // The text is used up, so what is left of the pattern may consist only of stars: "a*" matches
    // "a", but "a?" does not.
    return p == pattern.size();
}

// No extension: no dot at all, or a dot as the last character.
bool WithoutExtension(Text name) {
    // The first dot counts: "name." has no extension, while ".profile" and "a.b." have one.
    const std::size_t dot = name.find(U'.');
    return dot == Text::npos || dot == name.size() - 1;
}

bool MaskMatches(Text mask, Text name) {
    // Taken literally this mask would demand a dot; here it also matches names without one.
    if (mask == U"*.*") return true;
    if (mask == U"*.") return WithoutExtension(name);
    if (!mask.empty() && mask.back() == U'.') {
        // The final dot is a condition, not text to match: "read*." matches "readme" but not
        // "readme.txt".
        return WithoutExtension(name) && Match(mask.substr(0, mask.size() - 1), name, false);
    }
    return Match(mask, name, false);
}

// Masks and name must be folded alike. The folding reaches into brackets too, so "[A-Z]" becomes
// "[a-z]" and still fits the folded name.
std::u32string Prepare(std::string_view text, bool caseSensitive) {
    std::u32string out = DecodeEditText(text);
    if (!caseSensitive) {
        for (char32_t& ch : out) ch = LowerChar(ch);
    }
    return out;
}

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view text, bool period) {
    return Match(DecodeEditText(pattern), DecodeEditText(text), period);
}

bool MatchMask(std::string_view mask, std::string_view name) {
    return MaskMatches(DecodeEditText(mask), DecodeEditText(name));
}

// The masks are separated by ";", and a leading "<" marks an exclusion. The list holds views into
// all, which therefore must stay alive and unchanged to the end.
bool MatchMasks(std::string_view masks, std::string_view name, bool caseSensitive) {
    const std::u32string all = Prepare(masks, caseSensitive);
    const std::u32string target = Prepare(name, caseSensitive);
    std::vector<Text> list;
    bool exclusions = false;
    for (std::size_t start = 0;;) {
        const std::size_t end = all.find(U';', start);
        const Text mask =
            Text(all).substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
        // Empty pieces are dropped, so "*.c;;*.h" and a trailing ";" add no mask.
        if (!mask.empty()) {
            list.push_back(mask);
            if (mask[0] == U'<') exclusions = true;
        }
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    // With no mask left, the empty mask decides, and that matches just an empty name.
    if (list.empty()) return MaskMatches(Text(), target);
    auto matches = [&](Text mask) { return MaskMatches(mask[0] == U'<' ? mask.substr(1) : mask, target); };
    // A lone exclusion selects everything it does not match: "<*.o" gives true for "a.c" and false
    // for "a.o".
    if (list.size() == 1) return matches(list[0]) != (list[0][0] == U'<');
    if (!exclusions) {
        for (Text mask : list) {
            if (matches(mask)) return true;
        }
        return false;
    }
    bool result = false;
    for (Text mask : list) {
        const bool exclusion = mask[0] == U'<';
        const bool hit = matches(mask);
        // An exclusion that matches settles the result at once, even when an earlier mask has
        // already accepted the name, so the order of the masks does not matter here.
        if (exclusion && hit) return false;
        if (hit || exclusion) result = true;
    }
    return result;
}

}  // namespace input
