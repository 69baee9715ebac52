// The order of a file list. A read places every arriving entry as a walk from the front would:
// directories first by name, files by the sort mode, equal keys in arrival order. That placement
// is a stable sort with the orders below, so a whole list is ordered with one sort instead of a
// walk per entry. A re-sort has rules of its own (directories by the mode too, mode 4 by marks).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "panels/file_list.hpp"

namespace panels {

// Sort modes of the settings.
inline constexpr int kSortName = 0;
inline constexpr int kSortSize = 1;
inline constexpr int kSortDate = 2;
inline constexpr int kSortExtension = 3;
inline constexpr int kSortMarks = 4;
inline constexpr int kSortUnsorted = 5;
inline constexpr int kSortKeep = 8;  // a re-sort leaves the list as it is

// Names compared without regard to case: A-Z fold to a-z, other bytes compare as unsigned values,
// a name that is a prefix of another is the smaller. <0, 0, >0.
int CompareNames(std::string_view a, std::string_view b);
// The extension: the text from the first "." of the name; false when the name has none.
bool ExtensionOf(std::string_view name, std::string_view& extension);

inline bool IsDirectoryEntry(const FileEntry& entry) {
    return (entry.attributes & kAttrDirectory) != 0;
}

// Read order: true when an arriving entry is placed before an entry already in the list. Modes
// outside 0-4 keep files in arrival order.
bool ReadsBefore(const FileEntry& arriving, const FileEntry& placed, int sortMode);
struct ReadOrder {
    int sortMode;
    bool operator()(const FileEntry* a, const FileEntry* b) const { return ReadsBefore(*a, *b, sortMode); }
};
// Orders entries as their arrival one after the other would (stable).
void SortInReadOrder(std::vector<FileEntry*>& entries, int sortMode);
// Makes a list of entries in read order (the entries are moved out and cleared).
FileNode* ListInReadOrder(std::deque<FileEntry>& entries, int sortMode);

// Re-sort order: true when node content n must come before its predecessor p.
bool ResortsBefore(const FileEntry& n, std::uint32_t nMarks, const FileEntry& p, std::uint32_t pMarks,
                   int sortMode);
// Re-sorts a list in place by exchanging node contents (entry, marks, tree node), the result of
// exchanging neighbours until no pair is out of order. Mode 8 leaves the list untouched.
void ResortNodes(FileNode* head, int sortMode);

// Links nodes in the given order; the first becomes the head (null for none).
FileNode* LinkNodes(const std::vector<FileNode*>& nodes);

// Inserts one node at its read-order place with a walk from the front, as one arrival during a
// read: a directory before the first node that is not a directory or has a greater name; a file
// before the first file node it reads before, else at the end, except that a list ending in an
// error pseudo-entry with no file nodes receives the file's entry into that node. Returns the
// node that holds the entry now (node itself, or the error pseudo-entry, in which case node is
// deleted). For lists that are not in read order.
FileNode* InsertByWalk(FileNode*& head, FileNode* node, int sortMode);

// One entry of a refresh, in arrival order: a new node to place, or an old node that was found
// unchanged and only loses its stale mark.
struct RefreshArrival {
    FileNode* node;
    bool place;
};
// Applies the arrivals of a refresh to the list as a walk per arrival would (old nodes, stale or
// not, keep their places). Returns the node that holds the last arrival's entry, or null.
FileNode* ApplyRefresh(FileNode*& head, const std::vector<RefreshArrival>& arrivals, int sortMode);

}  // namespace panels
