// Names between long-name volumes and the 8.3 names of FAT: shortening a name for a FAT target and
// taking the long name back from ".LONGNAME" when a copy leaves FAT.
#include <vector>

#include "ea/extended_attributes.hpp"
#include "fileops/copy.hpp"
#include "platform/file_system.hpp"
#include "platform/text.hpp"

namespace fileops {

namespace {

// Fits file names to the 8.3 form and back. AdaptNameForTarget compares the file systems of source
// and target and rewrites only the last component of the target path: towards FAT it goes through
// NeedsShortening and MakeShortName, away from FAT it puts in the stored long name. Lengths are
// counted in the characters that Characters splits off, not in bytes, so shortening does not cut a
// multi-byte character in two.
constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;

// The characters of a name as byte spans (a byte that is not valid UTF-8 is one character).
std::vector<std::string_view> Characters(std::string_view name) {
    // The views point into the caller's buffer and hold only as long as that does.
    std::vector<std::string_view> chars;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        platform::DecodeUtf8(name, pos);
        chars.push_back(name.substr(start, pos - start));
    }
    return chars;
}

// Only lengths and the number of dots count: "readme.text" has four characters after its dot and
// needs shortening, "my file.txt" passes with its space.
bool NeedsShortening(const std::vector<std::string_view>& chars) {
    std::size_t dots = 0;
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == ".") {
            ++dots;
            last = i;
        }
    }
    if (dots == 0) return chars.size() > kBaseLength;
    return chars.size() - last - 1 > kExtensionLength || last > kBaseLength || dots > 1;
}

std::string_view LastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void ReplaceLastComponent(std::string& path, std::string_view name) {
    const std::size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + std::string(name);
}

}  // namespace

// Spaces and the dots before the last one become "_", so "a.b.html" gives "a_b.htm".
std::string MakeShortName(std::string_view name) {
    const std::vector<std::string_view> chars = Characters(name);
    std::size_t lastDot = std::string_view::npos;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i] == ".") lastDot = i;
    std::string out;
    std::size_t written = 0;  // characters of the output
    std::size_t extension = 0;
    bool inExtension = false;
    auto put = [&](std::string_view ch) {
        out += ch;
        ++written;
        if (inExtension) ++extension;
    };
    for (std::size_t i = 0; i < chars.size() && written < 12 && extension < kExtensionLength; ++i) {
        // The base is full, so the dot is set here and the rest of the base skipped:
        // "longfilename.html" gives "longfile.htm". A name without a dot runs on into the
        // extension: "longfilename" gives "longfile.nam".
        if (written == kBaseLength && !inExtension) {
            out += '.';
            ++written;
            inExtension = true;
            if (lastDot != std::string_view::npos && lastDot > i) {
                i = lastDot;  // the walk goes on after the last dot
                continue;
            }
        }
        const std::string_view ch = chars[i];
        if (ch == " ") {
            put("_");
        } else if (ch == "." && !inExtension) {
            if (i == lastDot) {
                out += '.';
                ++written;
                inExtension = true;
            } else {
                put("_");
            }
        } else if (ch == ".") {
            // Reached when the last dot follows exactly eight characters, as in "longfile.html":
            // the full base has already written a dot, so this one is passed over and "h" is
            // taken.
            if (i + 1 < chars.size()) put(chars[++i]);  // a dot inside the extension is dropped
        } else {
            put(ch);
        }
    }
    return out;
}

// True only when target was changed; between two FAT or two other file systems the name stays.
bool AdaptNameForTarget(std::string_view source, std::string& target) {
    const bool sourceFat = platform::KindOfPath(source) == platform::FileSystemKind::Fat;
    const bool targetFat = platform::KindOfPath(target) == platform::FileSystemKind::Fat;
    if (!sourceFat && targetFat) {
        const std::string_view name = LastComponent(target);
        if (!NeedsShortening(Characters(name))) return false;
        ReplaceLastComponent(target, MakeShortName(name));
        return true;
    }
    if (sourceFat && !targetFat) {
        std::string longName;
        std::uint16_t type = 0;
        // Without a stored long name the target keeps the name it came with.
        if (ea::ReadLongNameEa(source, longName, type) != 0 || longName.empty()) return false;
        ReplaceLastComponent(target, longName);
        return true;
    }
    return false;
}

}  // namespace fileops
