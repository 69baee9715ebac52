// Directory reading: the search of the current directory, acceptance by kind and mask, name
// folding on FAT, the error pseudo-entry, refreshes that keep marks, archive member lists, and the
// drive queries. Entries are collected first and ordered with one stable sort (list_order).
#include "panels/directory.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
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

// Links sorted entries into nodes; the counters of a read.
FileNode* BuildList(std::vector<FileEntry*>& entries, FilePanel* panel) {
    std::vector<FileNode*> nodes;
    nodes.reserve(entries.size());
    for (FileEntry* e : entries) {
        FileNode* node = new FileNode;
        node->entry = e;
        nodes.push_back(node);
        if (panel) {
            ++panel->entryCount;
            if (!IsDirectoryEntry(*e)) panel->totalBytes += e->size;
        }
    }
    return LinkNodes(nodes);
}

void FreeBehindHead(FileNode* head) {
    if (!head || !head->next) return;
    FileNode* rest = head->next;
    head->next = nullptr;
    FreeList(rest);
}

FileNode* RemoveFrom(FileNode*& head, FilePanel& panel, FileNode* node) {
    Changed();
    FileEntry& e = *node->entry;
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
    delete node->entry;
    delete node;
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

struct NameKind {
    std::string_view name;
    bool directory;
    bool operator==(const NameKind&) const = default;
};
struct NameKindHash {
    std::size_t operator()(const NameKind& k) const {
        return std::hash<std::string_view>()(k.name) ^ static_cast<std::size_t>(k.directory);
    }
};

// The refresh rule for one found entry against the node of the same name and kind.
bool Unchanged(const FileNode& node, const FileEntry& found) {
    const FileEntry& old = *node.entry;
    if (old.date != found.date || old.time != found.time) return false;
    // A directory's computed size is not what the search reports; it stays.
    if (IsDirectoryEntry(old) && (node.marks & kMarkSizeKnown)) return true;
    return old.size == found.size;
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
        index->names.insert(n->entry->name);
        if (!IsDirectoryEntry(*n->entry)) ++index->files;
        if (n->prev && ReadsBefore(*n->entry, *n->prev->entry, sortMode)) index->ordered = false;
    }
    if (index->ordered)
        for (FileNode* n = head; n; n = n->next) index->order.emplace_hint(index->order.end(), *n->entry, n);
    return *index;
}

// Places a new node of an archive list by the index; the node that holds the entry afterwards.
FileNode* InsertIndexed(FileNode*& head, ListIndex& index, FileNode* node) {
    if (!index.ordered) return InsertByWalk(head, node, index.sortMode);
    const FileEntry& e = *node->entry;
    const auto at = index.order.upper_bound(e);
    if (at == index.order.end() && !IsDirectoryEntry(e) && index.files == 0 && !index.order.empty()) {
        FileNode* last = std::prev(index.order.end())->second;
        if (last->marks == kMarkError) {
            // The error pseudo-entry gives its node to the first file.
            index.order.erase(std::prev(index.order.end()));
            delete last->entry;
            last->entry = node->entry;
            last->marks = node->marks;
            delete node;
            index.order.emplace_hint(index.order.end(), *last->entry, last);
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

FileNode* NewNode(FileEntry entry, std::uint32_t marks) {
    FileNode* node = new FileNode;
    node->entry = new FileEntry(std::move(entry));
    node->marks = marks;
    return node;
}

std::string ErrorEntryName(int code) {
    char text[32];
    std::snprintf(text, sizeof text, "Error:%4d", code);
    return text;
}

int ReadDirectory(FileNode*& head, std::string_view mask, FilePanel& panel) {
    Changed();
    panel.entryCount = 0;
    panel.totalBytes = 0;
    panel.archiveType = 0;
    FreeList(head);
    panel.listIndex.reset();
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
        std::vector<FileEntry*> accepted;
        input::EscapeWatch escape;
        for (;;) {
            if (fold) FoldName(found.name);
            if (AcceptsTraced(found.attributes, found.name, mask))
                accepted.push_back(new FileEntry(FromFind(std::move(found))));
            if (!accepted.empty() && escape.Cancelled()) break;
            rc = platform::FindNext(handle, found);
            if (rc != OsError::NoError) break;
        }
        if (accepted.empty()) {
            head = ErrorNode(platform::Code(rc));
        } else {
            SortInReadOrder(accepted, SortMode());
            head = BuildList(accepted, &panel);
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
    for (FileNode* n = head; n; n = n->next) n->marks |= kMarkStale;
    QueryCurrentDrive(panel);
    const bool fold = panel.nameCase == 0;

    platform::FindHandle handle;
    platform::FindEntry found;
    const OsError first = platform::FindFirst(".", "*.*", SearchAttributes(&panel), handle, found);
    // A list without a head gets one that goes again unless it is needed below.
    if (!head) head = NewNode(FileEntry{}, kMarkStale);
    FileNode* lastWorked = nullptr;
    if (first != OsError::NoError) {
        *head->entry = DotDot();
        head->marks &= ~kMarkStale;
        ShowAccessError(first);
    } else {
        std::unordered_map<NameKind, FileNode*, NameKindHash> byName;
        byName.reserve(static_cast<std::size_t>(std::max<std::int64_t>(panel.entryCount, 16)));
        for (FileNode* n = head; n; n = n->next)
            byName.emplace(NameKind{n->entry->name, IsDirectoryEntry(*n->entry)}, n);
        std::vector<RefreshArrival> arrivals;
        input::EscapeWatch escape;
        for (OsError rc = first; rc == OsError::NoError; rc = platform::FindNext(handle, found)) {
            if (fold) FoldName(found.name);
            if (AcceptsTraced(found.attributes, found.name, mask)) {
                FileEntry fresh = FromFind(std::move(found));
                const auto match = byName.find(NameKind{fresh.name, IsDirectoryEntry(fresh)});
                FileNode* old = match == byName.end() ? nullptr : match->second;
                if (old && Unchanged(*old, fresh)) {
                    // Same name (byName views it), date, time and size: only the attributes may differ.
                    old->entry->attributes = fresh.attributes;
                    old->entry->isLink = fresh.isLink;
                    old->entry->isSpecial = fresh.isSpecial;
                    old->entry->executable = fresh.executable;
                    arrivals.push_back({old, false});
                } else {
                    std::uint32_t marks = old ? old->marks & ~kMarkStale : 0;
                    if (IsDirectoryEntry(fresh)) marks &= ~kMarkSizeKnown;
                    arrivals.push_back({NewNode(std::move(fresh), marks), true});
                    ++panel.entryCount;
                }
            }
            if (escape.Cancelled()) break;
        }
        lastWorked = ApplyRefresh(head, arrivals, SortMode());
    }
    if (panel.entryCount == 0) {
        FileNode* node = lastWorked ? lastWorked : head;
        *node->entry = DotDot();
        node->marks = kMarkError;
    }
    for (FileNode* n = head; n;) {
        FileNode* next = n->next;
        if ((n->marks & kMarkStale) && !n->prev && !n->next) {
            RemoveFrom(head, panel, n);  // the only node stays, as ".."
            n->marks &= ~kMarkStale;
        } else if (n->marks & kMarkStale) {
            RemoveFrom(head, panel, n);
        }
        n = next;
    }
    Recount(head, panel);
    if (panel.entryCount <= 1) FreeBehindHead(head);
    return 0;
}

OsError RefreshEntry(FileNode* node, FilePanel& panel) {
    if (!node || node->entry->name == "..") return OsError::NoError;
    Changed();
    FileEntry& e = *node->entry;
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
    Changed();
    panel.entryCount = 0;
    panel.totalBytes = 0;
    panel.archiveType = 0;
    FreeList(head);
    panel.listIndex.reset();
    FileEntry entry;
    int rc = enumerate(entry, 0);
    if (rc != 0) {
        head = NewNode(DotDot());
        panel.entryCount = 1;
    } else {
        std::vector<FileEntry*> accepted;
        input::EscapeWatch escape;
        while (rc == 0) {
            if (AcceptsTraced(entry.attributes, entry.name, mask)) accepted.push_back(new FileEntry(std::move(entry)));
            if (!accepted.empty() && escape.Cancelled()) break;
            entry = FileEntry{};
            rc = enumerate(entry, 1);
        }
        head = accepted.empty() ? ErrorNode(rc) : BuildList(accepted, &panel);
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
    std::vector<FileEntry*> accepted;
    for (; rc == OsError::NoError; rc = platform::FindNext(handle, found))
        if (Accepts(found.attributes, found.name, mask)) accepted.push_back(new FileEntry(FromFind(std::move(found))));
    if (accepted.empty()) {
        head = ErrorNode(platform::Code(rc));
        return 1;
    }
    SortInReadOrder(accepted, SortMode());
    head = BuildList(accepted, nullptr);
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
    FileEntry e = member;
    const std::size_t inner = rest.find_first_of("/\\");
    const std::string_view first = rest.substr(0, inner);
    if (inner != std::string_view::npos && (first.empty() || first == "." || first == "..")) {
        // An absolute path, or one that steps out of this directory, has no place in the tree:
        // it is listed as a file under the rest of its path, so that it keeps its exact name.
        e.attributes &= ~kAttrDirectory;
        e.name = std::string(rest.substr(0, rest.find_last_not_of("/\\") + 1));
    } else if (inner != std::string_view::npos) {
        e.attributes = kAttrDirectory;
        e.name = std::string(rest.substr(0, inner));
    } else {
        const std::size_t last = path.find_last_of("/\\");
        e.name = std::string(last == std::string_view::npos ? path : path.substr(last + 1));
    }
    // Member names keep their case; "." is no entry, and no file may pose as "..".
    if (e.name.empty() || e.name == "." || (e.name == ".." && !IsDirectoryEntry(e))) return;
    if (!IsDirectoryEntry(e) && !input::MatchMasks(fileMask, e.name, false)) return;

    ListIndex& index = ArchiveIndexOf(head, panel, SortMode());
    if (index.names.count(e.name)) return;
    std::string name = e.name;
    const bool file = !IsDirectoryEntry(e);
    const std::int64_t size = e.size;
    if (!head) {
        head = NewNode(std::move(e));
        index.order.emplace(*head->entry, head);
    } else if (panel.entryCount == 0) {
        // The first member takes over the head, whatever it held.
        index.names.erase(head->entry->name);
        if (!IsDirectoryEntry(*head->entry)) --index.files;
        *head->entry = std::move(e);
        head->marks = 0;
        index.ordered = index.ordered && !head->next;
        index.order.clear();
        if (index.ordered) index.order.emplace(*head->entry, head);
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
        delete n->entry;
        delete n;
        n = next;
    }
    head = nullptr;
}

FileNode* RemoveNode(FilePanel& panel, FileNode* node) {
    if (!node) return nullptr;
    return RemoveFrom(*panel.list, panel, node);
}

void Recount(const FileNode* list, FilePanel& panel) {
    panel.entryCount = 0;
    panel.totalBytes = 0;
    panel.selectedCount = 0;
    panel.selectedBytes = 0;
    for (const FileNode* n = list; n; n = n->next) {
        ++panel.entryCount;
        if (!IsDirectoryEntry(*n->entry)) panel.totalBytes += n->entry->size;
        if (n->marks & kMarkSelected) {
            ++panel.selectedCount;
            panel.selectedBytes += n->entry->size;
        }
    }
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
