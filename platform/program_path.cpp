// The PATH lookup of programs.
#include "platform/program_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// stat follows symbolic links, so a link to a program counts. Directories are ruled out first
// because their search permission would also satisfy X_OK.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FirstCommandWord(std::string_view command) {
    std::size_t pos = 0;
    while (pos < command.size() && IsBlank(command[pos])) ++pos;
    std::string word;
    char quote = 0;
    for (; pos < command.size(); ++pos) {
        const char c = command[pos];
        if (quote != 0) {
            if (c == quote) {
                // A closing quote does not end the word: "/opt/my tools"/arj gives /opt/my
                // tools/arj.
                quote = 0;
            } else if (quote == '"' && c == '\\' && pos + 1 < command.size() &&
                       (command[pos + 1] == '"' || command[pos + 1] == '\\')) {
                // Between double quotes a backslash escapes just a double quote or another
                // backslash; before other characters it stays in the word.
                word += command[++pos];
            } else {
                word += c;
            }
        } else if (IsBlank(c)) {
            break;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\' && pos + 1 < command.size()) {
            word += command[++pos];
        } else {
            word += c;
        }
    }
    return word;
}

std::string FindProgram(std::string_view word) {
    if (word.empty()) return {};
    std::string name(word);
    if (name.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        // substr(1) keeps the slash: "~/bin/x" with HOME=/home/u becomes "/home/u/bin/x".
        name = std::string(home) + name.substr(1);
    }
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    const char* pathVariable = std::getenv("PATH");
    // The default list applies only when PATH is not set; an empty PATH has one empty entry, the
    // current directory.
    const std::string_view path = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        // "/usr/bin::/bin" gives "/usr/bin", an empty entry and "/bin". A colon at the end leaves
        // one more empty entry, because substr at the very end of the text is valid.
        const std::size_t colon = path.find(':', start);
        const std::string_view dir =
            path.substr(start, colon == std::string_view::npos ? colon : colon - start);
        const std::string candidate = dir.empty() ? "./" + name : std::string(dir) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        start = colon + 1;
    }
}

bool CheckProgramExists(std::string_view command) {
    return !FindProgram(FirstCommandWord(command)).empty();
}

}  // namespace platform
