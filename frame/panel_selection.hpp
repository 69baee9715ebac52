// The commands of the command loop that work on the selected entries (copy, move, delete,
// attributes, the internal viewer) and the copy of a directory with a mask, with what the panels
// do afterwards: the list without the entries that left it, this panel and the other one re-read
// (keeping their marks) when the change shows there.
#pragma once

#include <string>
#include <string_view>

#include "frame/commands.hpp"
#include "frame/panel_loop.hpp"

namespace frame {

void RunOnSelectedEntries(LoopState& loop, Operation operation);

// True when path is directory or lies below it, compared by whole path components ("/a/bc" does
// not lie below "/a/b").
bool IsSameOrBelowPath(std::string_view path, std::string_view directory);
// The default destination of copies and moves: the other list's directory when two lists are
// shown, else "".
std::string OtherPanelDirectory(LoopState& loop);
// After a copy or move into destination: this panel is re-read when the destination is its own
// directory, or a directory just made below it; the other one when both show one directory, this
// one is re-read, or the destination lies in the other one's directory.
void AfterTransfer(LoopState& loop, const std::string& destination);

// The directory under the cursor copied with a mask ("C" on a directory); with wholeDirectory (the
// menu's copy with subdirectories) a file or ".." under the cursor stands for the current directory.
void CopyWithMask(LoopState& loop, bool wholeDirectory);

}  // namespace frame
