// Split and build: a file cut into numbered pieces ("NAME.000", "NAME.001", ... "NAME.00A") for
// media smaller than the file, and built again from them. Piece 000 begins with a header that
// holds the file's name and size, so the pieces are all a build needs. Pieces on removable drives
// (A:, B:) are written and read disk by disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

// The header of piece 000, little-endian without padding: kind (2 bytes), a free text (30 bytes,
// zero-terminated), the file's name (255 bytes, zero-terminated), the size. Kind 2 holds the size
// in 4 bytes (291 bytes in all); kind 3, written only for files of 4 GiB and more, in 8 bytes
// (295 bytes).
inline constexpr std::uint16_t kSplitKindSmall = 2;
inline constexpr std::uint16_t kSplitKindLarge = 3;
inline constexpr std::size_t kSplitHeaderSize = 291;
inline constexpr std::size_t kLargeSplitHeaderSize = 295;
inline constexpr std::size_t kSplitNameField = 255;

struct SplitHeader {
    std::uint16_t kind = kSplitKindSmall;
    std::string name;
    std::uint64_t size = 0;
};

// The header size of a kind (0 for an unknown kind).
std::size_t SplitHeaderSize(std::uint16_t kind);
// The header for a file of this name and size, kind chosen by the size.
SplitHeader MakeSplitHeader(std::string_view name, std::uint64_t size);
std::string EncodeSplitHeader(const SplitHeader& header);

enum class HeaderCheck { Ok, TooShort, UnknownKind, BadName };
// Reads a header from the first bytes of piece 000. The stored name must be a plain name: zero-
// terminated inside its field, not empty, not "." or "..", without "/".
[[nodiscard]] HeaderCheck DecodeSplitHeader(std::string_view bytes, SplitHeader& header);

// The name of piece number of a file: the name without its extension, ".", the number in three
// hexadecimal digits, all in upper case.
std::string PieceName(std::string_view fileName, unsigned number);

// What a split is asked to do.
struct SplitRequest {
    std::string destination = "./";  // directory of the pieces
    std::uint64_t pieceSize = 1450000;
    bool fitToDisk = false;          // on removable drives: each piece fills the disk
};

// Splits a file (relative to the current directory) as asked: 0 done or left by the user, 1 on
// failure (the message was shown). Pieces written before a failure or a cancel stay.
[[nodiscard]] int SplitInto(std::string_view fileName, const SplitRequest& request);
// The same after the form " Define File Split ".
[[nodiscard]] int SplitFile(std::string_view fileName);

// Builds the file whose pieces include pieceName into destination (empty: the current
// directory): 0 done or left by the user, 1 on failure. The file is written beside its final
// name and renamed into place when complete, so an existing file of that name stays intact on
// failure; the pieces are deleted only then (never on removable drives).
[[nodiscard]] int BuildInto(std::string_view pieceName, std::string_view destination);
// The same after the form "BUILD".
[[nodiscard]] int BuildFile(std::string_view pieceName);

}  // namespace tools
