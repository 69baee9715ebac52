// The search text shared by the viewer, the editor, the file text search and the panels, its case
// flag, and the search of a file for it: blocks read at 64-bit offsets that overlap by one byte
// less than the text, each searched by comparing the text's first and last byte (in upper case,
// without regard to case) at 16 places at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/content_file.hpp"

namespace viewer {

inline constexpr std::size_t kSearchTextMax = 160;  // characters

struct SharedSearchState {
    std::string text;         // the last text searched for
    bool ignoreCase = false;  // searchIgnoreCase
};
SharedSearchState& SharedSearch();

// Finds a text in bytes: exactly, or comparing ASCII letters in upper case.
class TextFinder {
  public:
    TextFinder(std::string_view needle, bool ignoreCase);
    // The position of the first match in data, or npos.
    std::size_t Find(std::string_view data) const;
    std::size_t Length() const { return needle_.size(); }

  private:
    std::string needle_;  // upper-cased when ignoring case
    bool ignoreCase_;
};

// Bytes of one search block.
inline constexpr std::size_t kSearchBlock = 61440;

struct FileSearch {
    bool found = false;
    std::uint64_t match = 0;  // file offset of the first match
    bool readError = false;   // a read failed; the bytes read before it were searched
};

// Searches the file from start on for the text.
FileSearch SearchFile(platform::ContentFile& file, std::uint64_t start, std::string_view text,
                      bool ignoreCase);

}  // namespace viewer
