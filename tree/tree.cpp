// The tree list: building, linking and searching it.
#include "tree/tree.hpp"

#include <vector>

#include "input/mask.hpp"

namespace tree {

namespace {

// Keeps a directory tree as one doubly linked list in display order, where the nodes that follow a
// node with a greater level are its subtree. InsertAfter and RemoveDescendants change the list,
// and RecomputeLinks derives parent, after, index and graphics from order and levels. Building and
// looking up paths follow parent and after, so they need a recompute after inserts; the mask
// search and the steps between neighbours use only next, prev and level. The root is a member of
// the tree, while the other nodes are on the heap and belong to the list.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

constexpr const char* kBarCells = "│ ";
constexpr const char* kBlankCells = "  ";
constexpr const char* kTeeCells = "├─";
constexpr const char* kCornerCells = "└─";
constexpr const char* kRootCells = "──";

}  // namespace

DirectoryTree::~DirectoryTree() { ClearTree(*this); }

// Deletes the heap nodes but only resets the root, which is part of the tree; hence the count of
// 1.
void ClearTree(DirectoryTree& tree) {
    TreeNode* node = tree.root.next;
    while (node) {
        TreeNode* next = node->next;
        delete node;
        node = next;
    }
    tree.root.next = nullptr;
    tree.root.prev = nullptr;
    // The root is its own parent, so climbing ends by level and not at a null pointer.
    tree.root.parent = &tree.root;
    tree.root.after = nullptr;
    tree.root.level = 0;
    tree.root.index = 0;
    tree.root.name.clear();
    tree.root.graphics.clear();
    tree.count = 1;
}

// The caller picks a place that fits the level. Parent, after, index and graphics are not set
// here; RecomputeLinks fills them in.
TreeNode* InsertAfter(DirectoryTree& tree, TreeNode* at, std::uint16_t level, std::string name) {
    auto* node = new TreeNode;
    node->level = level;
    node->name = std::move(name);
    node->prev = at;
    node->next = at->next;
    if (at->next) at->next->prev = node;
    at->next = node;
    ++tree.count;
    return node;
}

void RecomputeLinks(DirectoryTree& tree) {
    TreeNode* last = &tree.root;
    int count = 1;
    for (TreeNode* n = tree.root.next; n; n = n->next, ++count) last = n;
    tree.count = count;
    // Backwards: the end of each subtree jumps over the subtrees of the node's children.
    for (TreeNode* n = last; n; n = n->prev) {
        // Later nodes already have their after, so whole subtrees are skipped. With levels
        // 0,1,2,2,1 the node at index 1 goes from index 2 to 3 to 4 and stops there, as level 1 is
        // not greater than its own.
        TreeNode* m = n->next;
        while (m && m->level > n->level) m = m->after;
        n->after = m;
    }
    // Forwards: parents from the last node seen on each level, prefixes from whether each
    // ancestor has a later sibling.
    std::vector<TreeNode*> lastOnLevel;
    // Holds, for each level, whether the node last seen there has a sibling below it, which
    // decides if a bar runs on through deeper rows.
    std::vector<bool> laterSibling;
    int index = 0;
    for (TreeNode* n = &tree.root; n; n = n->next) {
        n->index = index++;
        const std::size_t level = n->level;
        if (lastOnLevel.size() <= level) {
            lastOnLevel.resize(level + 1, nullptr);
            laterSibling.resize(level + 1, false);
        }
        // In display order the last node seen one level up is the parent; an empty slot there
        // falls back to the root.
        n->parent = level == 0 || !lastOnLevel[level - 1] ? &tree.root : lastOnLevel[level - 1];
        lastOnLevel[level] = n;
        const bool later = n->after && n->after->level == n->level;
        laterSibling[level] = later;
        n->graphics.clear();
        if (level == 0) {
            n->graphics = n->next ? kRootCells : kCornerCells;
            continue;
        }
        // Sizes are in UTF-8 bytes: a bar cell takes 4 and a tee or corner 6.
        n->graphics.reserve(level * 4 + 6);
        n->graphics += kBlankCells;  // the root has no siblings
        // A level 2 node whose parent has a later sibling gets blank, bar, then its own tee or
        // corner.
        for (std::size_t k = 1; k < level; ++k) n->graphics += laterSibling[k] ? kBarCells : kBlankCells;
        n->graphics += later ? kTeeCells : kCornerCells;
    }
}

// No after link outside the subtree can point into it, because node itself has a lower level and
// stops the search first. Indexes of later nodes keep their old values until RecomputeLinks runs.
void RemoveDescendants(DirectoryTree& tree, TreeNode* node) {
    TreeNode* n = node->next;
    while (n && n->level > node->level) {
        TreeNode* next = n->next;
        delete n;
        --tree.count;
        n = next;
    }
    node->next = n;
    if (n) n->prev = node;
    node->after = n;
}

std::string NodePath(const TreeNode* node) {
    if (!node) return {};
    std::vector<const TreeNode*> chain;
    // Collects from the node upwards, so the names are added in reverse; needs current parent
    // links.
    for (const TreeNode* n = node; n->level > 0; n = n->parent) chain.push_back(n);
    const TreeNode* root = chain.empty() ? node : chain.back()->parent;
    std::string path = root->name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // A root of "/" already ends in a slash, so "usr" gives "/usr" and not "//usr".
        if (path.empty() || path.back() != '/') path += '/';
        path += (*it)->name;
    }
    return path;
}

bool SameName(const DirectoryTree& tree, std::string_view a, std::string_view b) {
    return tree.foldCase ? EqualNoCase(a, b) : a == b;
}

namespace {

// The part of path below the root, or false when path does not lie on the tree's drive.
bool BelowRoot(const DirectoryTree& tree, std::string_view path, std::string_view& rest) {
    std::string_view root = tree.root.name;
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (root == "/") {
        if (!path.starts_with('/')) return false;
        rest = path.substr(1);
        return true;
    }
    if (!path.starts_with(root)) return false;
    rest = path.substr(root.size());
    // The match must end at a component: with root "/mnt", "/mnt2" leaves "2" and is refused.
    if (!rest.empty() && rest.front() != '/') return false;
    if (!rest.empty()) rest.remove_prefix(1);
    return true;
}

TreeNode* ChildNamed(const DirectoryTree& tree, TreeNode* parent, std::string_view name) {
    // Going by after passes over each child's subtree, so only siblings are compared.
    for (TreeNode* c = parent->next; c && c->level > parent->level; c = c->after) {
        if (c->level == parent->level + 1 && SameName(tree, c->name, name)) return c;
    }
    return nullptr;
}

// Descends along path as far as the tree holds it; complete tells whether every component was found.
TreeNode* Descend(const DirectoryTree& tree, std::string_view path, bool& complete) {
    complete = false;
    std::string_view rest;
    if (tree.root.name.empty() || !BelowRoot(tree, path, rest)) return nullptr;
    TreeNode* node = const_cast<TreeNode*>(&tree.root);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Doubled slashes and "." stay on the same node.
        if (part.empty() || part == ".") continue;
        TreeNode* child = ChildNamed(tree, node, part);
        // The deepest node found is returned with complete still false, which is what
        // FindNearestAncestor passes on and FindNodeByPath turns into null.
        if (!child) return node;
        node = child;
    }
    complete = true;
    return node;
}

}  // namespace

TreeNode* FindNodeByPath(const DirectoryTree& tree, std::string_view path) {
    bool complete = false;
    TreeNode* node = Descend(tree, path, complete);
    return complete ? node : nullptr;
}

TreeNode* FindNearestAncestor(const DirectoryTree& tree, std::string_view path) {
    bool complete = false;
    return Descend(tree, path, complete);
}

// The test includes first itself, so a repeated search must start at the node after the last hit.
// The root is never a hit.
TreeNode* FindByMask(TreeNode* first, std::string_view mask) {
    for (TreeNode* n = first; n; n = n->next) {
        if (n->level > 0 && input::MatchMasks(mask, n->name, false)) return n;
    }
    return nullptr;
}

TreeNode* ParentNode(TreeNode* node) { return node->parent ? node->parent : node; }

// The node found may have another parent; null means there is none earlier.
TreeNode* PreviousSameLevel(TreeNode* node) {
    for (TreeNode* n = node->prev; n; n = n->prev) {
        if (n->level == node->level) return n;
    }
    return nullptr;
}

TreeNode* NextSameLevel(TreeNode* node) {
    TreeNode* n = node->next;
    for (; n; n = n->next) {
        if (n->level == node->level) return n;
        // With no later node on this level the last node of the list is returned, whatever its
        // level; if node is itself the last, it is returned.
        if (!n->next) return n;
    }
    return node;
}

TreeNode* LastNode(TreeNode* node) {
    while (node->next) node = node->next;
    return node;
}

// The sign of count gives the direction, and the list's ends stop the move: -5 from index 2 ends
// at the root with steps 2.
TreeNode* MoveNodes(TreeNode* node, int count, int* steps) {
    int made = 0;
    while (count > 0 && node->next) {
        node = node->next;
        --count;
        ++made;
    }
    while (count < 0 && node->prev) {
        node = node->prev;
        ++count;
        ++made;
    }
    if (steps) *steps = made;
    return node;
}

// A null node gives 0, the same as the root.
int IndexOfNode(const TreeNode* node) { return node ? node->index : 0; }

// Counts from first to the end of the list, so only a call with the root gives the whole tree.
int CountNodes(const TreeNode* first) {
    int count = 0;
    for (const TreeNode* n = first; n; n = n->next) ++count;
    return count;
}

}  // namespace tree
