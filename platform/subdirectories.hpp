// Reading the subdirectories of a directory for the directory tree: directories are opened
// relative to their parent without following a symbolic link, names come from one readdir pass
// with the entry's own type (a stat only where the file system does not tell it), and the device
// of each directory tells where another mounted file system begins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.hpp"

namespace platform {

class ScanDirectory {
  public:
    ScanDirectory() = default;
    ~ScanDirectory();
    ScanDirectory(const ScanDirectory&) = delete;
    ScanDirectory& operator=(const ScanDirectory&) = delete;

    // Opens a directory by its path; a final symbolic link is not followed (PathNotFound).
    OsError Open(std::string_view path);
    // Opens the subdirectory name of an open directory, never through a link.
    OsError OpenBelow(const ScanDirectory& parent, std::string_view name);
    std::uint64_t Device() const { return device_; }
    const std::string& Path() const { return path_; }

    // The names of the subdirectories, without "." and "..", in the order the directory gives
    // them. Links are no subdirectories. Without includeHidden, names that begin with "." and
    // directories whose stored hidden bit ("user.DOSATTRIB") is set are left out.
    OsError ReadSubdirectories(bool includeHidden, std::vector<std::string>& names);

  private:
    void Close();
    // Keeps the descriptor that open or openat returned (errno still set when it is -1) and the
    // device of the directory.
    OsError Take(int fd);
    int fd_ = -1;
    std::uint64_t device_ = 0;
    std::string path_;
};

// The device of the file system that holds path (following links); 0 when it cannot be read.
std::uint64_t DeviceOfPath(std::string_view path);

}  // namespace platform
