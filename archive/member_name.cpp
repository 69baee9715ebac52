// The member names of archives: NUL bytes made visible, and unsafe paths told apart.
#include "archive/member_name.hpp"

namespace archive {

std::string VisibleMemberName(std::string_view stored) {
    // For an empty or all-NUL name the search gives npos, and npos + 1 wraps to 0, which leaves an
    // empty view.
    stored = stored.substr(0, stored.find_last_not_of('\0') + 1);
    std::string name;
    // With the padding gone, "a\0b\0\0" passes here once and gives "a", the mark, then "b" from
    // the rest.
    for (std::size_t nul; (nul = stored.find('\0')) != std::string_view::npos; stored.remove_prefix(nul + 1)) {
        name += stored.substr(0, nul);
        name += kNulMark;
    }
    name += stored;
    return name;
}

bool IsUnsafeMemberName(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view component = path.substr(start, end == std::string_view::npos ? end : end - start);
        // Whole components are compared, so "a/../b" is unsafe but "a..b" is not.
        if (component == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

}  // namespace archive
