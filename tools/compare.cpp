// Directory comparison by name through hash tables (so two lists of 100 000 entries compare in
// linear time), and the block-wise byte comparison of two files.
#include "tools/compare.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "frame/settings.hpp"
#include "input/escape_watch.hpp"
#include "panels/directory.hpp"
#include "platform/file_system.hpp"
#include "platform/plain_file.hpp"
#include "screen/box.hpp"

namespace tools {

namespace {

using panels::FileEntry;
using panels::FileNode;

constexpr std::size_t kCompareBlock = 32768;
constexpr std::uint32_t kCompareMarks = panels::kMarkOld | panels::kMarkNew | panels::kMarkDifferent |
                                        panels::kMarkLeftNewer | panels::kMarkRightNewer |
                                        panels::kMarkAttention;

bool IsDirectoryEntry(const FileEntry& entry) {
    return (entry.attributes & panels::kAttrDirectory) != 0;
}

// Entries that take part: files only, neither ".." nor the error pseudo-entry.
bool Comparable(const FileNode* node) {
    return node && node->entry && !panels::IsErrorEntry(node) && !IsDirectoryEntry(*node->entry);
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return lower;
}

void SetStatus(FileNode& node, std::uint32_t status) {
    node.marks = (node.marks & ~(kCompareMarks | panels::kMarkSelected)) | panels::kMarkSelected | status;
}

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
        if (gotX != gotY || std::memcmp(bufferX.get(), bufferY.get(), gotX) != 0) return ContentResult::Different;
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

CompareRule RuleFromSettings(bool byContent) {
    CompareRule rule;
    rule.byContent = byContent;
    rule.ignoreSize = frame::Option(19) != 0;
    return rule;
}

void MarkAgainst(FileNode& node, const FileEntry* partner, std::string_view nodePath, std::string_view partnerPath,
                 const CompareRule& rule, const bool* differs) {
    if (!partner) {
        SetStatus(node, panels::kMarkDifferent);
        return;
    }
    if (rule.byContent) {
        const bool different = differs ? *differs : CompareFiles(nodePath, partnerPath);
        if (different) {
            SetStatus(node, panels::kMarkAttention);
        } else {
            node.marks &= ~(kCompareMarks | panels::kMarkSelected);
        }
        return;
    }
    const FileEntry& own = *node.entry;
    if (own.date == partner->date && own.time == partner->time) {
        if (own.size == partner->size || rule.ignoreSize) {
            ClearStatus(node, rule);
        } else {
            SetStatus(node, partner->size > own.size ? panels::kMarkLeftNewer : panels::kMarkRightNewer);
        }
        return;
    }
    const bool partnerEarlier =
        partner->date != own.date ? partner->date < own.date : partner->time < own.time;
    SetStatus(node, partnerEarlier ? panels::kMarkNew : panels::kMarkOld);
}

struct PartnerIndex::Tables {
    std::unordered_map<std::string_view, const FileNode*> exact;
    mutable std::unique_ptr<std::unordered_map<std::string, const FileNode*>> folded;
    const FileNode* list = nullptr;
};

PartnerIndex::PartnerIndex(const FileNode* list) : tables_(new Tables) {
    tables_->list = list;
    std::size_t count = 0;
    for (const FileNode* n = list; n; n = n->next) ++count;
    tables_->exact.reserve(count);
    for (const FileNode* n = list; n; n = n->next) {
        if (!n->entry || panels::IsErrorEntry(n)) continue;
        tables_->exact.emplace(std::string_view(n->entry->name), n);
    }
}

PartnerIndex::~PartnerIndex() {
    delete tables_;
}

const FileNode* PartnerIndex::Find(const FileEntry& entry) const {
    const std::string_view name(entry.name);
    const FileNode* found = nullptr;
    if (const auto it = tables_->exact.find(name); it != tables_->exact.end()) {
        found = it->second;
    } else {
        // Built on the first name without an exact partner: most comparisons never need it.
        if (!tables_->folded) {
            tables_->folded = std::make_unique<std::unordered_map<std::string, const FileNode*>>();
            tables_->folded->reserve(tables_->exact.size());
            for (const FileNode* n = tables_->list; n; n = n->next) {
                if (!n->entry || panels::IsErrorEntry(n)) continue;
                tables_->folded->emplace(LowerAscii(n->entry->name), n);  // the first of equal names wins
            }
        }
        if (const auto it = tables_->folded->find(LowerAscii(name)); it != tables_->folded->end()) found = it->second;
    }
    if (!found || IsDirectoryEntry(*found->entry) != IsDirectoryEntry(entry)) return nullptr;
    return found;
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
        const PartnerIndex partners(*second.list);
        for (FileNode* n = *first.list; n && !cancelled; n = n->next) {
            if (!Comparable(n)) continue;
            const FileNode* partner = partners.Find(*n->entry);
            const std::string ownPath = rule.byContent ? PathOf(first, n->entry->name) : std::string();
            const std::string partnerPath =
                rule.byContent && partner ? PathOf(second, partner->entry->name) : std::string();
            if (rule.byContent && partner) {
                const bool differs = CompareFiles(ownPath, partnerPath);
                contentResults.emplace(partner, std::make_pair(n, differs));
                MarkAgainst(*n, partner->entry, ownPath, partnerPath, rule, &differs);
            } else {
                MarkAgainst(*n, partner ? partner->entry : nullptr, ownPath, partnerPath, rule);
            }
            cancelled = watch.Cancelled();
        }
    }
    panels::Recount(*first.list, first);
    if (cancelled) return false;
    {
        const PartnerIndex partners(*first.list);
        for (FileNode* n = *second.list; n && !cancelled; n = n->next) {
            if (!Comparable(n)) continue;
            const FileNode* partner = partners.Find(*n->entry);
            const std::string ownPath = rule.byContent ? PathOf(second, n->entry->name) : std::string();
            const std::string partnerPath =
                rule.byContent && partner ? PathOf(first, partner->entry->name) : std::string();
            const auto known = contentResults.find(n);
            const bool* differs =
                known != contentResults.end() && known->second.first == partner ? &known->second.second : nullptr;
            MarkAgainst(*n, partner ? partner->entry : nullptr, ownPath, partnerPath, rule, differs);
            cancelled = watch.Cancelled();
        }
    }
    panels::Recount(*second.list, second);
    return !cancelled;
}

}  // namespace tools
