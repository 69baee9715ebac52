// Builds ZIP archives in memory: stored members without data, with ZIP64 extra fields for sizes
// of 4 GiB and more and ZIP64 end records when asked for or needed (65 535 members and more).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive {

using Bytes = std::string;

struct Member {
    std::string name;
    std::uint64_t size = 0;
};
inline constexpr std::uint16_t kTime = (12 << 11) | (34 << 5) | (56 / 2);
inline constexpr std::uint16_t kDate = ((2020 - 1980) << 9) | (6 << 5) | 15;

inline void Add16(Bytes& b, std::uint64_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Add32(Bytes& b, std::uint64_t v) {
    Add16(b, v & 0xFFFF);
    Add16(b, (v >> 16) & 0xFFFF);
}
inline void Add64(Bytes& b, std::uint64_t v) {
    Add32(b, v & 0xFFFFFFFFu);
    Add32(b, v >> 32);
}

// Without local headers only the central directory and the end records are written, which is all
// a member list needs.
inline Bytes BuildZip(const std::vector<Member>& members, bool zip64End, bool localHeaders = true) {
    Bytes out;
    std::vector<std::uint64_t> offsets;
    const auto header = [&out](const Member& m, bool central, std::uint64_t offset) {
        const bool big = m.size >= 0xFFFFFFFFu;
        out += central ? std::string("PK\1\2", 4) : std::string("PK\3\4", 4);
        if (central) Add16(out, 0x0300 | 45);
        Add16(out, 45);
        Add16(out, 0);  // flags
        Add16(out, 0);  // stored
        Add16(out, kTime);
        Add16(out, kDate);
        Add32(out, 0);  // CRC
        Add32(out, big ? 0xFFFFFFFFu : m.size);
        Add32(out, big ? 0xFFFFFFFFu : m.size);
        Add16(out, m.name.size());
        Add16(out, big ? 20 : 0);
        if (central) {
            Add16(out, 0);  // comment
            Add16(out, 0);  // disk
            Add16(out, 0);  // internal attributes
            Add32(out, 0100644u << 16);
            Add32(out, offset);
        }
        out += m.name;
        if (big) {
            Add16(out, 1);
            Add16(out, 16);
            Add64(out, m.size);
            Add64(out, m.size);
        }
    };
    for (const Member& m : members) {
        offsets.push_back(out.size());
        if (localHeaders) header(m, false, 0);
    }
    const std::uint64_t directory = out.size();
    for (std::size_t i = 0; i < members.size(); ++i) header(members[i], true, offsets[i]);
    const std::uint64_t directorySize = out.size() - directory;
    const std::uint64_t count = members.size();
    const bool zip64 = zip64End || count >= 0xFFFF;
    if (zip64) {
        const std::uint64_t record = out.size();
        out += std::string("PK\6\6", 4);
        Add64(out, 44);
        Add16(out, 45);
        Add16(out, 45);
        Add32(out, 0);
        Add32(out, 0);
        Add64(out, count);
        Add64(out, count);
        Add64(out, directorySize);
        Add64(out, directory);
        out += std::string("PK\6\7", 4);
        Add32(out, 0);
        Add64(out, record);
        Add32(out, 1);
    }
    out += std::string("PK\5\6", 4);
    Add16(out, 0);
    Add16(out, 0);
    Add16(out, zip64 ? 0xFFFF : count);
    Add16(out, zip64 ? 0xFFFF : count);
    Add32(out, zip64 ? 0xFFFFFFFFu : directorySize);
    Add32(out, zip64 ? 0xFFFFFFFFu : directory);
    Add16(out, 0);
    return out;
}

}  // namespace archive
