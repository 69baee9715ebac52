// A file's extended attributes in the "user." namespace: an attribute named N is the Linux extended
// attribute "user.N". Values are bytes, kept exactly as stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.hpp"

namespace platform {

// Codes of extended-attribute calls beyond the common ones of os_error.hpp.
inline constexpr OsError kInsufficientBuffer = static_cast<OsError>(122);
inline constexpr OsError kInvalidEaName = static_cast<OsError>(254);
inline constexpr OsError kEaTableFull = static_cast<OsError>(277);

// The names N of the file's "user.N" attributes, in the order the file system lists them; a
// symbolic link is followed. A file system without extended attributes gives an empty list and
// success (its files have none).
OsError ListExtendedAttributes(std::string_view path, std::vector<std::string>& names);
// The value of "user.N". FileNotFound when the attribute is missing.
OsError GetExtendedAttribute(std::string_view path, std::string_view name, std::string& value);
// Stores "user.N" (created or replaced).
OsError SetExtendedAttribute(std::string_view path, std::string_view name, std::string_view value);
// The code of an extended-attribute call's errno: ENOTSUP 282, ENOSPC/EDQUOT 277 (no room for
// the attribute), ERANGE 122, E2BIG 87, the rest as for files.
OsError ExtendedAttributeError(int err);

}  // namespace platform
