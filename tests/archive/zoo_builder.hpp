// Builds ZOO archives byte by byte: the archive header with its tag, a directory entry of type 1
// or 2 per member (short, long and directory names, deleted flag, generation flags and number),
// a few bytes of stand-in data behind each entry, and the end marker closing the chain of
// next-entry offsets. Tests patch the result to make broken archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace archive {

inline constexpr std::uint32_t kZooBuilderTag = 0xFDC4A7DCu;

struct ZooMemberPlan {
    int type = 2;            // 1: the fixed part only; 2: with the variable part
    std::string shortName;   // 8.3 name, at most 12 characters
    std::string longName;    // type 2; empty: no long name (length 0)
    std::string dirName;     // type 2; empty: no directory name (length 0)
    std::uint16_t date = 0;  // packed DOS date
    std::uint16_t time = 0;  // packed DOS time
    std::uint32_t size = 0;  // uncompressed size
    bool deleted = false;
    std::uint8_t versionFlags = 0;  // 0x80 generations kept for this file, 0x40 latest generation
    std::uint16_t generation = 0;
};

struct ZooArchivePlan {
    std::vector<ZooMemberPlan> members;
    std::uint8_t major = 2;  // version needed to handle the archive
    std::uint8_t minor = 0;
    bool longHeader = true;        // the 42-byte header (first entry at 42) or the 34-byte one
    std::uint8_t versionData = 0;  // long header only: 0x80 the archive keeps generations
};

struct ZooImage {
    std::string bytes;
    std::vector<std::uint32_t> entryOffsets;  // one per member, then the end marker's
};

inline void ZooPut16(std::string& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
inline void ZooPut32(std::string& bytes, std::size_t at, std::uint32_t value) {
    ZooPut16(bytes, at, value & 0xFFFF);
    ZooPut16(bytes, at + 2, value >> 16);
}

// The bytes of one directory entry (next-entry and data offsets left 0).
inline std::string ZooEntryBytes(const ZooMemberPlan& m) {
    std::string e(51, '\0');
    ZooPut32(e, 0, kZooBuilderTag);
    e[4] = static_cast<char>(m.type);
    e[5] = 1;  // packing method
    ZooPut16(e, 14, m.date);
    ZooPut16(e, 16, m.time);
    ZooPut16(e, 18, 0x1234);  // data CRC
    ZooPut32(e, 20, m.size);
    ZooPut32(e, 24, m.size / 2);
    e[28] = 2;
    e[29] = 1;
    e[30] = m.deleted ? 1 : 0;
    e.replace(38, m.shortName.size() < 12 ? m.shortName.size() : 12, m.shortName.substr(0, 12));
    if (m.type != 2) return e;

    std::string variable;
    const std::size_t longLength = m.longName.empty() ? 0 : m.longName.size() + 1;
    const std::size_t dirLength = m.dirName.empty() ? 0 : m.dirName.size() + 1;
    variable += static_cast<char>(longLength);
    variable += static_cast<char>(dirLength);
    if (longLength) variable += m.longName + '\0';
    if (dirLength) variable += m.dirName + '\0';
    variable += std::string("\x02\x00", 2);      // system id: Unix
    variable += std::string("\xA4\x81\x40", 3);  // attributes
    variable += static_cast<char>(m.versionFlags);
    variable += static_cast<char>(m.generation & 0xFF);
    variable += static_cast<char>(m.generation >> 8);
    std::string tail(5, '\0');
    ZooPut16(tail, 0, static_cast<std::uint32_t>(variable.size()));
    tail[2] = 127;         // time zone unknown
    ZooPut16(tail, 3, 0);  // entry CRC, not computed
    return e + tail + variable;
}

inline ZooImage BuildZooArchive(const ZooArchivePlan& plan) {
    ZooImage image;
    std::string& b = image.bytes;
    const std::uint32_t first = plan.longHeader ? 42 : 34;
    b.assign(first, '\0');
    const std::string text = "ZOO 2.10 Archive.\x1A";
    b.replace(0, text.size(), text);
    ZooPut32(b, 20, kZooBuilderTag);
    ZooPut32(b, 24, first);
    ZooPut32(b, 28, 0u - first);
    b[32] = static_cast<char>(plan.major);
    b[33] = static_cast<char>(plan.minor);
    if (plan.longHeader) {
        b[34] = 1;  // header type
        b[41] = static_cast<char>(plan.versionData);
    }
    std::vector<std::string> entries;
    for (const ZooMemberPlan& m : plan.members) entries.push_back(ZooEntryBytes(m));
    ZooMemberPlan endMarker;
    entries.push_back(ZooEntryBytes(endMarker));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t at = static_cast<std::uint32_t>(b.size());
        image.entryOffsets.push_back(at);
        std::string& e = entries[i];
        const bool last = i + 1 == entries.size();
        const std::string data = last ? "" : "data" + std::to_string(i);
        ZooPut32(e, 10, at + static_cast<std::uint32_t>(e.size()));
        const std::uint32_t next = last ? 0 : at + static_cast<std::uint32_t>(e.size() + data.size());
        ZooPut32(e, 6, next);
        b += e;
        b += data;
    }
    return image;
}

inline void WriteZooFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace archive
