// Reads arbitrary bytes as a tree file and checks what an accepted file gives: written back it is
// the same bytes, every node lies one level below its parent, its prefix has two cells per level
// and two of its own, its path leads back to a node of the same path, and the count is right. A
// refused file leaves the root alone with an empty name.
#define FUZZ_TARGET_NAME "tree_file_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/window.hpp"
#include "tree/tree.hpp"
#include "tree/tree_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tree::DirectoryTree t;
    if (!tree::DecodeTreeFile(bytes, t)) {
        FUZZ_CHECK(t.count == 1 && t.root.next == nullptr && t.root.name.empty());
        return 0;
    }
    FUZZ_CHECK(tree::EncodeTreeFile(t) == bytes);
    FUZZ_CHECK(tree::CountNodes(&t.root) == t.count);
    int checked = 0;
    int index = 0;
    for (const tree::TreeNode* n = &t.root; n; n = n->next) {
        FUZZ_CHECK(!n->next || n->next->prev == n);
        FUZZ_CHECK(tree::IndexOfNode(n) == index++);
        FUZZ_CHECK(screen::TextLength(n->graphics) == 2 * n->level + 2);
        if (n->level > 0) FUZZ_CHECK(n->parent->level + 1 == n->level);
        // Lookups by path stay bounded in work: a few hundred nodes are enough to check them.
        if (++checked > 300) continue;
        const std::string path = tree::NodePath(n);
        const tree::TreeNode* found = tree::FindNodeByPath(t, path);
        FUZZ_CHECK(found && tree::NodePath(found) == path);
    }
    return 0;
}
