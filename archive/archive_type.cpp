// Archive types by extension and the reading of the archiver definition file: sections headed
// "F>" and a list of extensions, up to eight definition lines in the section that applies.
#include "archive/archive_type.hpp"

#include <algorithm>
#include <sstream>

#include "archive/readers.hpp"
#include "frame/settings.hpp"
#include "platform/regular_file.hpp"

namespace archive {

namespace {

// The limit counts UTF-8 characters, not bytes, so a line may be longer than this in memory.
constexpr std::size_t kLineCharacters = 199;

// Folds ASCII letters only and ignores the locale; bytes of multi-byte characters pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool SameText(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool ContainsText(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char x, char y) { return Lower(x) == Lower(y); }) != text.end();
}

// The file name without its directories.
std::string_view LastComponent(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The byte length of the first `characters` UTF-8 characters of a text.
std::size_t PrefixBytes(std::string_view text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) are not counted, so a cut falls in front of a whole
        // character. For "aéb" and 2 characters, "a" and "é" raise the count to 2, and "b" at byte
        // 3 then matches and returns 3.
        if ((byte & 0xC0) != 0x80 && count++ == characters) return i;
    }
    return text.size();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // A text of blanks alone gives an empty view, as `i` then equals the size.
    return text.substr(i);
}

}  // namespace

int ArchiveType(std::string_view fileName) {
    // Directories are cut off first, so that the dot in "dir.v2/readme" is not taken for an
    // extension.
    const std::string_view name = LastComponent(fileName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return kNotArchive;
    // The dot stays in, matching the table's entries: "x.tar.ZIP" gives ".ZIP", which is a ZIP
    // archive.
    const std::string_view extension = name.substr(dot);
    struct Known {
        std::string_view extension;
        int type;
    };
    static constexpr Known kKnown[] = {
        {".zip", kZipArchive}, {".lha", kLzhArchive}, {".lzh", kLzhArchive}, {".zoo", kZooArchive}, {".arj", kArjArchive}};
    for (const Known& known : kKnown)
        if (SameText(extension, known.extension)) return known.type;
    ShowArchiveMessage("Archive type unknown ");
    return kNotArchive;
}

ArchiverDefinitions& Definitions() {
    static ArchiverDefinitions definitions;
    return definitions;
}

void LoadArchiverDefinitions(std::string_view archiveName) {
    LoadArchiverDefinitionsFrom(frame::CompanionPath(kDefinitionExtension), archiveName);
}

void LoadArchiverDefinitionsFrom(const std::string& definitionFile, std::string_view archiveName) {
    ArchiverDefinitions& definitions = Definitions();
    // Clearing comes before the file is read, so a missing file or section leaves a count of 0
    // instead of the previous archive's programs.
    definitions = ArchiverDefinitions{};
    std::string text;
    if (!platform::ReadRegularFile(definitionFile, text)) {
        ShowArchiveMessage("File %s fehlt", definitionFile.c_str());
        return;
    }
    const std::string_view name = LastComponent(archiveName);
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos;
    // Unlike in ArchiveType, the dot is left out here: "a.lzh" is looked up as "lzh".
    const std::string_view extension = hasExtension ? name.substr(dot + 1) : std::string_view();

    std::istringstream in(std::move(text));
    bool applying = false;
    int lineNumber = 0;
    std::string raw;
    while (std::getline(in, raw)) {
        ++lineNumber;
        // std::getline removes only the line feed, so files with CR LF endings would keep a
        // carriage return in every entry.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A longer line keeps its first 199 characters.
        const std::string line = raw.substr(0, PrefixBytes(raw, kLineCharacters));
        const std::string_view text = SkipBlanks(line);
        // Blank lines and comments take up no definition slot, but they are already counted, so
        // reported line numbers match the file.
        if (text.empty() || text.front() == '#') continue;
        if (applying) {
            // The next section's header ends the reading; "F>" counts wherever it stands in the
            // line.
            if (line.find("F>") != std::string::npos) break;
            // Each line beyond the eighth is reported and dropped, which also keeps the index
            // below within the arrays.
            if (definitions.count == kDefinitionCount) {
                ShowArchiveMessage("Maximum %d Definitions", static_cast<int>(kDefinitionCount));
                continue;
            }
            const std::size_t size = kDefinitionSizes[definitions.count];
            // A cut option would run a command nobody wrote: the line is reported and its run
            // stays undefined.
            if (PrefixBytes(text, size) < text.size()) {
                ShowArchiveMessage("Error in line %d, '%s'", lineNumber, line.c_str());
                // The refused line still uses up its slot, because an entry's meaning is its
                // position: if the third line is too long, index 2 is refused and the fourth line
                // still lands at index 3.
                definitions.refused[definitions.count++] = true;
                continue;
            }
            // Leading blanks are gone, trailing ones stay part of the entry.
            definitions.entries[definitions.count++] = std::string(text);
            continue;
        }
        // Outside the applying section, lines without ">" as second character are passed over,
        // which covers the definitions of other sections. The test uses the unstripped line, so a
        // header must start in the first column.
        if (line.size() < 2 || line[1] != '>') continue;
        if (line[0] != 'F') {
            ShowArchiveMessage("Error in line %d, '%s'", lineNumber, line.c_str());
            continue;
        }
        // Without an extension no section can be chosen, so the definitions stay empty.
        if (!hasExtension) break;
        // The extension may stand anywhere in the header's list, in either case: "F> lha lzh"
        // applies to "a.LZH". If it is absent, the search goes on with the next header.
        applying = ContainsText(SkipBlanks(std::string_view(line).substr(2)), extension);
    }
}

}  // namespace archive
