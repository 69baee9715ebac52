// Directory and file comparison: entries of two lists matched by name and marked with what was
// found (missing on the other side, newer, older, larger, smaller, different contents), and the
// byte-by-byte comparison of two files.
#pragma once

#include <string_view>

#include "panels/file_list.hpp"

namespace tools {

// What a byte-by-byte comparison found.
enum class ContentResult { Equal, Different, OpenErrorFirst, OpenErrorSecond, ReadErrorFirst, ReadErrorSecond };

// Compares the contents of two files in 32768-byte blocks, without any message.
[[nodiscard]] ContentResult CompareContents(std::string_view first, std::string_view second);

// Compares two files byte by byte; true when the contents differ. A file that cannot be opened or
// read shows its message and counts as different, so that it is never taken for a copy.
[[nodiscard]] bool CompareFiles(std::string_view first, std::string_view second);

// How an entry is marked against its partner.
struct CompareRule {
    bool byContent = false;     // files with a partner are compared byte by byte
    bool ignoreSize = false;    // equal date and time with different sizes count as equal
    bool keepStatus = false;    // equal entries lose only their selection (the selected-files runner)
};

// The rule with "Ignore file size during file compare" from the settings.
CompareRule RuleFromSettings(bool byContent);

// Marks node (whose file is at nodePath) against its partner (at partnerPath; nullptr: none).
// With the content rule, differs gives the result of the byte comparison, or is computed when
// null.
void MarkAgainst(panels::FileNode& node, const panels::FileEntry* partner, std::string_view nodePath,
                 std::string_view partnerPath, const CompareRule& rule, const bool* differs = nullptr);

// The partner of a name in a list: the entry of exactly that name, else (only when there is none)
// one whose name differs only in case. The partner must be of the same kind (file or directory).
class PartnerIndex {
  public:
    explicit PartnerIndex(const panels::FileNode* list);
    ~PartnerIndex();
    PartnerIndex(const PartnerIndex&) = delete;
    PartnerIndex& operator=(const PartnerIndex&) = delete;
    const panels::FileNode* Find(const panels::FileEntry& entry) const;

  private:
    struct Tables;
    Tables* tables_;
};

// Marks one entry of a list against the entry of its name in another directory (the selected-
// files runner's compare): exact name first, one differing only in case when there is none.
// Equal entries lose only their selection. nodePath is where the entry's own file is.
void CompareWithDirectory(panels::FileNode& node, std::string_view nodePath, std::string_view directory,
                          bool byContent);

// Compares the files of the two lists of panels first and second and marks both: first every
// file of first against second, then every file of second against first. Esc answered with Yes
// ends it (what is marked stays). Both panels are recounted; the caller redraws them. Returns
// false when cancelled.
bool CompareDirectories(panels::FilePanel& first, panels::FilePanel& second, bool byContent);

}  // namespace tools
