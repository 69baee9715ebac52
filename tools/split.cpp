// Split and build. Every piece and the rebuilt file are written into a temporary file beside their
// final name and renamed when complete, so a full disk, a file-size limit or a cancel never leaves
// a cut piece or a cut file under a name that claims to be whole.
#include "tools/split.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "input/escape_watch.hpp"
#include "input/form.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "platform/atomic_file.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/plain_file.hpp"
#include "platform/user_file.hpp"
#include "screen/box.hpp"

namespace tools {

namespace {

using platform::OsError;

// Large blocks keep split and build at the speed of the disk; the Esc check follows each one.
constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kTextOffset = 2;
constexpr std::size_t kTextField = 30;
constexpr std::size_t kNameOffset = 32;
constexpr std::size_t kSizeOffset = kNameOffset + kSplitNameField;  // 287
constexpr const char kHeaderText[] = "QUILLDECK split file";

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The drive letter of a removable drive (A: or B:) that holds path, or 0.
char RemovableDrive(std::string_view fullPath) {
    const int drive = platform::DriveOfPath(fullPath);
    return drive == 1 || drive == 2 ? platform::DriveLetter(drive) : 0;
}

std::uint64_t FreeBytes(char letter) {
    platform::FileSystemInfo info;
    if (platform::QueryFileSystem(platform::DriveNumber(letter), info) != OsError::NoError) return 0;
    return info.freeBytes;
}

void PutLittleEndian(std::string& out, std::size_t offset, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLittleEndian(std::string_view in, std::size_t offset, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(in[offset + i])} << (8 * i);
    return value;
}

// The info box of a split or build, closed on every way out.
class InfoWindow {
  public:
    template <typename... Args>
    explicit InfoWindow(const char* format, Args... args) {
        screen::InfoBox(window_, format, args...);
    }
    ~InfoWindow() { screen::CloseInfoBox(window_); }
    InfoWindow(const InfoWindow&) = delete;
    InfoWindow& operator=(const InfoWindow&) = delete;
    // Text from the window's first row on.
    void Show(const std::string& text) {
        if (!window_) return;
        screen::SelectWindow(window_);
        screen::WriteText(1, 1, text, window_->width - 3, 0);
    }

  private:
    screen::TextWindow* window_ = nullptr;
};

std::string ResolvedDirectory(std::string_view typed) {
    std::string text(typed);
    input::TrimRight(text);
    if (text.empty()) text = ".";
    std::string full;
    if (platform::FullPath(text, full) != OsError::NoError) return text;
    return full;
}

bool IsDirectoryPath(const std::string& path) {
    platform::FindEntry info;
    return platform::QueryPathInfo(path, info, 0) == OsError::NoError && platform::IsDirectory(info);
}

enum class PieceEnd { Done, SourceEnded, Failed, Cancelled };

// Copies up to limit bytes of the source into the piece. readFull tells whether the last read
// filled its block (the source may go on).
PieceEnd FillPiece(const platform::PlainFile& source, const platform::PlainFile& piece, std::uint64_t limit,
                   char* buffer, std::uint64_t& copied, bool& readFull, input::EscapeWatch& watch) {
    std::uint64_t inPiece = 0;
    while (inPiece < limit) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit - inPiece));
        std::size_t got = 0;
        if (platform::ReadFull(source, buffer, want, got) != OsError::NoError) {
            screen::MessageBox("Read error");
            return PieceEnd::Failed;
        }
        std::size_t written = 0;
        if (got > 0 && platform::WriteAll(piece, buffer, got, written) != OsError::NoError) {
            screen::MessageBox("Write Error");
            return PieceEnd::Failed;
        }
        inPiece += got;
        copied += got;
        readFull = got == want;
        if (!readFull) return PieceEnd::SourceEnded;
        if (watch.Cancelled()) return PieceEnd::Cancelled;
    }
    return PieceEnd::Done;
}

// Asks for the disk of a removable drive and fits the piece size to its free space. False when
// the user left with Esc or the disk has no room for a piece.
bool PrepareDisk(char drive, bool fitToDisk, std::size_t headerBytes, std::uint64_t& pieceSize) {
    if (screen::MessageBox("Enter disk in drive %c !", drive) == input::ESC) return false;
    const std::uint64_t free = FreeBytes(drive);
    if ((fitToDisk && pieceSize < free) || pieceSize > free) pieceSize = free;
    if (pieceSize <= headerBytes) {
        screen::MessageBox(" No room on the disk in drive %c: ! ", drive);
        return false;
    }
    return true;
}

}  // namespace

std::size_t SplitHeaderSize(std::uint16_t kind) {
    return kind == kSplitKindSmall ? kSplitHeaderSize : kind == kSplitKindLarge ? kLargeSplitHeaderSize : 0;
}

SplitHeader MakeSplitHeader(std::string_view name, std::uint64_t size) {
    SplitHeader header;
    header.kind = size > 0xFFFFFFFFull ? kSplitKindLarge : kSplitKindSmall;
    header.name = std::string(name);
    header.size = size;
    return header;
}

std::string EncodeSplitHeader(const SplitHeader& header) {
    const std::size_t total = SplitHeaderSize(header.kind);
    std::string out(total, '\0');
    PutLittleEndian(out, 0, header.kind, 2);
    std::memcpy(out.data() + kTextOffset, kHeaderText, std::min(sizeof kHeaderText, kTextField - 1));
    std::memcpy(out.data() + kNameOffset, header.name.data(), std::min(header.name.size(), kSplitNameField - 1));
    PutLittleEndian(out, kSizeOffset, header.size, header.kind == kSplitKindLarge ? 8 : 4);
    return out;
}

HeaderCheck DecodeSplitHeader(std::string_view bytes, SplitHeader& header) {
    if (bytes.size() < kSplitHeaderSize) return HeaderCheck::TooShort;
    header.kind = static_cast<std::uint16_t>(GetLittleEndian(bytes, 0, 2));
    const std::size_t size = SplitHeaderSize(header.kind);
    if (size == 0) return HeaderCheck::UnknownKind;
    if (bytes.size() < size) return HeaderCheck::TooShort;
    const std::string_view field = bytes.substr(kNameOffset, kSplitNameField);
    const std::size_t end = field.find('\0');
    if (end == std::string_view::npos) return HeaderCheck::BadName;
    const std::string_view name = field.substr(0, end);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return HeaderCheck::BadName;
    }
    header.name = std::string(name);
    header.size = GetLittleEndian(bytes, kSizeOffset, header.kind == kSplitKindLarge ? 8 : 4);
    return HeaderCheck::Ok;
}

std::string PieceName(std::string_view fileName, unsigned number) {
    const std::size_t dot = fileName.find_last_of('.');
    // A name whose only "." is its first character has no extension.
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    return UpperAscii(std::string(stem) + screen::FormatText(".%03x", number));
}

int SplitInto(std::string_view fileName, const SplitRequest& request) {
    platform::PlainFile source;
    platform::FileFacts sourceFacts;
    if (platform::OpenRegularForReading(fileName, source, &sourceFacts) != OsError::NoError) {
        screen::MessageBox("File open error %s \n", std::string(fileName).c_str());
        return 1;
    }
    const std::string_view name = BaseName(fileName);
    if (name.size() >= kSplitNameField) {
        screen::MessageBox(" File name too long '%s' ! ", std::string(name).c_str());
        return 1;
    }
    const SplitHeader header = MakeSplitHeader(name, sourceFacts.size);
    const std::string headerBytes = EncodeSplitHeader(header);
    std::uint64_t pieceSize = request.pieceSize;
    if (pieceSize <= headerBytes.size()) {
        // Such a piece would hold no data, and the split would never end.
        screen::MessageBox(" The size must be more than %zu Bytes ! ", headerBytes.size());
        return 1;
    }
    const std::string destination = ResolvedDirectory(request.destination);
    if (!IsDirectoryPath(destination)) {
        screen::MessageBox("File open error %s \n", destination.c_str());
        return 1;
    }
    const char removable = RemovableDrive(destination);
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    InfoWindow window("%30s", "");
    input::EscapeWatch watch;
    std::uint64_t copied = 0;
    bool readFull = true;
    for (unsigned number = 0; readFull; ++number) {
        const std::string piecePath = platform::JoinPath(destination, PieceName(name, number));
        const std::size_t headerHere = number == 0 ? headerBytes.size() : 0;
        if (removable && !PrepareDisk(removable, request.fitToDisk, headerHere, pieceSize)) return 0;
        platform::FileFacts existing;
        if (platform::QueryFileFacts(piecePath, existing) == OsError::NoError && platform::SameFile(existing, sourceFacts)) {
            screen::MessageBox(" '%s' is the file to split ! ", piecePath.c_str());
            return 1;
        }
        // The source stays, so a piece goes at the system's pace; one on a diskette is on it
        // before the next disk is asked for. A read-only piece of an earlier split stays as it is.
        platform::FileReplacement piece;
        const platform::Flush flush = removable ? platform::Flush::OnCommit : platform::Flush::BySystem;
        if (platform::IsReadOnlyFile(piecePath) || piece.Open(piecePath, flush) != OsError::NoError) {
            screen::MessageBox("File open error %s \n", piecePath.c_str());
            return 1;
        }
        window.Show(screen::FormatText(">> %-13s", std::string(BaseName(piecePath)).c_str()));
        std::size_t written = 0;
        if (headerHere > 0 && platform::WriteAll(piece.File(), headerBytes.data(), headerHere, written) != OsError::NoError) {
            screen::MessageBox("Write Error");
            return 1;
        }
        const PieceEnd end = FillPiece(source, piece.File(), pieceSize - headerHere, buffer.get(), copied, readFull, watch);
        if (end == PieceEnd::Failed) return 1;
        if (end == PieceEnd::Cancelled) return 0;
        if (piece.Commit() != OsError::NoError) {
            screen::MessageBox("Write Error");
            return 1;
        }
    }
    if (copied != header.size) {
        // The file changed while it was read: the pieces do not hold what the header says.
        screen::MessageBox("Read error");
        return 1;
    }
    return 0;
}

int SplitFile(std::string_view fileName) {
    std::string size = "1450000";
    std::string destination = "./";
    std::uint16_t fit = 0;
    input::Form form = input::FormAt(15, 10, 40, " Define File Split ");
    form.fields.push_back({"File        : " + std::string(fileName), nullptr, nullptr, nullptr, 0, input::FieldKind::Static, 87});
    form.fields.push_back({"Size        : ", &size, nullptr, nullptr, 20, input::FieldKind::Text, 87});
    form.fields.push_back({"Destination : ", &destination, nullptr, nullptr, 260, input::FieldKind::Text, 87});
    form.fields.push_back({"Fit to Disk ? : ", nullptr, &fit, nullptr, 0, input::FieldKind::Check, 87});
    form.fields.push_back(input::KeysLineField());
    if (input::RunForm(form) != input::RETURN) return 0;
    SplitRequest request;
    request.destination = destination;
    request.pieceSize = std::strtoull(size.c_str(), nullptr, 10);
    request.fitToDisk = fit != 0;
    return SplitInto(fileName, request);
}

namespace {

// The pieces of one build: their common start ("NAME.") and what was read of them.
struct PieceSet {
    std::string base;
    std::vector<std::string> used;
    std::vector<platform::FileFacts> facts;
    char removable = 0;

    // The path of a piece: upper-case hexadecimal digits as split writes them, the lower-case
    // form when only that exists.
    std::string PathOf(unsigned number) const {
        const std::string upper = base + screen::FormatText("%03X", number);
        platform::FileFacts facts;
        if (platform::QueryFileFacts(upper, facts) == OsError::NoError) return upper;
        const std::string lower = base + screen::FormatText("%03x", number);
        return platform::QueryFileFacts(lower, facts) == OsError::NoError ? lower : upper;
    }
};

enum class BuildEnd { Complete, Short, Cancelled };

// Opens the next piece; on removable drives asks for its disk until it is there.
bool OpenPiece(PieceSet& pieces, unsigned number, platform::PlainFile& file, bool& cancelled) {
    std::string path = pieces.PathOf(number);
    if (pieces.removable) {
        platform::FileFacts facts;
        while (platform::QueryFileFacts(path, facts) != OsError::NoError) {
            if (screen::MessageBox(" Enter disk with file '%s' in drive '%c'", path.c_str(), pieces.removable) == input::ESC) {
                cancelled = true;
                return false;
            }
            path = pieces.PathOf(number);
        }
    }
    platform::FileFacts facts;
    if (platform::OpenRegularForReading(path, file, &facts) != OsError::NoError) return false;
    pieces.used.push_back(path);
    pieces.facts.push_back(facts);
    return true;
}

// Copies the pieces into target from piece 000 (already open, read up to its data) on, until the
// header's size is reached.
BuildEnd CopyPieces(PieceSet& pieces, platform::PlainFile first, const platform::PlainFile& target,
                    std::uint64_t size, std::uint64_t& written) {
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    input::EscapeWatch watch;
    platform::PlainFile piece = std::move(first);
    for (unsigned number = 0;;) {
        std::size_t got = 0;
        if (platform::ReadFull(piece, buffer.get(), kBlock, got) != OsError::NoError) return BuildEnd::Short;
        std::size_t out = 0;
        const OsError error = got > 0 ? platform::WriteAll(target, buffer.get(), got, out) : OsError::NoError;
        written += out;
        if (error != OsError::NoError || written > size) return BuildEnd::Short;
        if (watch.Cancelled()) return BuildEnd::Cancelled;
        if (got == kBlock) continue;
        piece.Close();
        if (written == size) return BuildEnd::Complete;
        bool cancelled = false;
        if (!OpenPiece(pieces, ++number, piece, cancelled)) return cancelled ? BuildEnd::Cancelled : BuildEnd::Short;
    }
}

bool IsOnePiece(const PieceSet& pieces, const platform::FileFacts& facts) {
    for (const platform::FileFacts& piece : pieces.facts) {
        if (platform::SameFile(piece, facts)) return true;
    }
    return false;
}

}  // namespace

int BuildInto(std::string_view pieceName, std::string_view destination) {
    std::string full;
    if (platform::FullPath(pieceName, full) != OsError::NoError) full = std::string(pieceName);
    PieceSet pieces;
    const std::string_view name = BaseName(full);
    const std::size_t dot = name.find_last_of('.');
    pieces.base = dot == std::string_view::npos ? full + "." : full.substr(0, full.size() - name.size() + dot + 1);
    pieces.removable = RemovableDrive(full);
    platform::PlainFile first;
    bool cancelled = false;
    const std::string firstPath = pieces.PathOf(0);
    if (!OpenPiece(pieces, 0, first, cancelled)) {
        if (!cancelled) screen::MessageBox("File open error %s \n", firstPath.c_str());
        return cancelled ? 0 : 1;
    }
    std::string headerBytes(kLargeSplitHeaderSize, '\0');
    std::size_t got = 0;
    if (platform::ReadFull(first, headerBytes.data(), kSplitHeaderSize, got) != OsError::NoError) got = 0;
    headerBytes.resize(got);
    SplitHeader header;
    HeaderCheck check = DecodeSplitHeader(headerBytes, header);
    if (check == HeaderCheck::TooShort && got == kSplitHeaderSize) {
        // A large header: four more bytes of size.
        headerBytes.resize(kLargeSplitHeaderSize);
        std::size_t more = 0;
        if (platform::ReadFull(first, headerBytes.data() + got, kLargeSplitHeaderSize - got, more) != OsError::NoError) more = 0;
        headerBytes.resize(got + more);
        check = DecodeSplitHeader(headerBytes, header);
    }
    if (check != HeaderCheck::Ok) {
        screen::MessageBox(" Source file error '%s' ! ", pieces.used[0].c_str());
        return 1;
    }
    const std::string directory = destination.empty() ? platform::CurrentDirectory() : ResolvedDirectory(destination);
    const std::string target = platform::JoinPath(directory, header.name);
    // The pieces are deleted after the build: the rebuilt file must be on the disk first. Pieces on a
    // diskette stay. A read-only file of the target's name stays as it is.
    platform::FileReplacement rebuilt;
    const platform::Flush flush = pieces.removable ? platform::Flush::BySystem : platform::Flush::OnCommit;
    if (!IsDirectoryPath(directory) || platform::IsReadOnlyFile(target) ||
        rebuilt.Open(target, flush) != OsError::NoError) {
        screen::MessageBox("File open error %s \n", target.c_str());
        return 1;
    }
    InfoWindow window("%-50s\n\n", "");
    window.Show(screen::FormatText("Restoring %s\nFinal size %llu Bytes", target.c_str(),
                                   static_cast<unsigned long long>(header.size)));
    const timespec modified = pieces.facts[0].modified;
    std::uint64_t written = 0;
    const BuildEnd end = CopyPieces(pieces, std::move(first), rebuilt.File(), header.size, written);
    if (end == BuildEnd::Cancelled) return 0;
    if (end == BuildEnd::Complete) {
        platform::FileFacts existing;
        if (platform::QueryFileFacts(target, existing) == OsError::NoError && IsOnePiece(pieces, existing)) {
            screen::MessageBox(" '%s' is a piece of the file ! ", target.c_str());
            return 1;
        }
        platform::SetOpenFileTime(rebuilt.File().Get(), modified);
        if (rebuilt.Commit() == OsError::NoError) {
            if (!pieces.removable) {
                for (auto it = pieces.used.rbegin(); it != pieces.used.rend(); ++it) platform::DeleteFile(*it);
            }
            return 0;
        }
    }
    screen::MessageBox("Error ,\n%llu Bytes written, expected size : %llu Bytes,File %s",
                       static_cast<unsigned long long>(written), static_cast<unsigned long long>(header.size),
                       target.c_str());
    return 1;
}

int BuildFile(std::string_view pieceName) {
    std::string destination;
    input::Form form = input::FormAt(15, 10, 40, "BUILD");
    form.fields.push_back({"File        : " + std::string(pieceName), nullptr, nullptr, nullptr, 0, input::FieldKind::Static, 88});
    form.fields.push_back({"Destination : ", &destination, nullptr, nullptr, 260, input::FieldKind::Text, 88});
    form.fields.push_back(input::KeysLineField());
    if (input::RunForm(form) != input::RETURN) return 0;
    return BuildInto(pieceName, destination);
}

}  // namespace tools
