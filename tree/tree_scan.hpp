// Filling the tree: the full read of a drive (from its tree file when that is valid, else a scan
// of the top level), the re-read of one subtree to a given depth, and the changes that keep the
// tree in step with directories made and removed elsewhere. Every change rewrites the tree file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tree/tree.hpp"

namespace tree {

// LoadTree modes.
inline constexpr int kLoadFromFile = 0;  // the tree file when it is valid, else a scan
inline constexpr int kLoadScan = 1;      // always scan
inline constexpr int kLoadWriteOnly = 4; // only write the tree file from the list

// The scan state of the process: once a subtree has been re-read, full reads descend into every
// level until the tree window clears the flag again.
struct ScanState {
    bool recursive = false;
    char lastDrive = 0;  // the drive of the last tree read
};
ScanState& TreeScan();

// Sorting of siblings: without regard to case, then exactly.
bool NameBefore(std::string_view a, std::string_view b);

// Makes the tree of the current drive available in the list (mode as above; layout is the panel
// layout, 0 forces a scan on removable drives). The root is the drive's mount point.
void LoadTree(DirectoryTree& tree, int mode, int layout);
// Re-reads the subtree of node to maxDepth levels below it (0: every level) and returns the node.
TreeNode* RereadSubtree(DirectoryTree& tree, TreeNode* node, int maxDepth);
// Writes the tree file of the tree's drive from the list.
void SaveTree(const DirectoryTree& tree);

// A directory made at path: its node is added below its parent when the parent is in the tree.
// Returns the new node or null.
TreeNode* AddDirectoryNode(DirectoryTree& tree, std::string_view path);
// A directory removed at path: its node and its subtree leave the tree.
void RemoveDirectoryNode(DirectoryTree& tree, std::string_view path);
// The subdirectories of the node at path are exactly names: missing ones are added (unread),
// vanished ones removed with their subtrees. Returns whether the tree changed.
bool SyncChildren(DirectoryTree& tree, std::string_view path, std::vector<std::string> names);

// Reads the children of node again one level deep, keeping the subtrees of children that stay.
// Returns whether the tree changed (the file is then rewritten).
bool RefreshChildren(DirectoryTree& tree, TreeNode* node);
// Reads one level at a time from the nearest ancestor of path that the tree holds down along path,
// until path is in the tree or a part of it is missing on disk. Returns the deepest node of path
// the tree then holds, null when path does not lie on the tree's drive.
TreeNode* ReadTowards(DirectoryTree& tree, std::string_view path);

}  // namespace tree
