// Set-up shared by the benchmarks: directories of many empty files, made under /tmp on first use
// and removed at exit.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace benchsupport {

class EmptyFileDirectories {
  public:
    // The name of the index-th of count files.
    using NameOf = std::string (*)(int index, int count);

    EmptyFileDirectories(const char* prefix, NameOf nameOf) : prefix_(prefix), nameOf_(nameOf) {}
    ~EmptyFileDirectories() {
        std::error_code ignored;
        for (const auto& [count, path] : made_) std::filesystem::remove_all(path, ignored);
    }
    EmptyFileDirectories(const EmptyFileDirectories&) = delete;
    EmptyFileDirectories& operator=(const EmptyFileDirectories&) = delete;

    // The directory of count files, made on the first call for that count.
    const std::string& Get(int count) {
        auto found = made_.find(count);
        if (found != made_.end()) return found->second;
        std::string pattern = "/tmp/" + prefix_ + "_XXXXXX";
        std::string path = mkdtemp(pattern.data()) ? pattern : "/tmp";
        for (int i = 0; i < count; ++i) {
            const std::string name = path + "/" + nameOf_(i, count);
            const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) close(fd);
        }
        return made_.emplace(count, path).first->second;
    }

  private:
    std::string prefix_;
    NameOf nameOf_;
    std::map<int, std::string> made_;
};

}  // namespace benchsupport
