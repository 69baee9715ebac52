// "user." extended attributes over listxattr, getxattr and setxattr.
#include "platform/extended_attributes.hpp"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Works on a file's extended attributes by bare name: FullName puts the "user." prefix on before a
// system call, and ListExtendedAttributes takes it off again. Both reading functions ask for the
// size first, then fetch, and start over when ERANGE says the content has outgrown the buffer.
// Errno values become codes in ExtendedAttributeError, except that a missing attribute is
// FileNotFound and a listing without support succeeds empty.
constexpr std::string_view kUserPrefix = "user.";

std::string FullName(std::string_view name) {
    std::string full(kUserPrefix);
    full += name;
    return full;
}

}  // namespace

OsError ExtendedAttributeError(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return kEaTableFull;
        case ERANGE:
            return kInsufficientBuffer;
        case E2BIG:
            return OsError::InvalidParameter;
        default:
            return OsErrorFromErrno(err, ErrnoContext::ExtendedAttribute);
    }
}

OsError ListExtendedAttributes(std::string_view path, std::vector<std::string>& names) {
    names.clear();
    const std::string file(path);
    std::string buffer;
    for (;;) {
        const ssize_t size = listxattr(file.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return OsError::NoError;
            return ExtendedAttributeError(errno);
        }
        if (size == 0) return OsError::NoError;
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = listxattr(file.c_str(), buffer.data(), buffer.size());
        if (got >= 0) {
            // The list may also have shrunk since the size was asked, so the buffer is cut to what
            // was really delivered; otherwise the loop below would read leftover bytes as names.
            buffer.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return ExtendedAttributeError(errno);  // ERANGE: the list grew meanwhile
    }
    // The kernel returns the names back to back, each ended by a zero byte: "user.a\0security.b\0"
    // gives "a" alone, because the second name lacks the prefix.
    for (std::size_t pos = 0; pos < buffer.size();) {
        const std::size_t end = buffer.find('\0', pos);
        const std::string_view name(buffer.data() + pos, (end == std::string::npos ? buffer.size() : end) - pos);
        if (name.starts_with(kUserPrefix) && name.size() > kUserPrefix.size())
            names.emplace_back(name.substr(kUserPrefix.size()));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return OsError::NoError;
}

OsError GetExtendedAttribute(std::string_view path, std::string_view name, std::string& value) {
    const std::string file(path);
    const std::string full = FullName(name);
    for (;;) {
        const ssize_t size = getxattr(file.c_str(), full.c_str(), nullptr, 0);
        if (size < 0) return errno == ENODATA ? OsError::FileNotFound : ExtendedAttributeError(errno);
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = getxattr(file.c_str(), full.c_str(), value.data(), value.size());
        if (got >= 0) {
            // An attribute that became shorter between the two calls would otherwise keep padding
            // bytes at its end.
            value.resize(static_cast<std::size_t>(got));
            return OsError::NoError;
        }
        if (errno != ERANGE) return errno == ENODATA ? OsError::FileNotFound : ExtendedAttributeError(errno);
    }
}

OsError SetExtendedAttribute(std::string_view path, std::string_view name, std::string_view value) {
    const std::string file(path);
    const std::string full = FullName(name);
    // Flags 0 lets the call create or replace; the explicit length keeps zero bytes inside the
    // value.
    if (setxattr(file.c_str(), full.c_str(), value.data(), value.size(), 0) != 0)
        return ExtendedAttributeError(errno);
    return OsError::NoError;
}

}  // namespace platform
