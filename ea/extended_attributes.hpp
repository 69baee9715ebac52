// Extended attributes of files: reading them all into a list, writing the list to another file,
// copying them with their texts for the system's error codes, and the ".LONGNAME" attribute that
// keeps a long name on a short-name volume. A value is kept byte for byte; only ".LONGNAME" is
// checked for its type word, since native attributes carry none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ea {

struct EaEntry {
    std::uint8_t flags = 0;  // 0x80: critical
    std::string name;        // without the "user." of the file system
    std::string value;       // the bytes as stored
};

// The list built by the last read; the reader replaces it, the copier frees it.
std::vector<EaEntry>& EaList();

// Value layouts of the typed form (a 16-bit type word first).
enum class EaLayout { LengthPreceded, ZeroTerminated, MultiValue };

struct EaType {
    std::uint16_t type;
    const char* description;
    EaLayout layout;
};
// The known types; a type not in the table is "Non conventional format", zero-terminated.
const EaType& EaTypeOf(std::uint16_t type);
// A typed value is well formed when its type is multi-value, or length-preceded with a length
// word equal to the value's length minus 4.
bool IsWellFormedEa(std::string_view value);

inline constexpr const char* kLongNameEa = ".LONGNAME";
inline constexpr std::uint16_t kEaAsciiType = 0xFFFD;

// Reads every attribute of the file into EaList. 5 when it has none, 1 after a memory shortage,
// otherwise 0 (an enumeration error is shown and ends the reading with what was read so far).
[[nodiscard]] int ReadEaList(std::string_view path);
// Writes every entry of EaList to the file; 0 or the first error code.
[[nodiscard]] int WriteEaList(std::string_view path);
// Copies all attributes of source to target; with note, "Copy Extended Attributes.." stands in
// row 4 of the current window meanwhile. 0, or the read result plus the write error (each
// reported with its text).
[[nodiscard]] int CopyEas(std::string_view source, std::string_view target, bool note);
// The text of a write error, or "" for a code without one of its own.
const char* EaErrorText(int code);
// The file's ".LONGNAME": 0 with the name in buffer (empty when there is none, or when the value is
// not one plain name: no "/", not "." or "..", 1 to 255 bytes), 5 when the file has no attributes,
// 1 after a memory shortage. type gets the value's type word.
[[nodiscard]] int ReadLongNameEa(std::string_view path, std::string& buffer, std::uint16_t& type);
// Stores the last component of source as the target's ".LONGNAME"; 0 or the error code.
[[nodiscard]] int WriteLongNameEa(std::string_view target, std::string_view source);
// The ".LONGNAME" value of a name: type 0xFFFD, length (name + 1), the name, a zero byte.
std::string LongNameValue(std::string_view name);

}  // namespace ea
