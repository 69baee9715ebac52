// Recognition of archive files by their extension, and the archiver definitions: the programs and
// options of the external archivers, read from the ".ase" companion file for one archive at a time.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace archive {

// Archive types, as FilePanel::archiveType holds them.
inline constexpr int kNotArchive = 0;
inline constexpr int kZipArchive = 1;
inline constexpr int kLzhArchive = 2;
inline constexpr int kZooArchive = 3;
inline constexpr int kArjArchive = 4;

// The type of a file by its extension (the text from the last "." of its last path component,
// without regard to case): ".zip" 1, ".lha" and ".lzh" 2, ".zoo" 3, ".arj" 4. Another extension
// gives 0 and shows "Archive type unknown "; a name without "." gives 0 silently.
int ArchiveType(std::string_view fileName);

// The eight definition entries of the section that applies to the last archive handled.
inline constexpr std::size_t kDefinitionCount = 8;
inline constexpr std::size_t kPacker = 0;          // the packing program
inline constexpr std::size_t kUnpacker = 1;        // the unpacking program
inline constexpr std::size_t kAddOption = 2;       // packing option: add files
inline constexpr std::size_t kDeleteOption = 3;    // packing option: delete members
inline constexpr std::size_t kExtractOption = 4;   // unpacking option: extract
inline constexpr std::size_t kReservedOption = 5;  // a further packing option, unused
// Capacity of each entry in characters (the programs 259, the options 49); a longer line is
// reported and leaves its entry refused.
inline constexpr std::array<std::size_t, kDefinitionCount> kDefinitionSizes = {259, 259, 49, 49, 49, 49, 49, 49};

struct ArchiverDefinitions {
    std::array<std::string, kDefinitionCount> entries;
    std::array<bool, kDefinitionCount> refused{};  // the line did not fit: no run uses the entry
    std::size_t count = 0;  // how many entries the section filled
};

// The process-wide definitions.
ArchiverDefinitions& Definitions();

// The extension of the definition file, beside the settings file.
inline constexpr const char* kDefinitionExtension = ".ase";

// Clears the definitions and reads the section for the archive's extension from the definition
// file (frame::CompanionPath with ".ase").
void LoadArchiverDefinitions(std::string_view archiveName);
// The same from a file of this name; a missing file shows "File %s fehlt".
void LoadArchiverDefinitionsFrom(const std::string& definitionFile, std::string_view archiveName);

}  // namespace archive
