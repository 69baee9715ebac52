// Reading and writing the tree file, and the tree as text.
#include "tree/tree_file.hpp"

#include <unordered_set>
#include <vector>

#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "platform/regular_file.hpp"
#include "screen/box.hpp"

namespace tree {

namespace {

// Stores the low 16 bits, low byte first: 262 (0x106) becomes the bytes 06 01.
void PutWord(std::string& out, std::size_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The inverse of PutWord: 06 01 gives 262. The caller must make sure that two bytes exist at `at`.
// The casts to unsigned char keep a byte above 0x7F from turning negative and spoiling the sum.
std::size_t WordAt(std::string_view data, std::size_t at) {
    return static_cast<unsigned char>(data[at]) | static_cast<std::size_t>(static_cast<unsigned char>(data[at + 1])) << 8;
}

// Names become path components, so ".", ".." or a "/" inside one would make the node's path lead
// to another directory.
bool PlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Drops the nodes inserted before the bad record was met, so no half-read tree stays behind.
bool Fail(DirectoryTree& tree) {
    ClearTree(tree);
    return false;
}

}  // namespace

std::string TreeFilePath(char drive) {
    std::string name = "QD_";
    name += drive;
    name += ".TRE";
    return platform::JoinPath(frame::TreeDirectoryOf(frame::SettingsPath()), name);
}

std::string EncodeTreeFile(const DirectoryTree& tree) {
    std::string out;
    for (const TreeNode* n = &tree.root; n; n = n->next) {
        // The size counts the closing zero: a root "/" is written as 02 00 00 00 2F 00.
        PutWord(out, n->name.size() + 1);
        PutWord(out, n->level);
        out += n->name;
        out += '\0';
    }
    return out;
}

bool DecodeTreeFile(std::string_view data, DirectoryTree& tree) {
    ClearTree(tree);
    std::size_t at = 0;
    TreeNode* tail = nullptr;
    // The names met so far under the current parent of each level: a name twice is refused.
    std::vector<std::unordered_set<std::string_view>> siblings;
    // The highest index of siblings that may hold names.
    std::size_t deepest = 0;
    // `at` never passes the end, so the subtraction cannot wrap. One to three bytes left over end
    // the loop and are refused by the check after it.
    while (data.size() - at >= 4) {
        const std::size_t size = WordAt(data, at);
        const std::size_t level = WordAt(data, at + 2);
        // Checked before the name is touched: a size of 0 would make size - 1 wrap, and a size
        // beyond the remaining bytes would read past the data.
        if (size == 0 || size > kMaxNameSize || data.size() - at - 4 < size) return Fail(tree);
        const std::string_view name = data.substr(at + 4, size - 1);
        if (data[at + 4 + size - 1] != '\0') return Fail(tree);
        if (!tail) {
            if (level != 0 || !name.starts_with('/') || name.find('\0') != std::string_view::npos) return Fail(tree);
            tree.root.name = std::string(name);
            tail = &tree.root;
        } else {
            // After a node of level 2 the next may have level 1, 2 or 3; a 4 would have no parent,
            // and a 0 would be a second root.
            if (level < 1 || level > tail->level + 1u || !PlainName(name)) return Fail(tree);
            if (siblings.size() <= level) siblings.resize(level + 1);
            // Going from level 3 back to 1 empties the sets of 3 and 2, because deeper nodes that
            // follow belong to a new parent. The set of level 1 stays.
            for (; deepest > level; --deepest) siblings[deepest].clear();
            deepest = level;
            // The set holds views into data, which outlives it. Names are compared exactly here,
            // whatever the drive's case rule.
            if (!siblings[level].insert(name).second) return Fail(tree);
            tail = InsertAfter(tree, tail, static_cast<std::uint16_t>(level), std::string(name));
        }
        at += 4 + size;
    }
    if (!tail || at != data.size()) return Fail(tree);
    // The loop needs just the levels; parents, subtree ends and prefixes are filled in once the
    // whole list stands.
    RecomputeLinks(tree);
    return true;
}

bool ReadTreeFile(const std::string& path, DirectoryTree& tree) {
    std::string data;
    if (!platform::ReadRegularFile(path, data) || data.empty()) return false;
    return DecodeTreeFile(data, tree);
}

bool WriteTreeFile(const std::string& path, const DirectoryTree& tree) {
    // A root path too long for a record cannot be kept; the drive is scanned on the next load.
    if (tree.root.name.size() + 1 > kMaxNameSize) return false;
    if (platform::WriteFileAtomic(path, EncodeTreeFile(tree)) != 0) {
        screen::MessageBox("File open error %s \n", path.c_str());
        return false;
    }
    return true;
}

std::string TreeText(const DirectoryTree& tree) {
    std::string text;
    for (const TreeNode* n = &tree.root; n; n = n->next) {
        text += n->graphics;
        text += n->name;
        text += '\n';
    }
    return text;
}

void WriteTreeText(const DirectoryTree& tree, const std::string& directory, const std::string& defaultName) {
    std::string name = platform::JoinPath(directory, defaultName);
    if (input::InputBox(name, " Filename : ", 20, 15, 45, 260) != input::RETURN) return;
    input::TrimRight(name);
    if (name.empty()) return;
    std::string full;
    // When no full path can be made, the typed name is used as it is, so a failed write still
    // reports a name.
    if (platform::FullPath(name, full) != platform::OsError::NoError) full = name;
    if (platform::WriteFileAtomic(full, TreeText(tree)) != 0) screen::MessageBox("File open error %s \n", full.c_str());
}

}  // namespace tree
