// A tmpfs mounted inside a temporary directory, for a second file system or a read-only one; only
// when the tests run as root and mounting is allowed.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class ScratchMount {
  public:
    explicit ScratchMount(const std::string& point, bool readOnly = false) : point_(point) {
        std::filesystem::create_directories(point_);
        if (geteuid() != 0) return;
        mounted_ = mount("qd-test", point_.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64m") == 0;
    }
    ~ScratchMount() {
        if (mounted_) umount2(point_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool Mounted() const { return mounted_; }

  private:
    std::string point_;
    bool mounted_ = false;
};

}  // namespace testsupport
