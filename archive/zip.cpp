// The ZIP member-list reader: finds the end-of-central-directory record by a backward scan, follows
// the ZIP64 locator and record where the classic fields are saturated, corrects the directory
// offset for data in front of the archive (self-extracting stubs), and walks the central directory
// through one block buffer, handing each central file header to the panel's list. Nothing is
// decompressed, and Esc can end a long walk. The file is untrusted: every field is read from bytes
// actually obtained, and every loop ends with the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "archive/member_name.hpp"
#include "archive/readers.hpp"
#include "input/escape_watch.hpp"
#include "panels/directory.hpp"

namespace archive {

namespace {

enum class ZipResult : int {
    Ok = 0,
    Warning = 1,
    DirectoryError = 2,
    MissingHeader = 3,
    NoBuffers = 4,
    NotOpened = 9,
    WrongDisk = 11,
    ShortRead = 51,
};

constexpr int Code(ZipResult result) {
    return static_cast<int>(result);
}

// The central directory is read in blocks of this size; offsets inside the block in hand cost no read.
constexpr std::size_t kBlockSize = 64 * 1024;
// The backward search for the end record works in steps of this size (the last partial step first).
constexpr std::uint64_t kSearchStep = 4096;
constexpr std::size_t kNameLimit = 259;

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 42;  // behind its signature
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64RecordSize = 56;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kSaturated16 = 0xFFFF;
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFFu;
// Larger than any file: keeps the offset arithmetic of hostile fields inside 64 bits.
constexpr std::uint64_t kOffsetCeiling = std::uint64_t{1} << 61;

// Signatures: "PK" and two bytes, put together when needed.
struct Signature {
    char bytes[4];
    bool At(const char* p) const { return std::memcmp(p, bytes, 4) == 0; }
};
constexpr Signature Pk(char a, char b) {
    return Signature{{'P', 'K', a, b}};
}
constexpr Signature kCentralHeader = Pk(1, 2);
constexpr Signature kEndOfDirectory = Pk(5, 6);
constexpr Signature kZip64EndRecord = Pk(6, 6);
constexpr Signature kZip64Locator = Pk(6, 7);

std::uint16_t U16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
std::uint32_t U32(const char* p) {
    return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}
std::uint64_t U64(const char* p) {
    return U32(p) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

// Buffered reading through one block buffer: a read inside the block in hand only copies, a read
// elsewhere loads the block that holds it.
class BlockReader {
public:
    bool Allocate() {
        block_.reset(new (std::nothrow) char[kBlockSize + 4]);
        return block_ != nullptr;
    }
    bool Open(const std::string& name) { return file_.open(name, std::ios::in | std::ios::binary) != nullptr; }

    void Seek(std::uint64_t offset) { position_ = offset; }
    void Skip(std::uint64_t count) { position_ += count; }

    // Copies the next `count` bytes; false when the file ends first.
    bool Read(char* to, std::size_t count) {
        while (count > 0) {
            if (!Holds(position_) && !Load(position_)) return false;
            const std::size_t at = static_cast<std::size_t>(position_ - blockStart_);
            const std::size_t part = std::min(count, blockLength_ - at);
            std::memcpy(to, block_.get() + at, part);
            to += part;
            count -= part;
            position_ += part;
        }
        return true;
    }

    // Makes [offset, offset + count) the block in hand (count at most kBlockSize) and returns it;
    // null when the file does not hold all of it.
    const char* Fetch(std::uint64_t offset, std::size_t count) {
        if (!LoadExactly(offset, count)) return nullptr;
        return block_.get();
    }

private:
    bool Holds(std::uint64_t offset) const { return offset >= blockStart_ && offset - blockStart_ < blockLength_; }

    bool Load(std::uint64_t offset) {
        const std::uint64_t start = offset - offset % kSearchStep;
        if (!LoadExactly(start, kBlockSize) && blockLength_ == 0) return false;
        return Holds(offset);
    }

    bool LoadExactly(std::uint64_t start, std::size_t count) {
        blockStart_ = start;
        blockLength_ = 0;
        if (start > static_cast<std::uint64_t>(INT64_MAX)) return false;
        if (file_.pubseekpos(static_cast<std::streamoff>(start), std::ios::in) == std::streampos(std::streamoff(-1))) return false;
        const std::streamsize got = file_.sgetn(block_.get(), static_cast<std::streamsize>(count));
        blockLength_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return blockLength_ == count;
    }

    std::filebuf file_;
    std::unique_ptr<char[]> block_;
    std::uint64_t blockStart_ = 0;
    std::size_t blockLength_ = 0;
    std::uint64_t position_ = 0;
};

enum class Search { Found, NotFound, ShortRead };

// The highest offset at which the backward scan of the end record meets its signature. The scan
// starts 22 bytes before the end of the file (for a file above one step: in the last partial step
// when it holds at least 19 bytes, else in the last whole step) and keeps the first three bytes of
// the step read before behind the one in hand, so that a signature across two steps is found.
Search FindEndRecord(BlockReader& reader, std::uint64_t size, std::uint64_t& found) {
    std::uint64_t highest = 0;  // one past the highest offset the scan looks at
    if (size <= kSearchStep) {
        if (size < kEndRecordSize) return Search::NotFound;
        highest = size - kEndRecordSize + 1;
    } else {
        const std::uint64_t r = size % kSearchStep;
        if (r == 0) {
            highest = size - 3;
        } else if (r < 19) {
            highest = size - r - 3;
        } else {
            highest = std::max(size - r, size - kEndRecordSize + 1);
        }
    }
    // Windows of the buffer's size, each overlapping the one above by three bytes.
    std::uint64_t end = std::min(size, highest + 3);
    highest = std::min(highest, end - 3);
    while (highest > 0) {
        const std::uint64_t start = end > kBlockSize ? end - kBlockSize : 0;
        const char* window = reader.Fetch(start, static_cast<std::size_t>(end - start));
        if (!window) return Search::ShortRead;
        for (std::uint64_t p = highest; p-- > start;) {
            if (kEndOfDirectory.At(window + (p - start))) {
                found = p;
                return Search::Found;
            }
        }
        highest = start;
        end = start + 3;
    }
    return Search::NotFound;
}

// Where the central directory is and how many headers it holds, from the end record and, where
// that holds saturated fields, from the ZIP64 end record.
struct Directory {
    std::uint64_t recordOffset = 0;  // where the (ZIP64) end record begins: the directory ends there
    std::uint32_t disk = 0;
    std::uint32_t directoryDisk = 0;
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    bool zip64 = false;
};

// Reads the ZIP64 end record that the locator in front of the end record points to (or, when the
// archive was moved behind a stub, the one directly in front of the locator).
bool ReadZip64Record(BlockReader& reader, std::uint64_t endOffset, Directory& directory) {
    if (endOffset < kLocatorSize + kZip64RecordSize) return false;
    char locator[kLocatorSize];
    reader.Seek(endOffset - kLocatorSize);
    if (!reader.Read(locator, kLocatorSize) || !kZip64Locator.At(locator)) return false;
    const std::uint64_t candidates[] = {U64(locator + 8), endOffset - kLocatorSize - kZip64RecordSize};
    for (std::uint64_t at : candidates) {
        if (at > endOffset - kLocatorSize - kZip64RecordSize) continue;
        char record[kZip64RecordSize];
        reader.Seek(at);
        if (!reader.Read(record, kZip64RecordSize) || !kZip64EndRecord.At(record)) continue;
        directory.recordOffset = at;
        if (directory.disk == kSaturated16) directory.disk = U32(record + 16);
        if (directory.directoryDisk == kSaturated16) directory.directoryDisk = U32(record + 20);
        if (directory.entries == kSaturated16) directory.entries = U64(record + 32);
        if (directory.size == kSaturated32) directory.size = U64(record + 40);
        if (directory.offset == kSaturated32) directory.offset = U64(record + 48);
        directory.zip64 = true;
        return true;
    }
    return false;
}

// The uncompressed size from a ZIP64 extra field, whose first value it is when present.
void TakeZip64Size(const std::vector<char>& extra, std::int64_t& size) {
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const std::uint16_t id = U16(extra.data() + at);
        const std::size_t length = U16(extra.data() + at + 2);
        at += 4;
        if (length > extra.size() - at) return;
        if (id == kZip64ExtraId && length >= 8) {
            const std::uint64_t value = U64(extra.data() + at);
            size = value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(value);
            return;
        }
        at += length;
    }
}

}  // namespace

int ReadZipList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string name = archiveName;
    if (!fs::exists(name, ec) || fs::is_directory(name, ec)) {
        name += ".zip";
        if (!fs::exists(name, ec)) return Code(ZipResult::NotOpened);
    }
    // Only a regular file is read: a FIFO or device could block or never end.
    const bool regular = fs::is_regular_file(name, ec);
    const std::uintmax_t fileSize = regular ? fs::file_size(name, ec) : 0;

    BlockReader reader;
    std::string entryName;
    entryName.reserve(kNameLimit + 1);
    if (!reader.Allocate()) {
        ShowArchiveMessage("error:  can't allocate zipinfo buffers\n");
        return Code(ZipResult::NoBuffers);
    }
    if (!regular || ec || !reader.Open(name)) {
        ShowArchiveMessage("error:  can't open zipfile [ %s ]\n", name.c_str());
        return Code(ZipResult::NotOpened);
    }
    const std::uint64_t size = fileSize;

    std::uint64_t endOffset = 0;
    switch (FindEndRecord(reader, size, endOffset)) {
    case Search::ShortRead:
        return Code(ZipResult::ShortRead);
    case Search::NotFound:
        ShowArchiveMessage(
            "End-of-central-directory signature not found.  Either this file is not\n"
            "a zipfile, or it constitutes one disk of a multi-part archive.  In the\n"
            "latter case the central directory and zipfile comment will be found on\n"
            "the last disk(s) of this archive.\n");
        return Code(ZipResult::DirectoryError);
    case Search::Found:
        break;
    }

    char record[kEndRecordSize];
    reader.Seek(endOffset);
    if (!reader.Read(record, kEndRecordSize)) return Code(ZipResult::ShortRead);
    Directory directory;
    directory.recordOffset = endOffset;
    directory.disk = U16(record + 4);
    directory.directoryDisk = U16(record + 6);
    directory.entries = U16(record + 10);
    directory.size = U32(record + 12);
    directory.offset = U32(record + 16);
    // A ZIP64 archive keeps its locator in front of the end record even when no field is saturated.
    ReadZip64Record(reader, endOffset, directory);

    if (directory.disk != directory.directoryDisk) {
        ShowArchiveMessage(
            "Zipfile is part of a multi-disk archive, and this is not the disk onwhich the central zipfile directory "
            "begins.");
        return Code(ZipResult::WrongDisk);
    }

    int result = Code(ZipResult::Ok);
    const auto worse = [&result](ZipResult r) { result = std::max(result, Code(r)); };
    const std::int64_t directoryOffset = static_cast<std::int64_t>(std::min(directory.offset, kOffsetCeiling));
    const std::int64_t directorySize = static_cast<std::int64_t>(std::min(directory.size, kOffsetCeiling));
    const std::int64_t extra = static_cast<std::int64_t>(directory.recordOffset) - directoryOffset - directorySize;
    if (extra < 0) {
        ShowArchiveMessage("error:  missing %ld bytes in zipfile (attempting to process anyway)", static_cast<long>(-extra));
        worse(ZipResult::DirectoryError);
    } else if (extra > 0) {
        if (directoryOffset != 0 || directorySize == 0) {
            ShowArchiveMessage("warning:  extra %ld bytes at beginning orwithin zipfile\n  (attempting to process anyway)",
                               static_cast<long>(extra));
            worse(ZipResult::Warning);
        } else {
            ShowArchiveMessage("error:  NULL central directory offset (attempting to process anyway)");
            worse(ZipResult::DirectoryError);
        }
    }
    const std::int64_t start = directoryOffset + extra;
    if (start < 0) {
        WriteArchiveError("error:  attempt to seek before beginning of zipfile\n%s",
                          "  (please check that you have transferred or created the zipfile in the\n"
                          "  appropriate BINARY mode and that you have compiled unzip properly)\n");
        return Code(ZipResult::MissingHeader);
    }

    reader.Seek(static_cast<std::uint64_t>(start));
    std::vector<char> extraField;
    char header[kCentralHeaderSize];
    bool toldTooLong = false;
    input::EscapeWatch escape;
    for (std::uint64_t number = 0; number < directory.entries; ++number) {
        char signature[4];
        if (!reader.Read(signature, 4)) return Code(ZipResult::ShortRead);
        if (!kCentralHeader.At(signature)) {
            ShowArchiveMessage("error:  expected central file header signature not found (file #%u).\n",
                               static_cast<unsigned>(number));
            return Code(ZipResult::MissingHeader);
        }
        if (!reader.Read(header, kCentralHeaderSize)) return Code(ZipResult::ShortRead);
        const std::size_t nameLength = U16(header + 24);
        const std::size_t extraLength = U16(header + 26);
        const std::size_t commentLength = U16(header + 28);

        const std::size_t kept = std::min(nameLength, kNameLimit);
        entryName.resize(kept);
        if (!reader.Read(entryName.data(), kept)) return Code(ZipResult::ShortRead);
        if (nameLength > kNameLimit) {
            // Told for the first such name only: an archive may hold thousands of them.
            if (!toldTooLong) {
                ShowArchiveMessage("warning:  filename too long--truncating.\n");
                ShowArchiveMessage("[ %s ]\n", VisibleMemberName(entryName).c_str());
                toldTooLong = true;
            }
            reader.Skip(nameLength - kNameLimit);
        }

        std::int64_t entrySize = U32(header + 20);
        if (U32(header + 20) == kSaturated32) {
            extraField.resize(extraLength);
            if (!reader.Read(extraField.data(), extraLength)) return Code(ZipResult::ShortRead);
            TakeZip64Size(extraField, entrySize);
        } else {
            reader.Skip(extraLength);
        }
        reader.Skip(commentLength);

        if (entryName.empty()) continue;
        panels::FileEntry entry;
        if (entryName.back() == '/' || entryName.back() == '\\') {
            entry.attributes = panels::kAttrDirectory;
            entryName.pop_back();
        }
        entry.time = U16(header + 8);
        entry.date = U16(header + 10);
        // Hostile 64-bit sizes must not overflow the panel's byte total.
        entry.size = std::min(entrySize, INT64_MAX - std::max<std::int64_t>(panel.totalBytes, 0));
        entry.name = VisibleMemberName(entryName);
        panels::InsertArchiveEntry(head, panel, entry);
        if (escape.Cancelled()) return result;
    }

    char trailer[4];
    if (!reader.Read(trailer, 4)) return Code(ZipResult::ShortRead);
    if (!kEndOfDirectory.At(trailer) && !(directory.zip64 && kZip64EndRecord.At(trailer))) {
        ShowArchiveMessage("\nwarning:  didn't find end-of-central-dir signature at end of central dir.\n");
        worse(ZipResult::Warning);
    }
    return result;
}

}  // namespace archive
