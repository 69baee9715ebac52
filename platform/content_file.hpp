// Reading the content of a user's file at any 64-bit offset: the viewer, searches and other
// content readers open regular files only, so that a FIFO, socket or device never blocks them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os_error.hpp"

namespace platform {

class ContentFile {
  public:
    ContentFile() = default;
    ~ContentFile() { Close(); }
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;

    // Opens a regular file read-only (a symbolic link is followed). A directory, FIFO, socket or
    // device counts as missing (FileNotFound), without blocking.
    [[nodiscard]] OsError Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The size at opening time, or at the last RefreshSize.
    std::uint64_t Size() const { return size_; }
    // Takes the file's present size (a file that grows or shrinks while it is open).
    void RefreshSize();
    // Reads up to count bytes at offset; fewer only at the end of the file or on an error, which
    // sets *failed. Returns the bytes read.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count, bool* failed = nullptr);
    // Where the data of a sparse file goes on from offset (past a hole, whose bytes all read as
    // zero), and where the next hole begins; Size() when there is none. A file system that does
    // not tell holes gives offset and Size().
    std::uint64_t NextData(std::uint64_t offset) const;
    std::uint64_t NextHole(std::uint64_t offset) const;

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace platform
