// Moving and renaming. A move is a rename wherever the file system allows it (the file keeps its
// inode); only when the rename fails because source and destination lie on different file systems
// is it a copy followed by deleting the source. Neither ever replaces an existing file silently.
#pragma once

#include <cstdint>
#include <string_view>

namespace fileops {

// Move flags.
inline constexpr unsigned kMoveKeepProgressWindow = 0x04;
inline constexpr unsigned kMoveUseRememberedAnswer = 0x80;
// The caller's overwrite question was answered Yes or All (the runner passes 4100 then).
inline constexpr unsigned kMoveOverwriteConfirmed = 0x1000;

// Moves source (a name relative to the current directory, or a full path) into the directory
// destination. attributes is the entry's attribute byte (0x10: a directory). 0 when moved (or when
// source and target are one file, which is reported); AnswerSkip or AnswerNo when the user kept the
// target (the source stays); AnswerCancel; otherwise an error code, reported with "MOVE ERROR".
[[nodiscard]] int MoveFile(std::string_view source, std::string_view destination, std::uint32_t attributes,
                           unsigned flags);

// Renames oldName to newName, never over an existing name (a change of case alone on a volume
// that ignores case goes through a temporary name). 0, or the error code after "Rename Error".
[[nodiscard]] int RenameFile(std::string_view oldName, std::string_view newName);

}  // namespace fileops
