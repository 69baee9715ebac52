// Quoting, splitting and placeholder expansion of command lines for a POSIX shell.
#include "exec/command_text.hpp"

#include "frame/startup.hpp"

namespace exec {

namespace {

// Follows the quoting of a command line one character at a time.
class QuoteScanner {
  public:
    QuotePlace Place() const { return place_; }
    // Takes the next character; true when it is an active separator candidate (outside quotes,
    // not after a backslash).
    bool Take(char c) {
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

std::string_view WithoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string QuoteForPlace(std::string_view name, QuotePlace place) {
    std::string out;
    switch (place) {
        case QuotePlace::Outside:
            return frame::ShellArgument(name);
        case QuotePlace::Double:
            for (char c : name) {
                if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
                out += c;
            }
            return out;
        case QuotePlace::Single: {
            // Inside '…': the shell quoting without its outer quotes.
            const std::string quoted = frame::ShellQuote(name);
            return quoted.substr(1, quoted.size() - 2);
        }
    }
    return out;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::vector<std::string> SplitCommandList(std::string_view line) {
    std::vector<std::string> parts;
    QuoteScanner scanner;
    std::string current;
    const auto finish = [&] {
        if (current.find_first_not_of(" \t") != std::string::npos) parts.push_back(current);
        current.clear();
    };
    for (char c : line) {
        if (scanner.Take(c) && c == ';') {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return parts;
}

ExpandResult ExpandPlaceholders(std::string& command, const Placeholders& values, std::size_t limit,
                                bool appendName) {
    const bool hasDot = values.name.find('.') != std::string_view::npos;
    if (command.find('%') == std::string::npos) {
        if (!appendName) return CharacterCount(command) < limit ? ExpandResult::Done : ExpandResult::LongError1;
        const std::string name = values.quote ? QuoteForPlace(values.name, QuotePlace::Outside) : std::string(values.name);
        std::string appended = command + " " + name;
        if (CharacterCount(appended) >= limit) return ExpandResult::LongError1;
        command = std::move(appended);
        return ExpandResult::Done;
    }
    std::string out;
    std::size_t length = 0;  // characters of out
    QuoteScanner scanner;
    // The panel directories are always the program's text; the name is typed text when quote is off.
    const auto insert = [&](std::string_view text, QuotePlace place, ExpandResult overflow, bool quote) {
        const std::string quoted = quote ? QuoteForPlace(text, place) : std::string(text);
        const std::size_t added = CharacterCount(quoted);
        if (length + added >= limit) return overflow;
        out += quoted;
        length += added;
        return ExpandResult::Done;
    };
    const ExpandResult directoryError = hasDot ? ExpandResult::PercentError1 : ExpandResult::PercentError2;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c != '%') {
            scanner.Take(c);
            out += c;
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++length;
            continue;
        }
        const QuotePlace place = scanner.Place();
        const char next = i + 1 < command.size() ? command[i + 1] : '\0';
        ExpandResult result = ExpandResult::Done;
        if (next == '1' || next == '2') {
            const std::string_view directory = next == '1' ? values.firstDirectory : values.secondDirectory;
            result = directory.empty() ? insert(values.name, place, directoryError, values.quote)
                                       : insert(directory, place, directoryError, true);
            ++i;
        } else if (next == '%') {
            result = insert(WithoutExtension(values.name), place, directoryError, values.quote);
            ++i;
        } else {
            // The character after it is copied by the next round.
            result = insert(values.name, place, ExpandResult::PercentError3, values.quote);
        }
        if (result != ExpandResult::Done) return result;
    }
    if (length >= limit) return ExpandResult::LongError1;
    command = std::move(out);
    return ExpandResult::Done;
}

const char* ExpandMessage(ExpandResult result) {
    switch (result) {
        case ExpandResult::Done: return "";
        case ExpandResult::PercentError1: return "% ERROR 1";
        case ExpandResult::PercentError2: return "% ERROR 2";
        case ExpandResult::PercentError3: return "% ERROR 3";
        case ExpandResult::LongError1: return "LNG ERROR 1";
    }
    return "";
}

}  // namespace exec

namespace exec {

std::string UnquoteWord(std::string_view text) {
    std::string out;
    QuotePlace place = QuotePlace::Outside;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (place) {
            case QuotePlace::Outside:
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
