// Read order, re-sort order and the placement of refreshed entries.
#include "panels/list_order.hpp"

#include <algorithm>
#include <cstddef>

namespace panels {

namespace {

inline unsigned char Fold(unsigned char c) {
    return static_cast<unsigned char>(c - 'A') < 26u ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool NameLess(const FileEntry& a, const FileEntry& b) {
    return CompareNames(a.name, b.name) < 0;
}

// Mode 3 of a read: files with an extension first, by extension and name; then the others by name.
bool ExtensionReadsBefore(const FileEntry& a, const FileEntry& p) {
    std::string_view ea;
    std::string_view ep;
    const bool ha = ExtensionOf(a.name, ea);
    const bool hp = ExtensionOf(p.name, ep);
    if (ha != hp) return ha;
    if (ha) {
        const int c = CompareNames(ea, ep);
        if (c != 0) return c < 0;
    }
    return NameLess(a, p);
}

void InsertBefore(FileNode*& head, FileNode* at, FileNode* node) {
    node->next = at;
    node->prev = at->prev;
    if (at->prev) {
        at->prev->next = node;
    } else {
        head = node;
    }
    at->prev = node;
}

void InsertAfter(FileNode* at, FileNode* node) {
    node->prev = at;
    node->next = at->next;
    if (at->next) at->next->prev = node;
    at->next = node;
}

// Sorting compares projections of the order held side by side in one array before it touches
// the entries: the kind, a number (size, date and time, marks, or the first bytes of the
// extension) and the first eight folded bytes of the name. Where a projection differs it decides
// as the full order would; where it ties the full order decides.
struct OrderKey {
    std::uint64_t primary;
    std::uint64_t name;
    std::uint32_t index;
    std::uint8_t kind;   // directories 0, files 2; +1 for names without extension where that counts
    std::uint8_t flags;
};
constexpr std::uint8_t kOrdered = 1;       // entries of this kind are ordered at all
constexpr std::uint8_t kExactPrimary = 2;  // primary is the whole key, not a prefix of it
constexpr std::uint8_t kWholeName = 4;     // name holds the whole folded name

// A text of at most eight bytes without a zero byte is all in its prefix.
bool FitsPrefix(std::string_view text) {
    return text.size() <= 8 && text.find('\0') == std::string_view::npos;
}

std::uint64_t Prefix(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < text.size() ? Fold(static_cast<unsigned char>(text[i])) : 0u);
    return key;
}

std::uint64_t Descending(std::uint64_t value) {
    return ~value;
}

OrderKey KeyOf(const FileEntry& e, std::uint32_t marks, int sortMode, bool resort, std::uint32_t index) {
    OrderKey k{0, 0, index, 0, kOrdered | kExactPrimary};
    const bool dir = IsDirectoryEntry(e);
    k.kind = dir ? 0 : 2;
    // A read orders directories by name whatever the mode.
    const int mode = dir && !resort ? kSortName : sortMode;
    switch (mode) {
        case kSortName:
            break;
        case kSortMarks:
            if (resort) k.primary = Descending(marks);
            break;
        case kSortSize:
            k.primary = Descending(static_cast<std::uint64_t>(e.size) ^ (std::uint64_t{1} << 63));
            break;
        case kSortDate:
            k.primary = Descending((std::uint64_t{e.date} << 32) | e.time);
            break;
        case kSortExtension: {
            std::string_view ext;
            if (ExtensionOf(e.name, ext)) {
                k.primary = Prefix(ext);
                k.flags = FitsPrefix(ext) ? kOrdered | kExactPrimary : kOrdered;
            } else {
                ++k.kind;
                if (resort) k.flags = 0;  // a re-sort leaves names without extension as they are
            }
            break;
        }
        default:
            k.flags = 0;
            break;
    }
    if (k.flags & kOrdered) {
        k.name = Prefix(e.name);
        if (FitsPrefix(e.name)) k.flags |= kWholeName;
    }
    return k;
}

// Sorts keys in the order, equal ones by their index: the result of a stable sort, without the
// buffer of one.
template <class Full>
void SortKeys(std::vector<OrderKey>& keys, Full full) {
    std::sort(keys.begin(), keys.end(), [&full](const OrderKey& x, const OrderKey& y) {
        if (x.kind != y.kind) return x.kind < y.kind;
        if (x.flags & kOrdered) {
            if (x.primary != y.primary) return x.primary < y.primary;
            const std::uint8_t both = x.flags & y.flags;
            if ((both & kExactPrimary) && x.name != y.name) return x.name < y.name;
            if ((both & (kExactPrimary | kWholeName)) != (kExactPrimary | kWholeName)) {
                if (full(x.index, y.index)) return true;
                if (full(y.index, x.index)) return false;
            }
        }
        return x.index < y.index;
    });
}

// Puts items in read order (stable); entryOf gives an item's entry.
template <class T, class EntryOf>
void SortByReadOrder(std::vector<T>& items, int sortMode, EntryOf entryOf) {
    if (items.size() < 2) return;
    std::vector<OrderKey> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.push_back(KeyOf(entryOf(items[i]), 0, sortMode, false, static_cast<std::uint32_t>(i)));
    SortKeys(keys, [&](std::uint32_t a, std::uint32_t b) {
        return ReadsBefore(entryOf(items[a]), entryOf(items[b]), sortMode);
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const OrderKey& k : keys) sorted.push_back(items[k.index]);
    items.swap(sorted);
}

// Indices of the strict running maxima of a sequence: the only elements that can be the first one
// above a given key.
template <class Less>
std::vector<std::uint32_t> RunningMaxima(const std::vector<FileNode*>& nodes, Less less) {
    std::vector<std::uint32_t> records;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (records.empty() || less(nodes[records.back()]->entry, nodes[i]->entry))
            records.push_back(static_cast<std::uint32_t>(i));
    return records;
}

// An arrival and its gap: the number of the running maximum it goes in front of (the number of
// maxima: behind all old nodes).
struct GapArrival {
    std::uint32_t gap;
    FileNode* node;
};

// Old nodes with the arrivals of each gap in front of the running maximum that opens it, the
// arrivals of one gap in read order.
void Interleave(const std::vector<FileNode*>& old, const std::vector<std::uint32_t>& records,
                std::vector<GapArrival>& arrivals, int sortMode, std::vector<FileNode*>& out) {
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const GapArrival& a, const GapArrival& b) { return a.gap < b.gap; });
    std::vector<FileNode*> gap;
    std::size_t next = 0;
    const auto putGap = [&](std::uint32_t number) {
        gap.clear();
        for (; next < arrivals.size() && arrivals[next].gap == number; ++next) gap.push_back(arrivals[next].node);
        SortByReadOrder(gap, sortMode, [](const FileNode* n) -> const FileEntry& { return n->entry; });
        out.insert(out.end(), gap.begin(), gap.end());
    };
    std::uint32_t k = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (k < records.size() && records[k] == i) putGap(k++);
        out.push_back(old[i]);
    }
    putGap(static_cast<std::uint32_t>(records.size()));
}

// Place i receives the content (entry, marks, tree node) of nodes[keys[i].index]: the contents
// move along the cycles of that permutation, one held aside per cycle.
void MoveContents(const std::vector<FileNode*>& nodes, const std::vector<OrderKey>& keys) {
    struct Content {
        FileEntry entry;
        std::uint16_t marks;
        void* treeNode;
    };
    const auto take = [](FileNode* n) { return Content{std::move(n->entry), n->marks, n->treeNode}; };
    const auto put = [](FileNode* n, Content&& c) {
        n->entry = std::move(c.entry);
        n->marks = c.marks;
        n->treeNode = c.treeNode;
    };
    std::vector<bool> placed(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (placed[i] || keys[i].index == i) continue;
        Content held = take(nodes[i]);
        for (std::size_t j = i;;) {
            placed[j] = true;
            const std::size_t from = keys[j].index;
            if (from == i) {
                put(nodes[j], std::move(held));
                break;
            }
            put(nodes[j], take(nodes[from]));
            j = from;
        }
    }
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca == cb) continue;
        const unsigned char fa = Fold(ca);
        const unsigned char fb = Fold(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool ExtensionOf(std::string_view name, std::string_view& extension) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    extension = name.substr(dot);
    return true;
}

bool ReadsBefore(const FileEntry& a, const FileEntry& p, int sortMode) {
    const bool ad = IsDirectoryEntry(a);
    if (ad != IsDirectoryEntry(p)) return ad;
    if (ad) return NameLess(a, p);
    switch (sortMode) {
        case kSortName:
        case kSortMarks:
            return NameLess(a, p);
        case kSortSize:
            if (a.size != p.size) return a.size > p.size;
            return NameLess(a, p);
        case kSortDate:
            if (a.date != p.date) return a.date > p.date;
            if (a.time != p.time) return a.time > p.time;
            return NameLess(a, p);
        case kSortExtension:
            return ExtensionReadsBefore(a, p);
        default:
            return false;
    }
}

void SortInReadOrder(std::vector<FileEntry*>& entries, int sortMode) {
    SortByReadOrder(entries, sortMode, [](const FileEntry* e) -> const FileEntry& { return *e; });
}

bool ResortsBefore(const FileEntry& n, std::uint32_t nMarks, const FileEntry& p, std::uint32_t pMarks,
                   int sortMode) {
    const bool nd = IsDirectoryEntry(n);
    if (nd != IsDirectoryEntry(p)) return nd;
    switch (sortMode) {
        case kSortName:
            return NameLess(n, p);
        case kSortSize:
            if (n.size != p.size) return p.size < n.size;
            return NameLess(n, p);
        case kSortDate:
            if (n.date != p.date) return p.date < n.date;
            if (n.time != p.time) return p.time < n.time;
            return NameLess(n, p);
        case kSortExtension: {
            std::string_view en;
            std::string_view ep;
            if (!ExtensionOf(n.name, en)) return false;
            if (!ExtensionOf(p.name, ep)) return true;
            const int c = CompareNames(en, ep);
            if (c != 0) return c < 0;
            return NameLess(n, p);
        }
        case kSortMarks:
            if (nMarks != pMarks) return pMarks < nMarks;
            return NameLess(n, p);
        default:
            return false;
    }
}

void ResortNodes(FileNode* head, int sortMode) {
    if (sortMode == kSortKeep) return;
    std::vector<FileNode*> nodes;
    for (FileNode* n = head; n; n = n->next) nodes.push_back(n);
    std::vector<OrderKey> keys;
    keys.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        keys.push_back(
            KeyOf(nodes[i]->entry, nodes[i]->marks, sortMode, true, static_cast<std::uint32_t>(i)));
    SortKeys(keys, [&](std::uint32_t a, std::uint32_t b) {
        return ResortsBefore(nodes[a]->entry, nodes[a]->marks, nodes[b]->entry, nodes[b]->marks, sortMode);
    });
    MoveContents(nodes, keys);
}

FileNode* ListInReadOrder(std::deque<FileEntry>& entries, int sortMode) {
    std::vector<OrderKey> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.push_back(KeyOf(entries[i], 0, sortMode, false, static_cast<std::uint32_t>(i)));
    SortKeys(keys,
             [&](std::uint32_t a, std::uint32_t b) { return ReadsBefore(entries[a], entries[b], sortMode); });
    // The nodes are made in list order, one after the other; the entry a few places ahead is
    // fetched while one is moved.
    constexpr std::size_t kAhead = 8;
    FileNode* head = nullptr;
    FileNode* last = nullptr;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k + kAhead < keys.size()) __builtin_prefetch(&entries[keys[k + kAhead].index]);
        FileNode* node = NewNode(std::move(entries[keys[k].index]));
        node->prev = last;
        (last ? last->next : head) = node;
        last = node;
    }
    entries.clear();
    return head;
}

FileNode* LinkNodes(const std::vector<FileNode*>& nodes) {
    FileNode* prev = nullptr;
    for (FileNode* n : nodes) {
        n->prev = prev;
        n->next = nullptr;
        if (prev) prev->next = n;
        prev = n;
    }
    return nodes.empty() ? nullptr : nodes.front();
}

FileNode* InsertByWalk(FileNode*& head, FileNode* node, int sortMode) {
    node->next = node->prev = nullptr;
    if (!head) {
        head = node;
        return node;
    }
    const FileEntry& e = node->entry;
    FileNode* p = head;
    if (IsDirectoryEntry(e)) {
        for (;; p = p->next) {
            if (!IsDirectoryEntry(p->entry) || CompareNames(p->entry.name, e.name) > 0) {
                InsertBefore(head, p, node);
                return node;
            }
            if (!p->next) break;
        }
        InsertAfter(p, node);
        return node;
    }
    while (IsDirectoryEntry(p->entry) && p->next) p = p->next;
    if (IsDirectoryEntry(p->entry)) {
        if (p->marks != kMarkError) {
            InsertAfter(p, node);
            return node;
        }
        // The error pseudo-entry gives its node to the first file.
        p->entry = std::move(node->entry);
        p->marks = node->marks;
        p->treeNode = node->treeNode;
        DeleteNode(node);
        return p;
    }
    for (;; p = p->next) {
        if (!IsDirectoryEntry(p->entry) && ReadsBefore(e, p->entry, sortMode)) {
            InsertBefore(head, p, node);
            return node;
        }
        if (!p->next) break;
    }
    InsertAfter(p, node);
    return node;
}

FileNode* ApplyRefresh(FileNode*& head, const std::vector<RefreshArrival>& arrivals, int sortMode) {
    if (arrivals.empty()) return nullptr;
    // A few new nodes are placed by walks, which cost no memory (after a copy into a big
    // directory, or when its ".." changed). The placement by running maxima needs directories in
    // front of files and no error pseudo-entry that a file could take over; any other list is
    // walked too.
    constexpr std::size_t kWalked = 32;
    const auto placed =
        std::count_if(arrivals.begin(), arrivals.end(), [](const RefreshArrival& a) { return a.place; });
    bool walk = static_cast<std::size_t>(placed) <= kWalked;
    bool seenFile = false;
    std::vector<FileNode*> oldDirs;
    std::vector<FileNode*> oldFiles;
    for (FileNode* n = walk ? nullptr : head; n; n = n->next) {
        const bool dir = IsDirectoryEntry(n->entry);
        if (dir && seenFile) walk = true;
        seenFile = seenFile || !dir;
        if (n->marks == kMarkError) walk = true;
        (dir ? oldDirs : oldFiles).push_back(n);
    }
    for (const RefreshArrival& a : arrivals)
        if ((a.node->marks & ~kMarkStale) == kMarkError) walk = true;
    if (walk) {
        FileNode* holder = nullptr;
        for (const RefreshArrival& a : arrivals) {
            if (a.place) {
                holder = InsertByWalk(head, a.node, sortMode);
            } else {
                a.node->marks &= ~kMarkStale;
                holder = a.node;
            }
        }
        return holder;
    }

    const auto dirLess = [](const FileEntry& a, const FileEntry& b) { return CompareNames(a.name, b.name) < 0; };
    const auto fileLess = [sortMode](const FileEntry& a, const FileEntry& b) {
        return ReadsBefore(a, b, sortMode);
    };
    const std::vector<std::uint32_t> dirRecords = RunningMaxima(oldDirs, dirLess);
    const std::vector<std::uint32_t> fileRecords = RunningMaxima(oldFiles, fileLess);
    std::vector<GapArrival> dirGaps;
    std::vector<GapArrival> fileGaps;
    for (const RefreshArrival& a : arrivals) {
        if (!a.place) {
            a.node->marks &= ~kMarkStale;
            continue;
        }
        const FileEntry& e = a.node->entry;
        if (IsDirectoryEntry(e)) {
            const auto at = std::partition_point(dirRecords.begin(), dirRecords.end(), [&](std::uint32_t r) {
                return !dirLess(e, oldDirs[r]->entry);
            });
            dirGaps.push_back({static_cast<std::uint32_t>(at - dirRecords.begin()), a.node});
        } else {
            const auto at = std::partition_point(fileRecords.begin(), fileRecords.end(), [&](std::uint32_t r) {
                return !fileLess(e, oldFiles[r]->entry);
            });
            fileGaps.push_back({static_cast<std::uint32_t>(at - fileRecords.begin()), a.node});
        }
    }
    std::vector<FileNode*> order;
    order.reserve(oldDirs.size() + oldFiles.size() + arrivals.size());
    Interleave(oldDirs, dirRecords, dirGaps, sortMode, order);
    Interleave(oldFiles, fileRecords, fileGaps, sortMode, order);
    head = LinkNodes(order);
    return arrivals.back().node;
}

}  // namespace panels
