// The commands of the command loop that work on the selected entries (copy, move, delete,
// attributes, the internal viewer) and the copy of a directory with a mask, with what the panels
// do afterwards: the list without the entries that left it, this panel and the other one re-read
// (keeping their marks) when the change shows there.
#pragma once

#include "frame/commands.hpp"
#include "frame/panel_loop.hpp"

namespace frame {

void RunOnSelectedEntries(LoopState& loop, Operation operation);

// The directory under the cursor copied with a mask ("C" on a directory); with wholeDirectory (the
// menu's copy with subdirectories) a file or ".." under the cursor stands for the current directory.
void CopyWithMask(LoopState& loop, bool wholeDirectory);

}  // namespace frame
