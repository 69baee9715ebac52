// The directory tree of a drive: one flat, doubly linked list of nodes in pre-order (each
// directory followed by its subdirectories), every node carrying its depth, its parent and the
// line-drawing prefix it is shown with. The root node stands for the drive's mount point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {
struct TextWindow;
}

namespace tree {

struct TreeNode {
    TreeNode* prev = nullptr;    // previous node in pre-order; null for the root
    TreeNode* next = nullptr;    // next node in pre-order; null for the last
    TreeNode* parent = nullptr;  // the root is its own parent
    TreeNode* after = nullptr;   // the first later node that is not deeper: the end of the subtree
    std::string graphics;        // the line-drawing prefix, two cells per level and two of its own
    std::uint16_t level = 0;     // 0 the root, 1 its subdirectories, ...
    int index = 0;               // the position in the list (the root 0), set with the links
    std::string name;            // the root: the drive's mount point; others: the plain name
};

// One panel run's tree: the list headed by root, the drive it belongs to, and the window state
// the tree window keeps between calls.
struct DirectoryTree {
    TreeNode root;
    char drive = 0;              // the drive letter of the tree, 0 before the first load
    std::uint64_t device = 0;    // the file system of the root: a directory on another is a leaf
    bool foldCase = false;       // names compare without case (FAT, VFAT and CDFS volumes)
    int count = 1;               // nodes in the list, the root included
    int cursorRow = 1;           // the row of the cursor line inside the window
    int cursorCol = 1;
    screen::TextWindow* window = nullptr;     // the tree window of a panel layout
    screen::TextWindow* keyWindow = nullptr;  // its key window while the tree has the focus
    DirectoryTree() = default;
    ~DirectoryTree();
    DirectoryTree(const DirectoryTree&) = delete;
    DirectoryTree& operator=(const DirectoryTree&) = delete;
};

// Frees every node after the root and empties the root's strings.
void ClearTree(DirectoryTree& tree);
// Inserts a new node right after `at` (it becomes at's next); the links are recomputed later.
TreeNode* InsertAfter(DirectoryTree& tree, TreeNode* at, std::uint16_t level, std::string name);
// Parents, subtree ends, graphics prefixes, positions and the count, in two passes over the list.
void RecomputeLinks(DirectoryTree& tree);
// Frees every descendant of node (a collapse). The links must be recomputed afterwards.
void RemoveDescendants(DirectoryTree& tree, TreeNode* node);

// The full path of a node: the root's path and the names on the way down joined with "/".
std::string NodePath(const TreeNode* node);
// Whether two names are the same directory name on the tree's drive.
bool SameName(const DirectoryTree& tree, std::string_view a, std::string_view b);
// The node whose full path is path, found by descending one path component at a time.
TreeNode* FindNodeByPath(const DirectoryTree& tree, std::string_view path);
// The node of the longest leading part of path (cut at its "/"s) that the tree holds.
TreeNode* FindNearestAncestor(const DirectoryTree& tree, std::string_view path);
// The first node from first on whose name matches mask, without regard to case.
TreeNode* FindByMask(TreeNode* first, std::string_view mask);

// Navigation of the tree window.
TreeNode* ParentNode(TreeNode* node);
TreeNode* PreviousSameLevel(TreeNode* node);                       // null when there is none
TreeNode* NextSameLevel(TreeNode* node);                           // the last node when there is none
TreeNode* LastNode(TreeNode* node);
TreeNode* MoveNodes(TreeNode* node, int count, int* steps = nullptr);  // stops at the ends
int IndexOfNode(const TreeNode* node);                             // 0 for the root; as of the last link
int CountNodes(const TreeNode* first);

}  // namespace tree
