// A private temporary directory for a test, removed with everything in it at the end, and small
// helpers to fill it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    explicit TempDir(const char* prefix = "qd-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // A file of this size (its bytes are 'x'), with parent directories made as needed.
    void File(const std::string& name, std::uintmax_t size = 0) const;
    void Directory(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
