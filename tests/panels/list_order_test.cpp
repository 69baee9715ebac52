// The list order against a literal model: entries placed one at a time by a walk from the front,
// re-sorts by exchanging neighbours until nothing moves, refreshes as a walk per arrival. Random
// lists with many equal keys, names differing only in case, and error pseudo-entries.
#include "panels/list_order.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "panels/directory.hpp"

namespace panels {
namespace {

// The model: a list as a vector of (entry, marks), changed only by the rules as they read.
struct Item {
    // The pointer doubles as the item's identity: Same compares pointers, so two entries with
    // equal names, sizes and dates still count as different and a wrong order among ties shows up.
    FileEntry* entry;
    std::uint32_t marks;
};
using Model = std::vector<Item>;

// Folds ASCII letters only, so a byte such as \xe4 stays as it is. Folding down rather than up
// matters for the characters between Z and a: "_" and "[" sort before "a", as the Names test
// expects.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
// The case-insensitive byte order.
int Cmp(const std::string& a, const std::string& b) {
    const std::string la = Lower(a);
    const std::string lb = Lower(b);
    for (std::size_t i = 0; i < la.size() && i < lb.size(); ++i) {
        // Where plain char is signed, \xe4 would be negative and sort before "z"; compared as
        // unsigned it comes after.
        const auto x = static_cast<unsigned char>(la[i]);
        const auto y = static_cast<unsigned char>(lb[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return la.size() == lb.size() ? 0 : (la.size() < lb.size() ? -1 : 1);
}
bool Dir(const Item& i) {
    return (i.entry->attributes & kAttrDirectory) != 0;
}
bool HasExt(const FileEntry& e) {
    return e.name.view().find('.') != std::string::npos;
}
// Cuts at the first dot, so "a.b.c" gives ".b.c" and ".x" gives the whole name. Call it only after
// HasExt: without a dot, substr would get npos and throw.
std::string Ext(const FileEntry& e) {
    return std::string(e.name.view().substr(e.name.view().find('.')));
}

// "Insert the new file N before P when ..."
bool InsertRule(const FileEntry& p, const FileEntry& n, int mode) {
    // Every comparison is strict, so on a full tie the answer is false and the new file goes
    // behind those that arrived earlier. Sizes and dates run from large to small, names from small
    // to large.
    switch (mode) {
        case 0:
        case 4:
            return Cmp(p.name, n.name) > 0;
        case 1:
            return p.size < n.size || (p.size == n.size && Cmp(p.name, n.name) > 0);
        case 2:
            return p.date < n.date || (p.date == n.date && p.time < n.time) ||
                   (p.date == n.date && p.time == n.time && Cmp(p.name, n.name) > 0);
        case 3:
            if (HasExt(p) && HasExt(n))
                return Cmp(Ext(p), Ext(n)) > 0 || (Cmp(Ext(p), Ext(n)) == 0 && Cmp(p.name, n.name) > 0);
            // Files with an extension stand in front of those without one.
            if (!HasExt(p) && HasExt(n)) return true;
            if (HasExt(p) && !HasExt(n)) return false;
            return Cmp(p.name, n.name) > 0;
        // Modes 5, 6 and 8 end here: files are simply appended in arrival order.
        default:
            return false;
    }
}

void ModelInsert(Model& list, Item n, int mode) {
    if (list.empty()) {
        list.push_back(n);
        return;
    }
    // Directories are placed by name whatever the mode, and before the first file at the latest.
    if (Dir(n)) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!Dir(list[i]) || Cmp(list[i].entry->name, n.entry->name) > 0) {
                list.insert(list.begin() + static_cast<long>(i), n);
                return;
            }
        list.push_back(n);
        return;
    }
    // The walk stops on the last item even if that is a directory, so list[i] stays a valid index
    // and the next test can tell whether a file was reached.
    std::size_t i = 0;
    while (Dir(list[i]) && i + 1 < list.size()) ++i;
    if (Dir(list[i])) {
        // A trailing directory whose marks are exactly 128 gives way to the first file: [dir, dir
        // with 128] plus a file becomes [dir, file]. With any other bit set as well, the file is
        // appended instead.
        if (list[i].marks == 128) {
            list[i] = n;
        } else {
            list.push_back(n);
        }
        return;
    }
    // Directories can also stand behind a file, as in the refresh test's lists; they are passed
    // over and never serve as the insertion point.
    for (; i < list.size(); ++i)
        if (!Dir(list[i]) && InsertRule(*list[i].entry, *n.entry, mode)) {
            list.insert(list.begin() + static_cast<long>(i), n);
            return;
        }
    list.push_back(n);
}

// "Exchange N and its predecessor P when N must come first"
bool Exchange(const Item& n, const Item& p, int mode) {
    // Only the directory-before-file rule is independent of the mode. Two directories go on to the
    // switch and are ordered by size, date or marks like files, unlike in ModelInsert.
    if (Dir(n) && !Dir(p)) return true;
    if (!Dir(n) && Dir(p)) return false;
    const FileEntry& a = *n.entry;
    const FileEntry& b = *p.entry;
    switch (mode) {
        case 0:
            return Cmp(a.name, b.name) < 0;
        case 1:
            return b.size < a.size || (a.size == b.size && Cmp(a.name, b.name) < 0);
        case 2:
            return b.date < a.date || (a.date == b.date && b.time < a.time) ||
                   (a.date == b.date && a.time == b.time && Cmp(a.name, b.name) < 0);
        case 3:
            if (HasExt(a) && !HasExt(b)) return true;
            // Differs from InsertRule: two names without an extension are never exchanged, so they
            // keep the order they had instead of being sorted by name.
            if (!HasExt(a)) return false;
            return Cmp(Ext(a), Ext(b)) < 0 || (Cmp(Ext(a), Ext(b)) == 0 && Cmp(a.name, b.name) < 0);
        case 4:
            // Marks compare as plain numbers, higher first, so 0x2000 precedes 0x201.
            return p.marks < n.marks || (p.marks == n.marks && Cmp(a.name, b.name) < 0);
        default:
            return false;
    }
}

void ModelResort(Model& list, int mode) {
    // Mode 8 leaves even a file in front of a directory alone, whereas modes 5 and 6 still move
    // directories to the front through Exchange.
    if (mode == 8) return;
    // Ends only because Exchange is false for equal keys; a non-strict comparison there would swap
    // ties forever.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::size_t i = 1; i < list.size(); ++i)
            if (Exchange(list[i], list[i - 1], mode)) {
                std::swap(list[i], list[i - 1]);
                exchanged = true;
            }
    }
}

class Random {
  public:
    explicit Random(unsigned seed) : gen_(seed) {}
    // Yields 0 to n - 1, so n must be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
    FileEntry* Entry(int dirPercent = 30) {
        static const char* const kNames[] = {"a", "A", "b", "a.txt", "A.TXT", "b.c", "c.doc", "d", ".x",
                                             "a.b.c", "Zz", "_u", "x.Doc", "\xe4", "ab", "-", "..", "b.C",
                                             // alike in their first eight bytes
                                             "longname_b", "LONGNAME_a", "longname_a.txt", "x.longext1",
                                             "x.LONGEXT0", "a.longext1", "longname", "longnam"};
        FileEntry* e = &made_.emplace_back();
        e->name = kNames[Below(static_cast<int>(std::size(kNames)))];
        e->attributes = Below(100) < dirPercent ? kAttrDirectory : kAttrArchive;
        // Only three values each for size, date and time, so that ties are frequent and the
        // tie-breaking rules get exercised.
        e->size = Below(3);
        e->date = static_cast<std::uint32_t>(Below(3));
        e->time = static_cast<std::uint32_t>(Below(3));
        return e;
    }
    std::uint32_t Marks() {
        static const std::uint32_t kMarks[] = {0, 0, 1, 0x100, 0x201, 0x2000};
        return kMarks[Below(static_cast<int>(std::size(kMarks)))];
    }

  private:
    std::mt19937 gen_;
    // A deque keeps its elements in place when it grows at the end; the models and the nodes hold
    // pointers into it for as long as the Random lives.
    std::deque<FileEntry> made_;
};

// Relies on treeNode holding the entry pointer, which the tests store in each node they make. The
// back links are checked on the way.
std::vector<Item> ListItems(const FileNode* head) {
    std::vector<Item> items;
    for (; head; head = head->next) {
        if (head->next) {
            EXPECT_EQ(head->next->prev, head);
        }
        items.push_back({static_cast<FileEntry*>(head->treeNode), head->marks});
    }
    return items;
}

FileNode* ListOf(const Model& model) {
    std::vector<FileNode*> nodes;
    for (const Item& i : model) {
        FileNode* n = NewNode(*i.entry, i.marks);
        n->treeNode = i.entry;  // who the content is, wherever it moves
        nodes.push_back(n);
    }
    return LinkNodes(nodes);
}

bool Same(const Model& a, const Model& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].entry != b[i].entry || a[i].marks != b[i].marks) return false;
    return true;
}

// Rounds cycle through these eight modes; the refresh test's periods of 5 and 7 share no factor
// with 8, so each mode meets those special lists too.
constexpr int kModes[] = {0, 1, 2, 3, 4, 5, 6, 8};

TEST(ListOrder, ReadOrderIsTheOrderOfPlacingOneAtATime) {
    Random random(11);
    for (int round = 0; round < 400; ++round) {
        const int mode = kModes[round % std::size(kModes)];
        std::vector<FileEntry*> arrivals;
        Model model;
        for (int i = random.Below(40); i > 0; --i) {
            arrivals.push_back(random.Entry());
            ModelInsert(model, {arrivals.back(), 0}, mode);
        }
        std::vector<FileEntry*> sorted = arrivals;
        SortInReadOrder(sorted, mode);
        Model got;
        for (FileEntry* e : sorted) got.push_back({e, 0});
        ASSERT_TRUE(Same(got, model)) << "mode " << mode << " round " << round;
    }
}

TEST(ListOrder, ResortIsTheOrderOfExchangingNeighbours) {
    Random random(23);
    for (int round = 0; round < 400; ++round) {
        const int mode = kModes[round % std::size(kModes)];
        Model model;
        for (int i = random.Below(40); i > 0; --i) model.push_back({random.Entry(), random.Marks()});
        // Built before the model is re-sorted, so both sides start from the same order.
        FileNode* head = ListOf(model);
        ModelResort(model, mode);
        ResortNodes(head, mode);
        ASSERT_TRUE(Same(ListItems(head), model)) << "mode " << mode << " round " << round;
        FreeList(head);
    }
}

TEST(ListOrder, RefreshPlacesArrivalsAsAWalkPerArrival) {
    Random random(37);
    for (int round = 0; round < 800; ++round) {
        const int mode = kModes[round % std::size(kModes)];
        const bool errors = round % 5 == 0;
        // An old list as reads and re-sorts leave it (often not in read order), all stale; now and
        // then an error pseudo-entry, or a file in front of a directory.
        Model old;
        for (int i = random.Below(25); i > 0; --i) ModelInsert(old, {random.Entry(), random.Marks()}, mode);
        if (random.Below(3) == 0) ModelResort(old, kModes[random.Below(6)]);
        // Entry(100) always makes a directory and Entry(0) below always a file.
        if (errors && random.Below(2)) old.push_back({random.Entry(100), 128});
        if (round % 7 == 0) old.insert(old.begin(), {random.Entry(0), 0});
        for (Item& i : old) i.marks |= kMarkStale;
        FileNode* head = ListOf(old);
        std::vector<FileNode*> oldNodes;
        for (FileNode* n = head; n; n = n->next) oldNodes.push_back(n);

        // Arrivals: old nodes revived, new nodes with marks of their own; now and then more than
        // a few walks would place.
        std::vector<RefreshArrival> arrivals;
        // The model keeps stale items in place; a revival only clears the mark, while a new
        // arrival is inserted among old and stale items alike.
        Model model = old;
        std::vector<bool> revived(oldNodes.size());
        for (int i = random.Below(round % 2 ? 25 : 90); i > 0; --i) {
            // The extra value past the end keeps the argument at 1 or more for an empty old list,
            // and selects a new node when drawn.
            const int k = random.Below(static_cast<int>(oldNodes.size()) + 1);
            // A node may arrive only once; drawing one already revived produces a new entry
            // instead.
            if (k < static_cast<int>(oldNodes.size()) && !revived[k] && random.Below(2)) {
                revived[k] = true;
                arrivals.push_back({oldNodes[k], false});
                for (Item& m : model)
                    if (m.entry == oldNodes[k]->treeNode) m.marks &= ~kMarkStale;
            } else {
                const std::uint32_t marks = errors && random.Below(4) == 0 ? 128 : random.Marks();
                FileEntry* e = random.Entry();
                FileNode* node = NewNode(*e, marks);
                node->treeNode = e;
                arrivals.push_back({node, true});
                // Runs in arrival order, since each insertion depends on what the earlier ones
                // left.
                ModelInsert(model, {e, marks}, mode);
            }
        }
        ApplyRefresh(head, arrivals, mode);
        ASSERT_TRUE(Same(ListItems(head), model)) << "mode " << mode << " round " << round;
        FreeList(head);
    }
}

TEST(ListOrder, Names) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"readme.TXT", "README.txt", 0}, {"a", "b", -1},     {"Z", "a", 1},   {"ab", "a", 1},
        {"_", "a", -1},                  {"\xe4", "z", 1},  {"..", "a", -1}, {"[", "a", -1},
    };
    for (const Case& c : cases) {
        const int got = CompareNames(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign is being tested.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " " << c.b;
    }
    std::string_view ext;
    EXPECT_TRUE(ExtensionOf("a.tar.gz", ext));
    EXPECT_EQ(ext, ".tar.gz");
    EXPECT_FALSE(ExtensionOf("makefile", ext));
}

}  // namespace
}  // namespace panels
