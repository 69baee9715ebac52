// What the fuzz targets of the archive readers share: the input written as the archive file, the
// archive panel made ready for one listing, and the check that the list a reader left is whole:
// linked both ways, counted, each name within its limit and fit to be listed. Uses FUZZ_CHECK,
// so FUZZ_TARGET_NAME must be defined before this header is included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/support/fuzz_check.hpp"
#include "panels/directory.hpp"

namespace fuzzsupport {

inline void WriteArchiveInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
}

// The panel looks into the archive by `mask` (archive name, "/", inner path); its list is empty.
inline void PrepareArchivePanel(panels::FilePanel& panel, const std::string& mask) {
    panel.mask = mask;
    panel.archivePath = mask.find('/') + 1;
    panels::ClearList(*panel.list, panel);
}

// A listed name: not empty, not ".", no NUL byte (it is shown as a mark), and a separator only in
// the path of a member that has no place in the tree (absolute, or stepping out with "." or
// ".."), which is then listed as a file.
inline void CheckMemberName(const panels::FileEntry& entry) {
    const std::string& name = entry.name;
    FUZZ_CHECK(!name.empty() && name != ".");
    FUZZ_CHECK(name.find('\0') == std::string::npos);
    const std::size_t separator = name.find_first_of("/\\");
    if (separator == std::string::npos) return;
    const std::string first = name.substr(0, separator);
    FUZZ_CHECK(first.empty() || first == "." || first == "..");
    FUZZ_CHECK(!(entry.attributes & panels::kAttrDirectory));
}

// Sizes are those of 32-bit header fields.
inline void CheckArchiveList(const panels::FileNode* head, const panels::FilePanel& panel, std::size_t nameMax) {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    const panels::FileNode* previous = nullptr;
    for (const panels::FileNode* n = head; n; n = n->next) {
        FUZZ_CHECK(n->prev == previous);
        FUZZ_CHECK(n->entry.name.size() <= nameMax);
        CheckMemberName(n->entry);
        FUZZ_CHECK(n->entry.size >= 0 && n->entry.size <= 0xFFFFFFFFll);
        if (!(n->entry.attributes & panels::kAttrDirectory)) bytes += n->entry.size;
        ++count;
        previous = n;
    }
    FUZZ_CHECK(count == panel.entryCount);
    FUZZ_CHECK(bytes == panel.totalBytes);
}

}  // namespace fuzzsupport
