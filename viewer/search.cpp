// The shared search text and the block search of a file.
#include "viewer/search.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace viewer {

namespace {

constexpr unsigned char Upper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// 16 bytes at a time (the compiler's vector extension: SSE2, NEON or plain words).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 Load16(const unsigned char* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Bytes16 Upper16(Bytes16 v) {
    const Bytes16 lower = reinterpret_cast<Bytes16>((v >= 'a') & (v <= 'z'));
    return v - (lower & 32);
}

}  // namespace

SharedSearchState& SharedSearch() {
    static SharedSearchState state;
    return state;
}

TextFinder::TextFinder(std::string_view needle, bool ignoreCase) : needle_(needle), ignoreCase_(ignoreCase) {
    if (!ignoreCase_) return;
    for (char& c : needle_) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
}

std::size_t TextFinder::Find(std::string_view data) const {
    const std::size_t m = needle_.size();
    if (m == 0 || m > data.size()) return std::string_view::npos;
    const auto* h = reinterpret_cast<const unsigned char*>(data.data());
    const auto* n = reinterpret_cast<const unsigned char*>(needle_.data());
    const bool fold = ignoreCase_;
    const auto matchesAt = [&](std::size_t i) {
        if (!fold) return std::memcmp(h + i, n, m) == 0;
        for (std::size_t k = 0; k < m; ++k) {
            if (Upper(h[i + k]) != n[k]) return false;
        }
        return true;
    };
    const auto load = [fold](const unsigned char* p) { return fold ? Upper16(Load16(p)) : Load16(p); };
    // Candidates are the places where the first and the last byte agree, 16 places at a time.
    const std::size_t last = m - 1;
    std::size_t i = 0;
    for (; i + last + 16 <= data.size(); i += 16) {
        const auto hits = (load(h + i) == n[0]) & (load(h + i + last) == n[last]);
        std::uint64_t words[2];
        std::memcpy(words, &hits, sizeof words);
        if ((words[0] | words[1]) == 0) continue;
        for (std::size_t k = 0; k < 16; ++k) {
            if (hits[k] && matchesAt(i + k)) return i + k;
        }
    }
    for (; i + m <= data.size(); ++i) {
        if (matchesAt(i)) return i;
    }
    return std::string_view::npos;
}

FileSearch SearchFile(platform::ContentFile& file, std::uint64_t start, std::string_view text,
                      bool ignoreCase) {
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
