// The file selector: a framed list of the current directory (or of the entries a caller
// supplies) in which the user browses with the cursor keys and the mouse, narrows the list with a
// mask, changes drives, or types a name, and chooses one file.
#pragma once

#include <string>
#include <string_view>

#include "panels/directory.hpp"

namespace input {

// Modes of ChooseFile.
inline constexpr int kChooseColumns = 0;      // the file system, in columns of the given width
inline constexpr int kChooseOneColumn = 2;    // the file system, in one long column
inline constexpr int kChooseEnumerated = 20;  // the entries of an enumerator, in delivery order

// Lets the user choose a file. mask may begin with a directory ("src/*.c", "~/notes/*.txt",
// "d:*.*"), which becomes the current directory first; the mask proper may list several
// patterns separated by ";". Returns the full path of the chosen file (mode 20: the entry's name
// as the enumerator delivered it; a name typed after TAB as typed there, made a full path in the
// other modes), or "" when the user left with ESC (mode 20 without an enumerator: "" at once).
// Whichever way the selector ends, the current directory is the one of the call again.
std::string ChooseFile(int columnWidth, std::string_view mask, int mode,
                       const panels::EntryEnumerator& enumerate = {});

}  // namespace input
