// The tool commands of the command loop that search and measure trees: file find, the recursive
// text search, the text search of the file under the cursor (and the form the search of the
// selected files starts with), and the sizes of directories.
#pragma once

#include "frame/panel_loop.hpp"

namespace frame {

// " ^Filefind " and " ^Text search recursive": the prompt, then the find. The result of the
// nested run on the found files (0 when there was none).
int FileFindCommand(LoopState& loop);
int TextSearchRecursiveCommand(LoopState& loop);

// " Command ^recursive": the mask and the command, then the command on every matching file.
void RecursiveCommandDialog(LoopState& loop);

// " Define Textsearch " with the search text and its case: true on RETURN with a text.
bool AskSearchText();
// "i": the search of the file under the cursor.
void TextSearchCurrent(LoopState& loop);

// F2: the size of the directory under the cursor, with its totals shown.
void DirectorySizeCommand(LoopState& loop);
// Shift-F2: the sizes of every directory of the list, until ESC is answered "Y".
void AllDirectorySizesCommand(LoopState& loop);

}  // namespace frame
