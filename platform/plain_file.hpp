// Plain file access for the tools that read and write users' files byte by byte (compare, split,
// build, print): regular files opened for reading without ever blocking on a FIFO or device, full
// reads and writes, a temporary file beside a target that is renamed into place once complete,
// output devices opened without creating them, and a pipe into a shell command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/os_error.hpp"

namespace platform {

// An open file descriptor that closes itself.
class PlainFile {
  public:
    PlainFile() = default;
    explicit PlainFile(int fd) : fd_(fd) {}
    ~PlainFile() { Close(); }
    PlainFile(PlainFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    PlainFile& operator=(PlainFile&& other) noexcept;
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;
    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes the file; the result tells whether the last writes reached the file system.
    OsError Close();

  private:
    int fd_ = -1;
};

// What identifies a file (device and inode) and what a tool needs to know of it.
struct FileFacts {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    timespec modified{};
    bool regular = false;
};

inline bool SameFile(const FileFacts& a, const FileFacts& b) {
    return a.device == b.device && a.inode == b.inode;
}

// The facts of the file a path names (a final symbolic link followed).
OsError QueryFileFacts(std::string_view path, FileFacts& facts);

// Opens a regular file for reading. A FIFO, socket, device or directory is refused (as not
// found) without waiting for a writer.
OsError OpenRegularForReading(std::string_view path, PlainFile& file, FileFacts* facts = nullptr);

// Reads until count bytes are in or the file ends; got tells how many came.
OsError ReadFull(const PlainFile& file, char* buffer, std::size_t count, std::size_t& got);
// Writes all count bytes; written tells how many went out before a failure.
OsError WriteAll(const PlainFile& file, const char* data, std::size_t count, std::size_t& written);

// Creates a new hidden file in directory that nobody else has opened, for contents that replace
// a target once complete (read and write permission for everyone, less the creation mask).
OsError CreateTemporaryIn(std::string_view directory, PlainFile& file, std::string& path);
// Gives the temporary file its final name, replacing a file of that name.
OsError RenameInto(std::string_view from, std::string_view to);
// Makes what was written to the file reach the disk (before a step that relies on it, such as
// deleting the other copy of the data).
OsError SyncData(const PlainFile& file);
// Makes the names in a directory reach the disk, after a rename into it.
OsError SyncDirectoryNames(std::string_view directory);
// Removes a file, ignoring every failure (clean-up of a temporary file).
void DiscardFile(std::string_view path);
// Sets the last-write time of an open file.
OsError SetOpenFileModified(const PlainFile& file, const timespec& modified);

// Opens an output for writing. An existing file or device is opened as it is; a missing path is
// created only when create is set and the path does not lie under /dev. A regular file is
// appended to.
OsError OpenOutput(std::string_view path, bool create, PlainFile& file);

// A shell command ("/bin/sh -c") that reads what is written into its standard input; its own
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
