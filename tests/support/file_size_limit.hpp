// A file-size limit for the process while it lives, with SIGXFSZ ignored: writes beyond it fail
// (EFBIG) as writes on a full disk do.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace testsupport {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        set_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        if (!set_) return;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        if (previous_ != SIG_ERR) std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

  private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_ERR;
    bool set_ = false;
};

}  // namespace testsupport
