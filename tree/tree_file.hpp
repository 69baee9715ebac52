// The tree file of a drive (QD.TRE/QD_C.TRE beside the settings file): one record per node in
// list order, a 2-byte name size (with the terminating zero, at most 262), a 2-byte level, both
// little-endian, and the name with its zero. The first record is the root, named with the
// drive's mount point. And the tree written as text with its line drawing.
#pragma once

#include <string>
#include <string_view>

#include "tree/tree.hpp"

namespace tree {

inline constexpr std::size_t kMaxNameSize = 262;

// The tree file of a drive letter: QD_<letter>.TRE in the tree directory beside the settings file.
std::string TreeFilePath(char drive);

// The bytes of the tree file for the list.
std::string EncodeTreeFile(const DirectoryTree& tree);
// Fills the list from the bytes of a tree file. Accepted only when the records use up the data
// exactly, the first is a root of level 0 with an absolute path, each later one is one level
// below the root at least and at most one below its predecessor, and every name is a plain
// directory name that its parent holds once. On failure the list holds the root alone, its
// name cleared.
bool DecodeTreeFile(std::string_view data, DirectoryTree& tree);

// Reads the file into the list: false when it is missing, no regular file, unreadable or invalid.
bool ReadTreeFile(const std::string& path, DirectoryTree& tree);
// Replaces the file with the list; "File open error %s \n" when it cannot be written.
bool WriteTreeFile(const std::string& path, const DirectoryTree& tree);

// The lines of the tree as text, one per node: the prefix and the name.
std::string TreeText(const DirectoryTree& tree);
// Asks " Filename : " prefilled with directory joined with defaultName and writes the text there.
void WriteTreeText(const DirectoryTree& tree, const std::string& directory, const std::string& defaultName);

}  // namespace tree
