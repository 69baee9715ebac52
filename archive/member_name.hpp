// Member names as the archive readers hand them on: a NUL byte, which no file name can hold and
// which would end the name wherever it is printed, becomes a visible mark; and the test that
// keeps a member from being extracted, viewed or copied when its path could leave the directory
// it is unpacked into.
#pragma once

#include <string>
#include <string_view>

namespace archive {

// U+2400 SYMBOL FOR NULL, in UTF-8: what a NUL byte of a member name is shown as.
inline constexpr std::string_view kNulMark = "\xE2\x90\x80";

// A name stored with its length, as shown: NUL bytes at its end are padding and dropped, every
// other NUL byte becomes kNulMark.
std::string VisibleMemberName(std::string_view stored);

// True for a member path that is absolute or holds a ".." component ("/" and "\" both separate):
// such a member is listed but never unpacked.
bool IsUnsafeMemberName(std::string_view path);

}  // namespace archive
