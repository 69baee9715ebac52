// The scan of a drive's directories into the tree list and the changes made to it from outside.
// The scan walks directory descriptors and never changes the process's current directory.
#include "tree/tree_scan.hpp"

#include <algorithm>
#include <unordered_set>

#include "frame/settings.hpp"
#include "input/escape_watch.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/subdirectories.hpp"
#include "screen/box.hpp"
#include "tree/tree_file.hpp"

namespace tree {

namespace {

constexpr int kOptionHiddenFiles = 18;
constexpr const char* kReadingText = " Reading directory tree       ";

// Folds ASCII letters only; the bytes of other characters pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// One scan: the nodes go after tail in pre-order.
class Scan {
  public:
    // The box opened here stays up as long as the object lives. Callers therefore put the scan in
    // a block of its own, which closes the box before the links are recomputed and the file is
    // written.
    Scan(DirectoryTree& tree, TreeNode* start, int maxDepth, bool recursive)
        : tree_(tree), tail_(start), startLevel_(start->level), maxDepth_(maxDepth), recursive_(recursive) {
        includeHidden_ = frame::Option(kOptionHiddenFiles) != 0;
        screen::InfoBox(box_, "%s", kReadingText);
    }
    ~Scan() { screen::CloseInfoBox(box_); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    void Run(const std::string& path) {
        platform::ScanDirectory dir;
        if (dir.Open(path) != platform::OsError::NoError) {
            screen::MessageBox("Cant change to %s", path.c_str());
            return;
        }
        // A directory of another file system below the tree's own shows as a leaf.
        if (tail_ != &tree_.root && dir.Device() != tree_.device) return;
        Directory(dir, startLevel_);
    }

  private:
    // Appends the subdirectories of dir and, where allowed, recurses into each one right after
    // adding it. All depths share tail_: when the inner call returns it is the last node of that
    // subtree, so the next sibling lands behind it and the list stays in pre-order.
    void Directory(platform::ScanDirectory& dir, int level) {
        std::vector<std::string> names;
        // A read that fails part way still contributes the names it delivered; the message comes
        // only when there are none.
        if (dir.ReadSubdirectories(includeHidden_, names) != platform::OsError::NoError && names.empty()) {
            screen::MessageBox("Cant change to %s", dir.Path().c_str());
            return;
        }
        std::sort(names.begin(), names.end(), NameBefore);
        // With a start level of 2 and maxDepth 2, level 2 descends (3 < 4) and level 3 does not (4
        // < 4 fails), so levels 3 and 4 are added. A maxDepth of 0 sets no limit.
        const bool descend = recursive_ && (maxDepth_ == 0 || level + 1 < startLevel_ + maxDepth_);
        for (std::string& name : names) {
            // The flag stays set, so after Esc each outer call also returns at its next name. The
            // nodes added so far remain in the list.
            if (cancelled_ || (cancelled_ = escape_.Cancelled())) return;
            if (++count_ % 256 == 0) ShowCount();
            // name is moved from here; the code below reads tail_->name instead.
            tail_ = InsertAfter(tree_, tail_, static_cast<std::uint16_t>(level + 1), std::move(name));
            if (!descend) continue;
            platform::ScanDirectory child;
            // tail_ is still this child's node, as nothing has been inserted below it yet. If the
            // open fails, the node stays as a leaf and the scan goes on with its next sibling.
            if (child.OpenBelow(dir, tail_->name) != platform::OsError::NoError) {
                screen::MessageBox("Cant change to %s", platform::JoinPath(dir.Path(), tail_->name).c_str());
                continue;
            }
            if (child.Device() != tree_.device) continue;
            Directory(child, level + 1);
        }
    }

    void ShowCount() {
        if (!box_) return;
        screen::TextWindow* previous = screen::CurrentWindow();
        screen::SelectWindow(box_);
        screen::WriteField(screen::FormatText(" Reading directory nr. %d", count_), 1, 1, box_->width - 3, screen::kFieldPad);
        screen::ShowWindowArea(*box_);
        screen::SelectWindow(previous);
    }

    DirectoryTree& tree_;
    // The node inserted last, shared by all levels of the recursion.
    TreeNode* tail_;
    int startLevel_;
    int maxDepth_;
    bool recursive_;
    bool includeHidden_ = false;
    bool cancelled_ = false;
    int count_ = 0;
    input::EscapeWatch escape_;
    screen::TextWindow* box_ = nullptr;
};

// Turns "/mnt/c//" into "/mnt/c" and leaves "/" alone.
std::string StripSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "/a/b" gives "/a" with name "b", and "/a" gives "/" with name "a". Without a slash the result is
// empty and name is left untouched. name is a view into path, so the caller must keep path's
// storage alive.
std::string ParentOf(std::string_view path, std::string_view& name) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    name = path.substr(slash + 1);
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

// Where a child named name goes among the children of parent: the node to insert after.
TreeNode* InsertionPoint(TreeNode* parent, std::string_view name) {
    TreeNode* before = parent;
    // Stepping by `after` skips the subtrees of the children, so the links must be up to date.
    for (TreeNode* c = parent->next; c && c->level > parent->level; c = c->after) {
        // c->prev is the last node of the preceding sibling's subtree, or parent itself before the
        // first child. With "bin" (holding "x") and "lib" present, "etc" goes after "x".
        if (c->level == parent->level + 1 && NameBefore(name, c->name)) return c->prev;
        before = c->after ? c->after->prev : LastNode(c);
    }
    return before;
}

// Unlinks node and its subtree.
void RemoveNode(DirectoryTree& tree, TreeNode* node) {
    // Once the descendants are gone, node->next is the first node beyond the subtree. node must
    // not be the root, which has no predecessor and is a member of the tree rather than a heap
    // node.
    RemoveDescendants(tree, node);
    node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    delete node;
    --tree.count;
}

}  // namespace

ScanState& TreeScan() {
    static ScanState state;
    return state;
}

// "lib" sorts before "lib64", and "Bin" before "bin" through the exact comparison at the end. That
// last step keeps names differing only in case from counting as equal, so their order is fixed.
// Bytes compare unsigned, which puts those above 0x7F after ASCII.
bool NameBefore(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]);
        const char y = Lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void SaveTree(const DirectoryTree& tree) {
    // Drive 0 means nothing was loaded yet, so there is no file name to write to.
    if (tree.drive != 0) (void)WriteTreeFile(TreeFilePath(tree.drive), tree);
}

void LoadTree(DirectoryTree& tree, int mode, int layout) {
    if (mode == kLoadWriteOnly) {
        SaveTree(tree);
        return;
    }
    const int number = platform::CurrentDrive();
    platform::Drive drive;
    const bool known = platform::FindDrive(number, drive);
    const std::string mountPoint = known ? StripSlash(drive.mountPoint) : std::string("/");
    tree.drive = known ? drive.letter : 'C';
    ClearTree(tree);
    tree.root.name = mountPoint;
    // Needed before a scan, which compares the device of each directory it opens with this one.
    tree.device = platform::DeviceOfPath(mountPoint);
    tree.foldCase = platform::IgnoresCase(platform::KindOfPath(mountPoint));
    ScanState& state = TreeScan();
    // Removable media change without the letter changing: their tree file is not trusted.
    if (known && drive.removable && (state.lastDrive != tree.drive || layout == 0)) mode = kLoadScan;
    // Set after the test above, which needs the drive of the previous load.
    state.lastDrive = tree.drive;
    const std::string file = TreeFilePath(tree.drive);
    if (mode != kLoadScan && ReadTreeFile(file, tree)) {
        if (tree.root.name == mountPoint) return;
    }
    // A missing, invalid or foreign file (its root is another mount point): the drive is scanned.
    ClearTree(tree);
    // Set again because reading the file replaced or cleared it, and paths are built from it.
    tree.root.name = mountPoint;
    {
        // Depth 0 sets no limit, but without the recursive flag the scan stops after the root's
        // own subdirectories.
        Scan scan(tree, &tree.root, 0, state.recursive);
        scan.Run(mountPoint);
    }
    RecomputeLinks(tree);
    (void)WriteTreeFile(file, tree);
}

TreeNode* RereadSubtree(DirectoryTree& tree, TreeNode* node, int maxDepth) {
    // The scan only inserts, so nodes left in place would appear twice.
    RemoveDescendants(tree, node);
    TreeScan().recursive = true;
    if (node == &tree.root) tree.root.name = StripSlash(platform::NormalizePath(tree.root.name));
    const std::string path = NodePath(node);
    {
        Scan scan(tree, node, maxDepth, true);
        scan.Run(path);
    }
    RecomputeLinks(tree);
    SaveTree(tree);
    return node;
}

TreeNode* AddDirectoryNode(DirectoryTree& tree, std::string_view path) {
    std::string_view name;
    // Must outlive name, which points into it.
    const std::string full = StripSlash(std::string(path));
    const std::string parentPath = ParentOf(full, name);
    TreeNode* parent = parentPath.empty() || name.empty() ? nullptr : FindNodeByPath(tree, parentPath);
    if (!parent) return nullptr;
    for (TreeNode* c = parent->next; c && c->level > parent->level; c = c->after) {
        // A directory the tree already holds gives its existing node, and the file is not written.
        if (c->level == parent->level + 1 && SameName(tree, c->name, name)) return c;
    }
    TreeNode* node = InsertAfter(tree, InsertionPoint(parent, name), static_cast<std::uint16_t>(parent->level + 1),
                                 std::string(name));
    RecomputeLinks(tree);
    SaveTree(tree);
    return node;
}

void RemoveDirectoryNode(DirectoryTree& tree, std::string_view path) {
    TreeNode* node = FindNodeByPath(tree, path);
    // The root is part of the tree structure and cannot be freed like the others.
    if (!node || node == &tree.root) return;
    RemoveNode(tree, node);
    RecomputeLinks(tree);
    SaveTree(tree);
}

namespace {

// Makes the children of parent exactly names (added unread in their sorted places, vanished ones
// removed with their subtrees). The links are recomputed; the file is not written.
bool MergeChildren(DirectoryTree& tree, TreeNode* parent, std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), NameBefore);
    // On a drive that ignores case both sides are folded, so a node "src" stays when the disk
    // reports "SRC".
    const auto key = [&](std::string_view name) {
        std::string k(name);
        if (tree.foldCase) std::transform(k.begin(), k.end(), k.begin(), Lower);
        return k;
    };
    std::unordered_set<std::string> wanted;
    for (const std::string& name : names) wanted.insert(key(name));
    bool changed = false;
    for (TreeNode* c = parent->next; c && c->level > parent->level;) {
        // Taken before c may be freed.
        TreeNode* following = c->after;
        if (!wanted.contains(key(c->name))) {
            RemoveNode(tree, c);
            changed = true;
        }
        c = following;
    }
    // Removal leaves `after` pointers to freed nodes; the merge below follows these links, so they
    // must be rebuilt first.
    if (changed) RecomputeLinks(tree);
    // The children are in sorted order: a merge puts each missing name in its place.
    TreeNode* end = parent->after;
    TreeNode* tail = end ? end->prev : LastNode(parent);
    TreeNode* c = parent->next != end ? parent->next : nullptr;
    const auto level = static_cast<std::uint16_t>(parent->level + 1);
    // The next existing sibling, or null at the end of parent's subtree. Nodes inserted during the
    // merge have no `after` yet, but c only visits older ones, whose links still lead from one to
    // the next.
    const auto step = [&](TreeNode* n) { return n->after != end ? n->after : nullptr; };
    for (const std::string& name : names) {
        while (c && NameBefore(c->name, name) && !SameName(tree, c->name, name)) c = step(c);
        // With children a and c and the names a, b, c, d: a matches, b is inserted before c, c
        // matches, and d finds no child left and goes to the end.
        if (c && SameName(tree, c->name, name)) {
            c = step(c);
            continue;
        }
        // c->prev may be a node inserted a moment ago, so several new names before the same child
        // keep their order.
        TreeNode* node = InsertAfter(tree, c ? c->prev : tail, level, name);
        // Moves the end along, so the next appended name follows this one.
        if (!c) tail = node;
        changed = true;
    }
    if (changed) RecomputeLinks(tree);
    return changed;
}

// The subdirectory names of a node's directory; false when it cannot be read or lies on another
// file system than the tree's root.
bool ReadNames(const DirectoryTree& tree, const TreeNode* node, std::vector<std::string>& names) {
    platform::ScanDirectory dir;
    if (dir.Open(NodePath(node)) != platform::OsError::NoError) return false;
    if (node->level > 0 && dir.Device() != tree.device) return false;
    // Stricter than the scan: a read error counts as failure even when some names arrived, since a
    // merge with a partial list would remove directories that still exist.
    return dir.ReadSubdirectories(frame::Option(kOptionHiddenFiles) != 0, names) == platform::OsError::NoError;
}

}  // namespace

bool SyncChildren(DirectoryTree& tree, std::string_view path, std::vector<std::string> names) {
    TreeNode* parent = FindNodeByPath(tree, path);
    if (!parent || !MergeChildren(tree, parent, std::move(names))) return false;
    SaveTree(tree);
    return true;
}

bool RefreshChildren(DirectoryTree& tree, TreeNode* node) {
    std::vector<std::string> names;
    if (!ReadNames(tree, node, names)) {
        // An unreadable directory loses the children shown below it; if it had none, nothing
        // changes and the file is left alone.
        if (!node->next || node->next->level <= node->level) return false;
        RemoveDescendants(tree, node);
        RecomputeLinks(tree);
    } else if (!MergeChildren(tree, node, std::move(names))) {
        return false;
    }
    SaveTree(tree);
    return true;
}

// Each pass merges the children of the deepest node found so far. If the tree holds "/a" and path
// is "/a/b/c", it reads "/a", then "/a/b", and stops when "/a/b/c" is found.
TreeNode* ReadTowards(DirectoryTree& tree, std::string_view path) {
    TreeNode* node = nullptr;
    bool changed = false;
    for (;;) {
        TreeNode* found = FindNearestAncestor(tree, path);
        // Ends the loop when path lies outside the tree, or when the nearest ancestor is path
        // itself.
        if (!found || found == FindNodeByPath(tree, path)) {
            if (found) node = found;
            break;
        }
        node = found;
        std::vector<std::string> names;
        if (!ReadNames(tree, node, names)) break;
        // Kept apart from the `||` below, which would skip the merge once changed is true.
        const bool merged = MergeChildren(tree, node, std::move(names));
        changed = changed || merged;
        if (FindNearestAncestor(tree, path) == node) break;  // the next part is not there
    }
    // One write covers all levels read on the way.
    if (changed) SaveTree(tree);
    return node;
}

}  // namespace tree
