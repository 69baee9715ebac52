// The tree list on its own: prefixes, parents, lookups by path and the changes that keep it in
// step with directories made and removed, over lists given as tree-file records.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/settings.hpp"
#include "tests/support/temp_dir.hpp"
#include "tree/tree.hpp"
#include "tree/tree_file.hpp"
#include "tree/tree_scan.hpp"

namespace {

using Records = std::vector<std::pair<int, std::string>>;

// Builds tree-file bytes, one record after another: a two-byte size, low byte first, that counts
// the name and its closing NUL, then a two-byte level, the name and the NUL. {0, "/r"} becomes 03
// 00 00 00 2F 72 00. The size field limits a name to 65534 bytes.
std::string Encode(const Records& records) {
    std::string out;
    for (const auto& [level, name] : records) {
        const std::size_t size = name.size() + 1;
        out += static_cast<char>(size & 0xFF);
        out += static_cast<char>(size >> 8);
        out += static_cast<char>(level & 0xFF);
        out += static_cast<char>(level >> 8);
        out += name;
        out += '\0';
    }
    return out;
}

// Records run parent first: a node's parent is the nearest earlier record one level up, so "x"
// belongs to "a1" and "c1" to "c". The tests rely on this order for their counts and indexes.
const Records kSample = {{0, "/r"}, {1, "a"}, {2, "a1"}, {3, "x"}, {2, "a2"}, {1, "b"}, {1, "c"}, {2, "c1"}};

TEST(TreeModel, PrefixesShowLaterSiblingsOfEveryAncestor) {
    tree::DirectoryTree t;
    ASSERT_TRUE(tree::DecodeTreeFile(Encode(kSample), t));
    EXPECT_EQ(tree::TreeText(t),
              "──/r\n"
              "  ├─a\n"
              "  │ ├─a1\n"
              "  │ │ └─x\n"
              "  │ └─a2\n"
              "  ├─b\n"
              "  └─c\n"
              "    └─c1\n");
    // The root is counted too.
    EXPECT_EQ(t.count, 8);
    tree::DirectoryTree alone;
    ASSERT_TRUE(tree::DecodeTreeFile(Encode({{0, "/r"}}), alone));
    EXPECT_EQ(alone.root.graphics, "└─");  // the root as the only node
}

TEST(TreeModel, ParentsPathsAndNavigation) {
    tree::DirectoryTree t;
    ASSERT_TRUE(tree::DecodeTreeFile(Encode(kSample), t));
    tree::TreeNode* x = tree::FindNodeByPath(t, "/r/a/a1/x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->name, "x");
    EXPECT_EQ(tree::NodePath(x), "/r/a/a1/x");
    EXPECT_EQ(tree::ParentNode(x)->name, "a1");
    EXPECT_EQ(tree::ParentNode(&t.root), &t.root);
    tree::TreeNode* a2 = tree::FindNodeByPath(t, "/r/a/a2/");
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(tree::PreviousSameLevel(a2)->name, "a1");
    EXPECT_EQ(tree::NextSameLevel(a2)->name, "c1");  // the next node of the level, across parents
    EXPECT_EQ(tree::NextSameLevel(tree::FindNodeByPath(t, "/r/c/c1"))->name, "c1");  // the last node
    EXPECT_EQ(tree::FindNodeByPath(t, "/r/a/zz"), nullptr);
    // Neither "zz" nor "deeper" is in the list, so the lookup falls back to "a".
    EXPECT_EQ(tree::FindNearestAncestor(t, "/r/a/zz/deeper")->name, "a");
    EXPECT_EQ(tree::FindNodeByPath(t, "/rx"), nullptr);  // another directory that begins alike
    // The search starts at a1, the second node after the root, and the upper-case mask still meets
    // "c" before "c1".
    EXPECT_EQ(tree::FindByMask(t.root.next->next, "C*")->name, "c");
    int steps = 0;
    EXPECT_EQ(tree::MoveNodes(&t.root, 100, &steps)->name, "c1");
    // Only seven nodes follow the root, so a move of 100 stops at the last and reports the steps
    // really taken.
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(tree::IndexOfNode(x), 3);
}

TEST(TreeModel, NamesCompareExactlyExceptOnFoldingFileSystems) {
    tree::DirectoryTree t;
    ASSERT_TRUE(tree::DecodeTreeFile(Encode({{0, "/r"}, {1, "Src"}, {1, "src"}}), t));
    EXPECT_EQ(tree::FindNodeByPath(t, "/r/src"), t.root.next->next);
    EXPECT_EQ(tree::FindNodeByPath(t, "/r/SRC"), nullptr);
    t.foldCase = true;
    // With folding both entries match "SRC", and the first in list order wins.
    EXPECT_EQ(tree::FindNodeByPath(t, "/r/SRC"), t.root.next);
}

TEST(TreeModel, ChangesKeepTheSiblingsSortedAndTheSubtreesOfThoseThatStay) {
    testsupport::TempDir settings{"qd-tree-model"};
    frame::SetSettingsPath(settings / "quilldeck.SET");  // the tree directory is missing: no file
    tree::DirectoryTree t;
    ASSERT_TRUE(tree::DecodeTreeFile(Encode(kSample), t));
    EXPECT_NE(tree::AddDirectoryNode(t, "/r/a/A0"), nullptr);
    // A node whose parent is not in the list is refused.
    EXPECT_EQ(tree::AddDirectoryNode(t, "/r/nothere/x"), nullptr);
    tree::RemoveDirectoryNode(t, "/r/c/c1");
    // The names come unsorted: "b" goes, "B2" and "d" are new, and "a" keeps its subtree.
    EXPECT_TRUE(tree::SyncChildren(t, "/r", {"c", "a", "B2", "d"}));
    EXPECT_EQ(tree::TreeText(t),
              "──/r\n"
              "  ├─a\n"
              "  │ ├─A0\n"
              "  │ ├─a1\n"
              "  │ │ └─x\n"
              "  │ └─a2\n"
              "  ├─B2\n"
              "  ├─c\n"
              "  └─d\n");
    // The same names as the list now holds change nothing, hence false.
    EXPECT_FALSE(tree::SyncChildren(t, "/r", {"a", "B2", "c", "d"}));
    // 8 nodes, plus A0, B2 and d, less c1 and b.
    EXPECT_EQ(t.count, 9);
}

TEST(TreeModel, SiblingOrderIgnoresCaseFirst) {
    EXPECT_TRUE(tree::NameBefore("alpha", "Beta"));
    // Equal but for case, the names are ordered by their bytes: 'S' (0x53) comes before 's'
    // (0x73).
    EXPECT_TRUE(tree::NameBefore("Src", "src"));
    EXPECT_FALSE(tree::NameBefore("src", "Src"));
    EXPECT_TRUE(tree::NameBefore("a", "ab"));
}

}  // namespace
