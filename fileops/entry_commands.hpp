// The file commands for the entry under the cursor: make directory, rename, delete, copy of a
// file and move. Each asks its questions, does the work and tells whether the entry changed, so
// that the command loop can re-read or drop the entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fileops {

inline constexpr int kOptionConfirmDelete = 0;
inline constexpr int kOptionConfirmDeleteSubdirectories = 8;

// The destination offered by the next copy or move; it outlives a command.
std::string& DestinationBuffer();

// "Create path :" with an empty default; true when a directory was created.
bool MakeDirectoryCommand();

// " Rename File : %-13s\n New Name    : " at column 10, row (top of the current window + 10);
// true with newName set when the entry was renamed.
bool RenameCommand(std::string_view name, std::string& newName);

// The entry under the cursor, as the delete command sees it.
struct EntryToDelete {
    std::string_view name;
    bool isDirectory = false;
    bool isLink = false;  // a link to a directory is deleted as the link alone
};
// " Delete ' %s ' ? " for a file; for a directory " Delete all directories below '%s' ? " and,
// with "Confirmation before deleting subdirectories", the capital warning, then the tree delete
// with its totals. True when the entry is gone.
bool DeleteCommand(const EntryToDelete& entry);

// Copies a file: "Destination :" (offering defaultDestination when not empty, else the last one),
// then "New name :" at (promptCol, middle row). True when copied; destination is the directory
// copied to. For a file in another directory (sourceDirectory) "New name :" offers its name
// alone, and a typed destination is still taken from the current directory.
bool CopyFileCommand(std::string_view name, std::string_view defaultDestination, int promptCol,
                     std::string& destination, std::string_view sourceDirectory = {});

// Moves a file or directory into a "Destination :"; true when it was moved.
bool MoveCommand(std::string_view name, std::uint32_t attributes, std::string_view defaultDestination,
                 std::string& destination);

}  // namespace fileops
