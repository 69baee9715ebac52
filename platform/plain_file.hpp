// Plain file access for the tools that read and write users' files byte by byte (compare, split,
// build, print): regular files opened for reading without ever blocking on a FIFO or device, full
// reads and writes, output devices opened without creating them, and a pipe into a shell command.
// Files written whole go through a FileReplacement (atomic_file.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_copy.hpp"
#include "platform/os_error.hpp"

namespace platform {

// The open files of the tools are the copy engine's descriptors; Close there ignores errors,
// CloseFile tells whether the last writes reached the file system.
using PlainFile = FileDescriptor;
OsError CloseFile(PlainFile& file);

// What identifies a file (device and inode, see SameFile) and what a tool needs to know of it.
using FileFacts = FileStatus;

// The facts of the file a path names (a final symbolic link followed).
inline OsError QueryFileFacts(std::string_view path, FileFacts& facts) {
    return StatPath(path, facts, true);
}

// Opens a regular file for reading. A FIFO, socket, device or directory is refused (as not
// found) without waiting for a writer.
OsError OpenRegularForReading(std::string_view path, PlainFile& file, FileFacts* facts = nullptr);

// Reads until count bytes are in or the file ends; got tells how many came.
OsError ReadFull(const PlainFile& file, char* buffer, std::size_t count, std::size_t& got);
// Writes all count bytes; written tells how many went out before a failure.
OsError WriteAll(const PlainFile& file, const char* data, std::size_t count, std::size_t& written);

// Opens an output for writing. An existing file or device is opened as it is; a missing path is
// created only when create is set and the path does not lie under /dev. A regular file is
// appended to.
OsError OpenOutput(std::string_view path, bool create, PlainFile& file);

// A command of the command processor that reads what is written into its standard input; its own
// output goes nowhere, so the screen stays intact. Writing into a command that has ended fails
// instead of ending the program.
class CommandPipe {
  public:
    CommandPipe() = default;
    ~CommandPipe();
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;
    OsError Start(const std::string& command);
    OsError Write(const char* data, std::size_t count, std::size_t& written);
    // Closes the input and waits for the command: true when it ran and exited with 0.
    bool Finish();

  private:
    PlainFile input_;
    int pid_ = -1;
};

}  // namespace platform
