// The LHarc (LZH) member-list reader: walks the member headers one after the other, skipping each
// member's packed data, and hands every member to the panel's list under its path. Level-0 and
// level-1 headers are read by their header size byte and checksum; level-1 extended headers and
// the headers of levels 2 (what lha writes by default) and 3 (32-bit sizes) also give the
// directory part of the path and the UNIX time. The archive is untrusted: every field is taken
// from the bytes actually read, and every walk moves forward, so any file ends the listing; Esc
// can end it too.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "archive/member_name.hpp"
#include "archive/reader_support.hpp"
#include "archive/readers.hpp"
#include "input/escape_watch.hpp"
#include "panels/directory.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"

namespace archive {
namespace {

constexpr const char* kError = "Error:";
constexpr const char* kWarning = "Warning:";
constexpr const char* kInvalidHeader = "Invalid header (LHarc file ?)\a";
constexpr const char* kChecksumError = "Checksum error (LHarc file?)\a";
constexpr const char* kUnknownHeader = "Unknown header (LHarc file ?)";

// Offsets shared by every header level.
constexpr std::size_t kMethod = 2;
constexpr std::size_t kPackedSize = 7;
constexpr std::size_t kOriginalSize = 11;
constexpr std::size_t kStamp = 15;  // DOS stamp (levels 0, 1) or UNIX time (levels 2, 3)
constexpr std::size_t kLevel = 20;
// Levels 0 and 1.
constexpr std::size_t kFixedBytes = 20;  // header bytes from offset 2 up to the name length
constexpr std::size_t kNameLength = 21;
constexpr std::size_t kName = 22;
constexpr std::size_t kUnixExtension = 34;  // D of a header with the UNIX extension
// Levels 2 and 3.
constexpr std::size_t kLevel2OsId = 23;
constexpr std::size_t kLevel3SizeAt = 24;  // the 32-bit header size of level 3
// Larger level-2 or level-3 headers are taken for damage (a real one holds a few names).
constexpr std::size_t kWholeHeaderMax = 1 << 20;

// Extended header types.
constexpr std::uint8_t kExtHeaderCrc = 0x00;
constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtDirectory = 0x02;
constexpr std::uint8_t kExtUnixTime = 0x54;
constexpr std::uint8_t kDirectorySeparator = 0xFF;  // between the components of a directory name

void Report(const char* level, const std::string& text) {
    screen::MessageBox("%s %s", level, text.c_str());
}

// The checksum warning is given once per archive: a damaged or hostile archive may hold a bad
// checksum in every one of thousands of headers.
class Warnings {
  public:
    void Checksum() {
        if (toldChecksum_) return;
        toldChecksum_ = true;
        Report(kWarning, kChecksumError);
    }

  private:
    bool toldChecksum_ = false;
};

// CRC-16 with the reflected polynomial 0xA001, starting at 0: the CRC of level-2 headers.
std::uint32_t Crc16(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The name with its extension (from the last "." of the last component) replaced by ".lzh".
std::string WithLzhExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + ".lzh";
}

void SwapColonsAndSlashes(std::string& text) {
    for (char& c : text) c = c == ':' ? '/' : c == '/' ? ':' : c;
}

// The member's path from its directory and file name. Names keep their case as stored (the
// archiver needs the exact name); only names of type "m" have their colons and slashes swapped.
std::string ConvertedPath(std::string directory, std::string name, std::uint8_t extensionType) {
    if (extensionType == 'm') {
        // The colons and slashes of the names themselves; the directory separator stays "/".
        SwapColonsAndSlashes(directory);
        SwapColonsAndSlashes(name);
    }
    std::string path = directory;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    return path;
}

std::string FileName(const std::uint8_t* bytes, std::size_t size) {
    return VisibleMemberName(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// A directory name of an extended header, its components separated by 0xFF (or "\", "/").
std::string DirectoryName(const std::uint8_t* bytes, std::size_t size) {
    std::string directory = FileName(bytes, size);
    for (char& c : directory)
        if (static_cast<std::uint8_t>(c) == kDirectorySeparator) c = '/';
    return directory;
}

// What a header tells about its member.
struct Member {
    std::string directory;
    std::string name;
    std::uint8_t extensionType = 0;
    std::uint32_t originalSize = 0;
    std::uint32_t dosStamp = 0;
    bool hasUnixTime = false;
    std::uint32_t unixTime = 0;
    std::int64_t next = 0;  // offset of the next header
};

// Takes what an extended header holds (type byte, then its data) into the member.
void TakeExtension(std::uint8_t type, const std::uint8_t* data, std::size_t size, Member& member) {
    if (type == kExtFileName) {
        member.name = FileName(data, size);
    } else if (type == kExtDirectory) {
        member.directory = DirectoryName(data, size);
    } else if (type == kExtUnixTime && size >= 4) {
        member.hasUnixTime = true;
        member.unixTime = Le32(data);
    }
}

// The extended headers of a level-1 header: they lie in front of the packed data and are counted
// in its size. False when the chain leaves that room or the file, or holds a size below 3. Each
// one moves forward, so the walk ends at the end of the file.
bool ReadLevel1Extensions(ArchiveFile& file, std::int64_t at, std::uint32_t size, std::uint32_t room, Member& member) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t used = 0;
    while (size != 0) {
        if (size < 3 || size > room - used) return false;
        bytes.resize(size);
        if (file.ReadAt(at + used, bytes.data(), size) < size) return false;
        TakeExtension(bytes[0], bytes.data() + 1, size - 3, member);
        used += size;
        size = Le16(bytes.data() + size - 2);
    }
    return true;
}

enum class Step { Listed, Stop };

// A level-0 or level-1 header of H + 2 bytes at `offset` whose first byte is H.
Step ReadLevel01(ArchiveFile& file, std::int64_t offset, std::size_t h, Member& member, Warnings& warnings) {
    std::vector<std::uint8_t> header(h + 2);
    header[0] = static_cast<std::uint8_t>(h);
    if (file.ReadAt(offset + 1, header.data() + 1, h + 1) < h + 1) {
        Report(kError, kInvalidHeader);
        return Step::Stop;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 2; i < h + 2; ++i) sum = static_cast<std::uint8_t>(sum + header[i]);
    if (sum != header[1]) warnings.Checksum();

    // D = H - N: 20 (no rest), 22 (data CRC) or at least 24 (CRC, extension type, minor version).
    const std::size_t n = h >= kFixedBytes ? header[kNameLength] : 0;
    const std::size_t d = h >= kFixedBytes + n ? h - n : 0;
    if (d != 20 && d != 22 && d < 24) {
        Report(kWarning, kUnknownHeader);
        return Step::Stop;
    }
    const std::uint8_t* rest = header.data() + kName + n;
    member.name = VisibleMemberName(std::string_view(reinterpret_cast<const char*>(header.data() + kName), n));
    member.extensionType = d >= 24 ? rest[2] : 0;
    member.originalSize = Le32(header.data() + kOriginalSize);
    member.dosStamp = Le32(header.data() + kStamp);
    if (member.extensionType == 'U' && d >= kUnixExtension) {
        member.hasUnixTime = true;
        member.unixTime = Le32(rest + 4);
    }
    const std::uint32_t packed = Le32(header.data() + kPackedSize);
    const std::int64_t data = offset + static_cast<std::int64_t>(h) + 2;
    // A level-1 header ends with the size of its first extended header.
    if (header[kLevel] == 1 && d >= 25 && !ReadLevel1Extensions(file, data, Le16(header.data() + h), packed, member)) {
        Report(kError, kInvalidHeader);
        return Step::Stop;
    }
    member.next = data + packed;
    return Step::Listed;
}

// How the header levels with a size for the whole header lay it out: level 2 with 16-bit sizes,
// level 3 with 32-bit ones (the header size behind the OS id, and every extended header's size).
struct WholeHeaderLayout {
    std::uint8_t level;
    std::size_t sizeWidth;  // bytes of the header size and of each extended header's size
    std::size_t base;       // where the first extended header begins
};
constexpr WholeHeaderLayout kLevel2Layout{2, 2, 26};
constexpr WholeHeaderLayout kLevel3Layout{3, 4, 32};

std::uint32_t LeSized(const std::uint8_t* p, std::size_t width) {
    return width == 2 ? Le16(p) : Le32(p);
}

// The header size a level-2 or level-3 header announces; 0 when the bytes read do not hold it.
std::size_t WholeHeaderSize(const std::uint8_t* start, std::size_t got, const WholeHeaderLayout& layout) {
    if (layout.level == 2) return Le16(start);
    return got >= kLevel3SizeAt + 4 ? Le32(start + kLevel3SizeAt) : 0;
}

// A level-2 or level-3 header: a size for the whole header, the UNIX time, the OS id, and
// extended headers that end with the header.
Step ReadWholeHeader(ArchiveFile& file, std::int64_t offset, std::size_t size, const WholeHeaderLayout& layout,
                     Member& member, Warnings& warnings) {
    if (size < layout.base || size > kWholeHeaderMax || static_cast<std::int64_t>(size) > file.Size() - offset) {
        Report(kError, kInvalidHeader);
        return Step::Stop;
    }
    std::vector<std::uint8_t> header(size);
    if (file.ReadAt(offset, header.data(), size) < size) {
        Report(kError, kInvalidHeader);
        return Step::Stop;
    }
    const std::size_t width = layout.sizeWidth;
    member.extensionType = header[kLevel2OsId];
    member.originalSize = Le32(header.data() + kOriginalSize);
    member.hasUnixTime = true;
    member.unixTime = Le32(header.data() + kStamp);
    std::size_t at = layout.base;
    std::size_t extension = LeSized(header.data() + layout.base - width, width);
    std::size_t crcAt = 0;
    while (extension != 0) {
        if (extension < 1 + width || extension > size - at) {
            Report(kError, kInvalidHeader);
            return Step::Stop;
        }
        const std::uint8_t type = header[at];
        if (type == kExtHeaderCrc && extension >= 3 + width) crcAt = at + 1;
        TakeExtension(type, header.data() + at + 1, extension - 1 - width, member);
        at += extension;
        extension = LeSized(header.data() + at - width, width);
    }
    if (crcAt != 0) {
        const std::uint32_t stored = Le16(header.data() + crcAt);
        header[crcAt] = header[crcAt + 1] = 0;
        if (Crc16(header.data(), size) != stored) warnings.Checksum();
    }
    member.next = offset + static_cast<std::int64_t>(size) + Le32(header.data() + kPackedSize);
    return Step::Listed;
}

// A header of level 2 or 3 is told by its level byte and the dashes around its method id, so that
// a level-2 one whose size is a multiple of 256 is not taken for the end of the archive.
const WholeHeaderLayout* WholeHeaderLevel(const std::uint8_t* start, std::size_t got) {
    if (got <= kLevel || start[kMethod] != '-' || start[kMethod + 4] != '-') return nullptr;
    if (start[kLevel] == 2) return &kLevel2Layout;
    if (start[kLevel] == 3) return &kLevel3Layout;
    return nullptr;
}

panels::FileEntry MemberEntry(const Member& member) {
    // The UNIX time where the header holds one, else the DOS stamp taken as local time; a stamp
    // of 0 stands for no date and gives the earliest packed date.
    std::time_t calendar = 0;
    if (member.hasUnixTime)
        calendar = static_cast<std::time_t>(member.unixTime);
    else if (member.dosStamp != 0)
        calendar = platform::UnpackDateTime({static_cast<std::uint16_t>(member.dosStamp >> 16),
                                             static_cast<std::uint16_t>(member.dosStamp & 0xFFFF)});
    const platform::PackedDateTime packed = platform::PackDateTime(calendar);
    panels::FileEntry e;
    e.attributes = 0;
    e.date = packed.date;
    e.time = packed.time;
    e.size = member.originalSize;
    e.name = ConvertedPath(member.directory, member.name, member.extensionType);
    return e;
}

}  // namespace

int ReadLzhList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName) {
    ArchiveFile file;
    if (!file.Open(archiveName)) {
        const std::string retry = WithLzhExtension(archiveName);
        if (retry == archiveName || !file.Open(retry)) {
            Report(kError, retry);  // the last name tried
            return 0;
        }
    }
    std::int64_t offset = 0;
    Warnings warnings;
    input::EscapeWatch escape;
    // Every header moves the offset forward by at least its own size; reads end at the end of
    // the file.
    for (;;) {
        std::uint8_t start[kLevel3SizeAt + 4];
        const std::size_t got = file.ReadAt(offset, start, sizeof start);
        if (got == 0) break;
        Member member;
        Step step;
        if (const WholeHeaderLayout* layout = WholeHeaderLevel(start, got))
            step = ReadWholeHeader(file, offset, WholeHeaderSize(start, got, *layout), *layout, member, warnings);
        else if (start[0] == 0)
            break;
        else
            step = ReadLevel01(file, offset, start[0], member, warnings);
        if (step == Step::Stop) break;
        panels::InsertArchiveEntry(head, panel, MemberEntry(member));
        if (escape.Cancelled()) break;
        offset = member.next;
    }
    return 0;
}

}  // namespace archive
