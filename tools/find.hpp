// File find and the text search of files: the search path split into directory and mask, the
// walk that writes each found file into the "  FileFind  " window and keeps it in a global list
// (its entries carry their path relative to the searched directory and point at the node of their
// directory), the search of one file through the viewer's search mode, and the panel run on the
// found list.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "panels/file_list.hpp"

namespace tools {

// Results of TextSearchFile.
enum class TextSearchResult : int {
    NotFound = 0,          // or rejected by the user
    Found = 1,
    FoundStop = 2,         // found, and the whole search ends
    FoundStopShowing = 3,  // found, and the matches are no longer shown
    FoundEdited = 4,       // found, and the editor was opened at the match
};

// The show-match flag of the recursive text search ("Show match ?"), process-wide.
bool& ShowMatch();

// Splits a search path at its last "/": the directory keeps its "/", the mask is the rest with
// trailing blanks removed, "*.*" when empty, in lower case. A path without "/" is a mask in the
// root of the current drive (its mount point). "~" and drive letters are resolved.
void SplitSearchPath(std::string_view text, std::string& directory, std::string& mask);

// Searches the file for the text with the shared case flag: show 1 shows the first match in the
// viewer with its search bar, and the key that ends it decides the result ("E" opens the editor
// at the match).
[[nodiscard]] TextSearchResult TextSearchFile(const std::string& file, const std::string& text, int show);

// A directory of a found list: what an entry's tree node points at.
struct FoundDirectory {
    std::string path;  // full path
};

// The global list of a find: a panel in global-list mode over the searched directory.
struct FoundList {
    panels::FilePanel panel;
    std::deque<FoundDirectory> directories;
    FoundList();
    ~FoundList();
    FoundList(const FoundList&) = delete;
    FoundList& operator=(const FoundList&) = delete;
};

// Walks directory (a full path) for files matching mask; with a search text only the files that
// hold it are kept. Each kept file is written into the find window and appended to the list.
void FindFiles(std::string_view directory, std::string_view mask, const std::string* searchText, FoundList& found);

// FileFind: the files found below directory, shown in a nested panel run in that directory
// (" No Files found ! " when there are none). Returns the run's result (0 without a run).
int FileFind(std::string_view directory, std::string_view mask, const std::string* searchText);

}  // namespace tools
