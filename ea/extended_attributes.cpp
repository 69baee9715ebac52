// Reading, writing and copying extended attributes over the platform's "user." attributes.
#include "ea/extended_attributes.hpp"

#include <array>

#include "platform/extended_attributes.hpp"
#include "screen/box.hpp"
#include "screen/window.hpp"

namespace ea {

namespace {

// Moves a file's extended attributes through one shared list, using the platform calls that list,
// get and set them. ReadAttributes clears that list and refills it; ReadEaList lets it run to the
// end, while ReadLongNameEa stops it at the long name. CopyEas chains a read of the source with a
// write to the target and then empties the list, so what a caller finds there lasts only until the
// next read or copy. Typed values begin with a type word, low byte first, which the table here
// turns into a layout.
constexpr std::array<EaType, 12> kEaTypeTable{{
    {0xFFFD, "Length preceeded ascii", EaLayout::LengthPreceded},
    {0xFFFE, "Length preceeded hex binary", EaLayout::LengthPreceded},
    {0xFFFC, "Asciiz", EaLayout::ZeroTerminated},
    {0xFFFA, "Metafile", EaLayout::LengthPreceded},
    {0xFFEF, "Asciiz file name of associated data", EaLayout::ZeroTerminated},
    {0xFFEE, "Asciiz EA of associated data", EaLayout::ZeroTerminated},
    {0xFFDF, "Multi value multi type field", EaLayout::MultiValue},
    {0xFFDD, "ASN.1 field", EaLayout::ZeroTerminated},
    {0xFFFB, "Length preceeded bitmap", EaLayout::LengthPreceded},
    {0xFFF9, "Length preceeded icon", EaLayout::LengthPreceded},
    {0xFFDE, "Multi value single type field", EaLayout::MultiValue},
    {0x0000, "Non conventional format", EaLayout::ZeroTerminated},
}};

struct EaErrorRow {
    int code;
    const char* text;
};
constexpr EaErrorRow kEaErrors[] = {
    {32, "EA-Error, SHARING_VIOLATION"},      {87, "EA-Error, INVALID_PARAMETER"},
    {122, "EA-Error, INSUFFICIENT_BUFFER"},   {124, "EA-Error, INVALID_LEVEL"},
    {206, "EA-Error, FILENAME_EXCED_RANGE"},  {254, "EA-Error, INVALID_EA_NAME"},
    {255, "EA-Error, EA_LIST_INCONSISTENT"},  {276, "EA-Error, EA_FILE_CORRUPT"},
    {277, "EA-Error, EA_TABLE_FULL"},         {281, "EA-Error, EA_FILE_OPEN"},
    {282, "EA-Error, EAS_NOT_SUPPORTED"},
};

constexpr int kNoEas = 5;
// Counted in bytes, so a name with multi-byte characters reaches the limit with fewer than 255
// characters.
constexpr std::size_t kMaxNameBytes = 255;

// The low byte comes first: FD FF reads as 0xFFFD. Both at and at + 1 must lie inside value;
// nothing here checks that.
std::uint16_t Word(std::string_view value, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(value[at]) |
                                      (static_cast<unsigned char>(value[at + 1]) << 8));
}

void AppendWord(std::string& out, std::uint16_t word) {
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos;
}

// Enumerates the file's attributes into EaList; stops early once `stop` accepts an entry.
template <typename Stop>
int ReadAttributes(std::string_view path, Stop stop) {
    std::vector<EaEntry>& list = EaList();
    list.clear();
    std::vector<std::string> names;
    const platform::OsError listed = platform::ListExtendedAttributes(path, names);
    if (listed != platform::OsError::NoError) {
        screen::MessageBox("Error DosEnumAttribute %s, %d", std::string(path).c_str(), platform::Code(listed));
        return 0;
    }
    // The list was cleared above, so a caller that gets this code also finds EaList empty.
    if (names.empty()) return kNoEas;
    for (std::string& name : names) {
        EaEntry entry;
        // An attribute removed since the listing is passed over.
        if (platform::GetExtendedAttribute(path, name, entry.value) != platform::OsError::NoError) continue;
        entry.name = std::move(name);
        // Only the long name has a type of its own; every other value is copied as it is.
        if (entry.name == kLongNameEa && !IsWellFormedEa(entry.value)) continue;
        list.push_back(std::move(entry));
        // The entry is stored before it is tested, so after an early stop the accepted one is
        // list.back(), where ReadLongNameEa looks for it.
        if (stop(list.back())) break;
    }
    return 0;
}

}  // namespace

std::vector<EaEntry>& EaList() {
    static std::vector<EaEntry> list;
    return list;
}

const EaType& EaTypeOf(std::uint16_t type) {
    // The last row is left out of the search because it is the answer for every type not found; it
    // has to stay last in the table.
    for (std::size_t i = 0; i + 1 < kEaTypeTable.size(); ++i)
        if (kEaTypeTable[i].type == type) return kEaTypeTable[i];
    return kEaTypeTable.back();
}

bool IsWellFormedEa(std::string_view value) {
    if (value.size() < 2) return false;
    const EaType& type = EaTypeOf(Word(value, 0));
    if (type.layout == EaLayout::MultiValue) return true;
    if (type.layout != EaLayout::LengthPreceded || value.size() < 4) return false;
    // The length leaves out the two leading words: a name of 5 bytes with its zero byte stores 6,
    // and the whole value has 6 + 4 = 10 bytes.
    return value.size() == static_cast<std::size_t>(Word(value, 2)) + 4;
}

int ReadEaList(std::string_view path) {
    return ReadAttributes(path, [](const EaEntry&) { return false; });
}

int WriteEaList(std::string_view path) {
    for (const EaEntry& entry : EaList()) {
        const platform::OsError rc = platform::SetExtendedAttribute(path, entry.name, entry.value);
        // The first failure ends the writing; entries already set stay on the target.
        if (rc != platform::OsError::NoError) return platform::Code(rc);
    }
    return 0;
}

const char* EaErrorText(int code) {
    for (const EaErrorRow& row : kEaErrors)
        if (row.code == code) return row.text;
    return "";
}

int CopyEas(std::string_view source, std::string_view target, bool note) {
    const int read = ReadEaList(source);
    int written = 0;
    if (read != kNoEas) {
        if (note) screen::WriteField("Copy Extended Attributes..", 2, 4, 30, screen::kFieldPad);
        written = WriteEaList(target);
        if (note) screen::WriteField("", 2, 4, 30, screen::kFieldPad);
    }
    EaList().clear();
    if (read != 0 && read != kNoEas) screen::MessageBox("Error reading EAS ");
    if (written != 0) {
        const char* text = EaErrorText(written);
        if (*text) {
            screen::MessageBox("%s", text);
        } else {
            screen::MessageBox("EA-Error,  Code %d ", written);
        }
    }
    // A source without attributes counts as success: read is 5, nothing was written, and the
    // result is 0.
    return read == kNoEas ? written : read + written;
}

int ReadLongNameEa(std::string_view path, std::string& buffer, std::uint16_t& type) {
    buffer.clear();
    const int rc = ReadAttributes(path, [](const EaEntry& entry) { return entry.name == kLongNameEa; });
    if (rc != 0) return rc;
    std::vector<EaEntry>& list = EaList();
    // The reading may also have run to its end without meeting the long name, so the last entry is
    // checked again.
    if (!list.empty() && list.back().name == kLongNameEa) {
        const std::string& value = list.back().value;
        type = Word(value, 0);
        std::string_view name = std::string_view(value).substr(4);
        name = name.substr(0, name.find('\0'));
        if (IsPlainName(name)) buffer = name;
    }
    list.clear();
    return 0;
}

// "abc" becomes FD FF 04 00 61 62 63 00: the length word 4 counts the zero byte, and 4 + 4 = 8
// bytes satisfies IsWellFormedEa.
std::string LongNameValue(std::string_view name) {
    std::string value;
    AppendWord(value, kEaAsciiType);
    AppendWord(value, static_cast<std::uint16_t>(name.size() + 1));
    value += name;
    value += '\0';
    return value;
}

int WriteLongNameEa(std::string_view target, std::string_view source) {
    while (source.size() > 1 && source.back() == '/') source.remove_suffix(1);
    // "/a/b/" has lost its last slash by now and gives "b"; "/" keeps its only one, gives an empty
    // name and is refused as an invalid parameter.
    const std::size_t slash = source.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? source : source.substr(slash + 1);
    if (!IsPlainName(name)) return platform::Code(platform::OsError::InvalidParameter);
    return platform::Code(platform::SetExtendedAttribute(target, kLongNameEa, LongNameValue(name)));
}

}  // namespace ea
