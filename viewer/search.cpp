// The shared search text and the block search of a file.
#include "viewer/search.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace viewer {

namespace {

constexpr unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

}  // namespace

SharedSearchState& SharedSearch() {
    static SharedSearchState state;
    return state;
}

TextFinder::TextFinder(std::string_view needle, bool ignoreCase) : needle_(needle), ignoreCase_(ignoreCase) {
    if (!ignoreCase_) return;
    for (char& c : needle_) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
    const std::size_t m = needle_.size();
    shift_.fill(std::max<std::size_t>(m, 1));
    for (std::size_t i = 0; i + 1 < m; ++i) shift_[static_cast<unsigned char>(needle_[i])] = m - 1 - i;
}

std::size_t TextFinder::Find(std::string_view data) const {
    const std::size_t m = needle_.size();
    if (m == 0 || m > data.size()) return std::string_view::npos;
    if (!ignoreCase_) {
        const void* hit = memmem(data.data(), data.size(), needle_.data(), m);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data.data()) : std::string_view::npos;
    }
    const auto* h = reinterpret_cast<const unsigned char*>(data.data());
    const auto* n = reinterpret_cast<const unsigned char*>(needle_.data());
    const unsigned char last = n[m - 1];
    for (std::size_t i = 0; i + m <= data.size();) {
        const unsigned char c = Upper(h[i + m - 1]);
        if (c == last) {
            std::size_t k = 0;
            while (k + 1 < m && Upper(h[i + k]) == n[k]) ++k;
            if (k + 1 >= m) return i;
        }
        i += shift_[c];
    }
    return std::string_view::npos;
}

FileSearch SearchFile(platform::ContentFile& file, std::uint64_t start, std::string_view text, bool ignoreCase) {
    FileSearch result;
    const TextFinder finder(text, ignoreCase);
    const std::size_t length = finder.Length();
    if (length == 0) return result;
    // Consecutive blocks share length - 1 bytes, so a match across a block end is found whole.
    // A text without a zero byte cannot match inside the holes of a sparse file: they are skipped.
    const bool skipHoles = text.find('\0') == std::string_view::npos;
    const std::size_t block = std::max(kSearchBlock, 2 * length);
    std::vector<char> buffer(block);
    for (std::uint64_t pos = start;;) {
        std::size_t want = block;
        if (skipHoles) {
            pos = std::max(pos, file.NextData(pos));
            if (pos >= file.Size()) return result;
            want = static_cast<std::size_t>(std::min<std::uint64_t>(block, file.NextHole(pos) - pos));
        }
        bool failed = false;
        const std::size_t got = file.ReadAt(pos, buffer.data(), want, &failed);
        const std::size_t hit = finder.Find(std::string_view(buffer.data(), got));
        if (hit != std::string_view::npos) {
            result.found = true;
            result.match = pos + hit;
            return result;
        }
        if (failed) result.readError = true;
        if (failed || got < want || got == 0) return result;
        // Up to a hole the data ends there: nothing to share with what follows it.
        pos += want < block || got < length ? got : got - (length - 1);
    }
}

}  // namespace viewer
