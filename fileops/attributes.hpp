// The attribute dialog: a small window with the last-write time, date and attributes of one file
// or directory, where one key toggles the archive, read-only, hidden or system attribute and, for
// files, "T" types a new time and date. Each change is written to the file at once.
#pragma once

#include <cstdint>
#include <string>

namespace fileops {

// Help topic of the dialog.
inline constexpr int kHelpAttributes = 61;

// Shows and changes the attributes of path. attributes is the entry's attribute byte: with the
// directory bit the time cannot be edited. Only what the user changed is written (RETURN and ESC
// write nothing; the exact modification time stays unless a new time is typed); an impossible time
// or date is refused and the old values kept. Returns true when something was written.
bool EditAttributes(const std::string& path, std::uint32_t attributes);

}  // namespace fileops
