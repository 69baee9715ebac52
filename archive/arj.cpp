// The ARJ member-list reader: finds the main header (the first 0x60 0xEA pair whose header size
// and CRC-32 fit), then walks the file headers one after the other, skipping each member's packed
// data, and hands every member to the panel's list by its file name. The archive is untrusted:
// every field comes from the bytes actually read, and any problem (or Esc) simply ends the listing. Stamps
// of archives made on UNIX hosts are UNIX times, the others packed DOS dates and times.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "archive/reader_support.hpp"
#include "archive/readers.hpp"
#include "input/escape_watch.hpp"
#include "panels/directory.hpp"
#include "platform/file_system.hpp"

namespace archive {
namespace {

constexpr std::uint8_t kIdLow = 0x60;   // header id 60000, little-endian
constexpr std::uint8_t kIdHigh = 0xEA;
constexpr std::size_t kBasicHeaderMax = 2600;
constexpr std::int64_t kMainHeaderSearch = 500000;  // the main header starts before this offset
constexpr std::size_t kPathMax = 511;
constexpr std::uint8_t kHostKeepingBit7 = 2;  // names from every other host lose bit 7
// Hosts whose modification stamp is a UNIX time (seconds since 1970) instead of a packed DOS
// date and time: UNIX (the arj of this system) and NeXT.
constexpr std::uint8_t kHostUnix = 2;
constexpr std::uint8_t kHostNext = 8;

// Offsets inside the basic header.
constexpr std::size_t kFirstHeaderSize = 0;
constexpr std::size_t kHostOs = 3;
constexpr std::size_t kStamp = 8;
constexpr std::size_t kCompressedSize = 12;
constexpr std::size_t kOriginalSize = 16;
constexpr std::size_t kEntryNamePosition = 24;

using CrcTable = std::array<std::uint32_t, 256>;

CrcTable BuildCrcTable() {
    CrcTable table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

std::uint32_t Crc32(const CrcTable& table, const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The first place before min(length - 2, 500000) where an id pair introduces a basic header of
// at most 2600 bytes whose CRC-32 agrees; -1 when there is none.
std::int64_t FindMainHeader(ArchiveFile& file, const CrcTable& table) {
    const std::int64_t limit = std::min(file.Size() - 2, kMainHeaderSearch);
    if (limit <= 0) return -1;
    // Every candidate's header lies inside this window: id, size, basic header, CRC.
    std::vector<std::uint8_t> window(static_cast<std::size_t>(limit) + 4 + kBasicHeaderMax + 4);
    const std::size_t got = file.ReadAt(0, window.data(), window.size());
    for (std::size_t at = 0; at < static_cast<std::size_t>(limit) && at + 1 < got; ++at) {
        if (window[at] != kIdLow || window[at + 1] != kIdHigh) continue;
        if (at + 4 > got) break;
        const std::size_t size = Le16(&window[at + 2]);
        if (size > kBasicHeaderMax || at + 4 + size + 4 > got) continue;
        if (Crc32(table, &window[at + 4], size) == Le32(&window[at + 4 + size])) return static_cast<std::int64_t>(at);
    }
    return -1;
}

// One header as read: the basic header (bytes behind its size read as 0, so that a short header
// has zero fields) and the offset behind its frame.
struct Header {
    std::array<std::uint8_t, kBasicHeaderMax> basic{};
    std::size_t size = 0;
    std::int64_t end = 0;
};

// Reads the header frame at `offset`. False at the end of the archive (size 0), at the end of the
// file, or for a basic header above the limit. The id and the CRC are not checked here.
bool ReadHeader(ArchiveFile& file, std::int64_t offset, Header& header) {
    std::uint8_t frame[4];
    if (file.ReadAt(offset, frame, 4) < 4) return false;
    header.size = Le16(frame + 2);
    if (header.size == 0 || header.size > kBasicHeaderMax) return false;
    header.basic.fill(0);
    if (file.ReadAt(offset + 4, header.basic.data(), header.size) < header.size) return false;
    std::uint8_t crc[4];
    std::int64_t at = offset + 4 + static_cast<std::int64_t>(header.size);
    if (file.ReadAt(at, crc, 4) < 4) return false;
    at += 4;
    // Extended headers: a size, then that many bytes and their CRC-32, until a size of 0. Each
    // one moves forward, so a file of any content ends the walk at its end.
    for (;;) {
        std::uint8_t extended[2];
        if (file.ReadAt(at, extended, 2) < 2) return false;
        at += 2;
        const std::uint32_t extendedSize = Le16(extended);
        if (extendedSize == 0) break;
        at += extendedSize + 4;
    }
    header.end = at;
    return true;
}

panels::FileEntry MemberEntry(const Header& header) {
    const std::uint8_t* b = header.basic.data();
    std::string path;
    for (std::size_t i = b[kFirstHeaderSize]; i < header.size && b[i] != 0 && path.size() < kPathMax; ++i)
        path.push_back(static_cast<char>(b[i]));
    if (b[kHostOs] != kHostKeepingBit7)
        for (char& c : path) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);

    panels::FileEntry e;
    e.attributes = 0;
    const std::uint32_t stamp = Le32(b + kStamp);
    if (b[kHostOs] == kHostUnix || b[kHostOs] == kHostNext) {
        const platform::PackedDateTime packed = platform::PackDateTime(static_cast<std::time_t>(stamp));
        e.time = packed.time;
        e.date = packed.date;
    } else {
        e.time = stamp & 0xFFFF;
        e.date = stamp >> 16;
    }
    e.size = Le32(b + kOriginalSize);
    const std::size_t namePosition = Le16(b + kEntryNamePosition);
    if (namePosition < path.size()) e.name = path.substr(namePosition);
    return e;
}

}  // namespace

int ReadArjList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName) {
    const CrcTable table = BuildCrcTable();
    ArchiveFile file;
    if (!file.Open(archiveName)) return 0;
    const std::int64_t mainHeader = FindMainHeader(file, table);
    if (mainHeader < 0) return 0;

    Header header;
    if (!ReadHeader(file, mainHeader, header)) return 0;
    std::int64_t offset = header.end;
    // Every header moves forward by at least its frame, and reads end at the end of the file.
    input::EscapeWatch escape;
    while (ReadHeader(file, offset, header)) {
        panels::InsertArchiveEntry(head, panel, MemberEntry(header));
        if (escape.Cancelled()) break;
        offset = header.end + Le32(header.basic.data() + kCompressedSize);
    }
    return 0;
}

}  // namespace archive
