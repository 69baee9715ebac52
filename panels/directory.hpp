// Filling a panel's file list: the full read of the current directory, the refresh that keeps the
// marks of unchanged entries, the refresh of one entry, lists built from an enumerator, from a
// search without a panel and from archive members, and the drive and volume queries that go with
// them. Nodes come from the list storage (NewNode) and go back with DeleteNode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "panels/file_list.hpp"
#include "platform/os_error.hpp"

namespace panels {

// The directory-read trace (start-up switch "/FS"): every entry read is shown in a message box.
void SetDirectoryTrace(bool on);
bool DirectoryTrace();

// How a global list finds the directory of an entry from its tree node (set by the tree).
void SetTreePathResolver(std::string (*resolver)(const void* treeNode));

// The attribute mask of searches: 0x37, 0x27 in layout 2 (the tree supplies the directories),
// without 0x02 when hidden files are not shown. No panel counts as layout 0.
std::uint32_t SearchAttributes(const FilePanel* panel);

// Reads the current directory into the list (replacing it): counters, drive, label, nameCase.
// An unreadable directory gives "..", a mask that excludes everything the error pseudo-entry.
// Returns 0.
int ReadDirectory(FileNode*& head, std::string_view mask, FilePanel& panel);
// Reads the current directory again, keeping the nodes and marks of unchanged entries; a changed
// entry gets a new node at its sorted place with the old marks, a new one a node without marks.
int RefreshDirectory(FileNode*& head, std::string_view mask, FilePanel& panel);
// Gives the list a copy of the list of `from`, a panel that has just read the same directory with
// the same mask and search attributes: what a read would give (counters, drive, label and name
// case; no marks but the error pseudo-entry's), without reading the directory again.
void CopyDirectoryList(FileNode*& head, FilePanel& panel, const FilePanel& from);
// Looks one entry up again after an operation on it; the name stays as it is. Returns the code of
// the search (0 found).
platform::OsError RefreshEntry(FileNode* node, FilePanel& panel);

// Delivers the first entry (next = 0) or the following one (next = 1); non-zero ends the list.
using EntryEnumerator = std::function<int(FileEntry& entry, int next)>;
// Fills the list from an enumerator, in the order it delivers the entries, with the acceptance
// rules and counters of a read. Returns 0.
int ReadWithEnumerator(FileNode*& head, std::string_view mask, FilePanel& panel,
                       const EntryEnumerator& enumerate);
// Builds a list of a search (a path whose last component is the mask) without a panel: sorted,
// no counters, no name folding, no question. Returns 1 when nothing was accepted, else 0.
int ListDirectory(FileNode*& head, std::string_view fileSpec, std::uint32_t attributes);
// Files one archive member (its path in entry.name) into an archive panel's list: members of the
// panel's inner directory as themselves, deeper ones as the directory of their first component,
// each name once.
void InsertArchiveEntry(FileNode*& head, FilePanel& panel, const FileEntry& entry);

// Frees the list and zeroes entryCount, totalBytes, selectedCount, selectedBytes and nameCase.
void ClearList(FileNode*& head, FilePanel& panel);
// Frees every node and its entry; head becomes null.
void FreeList(FileNode*& head);
// Unlinks and frees one node, keeping the counters; returns the node that takes its place. The
// only node of a list is kept and becomes "..".
FileNode* RemoveNode(FilePanel& panel, FileNode* node);
// Counts entries, file bytes, selected entries and their bytes again.
void Recount(const FileNode* list, FilePanel& panel);
// Orders the list again after the sort mode changed (mode 8: untouched).
void ResortList(FileNode*& head);

// The error pseudo-entry's name for a search code: "Error:%4d".
std::string ErrorEntryName(int code);
inline bool IsErrorEntry(const FileNode* node) {
    return node && node->marks == kMarkError;
}
inline bool IsParentEntry(const FileNode* node) {
    return node && node->entry.name == "..";
}
// An entry of the directory itself: neither ".." nor the error pseudo-entry.
inline bool IsRealEntry(const FileNode* node) {
    return node && !IsParentEntry(node) && !IsErrorEntry(node);
}
inline bool IsDirectoryNode(const FileNode* node) {
    return node && (node->entry.attributes & kAttrDirectory) != 0;
}

// A path a list entry holds, split at its last "/": the directory ("" for a bare name, "/" for a
// name in the root) and the name.
struct EntryPathParts {
    std::string_view directory;
    std::string_view name;
};
EntryPathParts SplitEntryPath(std::string_view path);

// Applies the panel's mask to a global list as a read applies it to a directory: every entry held
// back by an earlier mask returns to its place, then the files whose name (the last component of
// their path) the mask does not accept are held back in the panel, unselected. A mask that leaves
// nothing gives the error pseudo-entry. The counters are recomputed.
void ApplyGlobalMask(FilePanel& panel);
// Frees the entries a global list holds back.
void FreeHeldBack(FilePanel& panel);

// Fills a DriveInfo for a drive (1 = A:, 0 = the current one): kind, units and label; a drive that
// cannot be queried gives kind 99, no units and "NOTREADY". Returns the code of the query.
platform::OsError QueryDriveInfo(int driveNumber, DriveInfo& info);
// The volume label of a drive (4095 = the current drive); returns the drive number used.
int QueryVolumeLabel(std::string& buffer, int driveNumber);
// Makes a drive current when it can be searched; otherwise the code of the probe.
platform::OsError SelectDrive(int driveNumber);
// Changes the current directory: 1 for an empty path or a drive that cannot be selected ("Drive
// not ready" is shown), otherwise 0, or -1 when the directory cannot be entered.
int ChangeDirectory(std::string_view path);

}  // namespace panels
