// Directory comparison by name through hash tables (so two lists of 100 000 entries compare in
// linear time), and the block-wise byte comparison of two files.
#include "tools/compare.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <utility>

#include "frame/settings.hpp"
#include "input/escape_watch.hpp"
#include "panels/directory.hpp"
#include "panels/list_order.hpp"
#include "platform/file_system.hpp"
#include "platform/plain_file.hpp"
#include "screen/box.hpp"

namespace tools {

namespace {

using panels::FileEntry;
using panels::FileNode;

// The block size also marks the end of the comparison: CompareContents takes a block shorter than
// this as the last one.
constexpr std::size_t kCompareBlock = 32768;
// Every mark a comparison can leave. SetStatus clears the whole set before adding one, so a result
// from an earlier run cannot stay beside the new one.
constexpr std::uint32_t kCompareMarks = panels::kMarkOld | panels::kMarkNew | panels::kMarkDifferent |
                                        panels::kMarkLeftNewer | panels::kMarkRightNewer |
                                        panels::kMarkAttention;

// The one place that knows how a node holds its entry.
bool HasEntry(const FileNode* node) {
    return node != nullptr;
}
const FileEntry& EntryOf(const FileNode& node) {
    return node.entry;
}

using panels::IsDirectoryEntry;

// Entries that take part: files only, neither ".." nor the error pseudo-entry.
bool Comparable(const FileNode* node) {
    // The order matters: HasEntry rules out null before EntryOf dereferences the node.
    return HasEntry(node) && !panels::IsErrorEntry(node) && !IsDirectoryEntry(EntryOf(*node));
}

// Folds A to Z only, for example 'A' (65) to 'a' (97), and leaves all other bytes alone. The
// length never changes, and the size checks in NameTable::Equal and FindInDirectory rely on that.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return lower;
}

// Replaces the old comparison result with status and also selects the node, so entries that differ
// end up selected. Marks outside the comparison set are kept.
void SetStatus(FileNode& node, std::uint32_t status) {
    node.marks = (node.marks & ~(kCompareMarks | panels::kMarkSelected)) | panels::kMarkSelected | status;
}

// Used for entries found equal by date, time and size. The selection always goes; with keepStatus
// the result of an earlier comparison stays visible.
void ClearStatus(FileNode& node, const CompareRule& rule) {
    if (rule.keepStatus) {
        node.marks &= ~panels::kMarkSelected;
    } else {
        node.marks &= ~(kCompareMarks | panels::kMarkSelected);
    }
}

std::string PathOf(const panels::FilePanel& panel, std::string_view name) {
    return platform::JoinPath(panel.path, name);
}

}  // namespace

// The first file is opened and read before the second, so when both fail the result names the
// first.
ContentResult CompareContents(std::string_view first, std::string_view second) {
    platform::PlainFile x;
    platform::PlainFile y;
    if (platform::OpenRegularForReading(first, x) != platform::OsError::NoError) return ContentResult::OpenErrorFirst;
    if (platform::OpenRegularForReading(second, y) != platform::OsError::NoError) return ContentResult::OpenErrorSecond;
    std::unique_ptr<char[]> bufferX(new char[kCompareBlock]);
    std::unique_ptr<char[]> bufferY(new char[kCompareBlock]);
    for (;;) {
        std::size_t gotX = 0;
        std::size_t gotY = 0;
        if (platform::ReadFull(x, bufferX.get(), kCompareBlock, gotX) != platform::OsError::NoError) {
            return ContentResult::ReadErrorFirst;
        }
        if (platform::ReadFull(y, bufferY.get(), kCompareBlock, gotY) != platform::OsError::NoError) {
            return ContentResult::ReadErrorSecond;
        }
        // The counts are compared first, so memcmp looks only at bytes that were read from both
        // files. Files of different length are told apart here, at the first block where one runs
        // short.
        if (gotX != gotY || std::memcmp(bufferX.get(), bufferY.get(), gotX) != 0) return ContentResult::Different;
        // Two equal files of 40000 bytes give blocks of 32768 and 7232, and the short one ends the
        // loop. At exactly 65536 bytes a third round reads 0 and 0, memcmp over no bytes yields 0,
        // and the result is Equal.
        if (gotX < kCompareBlock) return ContentResult::Equal;
    }
}

bool CompareFiles(std::string_view first, std::string_view second) {
    switch (CompareContents(first, second)) {
        case ContentResult::Equal:
            return false;
        case ContentResult::Different:
            return true;
        case ContentResult::OpenErrorFirst:
            screen::MessageBox("File open error %s \n", std::string(first).c_str());
            return true;
        case ContentResult::OpenErrorSecond:
            screen::MessageBox("File open error %s \n", std::string(second).c_str());
            return true;
        case ContentResult::ReadErrorFirst:
        case ContentResult::ReadErrorSecond:
            screen::MessageBox("Read error");
            return true;
    }
    return true;
}

// keepStatus stays false here; CompareWithDirectory switches it on for itself.
CompareRule RuleFromSettings(bool byContent) {
    CompareRule rule;
    rule.byContent = byContent;
    rule.ignoreSize = frame::Option(19) != 0;
    return rule;
}

// The cases exclude one another in this order: no partner, contents, equal timestamp with a look
// at the size, and last which timestamp is earlier. Only node is changed; the partner gets its own
// mark when it is passed as node.
void MarkAgainst(FileNode& node, const FileEntry* partner, std::string_view nodePath, std::string_view partnerPath,
                 const CompareRule& rule, const bool* differs) {
    if (!partner) {
        SetStatus(node, panels::kMarkDifferent);
        return;
    }
    if (rule.byContent) {
        // A known result saves reading both files again. Date, time and size play no part under
        // this rule.
        const bool different = differs ? *differs : CompareFiles(nodePath, partnerPath);
        if (different) {
            SetStatus(node, panels::kMarkAttention);
        } else {
            node.marks &= ~(kCompareMarks | panels::kMarkSelected);
        }
        return;
    }
    const FileEntry& own = EntryOf(node);
    if (own.date == partner->date && own.time == partner->time) {
        if (own.size == partner->size || rule.ignoreSize) {
            ClearStatus(node, rule);
        } else {
            // The mark is relative to this node, not to a panel: with own size 100 and partner
            // size 250 it is kMarkLeftNewer, and the partner, marked in its turn, gets
            // kMarkRightNewer.
            SetStatus(node, partner->size > own.size ? panels::kMarkLeftNewer : panels::kMarkRightNewer);
        }
        return;
    }
    // Time decides only when the dates are equal. Identical timestamps were handled above, so "not
    // earlier" means strictly later here.
    const bool partnerEarlier =
        partner->date != own.date ? partner->date < own.date : partner->time < own.time;
    SetStatus(node, partnerEarlier ? panels::kMarkNew : panels::kMarkOld);
}

// Open addressing over the hashes of the names: a probe compares the stored hash first, so the
// names of other entries are read only on a real match.
class NameTable {
  public:
    // Counts the list, sizes the table, then inserts. The slots point at the nodes of the list, so
    // the list must outlive the table and its names must not change meanwhile.
    void Build(const FileNode* list, bool folded) {
        std::size_t count = 0;
        for (const FileNode* n = list; n; n = n->next) ++count;
        // The size is a power of two, so that hash & mask_ gives a slot, and at least twice the
        // count, so that an empty slot always remains to end a probe. 100 entries lead to 256
        // slots; an empty list still gets 16.
        std::size_t size = 16;
        while (size < count * 2) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        folded_ = folded;
        for (const FileNode* n = list; n; n = n->next) {
            if (!HasEntry(n) || panels::IsErrorEntry(n)) continue;
            // The folded text needs a variable of its own because name is only a view into it and
            // is used until the end of this round.
            const std::string key = folded ? LowerAscii(EntryOf(*n).name) : std::string();
            const std::string_view name = folded ? std::string_view(key) : std::string_view(EntryOf(*n).name);
            const std::uint64_t hash = Hash(name);
            std::size_t i = hash & mask_;
            bool present = false;
            // Probes slot after slot, wrapping at the end through the mask. In a folded table
            // "Readme" and "README" meet here, and the one earlier in the list stays.
            for (; slots_[i].node; i = (i + 1) & mask_) {
                if (slots_[i].hash == hash && Equal(slots_[i].node, name)) {
                    present = true;  // the first of equal names is the partner
                    break;
                }
            }
            if (!present) slots_[i] = Slot{hash, n};
        }
    }
    // For a folded table the caller must pass a name already in lower case: Equal folds only the
    // stored name.
    const FileNode* Find(std::string_view name) const {
        // Before Build there is no slot at all, and reading slots_[0] would be out of bounds.
        if (slots_.empty()) return nullptr;
        const std::uint64_t hash = Hash(name);
        // Entries are never removed, so the first empty slot proves that the name is absent.
        for (std::size_t i = hash & mask_; slots_[i].node; i = (i + 1) & mask_) {
            if (slots_[i].hash == hash && Equal(slots_[i].node, name)) return slots_[i].node;
        }
        return nullptr;
    }
    // Tells whether Build has run, not whether the list had entries, since Build always allocates
    // slots.
    bool Empty() const { return slots_.empty(); }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        const FileNode* node = nullptr;
    };
    static std::uint64_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
    bool Equal(const FileNode* node, std::string_view name) const {
        const std::string_view own(EntryOf(*node).name);
        // Comparing the sizes first avoids building a lower-case copy for names that cannot match.
        return folded_ ? own.size() == name.size() && LowerAscii(own) == name : own == name;
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    bool folded_ = false;
};

struct PartnerIndex::Tables {
    NameTable exact;
    mutable NameTable folded;  // built on the first name without an exact partner
    // Kept for the delayed build of the folded table, so the list must stay valid as long as the
    // index is used.
    const FileNode* list = nullptr;
};

PartnerIndex::PartnerIndex(const FileNode* list) : tables_(new Tables) {
    tables_->list = list;
    tables_->exact.Build(list, false);
}

PartnerIndex::~PartnerIndex() {
    // The index is the sole owner of the tables; copying is deleted in the class, so they are
    // freed once.
    delete tables_;
}

// Although const, the call may build the folded table, so one index must not be used from several
// threads without a lock.
const FileNode* PartnerIndex::Find(const FileEntry& entry) const {
    const std::string_view name(entry.name);
    const FileNode* found = tables_->exact.Find(name);
    if (!found) {
        if (tables_->folded.Empty()) tables_->folded.Build(tables_->list, true);
        found = tables_->folded.Find(LowerAscii(name));
    }
    // The kind is checked after the name search and nothing further is tried: a file whose exact
    // name belongs to a directory in the list has no partner.
    if (!found || IsDirectoryEntry(EntryOf(*found)) != IsDirectoryEntry(entry)) return nullptr;
    return found;
}

namespace {

// The entry of name in directory: exactly that name, else the first that differs only in case.
bool FindInDirectory(std::string_view directory, std::string_view name, platform::FindEntry& found) {
    // The direct query settles the usual case; the directory is listed only when it fails.
    if (platform::QueryPathInfo(platform::JoinPath(directory, name), found, 0) == platform::OsError::NoError) return true;
    const std::string wanted = LowerAscii(name);
    platform::FindHandle handle;
    platform::FindEntry entry;
    for (platform::OsError error = platform::FindFirst(directory, "*", platform::kAttrAll, handle, entry);
         error == platform::OsError::NoError; error = platform::FindNext(handle, entry)) {
        if (entry.name.size() == wanted.size() && LowerAscii(entry.name) == wanted) {
            found = entry;
            return true;
        }
    }
    return false;
}

}  // namespace

void CompareWithDirectory(FileNode& node, std::string_view nodePath, std::string_view directory, bool byContent) {
    if (!HasEntry(&node)) return;
    CompareRule rule = RuleFromSettings(byContent);
    // Equal date, time and size then remove only the selection, as this function handles one entry
    // at a time.
    rule.keepStatus = true;
    platform::FindEntry found;
    FileEntry partner;
    // Entries of global lists carry a relative path: the name alone is looked for.
    const std::string_view name(EntryOf(node).name);
    // "src/main.cpp" is looked up as "main.cpp"; a name without a slash is used whole.
    const std::size_t slash = name.find_last_of('/');
    const std::string_view own = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // found is read only after the search succeeded. An entry of the other kind counts as missing.
    const bool exists =
        FindInDirectory(directory, own, found) && platform::IsDirectory(found) == IsDirectoryEntry(EntryOf(node));
    if (exists) {
        // MarkAgainst reads date, time and size of the partner; its path is passed separately, so
        // the name is not filled in.
        partner.attributes = found.attributes;
        partner.date = found.date;
        partner.time = found.time;
        partner.size = static_cast<std::int64_t>(found.size);
    }
    // Uses the name from found, because a match that ignores case may be spelled differently from
    // own.
    const std::string partnerPath = exists ? platform::JoinPath(directory, found.name) : std::string();
    MarkAgainst(node, exists ? &partner : nullptr, nodePath, partnerPath, rule);
}

bool CompareDirectories(panels::FilePanel& first, panels::FilePanel& second, bool byContent) {
    CompareRule rule = RuleFromSettings(byContent);
    // Members of an archive have no file to read: they are compared by date, time and size.
    if (first.archiveType != 0 || second.archiveType != 0) rule.byContent = false;
    // Byte comparisons of the first pass, by the node of second: with which node of first, the result.
    std::unordered_map<const FileNode*, std::pair<const FileNode*, bool>> contentResults;
    input::EscapeWatch watch;
    bool cancelled = false;
    {
        // The index holds pointers into the second list. This pass changes only marks in the first
        // list, so the index stays valid throughout.
        const PartnerIndex partners(*second.list);
        for (FileNode* n = *first.list; n && !cancelled; n = n->next) {
            if (!Comparable(n)) continue;
            const FileNode* partner = partners.Find(EntryOf(*n));
            const std::string ownPath = rule.byContent ? PathOf(first, EntryOf(*n).name) : std::string();
            const std::string partnerPath =
                rule.byContent && partner ? PathOf(second, EntryOf(*partner).name) : std::string();
            if (rule.byContent && partner) {
                const bool differs = CompareFiles(ownPath, partnerPath);
                // emplace keeps the first result when several files of first share one partner,
                // which is why the node of first is stored with it.
                contentResults.emplace(partner, std::make_pair(n, differs));
                MarkAgainst(*n, &EntryOf(*partner), ownPath, partnerPath, rule, &differs);
            } else {
                MarkAgainst(*n, partner ? &EntryOf(*partner) : nullptr, ownPath, partnerPath, rule);
            }
            // Asked after the marking, so a file once begun is always marked before the loop ends.
            cancelled = watch.Cancelled();
        }
    }
    // Recounted before the cancel check, so the panel's totals fit the marks already set. After a
    // cancel here the second list is left untouched.
    panels::Recount(*first.list, first);
    if (cancelled) return false;
    {
        const PartnerIndex partners(*first.list);
        for (FileNode* n = *second.list; n && !cancelled; n = n->next) {
            if (!Comparable(n)) continue;
            const FileNode* partner = partners.Find(EntryOf(*n));
            const std::string ownPath = rule.byContent ? PathOf(second, EntryOf(*n).name) : std::string();
            const std::string partnerPath =
                rule.byContent && partner ? PathOf(first, EntryOf(*partner).name) : std::string();
            const auto known = contentResults.find(n);
            // A stored result counts only if it came from the same pair. With "A.txt" and then
            // "a.txt" in first and "a.txt" in second, the stored result belongs to "A.txt", while
            // the exact partner now is "a.txt"; differs stays null and MarkAgainst compares the
            // files itself.
            const bool* differs =
                known != contentResults.end() && known->second.first == partner ? &known->second.second : nullptr;
            MarkAgainst(*n, partner ? &EntryOf(*partner) : nullptr, ownPath, partnerPath, rule, differs);
            cancelled = watch.Cancelled();
        }
    }
    panels::Recount(*second.list, second);
    return !cancelled;
}

}  // namespace tools
