// Quoting, splitting and placeholder expansion of command lines for a POSIX shell.
#include "exec/command_text.hpp"

#include "frame/startup.hpp"

namespace exec {

namespace {

// Follows the quoting of a command line one character at a time.
class QuoteScanner {
  public:
    // The place in force for the next character, so it is read before that character is passed to
    // Take.
    QuotePlace Place() const { return place_; }
    // Takes the next character; true when it is an active separator candidate (outside quotes,
    // not after a backslash).
    bool Take(char c) {
        // The backslash covers exactly one character, whatever it is: the ";" in "\;" separates
        // nothing, and a quote after a backslash opens or closes nothing.
        if (escaped_) {
            escaped_ = false;
            return false;
        }
        switch (place_) {
            case QuotePlace::Outside:
                if (c == '\\') {
                    escaped_ = true;
                } else if (c == '\'') {
                    place_ = QuotePlace::Single;
                } else if (c == '"') {
                    place_ = QuotePlace::Double;
                } else {
                    return true;
                }
                return false;
            // Inside single quotes a backslash is an ordinary character, as in the shell, so only
            // the closing quote is looked for.
            case QuotePlace::Single:
                if (c == '\'') place_ = QuotePlace::Outside;
                return false;
            case QuotePlace::Double:
                if (c == '\\') {
                    escaped_ = true;
                } else if (c == '"') {
                    place_ = QuotePlace::Outside;
                }
                return false;
        }
        return false;
    }

  private:
    QuotePlace place_ = QuotePlace::Outside;
    bool escaped_ = false;
};

// Whether text appended to out begins a word of the command (after the quote that opened the place).
bool StartsWord(const std::string& out, QuotePlace place) {
    // With place Double, out ending in ` "` begins a word, because a blank stands before the
    // quote; out ending in `a"` does not, since the quote continues the word "a".
    std::size_t end = out.size();
    if (place != QuotePlace::Outside) {
        // Something other than the opening quote right before the end means the quoted part
        // already has content.
        if (end == 0 || out[end - 1] != (place == QuotePlace::Double ? '"' : '\'')) return false;
        --end;
    }
    return end == 0 || std::string_view(" \t;|&(<>").find(out[end - 1]) != std::string_view::npos;
}

// A relative name that begins with "-" would be read as an option: "./" keeps it a file name.
std::string AsFileName(std::string_view name) {
    // "-rf" becomes "./-rf", while "a-b" stays as it is.
    return !name.empty() && name.front() == '-' ? "./" + std::string(name) : std::string(name);
}

// Cuts at the last dot: "a.tar.gz" gives "a.tar".
std::string_view WithoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

// The result fits only the place it was made for, because each kind of quoting leaves other
// characters active. The quotes around the place belong to the command and are not added here.
std::string QuoteForPlace(std::string_view name, QuotePlace place) {
    std::string out;
    switch (place) {
        case QuotePlace::Outside:
            return frame::ShellArgument(name);
        case QuotePlace::Double:
            for (char c : name) {
                // These four keep their meaning for a shell inside double quotes, so "a$b" becomes
                // "a\$b"; everything else is literal there already.
                if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
                out += c;
            }
            return out;
        case QuotePlace::Single: {
            // Inside '…': the shell quoting without its outer quotes.
            const std::string quoted = frame::ShellQuote(name);
            // Relies on ShellQuote putting one quote at each end, for an empty name too; without
            // them this would cut characters off the name.
            return quoted.substr(1, quoted.size() - 2);
        }
    }
    return out;
}

std::string NameArgument(std::string_view name) { return QuoteForPlace(AsFileName(name), QuotePlace::Outside); }

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10: "é" is the two
// bytes C3 A9 and counts as one.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Splits at active semicolons only: "a;'b;c';;d" gives "a", "'b;c'" and "d". Parts of nothing but
// blanks are dropped, while blanks around the others stay.
std::vector<std::string> SplitCommandList(std::string_view line) {
    std::vector<std::string> parts;
    QuoteScanner scanner;
    std::string current;
    const auto finish = [&] {
        if (current.find_first_not_of(" \t") != std::string::npos) parts.push_back(current);
        current.clear();
    };
    for (char c : line) {
        // Take must come first in the condition: it has to see every character to follow the
        // quoting, and after a failed test for ";" it would be skipped.
        if (scanner.Take(c) && c == ';') {
            finish();
        } else {
            current += c;
        }
    }
    // The last part has no separator after it. With a quote left open, the rest of the line ends
    // up here as one part.
    finish();
    return parts;
}

// On any result but Done, neither command nor slot is written. The limit is exclusive and counts
// characters: with a limit of 10 the longest result has 9.
ExpandResult ExpandPlaceholders(std::string& command, const Placeholders& values, std::size_t limit,
                                bool appendName, std::size_t* slot) {
    const bool hasDot = values.name.find('.') != std::string_view::npos;
    std::size_t slotAt = std::string::npos;
    const auto done = [&] {
        if (slot) *slot = slotAt;
        return ExpandResult::Done;
    };
    // Without a "%" there is nothing to replace, and the offset found here stays right because a
    // name is only added at the end.
    if (command.find('%') == std::string::npos) {
        slotAt = command.find(kParameterSlot);
        if (!appendName) return CharacterCount(command) < limit ? done() : ExpandResult::LongError1;
        // The name follows a blank and so begins a word, which is why NameArgument can guard a
        // leading "-" without a look at the text before it.
        const std::string name = values.quote ? NameArgument(values.name) : std::string(values.name);
        std::string appended = command + " " + name;
        if (CharacterCount(appended) >= limit) return ExpandResult::LongError1;
        command = std::move(appended);
        return done();
    }
    std::string out;
    std::size_t length = 0;  // characters of out
    QuoteScanner scanner;
    // The panel directories are always the program's text; the name is typed text when quote is
    // off. A file name that begins a word goes in as a name, never as an option.
    const auto insert = [&](std::string_view text, QuotePlace place, ExpandResult overflow, bool quote, bool name) {
        // "cat %1" with the name "-n" gives "./-n", but in "x%1" the name continues a word and
        // must not get the "./" in its middle.
        const bool fileName = name && quote && StartsWord(out, place);
        const std::string quoted = quote ? QuoteForPlace(fileName ? AsFileName(text) : std::string(text), place)
                                         : std::string(text);
        const std::size_t added = CharacterCount(quoted);
        if (length + added >= limit) return overflow;
        out += quoted;
        length += added;
        return ExpandResult::Done;
    };
    // Shared by "%1", "%2" and "%%"; a single "%" that does not fit reports PercentError3 instead.
    const ExpandResult directoryError = hasDot ? ExpandResult::PercentError1 : ExpandResult::PercentError2;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c != '%') {
            // Only the command's own text is searched, and the first match counts; brackets in an
            // inserted name never become a slot. The offset is taken in out, since command's
            // positions shift with each insertion.
            if (slotAt == std::string::npos && command.compare(i, kParameterSlot.size(), kParameterSlot) == 0)
                slotAt = out.size();
            // Inserted text is not passed to the scanner: quoted for its place, it leaves the
            // quoting as it was.
            scanner.Take(c);
            out += c;
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++length;
            continue;
        }
        const QuotePlace place = scanner.Place();
        // A "%" at the very end has no next character and falls into the last case, which inserts
        // the whole name.
        const char next = i + 1 < command.size() ? command[i + 1] : '\0';
        ExpandResult result = ExpandResult::Done;
        if (next == '1' || next == '2') {
            const std::string_view directory = next == '1' ? values.firstDirectory : values.secondDirectory;
            // With no directory set, the file name itself goes in.
            result = directory.empty() ? insert(values.name, place, directoryError, values.quote, true)
                                       : insert(directory, place, directoryError, true, false);
            ++i;
        } else if (next == '%') {
            // Quoting aside, "cc -o %% %" with the name "main.c" becomes "cc -o main main.c".
            result = insert(WithoutExtension(values.name), place, directoryError, values.quote, true);
            ++i;
        } else {
            // The character after it is copied by the next round.
            result = insert(values.name, place, ExpandResult::PercentError3, values.quote, true);
        }
        if (result != ExpandResult::Done) return result;
    }
    // Plain characters are added above without a check, so the total is tested once more.
    if (length >= limit) return ExpandResult::LongError1;
    command = std::move(out);
    return done();
}

const char* ExpandMessage(ExpandResult result) {
    switch (result) {
        case ExpandResult::Done: return "";
        // These texts contain a "%", so callers show them through a "%s" format and not as the
        // format itself.
        case ExpandResult::PercentError1: return "% ERROR 1";
        case ExpandResult::PercentError2: return "% ERROR 2";
        case ExpandResult::PercentError3: return "% ERROR 3";
        case ExpandResult::LongError1: return "LNG ERROR 1";
    }
    return "";
}

}  // namespace exec

namespace exec {

// Undoes the shell quoting for commands the program carries out itself: "'a'\''b'" gives "a'b". It
// does not stop at a blank, so "my dir" comes back whole even without quotes.
std::string UnquoteWord(std::string_view text) {
    std::string out;
    QuotePlace place = QuotePlace::Outside;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (place) {
            case QuotePlace::Outside:
                // A backslash at the very end has nothing to escape and is kept.
                if (c == '\\' && i + 1 < text.size()) {
                    out += text[++i];
                } else if (c == '\'') {
                    place = QuotePlace::Single;
                } else if (c == '"') {
                    place = QuotePlace::Double;
                } else {
                    out += c;
                }
                break;
            case QuotePlace::Single:
                if (c == '\'') {
                    place = QuotePlace::Outside;
                } else {
                    out += c;
                }
                break;
            case QuotePlace::Double:
                // In double quotes a backslash is dropped only before the four characters
                // QuoteForPlace escapes; in "a\n" it stays part of the text.
                if (c == '\\' && i + 1 < text.size() && std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
                    out += text[++i];
                } else if (c == '"') {
                    place = QuotePlace::Outside;
                } else {
                    out += c;
                }
                break;
        }
    }
    return out;
}

}  // namespace exec
