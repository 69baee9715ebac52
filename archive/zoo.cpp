// The ZOO member-list reader: the archive header, then the chain of directory entries linked by
// file offsets, each live member handed to the panel's list under its path (directory name and
// long or short name, with ";n" for a generation). The archive is untrusted: every field is taken
// from the bytes actually read, names stay inside the entry, and a chain that comes back to an
// entry it has already visited ends, as does one the user stops with Esc.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "archive/member_name.hpp"
#include "archive/readers.hpp"
#include "input/escape_watch.hpp"
#include "panels/directory.hpp"

namespace archive {
namespace {

constexpr std::uint32_t kZooTag = 0xFDC4A7DCu;
constexpr std::size_t kHeaderSize = 42;
constexpr std::size_t kHeaderMinimum = 34;
constexpr std::size_t kEntrySize = 583;
constexpr std::size_t kEntryMinimum = 51;             // more than 50 bytes
constexpr std::uint32_t kShortHeaderFirstEntry = 34;  // the header ends before the optional fields

constexpr std::uint8_t kArchiveGenerations = 0x80;  // header version data
constexpr std::uint8_t kFileGenerations = 0x80;     // entry version flags
constexpr std::uint8_t kLatestGeneration = 0x40;

constexpr const char* kInvalidArchive = "Invalid or corrupted archive.\n";
constexpr const char* kInvalidEntry = "Directory entry in archive is invalid.\n";

// Offsets inside a directory entry.
constexpr std::size_t kEntryType = 4;
constexpr std::size_t kNextEntry = 6;
constexpr std::size_t kDate = 14;
constexpr std::size_t kTime = 16;
constexpr std::size_t kOriginalSize = 20;
constexpr std::size_t kDeleted = 30;
constexpr std::size_t kShortName = 38;
constexpr std::size_t kShortNameSize = 13;
constexpr std::size_t kVariableLength = 51;
constexpr std::size_t kLongNameLength = 56;
constexpr std::size_t kDirNameLength = 57;
constexpr std::size_t kNames = 58;

// Fixed-size record read from the file: bytes past what was read are 0 and count as absent.
template <std::size_t N>
struct Record {
    unsigned char bytes[N] = {};
    std::size_t got = 0;

    std::uint32_t U8(std::size_t at) const { return at < got ? bytes[at] : 0; }
    std::uint32_t U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
    // The bytes [at, at + size), which the caller knows to lie within what was read.
    std::string_view Bytes(std::size_t at, std::size_t size) const {
        return std::string_view(reinterpret_cast<const char*>(bytes) + at, size);
    }
    // A NUL-terminated text of at most `size` bytes, cut at what was read.
    std::string Text(std::size_t at, std::size_t size) const {
        std::string text;
        for (std::size_t i = at; i < at + size && i < got && bytes[i] != 0; ++i)
            text.push_back(static_cast<char>(bytes[i]));
        return text;
    }
};

template <std::size_t N>
void ReadRecord(std::ifstream& in, Record<N>& record) {
    in.read(reinterpret_cast<char*>(record.bytes), N);
    record.got = static_cast<std::size_t>(in.gcount());
    in.clear();  // a short read at the end of the file is not an error of the stream
}

void Message(const char* level, const std::string& archiveName, const char* text) {
    std::printf("Zoo:  %s:  Archive %s:  %s", level, archiveName.c_str(), text);
    std::fflush(stdout);
}

// What the listing needs of a directory entry.
struct ZooMember {
    std::string path;
    bool listed = false;
};

// Builds the member's path and decides whether it is listed; false when its names lie outside
// the bytes that were read.
bool DescribeEntry(const Record<kEntrySize>& entry, bool archiveGenerations, ZooMember& member) {
    std::size_t variableLength = 0;
    if (entry.U8(kEntryType) == 2) {
        variableLength = entry.U16(kVariableLength);
        if (variableLength > kEntrySize) variableLength = kEntrySize;
    }
    const std::size_t longLength = variableLength >= 1 ? entry.U8(kLongNameLength) : 0;
    const std::size_t dirLength = variableLength >= 2 ? entry.U8(kDirNameLength) : 0;
    if (kNames + longLength + dirLength > entry.got) return false;

    // The names come with their lengths: a NUL inside one is shown, not taken for its end.
    const std::string longName = VisibleMemberName(entry.Bytes(kNames, longLength));
    const std::string dirName = VisibleMemberName(entry.Bytes(kNames + longLength, dirLength));
    // System id (2 bytes) and attributes (3 bytes) follow the names; then the version flags and
    // the generation number.
    const std::size_t lengths = longLength + dirLength;
    const std::size_t behindNames = kNames + lengths;
    std::uint32_t versionFlags = 0;
    std::uint32_t generation = 0;
    if (lengths + 7 < variableLength) {
        versionFlags = entry.U8(behindNames + 5);
        generation = entry.U16(behindNames + 6);
    }

    member.path.clear();
    if (!dirName.empty()) {
        member.path = dirName;
        if (dirName.back() != '/') member.path += '/';
    }
    member.path += !longName.empty() ? longName : entry.Text(kShortName, kShortNameSize);
    const bool generations = archiveGenerations && (versionFlags & kFileGenerations) != 0;
    if (generations) member.path += ";" + std::to_string(generation);
    member.listed = entry.U8(kDeleted) == 0 && !(generations && (versionFlags & kLatestGeneration) == 0);
    return true;
}

}  // namespace

int ReadZooList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName) {
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(archiveName, ec)) in.open(archiveName, std::ios::binary);
    if (!in.is_open()) {
        std::printf("Zoo:  ERROR:  Could not open %s.\n", archiveName.c_str());
        std::fflush(stdout);
        return 0;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0);

    Record<kHeaderSize> header;
    ReadRecord(in, header);
    if (header.got < kHeaderMinimum || header.U32(20) != kZooTag) {
        Message("ERROR", archiveName, kInvalidArchive);
        return 0;
    }
    const std::uint32_t firstEntry = header.U32(24);
    const std::uint32_t major = header.U8(32);
    const std::uint32_t minor = header.U8(33);
    const bool archiveGenerations =
        firstEntry != kShortHeaderFirstEntry && (header.U8(41) & kArchiveGenerations) != 0;

    // An offset behind the end of the file is a place the reader cannot move to.
    if (fileSize < 0 || static_cast<std::streamoff>(firstEntry) > fileSize || !in.seekg(firstEntry)) {
        Message("ERROR", archiveName, kInvalidEntry);
        return 0;
    }
    if (major > 2 || (major == 2 && minor > 0)) {
        std::printf("Zoo %u.%u or later is needed to fully manipulate this archive.\n", major, minor);
        std::fflush(stdout);
    }

    std::unordered_set<std::uint32_t> visited{firstEntry};
    std::uint32_t position = firstEntry;
    Record<kEntrySize> entry;
    ZooMember member;
    input::EscapeWatch escape;
    for (;;) {
        entry = Record<kEntrySize>{};
        in.seekg(position);
        ReadRecord(in, entry);
        if (entry.got < kEntryMinimum || entry.U32(0) != kZooTag) {
            Message("FATAL", archiveName, kInvalidEntry);
            break;
        }
        const std::uint32_t next = entry.U32(kNextEntry);
        if (next == 0) break;
        if (!DescribeEntry(entry, archiveGenerations, member)) {
            Message("FATAL", archiveName, kInvalidEntry);
            break;
        }
        if (member.listed) {
            panels::FileEntry e;
            e.attributes = 0;
            e.date = entry.U16(kDate);
            e.time = entry.U16(kTime);
            e.size = entry.U32(kOriginalSize);
            e.name = member.path;
            panels::InsertArchiveEntry(head, panel, e);
        }
        if (escape.Cancelled()) break;
        // A chain that comes back to an entry already read would never end.
        if (!visited.insert(next).second) {
            Message("FATAL", archiveName, kInvalidEntry);
            break;
        }
        position = next;
    }
    return 0;
}

}  // namespace archive
