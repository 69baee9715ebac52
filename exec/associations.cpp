// Reading the preferences file and matching names against it.
#include "exec/associations.hpp"

#include "frame/settings.hpp"
#include "input/mask.hpp"
#include "platform/regular_file.hpp"

namespace exec {

namespace {

// Turns a file name into the command configured for its extension. LookUpAssociation reads the
// table anew on each call, ParseAssociations keeps its lines in file order with the masks in lower
// case, and MatchAssociation takes the first mask that fits the lower-cased extension, so a broad
// mask hides narrower ones below it. Nothing is kept between calls, so an edited file counts from
// the next lookup.
constexpr std::size_t kFileMax = 1 << 20;

// Changes ASCII letters only; bytes of UTF-8 sequences pass through untouched.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

}  // namespace

std::vector<Association> ParseAssociations(std::string_view text) {
    std::vector<Association> table;
    std::size_t at = 0;
    std::size_t lines = 0;
    while (at < text.size() && lines < kAssociationLinesRead) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // After a last line without a newline this is one past the size, which ends the loop
        // before substr could see it.
        at = end + 1;
        if (line.size() > kAssociationLineMax) line = line.substr(0, kAssociationLineMax);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        // Counted only here, so blank lines and "#" lines do not use up the limit.
        ++lines;
        line.remove_prefix(first);
        const std::size_t blank = line.find_first_of(" \t");
        Association entry;
        entry.pattern = Lower(line.substr(0, blank));
        if (blank != std::string_view::npos) {
            const std::size_t command = line.find_first_not_of(" \t", blank);
            if (command != std::string_view::npos) entry.command = std::string(line.substr(command));
        }
        table.push_back(std::move(entry));
    }
    return table;
}

std::optional<std::string> MatchAssociation(const std::vector<Association>& table, std::string_view name) {
    const std::size_t slash = name.rfind('/');
    // The directory goes first, so that "/a.b/readme" has no extension instead of "b/readme".
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string_view::npos ? std::string() : Lower(name.substr(dot + 1));
    for (const Association& entry : table) {
        if (input::MatchMasks(entry.pattern, extension, false)) return entry.command;
    }
    return std::nullopt;
}

LookUp LookUpAssociation(std::string_view name, std::string& command) {
    std::string text;
    if (!platform::ReadRegularFile(frame::CompanionPath(".pre"), text, kFileMax)) return LookUp::NoFile;
    const std::optional<std::string> found = MatchAssociation(ParseAssociations(text), name);
    if (!found) return LookUp::NotFound;
    // Written only when found; otherwise the caller's text stays.
    command = *found;
    return LookUp::Found;
}

}  // namespace exec
