// Directory reading: the search of the current directory, acceptance by kind and mask, name
// folding on FAT, the error pseudo-entry, refreshes that keep marks, archive member lists, and the
// drive queries. Entries are collected first and ordered with one stable sort (list_order).
#include "panels/directory.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frame/settings.hpp"
#include "input/escape_watch.hpp"
#include "input/mask.hpp"
#include "panels/list_order.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"

namespace panels {

using platform::OsError;

// What InsertArchiveEntry knows about an archive list between two calls: the names it holds
// (exact) and its nodes by read order, so that a member costs a lookup instead of a walk. The
// index describes the list as it was after the last insertion; any other change of lists makes it
// be built again from the list.
struct ListIndex {
    struct KeyOrder {
        int sortMode;
        bool operator()(const FileEntry& a, const FileEntry& b) const { return ReadsBefore(a, b, sortMode); }
    };
    explicit ListIndex(int mode) : sortMode(mode), order(KeyOrder{mode}) {}

    FileNode* head = nullptr;
    std::int64_t count = 0;
    std::uint64_t epoch = 0;
    int sortMode;
    bool ordered = true;      // the list is in read order, so that order mirrors it
    std::int64_t files = 0;   // file nodes in the list
    std::unordered_set<std::string> names;
    std::multimap<FileEntry, FileNode*, KeyOrder> order;
};

namespace {

bool traceOn = false;
// Changes whenever a list is changed by anything but InsertArchiveEntry.
std::uint64_t listEpoch = 0;

void Changed() {
    ++listEpoch;
}

int SortMode() {
    return frame::Setup().sortMode;
}

void FoldName(std::string& name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

FileEntry FromFind(platform::FindEntry&& found) {
    FileEntry e;
    e.attributes = found.attributes;
    e.time = found.time;
    e.date = found.date;
    e.size = static_cast<std::int64_t>(found.size);
    e.name = std::move(found.name);
    e.isLink = found.isLink;
    e.isSpecial = platform::IsSpecialFile(found);
    e.executable = platform::IsProgramFile(found);
    return e;
}

FileEntry DotDot() {
    FileEntry e;
    e.attributes = kAttrDirectory;
    e.name = "..";
    return e;
}

FileNode* ErrorNode(int code) {
    FileEntry e;
    e.attributes = kAttrDirectory;
    e.name = ErrorEntryName(code);
    return NewNode(std::move(e), kMarkError);
}

// Directories other than "." always; files when the mask accepts their name.
bool Accepts(std::uint32_t attributes, std::string_view name, std::string_view mask) {
    if (attributes & kAttrDirectory) return name != ".";
    return mask == "*.*" || input::MatchMasks(mask, name, false);
}

bool AcceptsTraced(std::uint32_t attributes, std::string_view name, std::string_view mask) {
    const bool accepted = Accepts(attributes, name, mask);
    if (traceOn) {
        const std::string shown(name);
        screen::MessageBox(accepted ? "File %s Att %x " : "No match %s Att %x ", shown.c_str(),
                           static_cast<unsigned>(attributes));
    }
    return accepted;
}

void ShowAccessError(OsError rc) {
    if (rc == OsError::EaListInconsistent || rc == OsError::AccessDenied) screen::MessageBox("ACCESS ERROR");
}

std::uint32_t NameCaseOf(std::uint32_t fileSystem) {
    if (fileSystem == kFsFat) return 0;
    if (fileSystem == kFsNfs) return 1;
    return 2;
}

// Label, drive figures and name case of the current drive; a kind forced for the current
// directory (tests) wins over the drive's.
void QueryCurrentDrive(FilePanel& panel) {
    QueryVolumeLabel(panel.volumeLabel, 4095);
    if (QueryDriveInfo(platform::CurrentDrive(), panel.drive) == OsError::NoError)
        panel.drive.fileSystem =
            static_cast<std::uint32_t>(platform::KindOfPath(platform::CurrentDirectory()));
    panel.nameCase = NameCaseOf(panel.drive.fileSystem);
}

// The counters of a read for the entries of a list.
void CountRead(const FileEntry& e, FilePanel& panel) {
    ++panel.entryCount;
    if (!IsDirectoryEntry(e)) panel.totalBytes += e.size;
}

void FreeBehindHead(FileNode* head) {
    if (!head || !head->next) return;
    FileNode* rest = head->next;
    head->next = nullptr;
    FreeList(rest);
}

// Adds a node to the counters of a recount.
void Count(const FileNode& n, FilePanel& panel) {
    ++panel.entryCount;
    if (!IsDirectoryEntry(n.entry)) panel.totalBytes += n.entry.size;
    if (n.marks & kMarkSelected) {
        ++panel.selectedCount;
        panel.selectedBytes += n.entry.size;
    }
}

FileNode* RemoveFrom(FileNode*& head, FilePanel& panel, FileNode* node) {
    Changed();
    FileEntry& e = node->entry;
    const bool file = !IsDirectoryEntry(e);
    const bool selected = (node->marks & kMarkSelected) != 0;
    if (file) panel.totalBytes -= e.size;
    if (selected) {
        --panel.selectedCount;
        panel.selectedBytes -= e.size;
    }
    if (!node->prev && !node->next) {
        if (selected) node->marks = 0;
        e = DotDot();
        return node;
    }
    --panel.entryCount;
    FileNode* next = node->next;
    FileNode* prev = node->prev;
    if (prev) {
        prev->next = next;
    } else {
        head = next;
    }
    if (next) next->prev = prev;
    DeleteNode(node);
    return next ? next : prev;
}

bool HasWildcard(std::string_view name) {
    return name.find_first_of("*?[") != std::string_view::npos;
}

// Looks up one name exactly with the attribute filter of a search.
OsError LookUp(const std::string& path, std::uint32_t attributes, platform::FindEntry& found) {
    if (!HasWildcard(path.substr(path.rfind('/') + 1))) {
        platform::FindHandle handle;
        return platform::FindFirst(path, attributes, handle, found);
    }
    // A name holding wildcard characters is looked up as a path, not as a pattern.
    const OsError rc = platform::QueryPathInfo(path, found);
    if (rc == OsError::FileNotFound) return OsError::NoMoreFiles;
    if (rc != OsError::NoError) return rc;
    constexpr std::uint32_t kFiltered = kAttrHidden | kAttrSystem | kAttrDirectory;
    if (found.attributes & kFiltered & ~attributes) return OsError::NoMoreFiles;
    return OsError::NoError;
}

std::string (*treePath)(const void* treeNode) = nullptr;

// The nodes of a list by exact name and kind, for a refresh: open addressing in a table at most
// half full. A slot holds a node's address with the top 16 bits of the hash above it (user-space
// addresses leave them free), so that a probe reads the node only when those bits agree.
class NameIndex {
  public:
    explicit NameIndex(std::size_t nodes) {
        std::size_t size = 16;
        while (size < nodes * 2) size *= 2;
        slots_.assign(size, 0);
        mask_ = size - 1;
    }

    // Adds a node; false when the table is half full or the node's address leaves no room for
    // the hash bits.
    bool Add(FileNode* node) { return Add(node, HashOf(*node)); }
    bool Add(FileNode* node, std::uint64_t hash) {
        const auto address = reinterpret_cast<std::uint64_t>(node);
        if (address >> kTagShift || ++count_ > slots_.size() / 2) return false;
        std::size_t at = hash & mask_;
        while (slots_[at]) at = (at + 1) & mask_;
        slots_[at] = address | (hash >> kTagShift << kTagShift);
        return true;
    }

    static std::uint64_t Hash(std::string_view name, bool directory) {
        // FNV-1a, then mixed so that the top bits depend on every byte.
        std::uint64_t h = 0xcbf29ce484222325ull ^ static_cast<std::uint64_t>(directory);
        for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 32);
    }

    static std::uint64_t HashOf(const FileNode& node) {
        return Hash(node.entry.name, IsDirectoryEntry(node.entry));
    }

    // Lookups come in a stream: the slot of a hash is fetched ahead, then the node it names.
    void FetchSlot(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    void FetchNode(std::uint64_t hash) const {
        const std::uint64_t tag = hash >> kTagShift << kTagShift;
        for (std::size_t at = hash & mask_; slots_[at]; at = (at + 1) & mask_) {
            if ((slots_[at] & ~kAddressBits) != tag) continue;
            __builtin_prefetch(reinterpret_cast<const void*>(slots_[at] & kAddressBits));
            return;
        }
    }

    // The first node added with this name and kind, or null.
    FileNode* Find(std::string_view name, bool directory) const {
        return Find(name, directory, Hash(name, directory));
    }
    FileNode* Find(std::string_view name, bool directory, std::uint64_t hash) const {
        const std::uint64_t tag = hash >> kTagShift << kTagShift;
        for (std::size_t at = hash & mask_; slots_[at]; at = (at + 1) & mask_) {
            if ((slots_[at] & ~kAddressBits) != tag) continue;
            auto* node = reinterpret_cast<FileNode*>(slots_[at] & kAddressBits);
            if (node->entry.name == name && IsDirectoryEntry(node->entry) == directory) return node;
        }
        return nullptr;
    }

  private:
    static constexpr int kTagShift = 48;
    static constexpr std::uint64_t kAddressBits = (std::uint64_t{1} << kTagShift) - 1;

    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// The nodes of a list by name and kind, for a refresh, made in the walk that marks every node
// stale: the compact index where every node's address allows it, else a map.
class RefreshIndex {
  public:
    RefreshIndex(FileNode* head, std::size_t expected) : compact_(expected) {
        // Three steps a few nodes apart: the name fetched, the hash taken and its slot fetched,
        // the node added.
        constexpr std::size_t kAhead = 8;
        FileNode* ring[2 * kAhead];
        std::uint64_t hashes[2 * kAhead];
        std::size_t nodes = 0;
        std::size_t added = 0;
        bool compact = true;
        const auto add = [&] {
            const std::size_t at = added++ % std::size(ring);
            compact = compact && compact_.Add(ring[at], hashes[at]);
        };
        for (FileNode* n = head; n; n = n->next) {
            n->marks |= kMarkStale;
            __builtin_prefetch(n->entry.name.data());
            ring[nodes++ % std::size(ring)] = n;
            if (nodes > kAhead) {
                const std::size_t at = (nodes - 1 - kAhead) % std::size(ring);
                hashes[at] = NameIndex::HashOf(*ring[at]);
                compact_.FetchSlot(hashes[at]);
            }
            if (nodes - added == std::size(ring)) add();
        }
        for (std::size_t i = nodes > kAhead ? nodes - kAhead : added; i < nodes; ++i)
            hashes[i % std::size(ring)] = NameIndex::HashOf(*ring[i % std::size(ring)]);
        while (added < nodes) add();
        if (compact) return;
        compact_ = NameIndex(nodes);
        for (FileNode* n = head; n; n = n->next) {
            if (compact_.Add(n)) continue;
            for (FileNode* m = head; m; m = m->next)
                fallback_.emplace(std::make_pair(std::string(m->entry.name), IsDirectoryEntry(m->entry)), m);
            useFallback_ = true;
            compact_ = NameIndex(0);
            return;
        }
    }
    // A found entry on its way to the lookup, in three steps a few entries apart: the hash and
    // its slot fetched, the node fetched, the lookup.
    struct Pending {
        platform::FindEntry found;
        std::uint64_t hash = 0;
    };
    void Fetch(Pending& p) const {
        if (useFallback_) return;
        p.hash = NameIndex::Hash(p.found.name, platform::IsDirectory(p.found));
        compact_.FetchSlot(p.hash);
    }
    void FetchNode(const Pending& p) const {
        if (!useFallback_) compact_.FetchNode(p.hash);
    }
    FileNode* Find(const Pending& p) const {
        if (!useFallback_) return compact_.Find(p.found.name, platform::IsDirectory(p.found), p.hash);
        const auto at = fallback_.find(std::make_pair(p.found.name, platform::IsDirectory(p.found)));
        return at == fallback_.end() ? nullptr : at->second;
    }

  private:
    NameIndex compact_;
    bool useFallback_ = false;
    std::map<std::pair<std::string, bool>, FileNode*> fallback_;
};

// The refresh rule for one found entry against the node of the same name and kind.
bool Unchanged(const FileNode& node, const platform::FindEntry& found) {
    const FileEntry& old = node.entry;
    if (old.date != found.date || old.time != found.time) return false;
    // A directory's computed size is not what the search reports; it stays.
    if (IsDirectoryEntry(old) && (node.marks & kMarkSizeKnown)) return true;
    return old.size == static_cast<std::int64_t>(found.size);
}

ListIndex& ArchiveIndexOf(FileNode* head, FilePanel& panel, int sortMode) {
    std::shared_ptr<ListIndex>& index = panel.listIndex;
    if (index && index->head == head && index->count == panel.entryCount && index->epoch == listEpoch &&
        index->sortMode == sortMode)
        return *index;
    index = std::make_shared<ListIndex>(sortMode);
    index->head = head;
    index->count = panel.entryCount;
    index->epoch = listEpoch;
    for (FileNode* n = head; n; n = n->next) {
        index->names.insert(n->entry.name.str());
        if (!IsDirectoryEntry(n->entry)) ++index->files;
        if (n->prev && ReadsBefore(n->entry, n->prev->entry, sortMode)) index->ordered = false;
    }
    if (index->ordered)
        for (FileNode* n = head; n; n = n->next) index->order.emplace_hint(index->order.end(), n->entry, n);
    return *index;
}

// Places a new node of an archive list by the index; the node that holds the entry afterwards.
FileNode* InsertIndexed(FileNode*& head, ListIndex& index, FileNode* node) {
    if (!index.ordered) return InsertByWalk(head, node, index.sortMode);
    const FileEntry& e = node->entry;
    const auto at = index.order.upper_bound(e);
    if (at == index.order.end() && !IsDirectoryEntry(e) && index.files == 0 && !index.order.empty()) {
        FileNode* last = std::prev(index.order.end())->second;
        if (last->marks == kMarkError) {
            // The error pseudo-entry gives its node to the first file.
            index.order.erase(std::prev(index.order.end()));
            last->entry = std::move(node->entry);
            last->marks = node->marks;
            DeleteNode(node);
            index.order.emplace_hint(index.order.end(), last->entry, last);
            return last;
        }
    }
    if (at == index.order.end()) {
        if (!index.order.empty()) {
            FileNode* last = std::prev(index.order.end())->second;
            node->prev = last;
            last->next = node;
        } else {
            head = node;
        }
    } else {
        FileNode* before = at->second;
        node->next = before;
        node->prev = before->prev;
        if (before->prev) {
            before->prev->next = node;
        } else {
            head = node;
        }
        before->prev = node;
    }
    index.order.emplace_hint(at, e, node);
    return node;
}

// A read from scratch: the old list goes, and the counts and the archive type start at zero.
void StartRead(FileNode*& head, FilePanel& panel) {
    Changed();
    panel.entryCount = 0;
    panel.totalBytes = 0;
    panel.archiveType = 0;
    FreeList(head);
    panel.listIndex.reset();
}

}  // namespace

void SetDirectoryTrace(bool on) {
    traceOn = on;
}

bool DirectoryTrace() {
    return traceOn;
}

void SetTreePathResolver(std::string (*resolver)(const void* treeNode)) {
    treePath = resolver;
}

std::uint32_t SearchAttributes(const FilePanel* panel) {
    std::uint32_t attributes = panel && panel->layout == kLayoutTreeOriented ? 0x27 : 0x37;
    if (!frame::Option(18)) attributes -= kAttrHidden;
    return attributes;
}

std::string ErrorEntryName(int code) {
    char text[32];
    std::snprintf(text, sizeof text, "Error:%4d", code);
    return text;
}

int ReadDirectory(FileNode*& head, std::string_view mask, FilePanel& panel) {
    StartRead(head, panel);
    panel.nameCase = 0;
    QueryCurrentDrive(panel);
    const bool fold = panel.nameCase == 0;

    platform::FindHandle handle;
    platform::FindEntry found;
    OsError rc = platform::FindFirst(".", "*.*", SearchAttributes(&panel), handle, found);
    if (rc != OsError::NoError) {
        head = NewNode(DotDot());
        panel.entryCount = 1;
        ShowAccessError(rc);
    } else {
        std::deque<FileEntry> accepted;
        input::EscapeWatch escape;
        for (;;) {
            if (fold) FoldName(found.name);
            if (AcceptsTraced(found.attributes, found.name, mask))
                CountRead(accepted.emplace_back(FromFind(std::move(found))), panel);
            if (!accepted.empty() && escape.Cancelled()) break;
            rc = platform::FindNext(handle, found);
            if (rc != OsError::NoError) break;
        }
        if (accepted.empty()) {
            head = ErrorNode(platform::Code(rc));
        } else {
            head = ListInReadOrder(accepted, SortMode());
        }
    }
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
    if (panel.entryCount <= 1) FreeBehindHead(head);
    return 0;
}

int RefreshDirectory(FileNode*& head, std::string_view mask, FilePanel& panel) {
    Changed();
    panel.listIndex.reset();
    const RefreshIndex index(head, static_cast<std::size_t>(std::max<std::int64_t>(panel.entryCount, 0)));
    QueryCurrentDrive(panel);
    const bool fold = panel.nameCase == 0;

    platform::FindHandle handle;
    platform::FindEntry found;
    const OsError first = platform::FindFirst(".", "*.*", SearchAttributes(&panel), handle, found);
    // A list without a head gets one that goes again unless it is needed below.
    if (!head) head = NewNode(FileEntry{}, kMarkStale);
    FileNode* lastWorked = nullptr;
    if (first != OsError::NoError) {
        head->entry = DotDot();
        head->marks &= ~kMarkStale;
        ShowAccessError(first);
    } else {
        // Unchanged entries lose their stale mark as they are found; only the new nodes are placed
        // afterwards, as a walk per arrival would place them.
        std::vector<RefreshArrival> arrivals;
        bool lastWasNew = false;
        // Accepted entries wait in a ring, so that their slots and nodes are fetched a few entries
        // before they are looked up.
        constexpr std::size_t kAhead = 8;
        RefreshIndex::Pending ring[2 * kAhead];
        std::size_t arrived = 0;
        std::size_t done = 0;
        const auto process = [&](platform::FindEntry& found, FileNode* old) {
            const bool directory = platform::IsDirectory(found);
            if (old && Unchanged(*old, found)) {
                // Same name, date, time and size: only the attributes may differ.
                old->entry.attributes = static_cast<std::uint8_t>(found.attributes);
                old->entry.isLink = found.isLink;
                old->entry.isSpecial = platform::IsSpecialFile(found);
                old->entry.executable = platform::IsProgramFile(found);
                old->marks &= ~kMarkStale;
                lastWorked = old;
                lastWasNew = false;
            } else {
                FileEntry fresh = FromFind(std::move(found));
                std::uint32_t marks = old ? old->marks & ~kMarkStale : 0;
                if (directory) marks &= ~kMarkSizeKnown;
                arrivals.push_back({NewNode(std::move(fresh), marks), true});
                lastWasNew = true;
                ++panel.entryCount;
            }
        };
        const auto step = [&] {
            RefreshIndex::Pending& p = ring[done++ % std::size(ring)];
            process(p.found, index.Find(p));
        };
        input::EscapeWatch escape;
        // The search delivers each entry straight into the ring's next free place.
        std::swap(ring[0].found, found);
        for (OsError rc = first; rc == OsError::NoError;) {
            RefreshIndex::Pending& p = ring[arrived % std::size(ring)];
            if (fold) FoldName(p.found.name);
            if (AcceptsTraced(p.found.attributes, p.found.name, mask)) {
                ++arrived;
                index.Fetch(p);
                if (arrived - done > kAhead) index.FetchNode(ring[(arrived - kAhead - 1) % std::size(ring)]);
            }
            if (escape.Cancelled()) break;
            if (arrived - done == std::size(ring)) step();
            rc = platform::FindNext(handle, ring[arrived % std::size(ring)].found);
        }
        while (done < arrived) step();
        FileNode* placed = ApplyRefresh(head, arrivals, SortMode());
        if (lastWasNew) lastWorked = placed;
    }
    if (panel.entryCount == 0) {
        FileNode* node = lastWorked ? lastWorked : head;
        node->entry = DotDot();
        node->marks = kMarkError;
    }
    // The nodes still stale go (the only node stays, as ".."); the rest is counted.
    panel.entryCount = 0;
    panel.totalBytes = 0;
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
    for (FileNode* n = head; n;) {
        FileNode* next = n->next;
        if (n->marks & kMarkStale) {
            if (n->prev || n->next) {
                (n->prev ? n->prev->next : head) = next;
                if (next) next->prev = n->prev;
                DeleteNode(n);
                n = next;
                continue;
            }
            if (n->marks & kMarkSelected) n->marks = 0;
            n->entry = DotDot();
            n->marks &= ~kMarkStale;
        }
        Count(*n, panel);
        n = next;
    }
    if (panel.entryCount <= 1) FreeBehindHead(head);
    return 0;
}

void CopyDirectoryList(FileNode*& head, FilePanel& panel, const FilePanel& from) {
    Changed();
    FreeList(head);
    panel.listIndex.reset();
    panel.archiveType = 0;
    panel.drive = from.drive;
    panel.volumeLabel = from.volumeLabel;
    panel.nameCase = from.nameCase;
    panel.entryCount = 0;
    panel.totalBytes = 0;
    FileNode* last = nullptr;
    const FileNode* ahead = from.list ? *from.list : nullptr;  // whose name is fetched meanwhile
    for (int i = 0; i < 8 && ahead; ++i) ahead = ahead->next;
    for (const FileNode* n = from.list ? *from.list : nullptr; n; n = n->next) {
        if (ahead) {
            __builtin_prefetch(ahead->entry.name.data());
            ahead = ahead->next;
        }
        FileNode* copy = NewNode(n->entry, n->marks == kMarkError ? kMarkError : 0);
        copy->prev = last;
        (last ? last->next : head) = copy;
        last = copy;
        if (copy->marks != kMarkError) CountRead(copy->entry, panel);  // a read counts no error entry
    }
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
}

OsError RefreshEntry(FileNode* node, FilePanel& panel) {
    if (!IsRealEntry(node)) return OsError::NoError;
    Changed();
    FileEntry& e = node->entry;
    std::string path = e.name;
    if ((panel.displayFlags & kDisplayGlobal) && node->treeNode && treePath)
        path = platform::JoinPath(treePath(node->treeNode), e.name);
    platform::FindEntry found;
    const OsError rc = LookUp(path, SearchAttributes(&panel), found);
    if (rc != OsError::NoError) return rc;
    const std::int64_t size = static_cast<std::int64_t>(found.size);
    const bool keepSize = IsDirectoryEntry(e) && (node->marks & kMarkSizeKnown);
    if (!IsDirectoryEntry(e)) panel.totalBytes += size - e.size;
    const std::int64_t oldSize = e.size;
    e.attributes = found.attributes;
    if (!keepSize) e.size = size;
    if (node->marks & kMarkSelected) panel.selectedBytes += e.size - oldSize;
    e.date = found.date;
    e.time = found.time;
    e.isLink = found.isLink;
    e.isSpecial = platform::IsSpecialFile(found);
    e.executable = platform::IsProgramFile(found);
    return OsError::NoError;
}

int ReadWithEnumerator(FileNode*& head, std::string_view mask, FilePanel& panel,
                       const EntryEnumerator& enumerate) {
    StartRead(head, panel);
    FileEntry entry;
    int rc = enumerate(entry, 0);
    if (rc != 0) {
        head = NewNode(DotDot());
        panel.entryCount = 1;
    } else {
        std::vector<FileNode*> accepted;
        input::EscapeWatch escape;
        while (rc == 0) {
            if (AcceptsTraced(entry.attributes, entry.name, mask)) {
                CountRead(entry, panel);
                accepted.push_back(NewNode(std::move(entry)));
            }
            if (!accepted.empty() && escape.Cancelled()) break;
            entry = FileEntry{};
            rc = enumerate(entry, 1);
        }
        head = accepted.empty() ? ErrorNode(rc) : LinkNodes(accepted);
    }
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
    if (panel.entryCount <= 1) FreeBehindHead(head);
    return 0;
}

int ListDirectory(FileNode*& head, std::string_view fileSpec, std::uint32_t attributes) {
    FreeList(head);
    const std::size_t slash = fileSpec.rfind('/');
    const std::string_view mask = slash == std::string_view::npos ? fileSpec : fileSpec.substr(slash + 1);
    platform::FindHandle handle;
    platform::FindEntry found;
    OsError rc = platform::FindFirst(fileSpec, attributes, handle, found);
    if (rc != OsError::NoError) {
        head = NewNode(DotDot());
        return 1;
    }
    std::deque<FileEntry> accepted;
    for (; rc == OsError::NoError; rc = platform::FindNext(handle, found))
        if (Accepts(found.attributes, found.name, mask)) accepted.push_back(FromFind(std::move(found)));
    if (accepted.empty()) {
        head = ErrorNode(platform::Code(rc));
        return 1;
    }
    head = ListInReadOrder(accepted, SortMode());
    return 0;
}

void InsertArchiveEntry(FileNode*& head, FilePanel& panel, const FileEntry& member) {
    const std::string& mask = panel.mask;
    std::size_t sep = mask.rfind('/');
    if (sep == std::string::npos) sep = mask.rfind('\\');
    const bool inDirectory = sep != std::string::npos;
    const std::string_view fileMask = inDirectory ? std::string_view(mask).substr(sep + 1) : "*.*";
    std::string_view prefix;
    if (inDirectory && panel.archivePath != std::string::npos && panel.archivePath <= sep + 1)
        prefix = std::string_view(mask).substr(panel.archivePath, sep + 1 - panel.archivePath);

    const std::string_view path = member.name;
    std::string_view rest = path;
    if (inDirectory && path != "..") {
        if (path.size() < prefix.size()) return;
        // Which directory a member lies in is a question of identity: exact, either separator.
        const auto same = [](char a, char b) { return a == b || ((a == '/' || a == '\\') && (b == '/' || b == '\\')); };
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (!same(path[i], prefix[i])) return;
        rest = path.substr(prefix.size());
    }
    FileEntry e;
    e.size = member.size;
    e.date = member.date;
    e.time = member.time;
    e.attributes = member.attributes;
    e.isLink = member.isLink;
    e.isSpecial = member.isSpecial;
    e.executable = member.executable;
    const std::size_t inner = rest.find_first_of("/\\");
    const std::string_view first = rest.substr(0, inner);
    if (inner != std::string_view::npos && (first.empty() || first == "." || first == "..")) {
        // An absolute path, or one that steps out of this directory, has no place in the tree:
        // it is listed as a file under the rest of its path, so that it keeps its exact name.
        e.attributes &= ~kAttrDirectory;
        e.name = rest.substr(0, rest.find_last_not_of("/\\") + 1);
    } else if (inner != std::string_view::npos) {
        e.attributes = kAttrDirectory;
        e.name = rest.substr(0, inner);
    } else {
        const std::size_t last = path.find_last_of("/\\");
        e.name = last == std::string_view::npos ? path : path.substr(last + 1);
    }
    // Member names keep their case; "." is no entry, and no file may pose as "..".
    if (e.name.empty() || e.name == "." || (e.name == ".." && !IsDirectoryEntry(e))) return;
    if (!IsDirectoryEntry(e) && !input::MatchMasks(fileMask, e.name, false)) return;

    ListIndex& index = ArchiveIndexOf(head, panel, SortMode());
    std::string name = e.name.str();
    if (index.names.count(name)) return;
    const bool file = !IsDirectoryEntry(e);
    const std::int64_t size = e.size;
    if (!head) {
        head = NewNode(std::move(e));
        index.order.emplace(head->entry, head);
    } else if (panel.entryCount == 0) {
        // The first member takes over the head, whatever it held.
        index.names.erase(head->entry.name.str());
        if (!IsDirectoryEntry(head->entry)) --index.files;
        head->entry = std::move(e);
        head->marks = 0;
        index.ordered = index.ordered && !head->next;
        index.order.clear();
        if (index.ordered) index.order.emplace(head->entry, head);
    } else {
        InsertIndexed(head, index, NewNode(std::move(e)));
    }
    index.names.insert(std::move(name));
    if (file) {
        ++index.files;
        panel.totalBytes += size;
    }
    ++panel.entryCount;
    index.head = head;
    index.count = panel.entryCount;
}

void ClearList(FileNode*& head, FilePanel& panel) {
    FreeList(head);
    panel.listIndex.reset();
    panel.entryCount = 0;
    panel.totalBytes = 0;
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
    panel.nameCase = 0;
}

void FreeList(FileNode*& head) {
    Changed();
    for (FileNode* n = head; n;) {
        FileNode* next = n->next;
        DeleteNode(n);
        n = next;
    }
    head = nullptr;
}

FileNode* RemoveNode(FilePanel& panel, FileNode* node) {
    if (!node) return nullptr;
    return RemoveFrom(*panel.list, panel, node);
}

EntryPathParts SplitEntryPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {{}, path};
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

void ApplyGlobalMask(FilePanel& panel) {
    Changed();
    FileNode*& head = *panel.list;
    if (!panel.heldBack.empty()) {
        // A list left empty by the last mask (the error pseudo-entry, or ".." after deletes) gives
        // its place to the entries coming back.
        if (head && !head->next && (IsErrorEntry(head) || IsParentEntry(head))) {
            DeleteNode(head);
            head = nullptr;
        }
        std::unordered_set<const FileNode*> listed;
        FileNode* tail = nullptr;
        for (FileNode* n = head; n; n = n->next) {
            listed.insert(n);
            tail = n;
        }
        for (const HeldNode& held : panel.heldBack) {
            FileNode* node = held.node;
            // The entry it stood before may have left the list since: then it goes to the end.
            FileNode* before = held.before && listed.contains(held.before) ? held.before : nullptr;
            node->next = before;
            node->prev = before ? before->prev : tail;
            if (node->prev) {
                node->prev->next = node;
            } else {
                head = node;
            }
            if (before) {
                before->prev = node;
            } else {
                tail = node;
            }
        }
        panel.heldBack.clear();
    }
    // Walking backwards, each entry that goes remembers the nearest one after it that stays.
    FileNode* tail = head;
    while (tail && tail->next) tail = tail->next;
    FileNode* staying = nullptr;
    for (FileNode* n = tail; n;) {
        FileNode* prev = n->prev;
        if (Accepts(n->entry.attributes, SplitEntryPath(n->entry.name).name, panel.mask)) {
            staying = n;
        } else {
            (prev ? prev->next : head) = n->next;
            if (n->next) n->next->prev = prev;
            n->next = n->prev = nullptr;
            n->marks &= ~kMarkSelected;
            panel.heldBack.push_back({n, staying});
        }
        n = prev;
    }
    std::reverse(panel.heldBack.begin(), panel.heldBack.end());
    if (!head) head = ErrorNode(platform::Code(OsError::NoMoreFiles));
    Recount(head, panel);
}

void FreeHeldBack(FilePanel& panel) {
    for (const HeldNode& held : panel.heldBack) DeleteNode(held.node);
    panel.heldBack.clear();
}

void Recount(const FileNode* list, FilePanel& panel) {
    panel.entryCount = 0;
    panel.totalBytes = 0;
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
    for (const FileNode* n = list; n; n = n->next)
        if (!IsErrorEntry(n)) Count(*n, panel);  // as a read, which counts no error entry
}

void ResortList(FileNode*& head) {
    Changed();
    ResortNodes(head, SortMode());
}

OsError QueryDriveInfo(int driveNumber, DriveInfo& info) {
    platform::FileSystemInfo fs;
    const OsError rc = platform::QueryFileSystem(driveNumber, fs);
    if (rc != OsError::NoError) {
        info = DriveInfo{};
        info.fileSystem = kFsUnknown;
        info.volumeLabel = "NOTREADY";
        return rc;
    }
    info.fileSystem = static_cast<std::uint32_t>(fs.kind);
    info.totalUnits = fs.totalUnits;
    info.freeUnits = fs.freeUnits;
    info.sectorsPerUnit = fs.sectorsPerUnit;
    info.bytesPerSector = fs.bytesPerSector;
    QueryVolumeLabel(info.volumeLabel, driveNumber == 0 ? 4095 : driveNumber);
    return OsError::NoError;
}

int QueryVolumeLabel(std::string& buffer, int driveNumber) {
    const int number = driveNumber == 4095 ? platform::CurrentDrive() : driveNumber;
    platform::QueryVolumeLabel(number, buffer);
    if (buffer.size() > 11) buffer.resize(11);
    return number;
}

OsError SelectDrive(int driveNumber) {
    return platform::SelectDrive(driveNumber);
}

int ChangeDirectory(std::string_view path) {
    if (path.empty()) return 1;
    if (path.size() >= 2 && path[1] == ':' && platform::DriveNumber(path[0]) != 0) {
        if (SelectDrive(platform::DriveNumber(path[0])) != OsError::NoError) {
            screen::MessageBox("Drive not ready");
            return 1;
        }
    }
    std::string full;
    if (platform::FullPath(path, full) != OsError::NoError) return -1;
    return platform::SetCurrentDirectory(full) == OsError::NoError ? 0 : -1;
}

}  // namespace panels
