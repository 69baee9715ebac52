// Reads /proc/meminfo for the memory figure of the state panel.
#include "platform/system_info.hpp"

#include <fstream>
#include <iterator>
#include <string>

namespace platform {

namespace {

// The value in kB of the line "key: value kB", or -1 when the text has no such line.
long long MeminfoValue(std::string_view text, std::string_view key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The colon must follow the key at once, so a longer name that merely begins with the key
        // does not match.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':')
            continue;
        long long value = 0;
        bool digits = false;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            const char ch = line[i];
            if (ch >= '0' && ch <= '9') {
                // Tested before the multiplication: at most 2^50 * 10 + 9, about 1.1e16, which
                // fits a long long and, times 1024, still fits 64 unsigned bits.
                if (value > (1LL << 50)) return -1;
                value = value * 10 + (ch - '0');
                digits = true;
            } else if (digits || (ch != ' ' && ch != '\t')) {
                break;
            }
        }
        return digits ? value : -1;
    }
    return -1;
}

}  // namespace

std::uint64_t ParseAvailableMemory(std::string_view meminfo) {
    long long kb = MeminfoValue(meminfo, "MemAvailable");
    // Also reached when MemAvailable is there but has no usable number; a genuine 0 is kept.
    if (kb < 0) kb = MeminfoValue(meminfo, "MemFree");
    // For example, "MemAvailable:  2048 kB" gives 2048 * 1024 = 2097152 bytes.
    return kb < 0 ? 0 : static_cast<std::uint64_t>(kb) * 1024;
}

std::uint64_t AvailableMemory() {
    std::ifstream in("/proc/meminfo");
    if (!in) return 0;
    // Read up to the end of the stream, since files in /proc report a size of 0.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseAvailableMemory(text);
}

}  // namespace platform
