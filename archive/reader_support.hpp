// What the ARJ and LHarc member-list readers share: little-endian fields of the bytes read, and
// the archive file read at absolute offsets, where a short read at the end of the file is simply
// fewer bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>

namespace archive {

inline std::uint32_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

// Reads at absolute offsets; a short read at the end of the file is not an error of the stream.
class ArchiveFile {
  public:
    // Only a regular file is opened: a FIFO or device could block the listing for ever.
    bool Open(const std::string& name) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(name, ec)) return false;
        in_.open(name, std::ios::binary);
        if (!in_) return false;
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        size_ = end >= 0 ? end : 0;
        in_.clear();
        return true;
    }
    std::int64_t Size() const { return size_; }
    // The number of bytes read, fewer than `count` only at the end of the file.
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
        if (offset < 0 || offset >= size_ || count == 0) return 0;
        in_.clear();
        if (!in_.seekg(offset)) return 0;
        in_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
        const std::streamsize got = in_.gcount();
        in_.clear();
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

  private:
    std::ifstream in_;
    std::int64_t size_ = 0;
};

}  // namespace archive
