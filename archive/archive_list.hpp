// Filling an archive panel's list: the archive name and inner directory from the panel's mask,
// the archiver definitions, "..", and the member-list reader of the panel's archive type.
#pragma once

#include "panels/file_list.hpp"

namespace archive {

// Reads the member list of the archive that the panel's mask names (text up to its first "/",
// relative to the panel's path) into the list, with ".." first; sets archivePath behind that "/".
// Returns the reader's result (0 for a type without a reader).
int ReadArchiveList(panels::FileNode*& head, panels::FilePanel& panel);

}  // namespace archive
