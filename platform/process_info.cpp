// The process and system queries of start-up: uname, /proc/self/exe, getenv, access, mallinfo2.
#include "platform/process_info.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

bool KernelVersion(std::string& name, std::string& release) {
    utsname info{};
    if (uname(&info) != 0) return false;
    name = info.sysname;
    release = info.release;
    return true;
}

// readlink neither ends the text with a null nor reports that it cut it short. A result that fills
// the buffer may be incomplete, so the buffer is doubled (256, 512, ...) until at least one byte
// stays unused.
std::string ExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool EnvironmentValue(const char* name, std::string& value) {
    const char* text = std::getenv(name);
    // value keeps its old content when the variable is not set.
    if (text == nullptr) return false;
    value = text;
    return true;
}

bool IsWritableDirectory(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // Creating an entry in a directory takes both write and search permission.
    return access(path.c_str(), W_OK | X_OK) == 0;
}

std::string TemporaryDirectory() {
    for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        // Unlike in EnvironmentValue, a variable that is set but empty is passed over, and the
        // next name is tried.
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

std::string HeapStatistics() {
    // mallinfo2 has size_t fields, which is why the format uses %zu.
    const struct mallinfo2 info = mallinfo2();
    char text[512];
    std::snprintf(text, sizeof text,
                  "arena (bytes from the system, main heap)  %zu\n"
                  "mapped (bytes in separately mapped blocks) %zu\n"
                  "in use (bytes in used blocks)              %zu\n"
                  "free (bytes in free blocks)                %zu\n"
                  "free blocks                                %zu\n"
                  "releasable at the top of the heap          %zu\n",
                  info.arena, info.hblkhd, info.uordblks, info.fordblks, info.ordblks, info.keepcost);
    return text;
}

void WriteTerminalText(std::string_view text) {
    // O_NOCTTY keeps the open from making this terminal the controlling one.
    int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const bool own = fd >= 0;
    if (!own) fd = STDOUT_FILENO;
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // There is no way to report a failure from here, so the rest of the text is dropped.
        if (n <= 0) break;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    // Standard output belongs to the process and stays open.
    if (own) close(fd);
}

}  // namespace platform
