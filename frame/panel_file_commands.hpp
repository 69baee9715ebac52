// The file commands of the command loop for the entry under the cursor: make directory, rename,
// delete, copy of a file and move, with their follow-up actions on the panels.
#pragma once

#include "frame/panel_loop.hpp"

namespace frame {

void MakeDirectoryInPanel(LoopState& loop);
void RenameCurrent(LoopState& loop);
void DeleteCurrent(LoopState& loop);
void CopyCurrent(LoopState& loop);
void MoveCurrent(LoopState& loop);

}  // namespace frame
