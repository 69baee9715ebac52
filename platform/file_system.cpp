// Directory searches, path queries, attributes and file-system information over the Linux calls.
// A search is one readdir pass and one fstatat per delivered entry (a second for a link, one
// getxattr when the DOS bits are needed), the stats of big directories spread over a few
// threads; a name without wildcards is one lstat.
#include "platform/file_system.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/drives.hpp"

namespace platform {
namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr std::uint32_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;
constexpr std::uint32_t kFilterBits = kAttrHidden | kAttrSystem | kAttrDirectory;

bool IsDotName(std::string_view name) {
    return name == "." || name == "..";
}

bool IsUnder(std::string_view path, std::string_view top) {
    if (top == "/") return path.starts_with('/');
    return path == top || (path.size() > top.size() && path.starts_with(top) && path[top.size()] == '/');
}

bool HasWildcard(std::string_view mask) {
    return mask.find_first_of("*?[") != std::string_view::npos;
}

bool HasNoExtension(std::string_view name) {
    return name.find('.') == std::string_view::npos || name.back() == '.';
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// How a search compares names.
enum class MaskMode { All, Pattern, PatternNoExtension, NoExtension, ExactNoCase };

struct Matcher {
    MaskMode mode = MaskMode::All;
    std::string pattern;

    static Matcher For(std::string_view mask) {
        if (mask.empty() || mask == "*" || mask == "*.*") return {MaskMode::All, {}};
        if (mask == "*.") return {MaskMode::NoExtension, {}};
        if (mask.back() == '.')
            return {MaskMode::PatternNoExtension, std::string(mask.substr(0, mask.size() - 1))};
        return {MaskMode::Pattern, std::string(mask)};
    }

    bool Matches(const char* name) const {
        switch (mode) {
            case MaskMode::All:
                return true;
            case MaskMode::NoExtension:
                return HasNoExtension(name);
            case MaskMode::PatternNoExtension:
                if (!HasNoExtension(name)) return false;
                [[fallthrough]];
            case MaskMode::Pattern:
                return fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0;
            case MaskMode::ExactNoCase:
                return EqualNoCase(pattern, name);
        }
        return false;
    }
};

EntryType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryType::File;
    if (S_ISDIR(mode)) return EntryType::Directory;
    if (S_ISFIFO(mode)) return EntryType::Fifo;
    if (S_ISSOCK(mode)) return EntryType::Socket;
    if (S_ISCHR(mode)) return EntryType::CharDevice;
    if (S_ISBLK(mode)) return EntryType::BlockDevice;
    return EntryType::Other;
}

void FillFromStat(const struct stat& st, FindEntry& e) {
    e.type = e.isDangling ? EntryType::Other : TypeOf(st.st_mode);
    e.attributes = 0;
    if (e.type == EntryType::Directory) e.attributes |= kAttrDirectory;
    if ((st.st_mode & 0222) == 0) e.attributes |= kAttrReadOnly;
    if (e.name.size() > 1 && e.name[0] == '.' && !IsDotName(e.name)) e.attributes |= kAttrHidden;
    e.size = e.type == EntryType::Directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    e.modified = st.st_mtim;
    const PackedDateTime packed = PackDateTime(st.st_mtim.tv_sec);
    e.date = packed.date;
    e.time = packed.time;
    e.mode = st.st_mode & 07777;
    e.device = st.st_dev;
    e.inode = st.st_ino;
}

// Describes `name` relative to dirfd: the link's target, else the link itself. errno on failure.
bool Describe(int dirfd, const char* name, FindEntry& e) {
    struct stat st;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    e.isLink = S_ISLNK(st.st_mode);
    e.isDangling = false;
    if (e.isLink) {
        struct stat target;
        if (fstatat(dirfd, name, &target, 0) == 0) {
            st = target;
        } else {
            e.isDangling = true;
        }
    }
    FillFromStat(st, e);
    return true;
}

// The stored DOS bits of a file; 0 when it has none. *unsupported tells a file system without
// user extended attributes.
std::uint32_t ReadStoredBits(const char* path, bool* unsupported = nullptr) {
    char value[256];
    const ssize_t n = getxattr(path, kDosAttribName, value, sizeof value);
    if (unsupported) *unsupported = n < 0 && errno == ENOTSUP;
    if (n <= 0) return 0;
    return ParseDosAttrib(std::string_view(value, static_cast<std::size_t>(n))) & kStoredBits;
}

bool PassesFilter(std::uint32_t entryAttributes, std::uint32_t filter) {
    return (entryAttributes & kFilterBits & ~filter) == 0;
}

std::string_view LastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::string_view ParentOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDirectoryPath(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT of a path: "file not found" when the directory above exists, else "path not found".
OsError MissingPathError(std::string_view path) {
    return IsDirectoryPath(std::string(ParentOf(path))) ? OsError::FileNotFound : OsError::PathNotFound;
}

OsError PathError(std::string_view path, int err) {
    return err == ENOENT ? MissingPathError(path) : OsErrorFromErrno(err);
}

struct ForcedKinds {
    std::mutex mutex;
    std::vector<std::pair<std::string, FileSystemKind>> prefixes;
};

ForcedKinds& Forced() {
    static ForcedKinds forced;
    return forced;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// The threads that describe the entries of one search: each takes runs of entries from a shared
// counter until none is left, while the searching thread reads the names of the next batch.
// Started with the first batch big enough to share, ended with the search.
class DescribeTeam {
  public:
    explicit DescribeTeam(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
    }
    ~DescribeTeam() {
        Wait();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    DescribeTeam(const DescribeTeam&) = delete;
    DescribeTeam& operator=(const DescribeTeam&) = delete;

    // Starts work(i) for every i below count on the threads.
    void Start(std::size_t count, std::function<void(std::size_t)> work) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = std::move(work);
            count_ = count;
            next_ = 0;
            busy_ = threads_.size();
            ++round_;
        }
        wake_.notify_all();
    }
    // Waits until the work started last is done.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

  private:
    static constexpr std::size_t kRun = 64;

    void Serve() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || round_ != seen; });
                if (stop_) return;
                seen = round_;
            }
            for (;;) {
                const std::size_t first = next_.fetch_add(kRun);
                if (first >= count_) break;
                const std::size_t last = std::min(first + kRun, count_);
                for (std::size_t i = first; i < last; ++i) work_(i);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) done_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void(std::size_t)> work_;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::size_t busy_ = 0;
    std::uint64_t round_ = 0;
    bool stop_ = false;
};

// Threads that describe the entries of big directories: the processors this process may run on,
// at most eight; none below four processors, where a listing gains too little.
unsigned DescribeThreads() {
    static const unsigned threads = [] {
        cpu_set_t set;
        unsigned n = 0;
        if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
        if (n == 0) n = std::thread::hardware_concurrency();
        return n < 4 ? 0u : std::min(n, 8u);
    }();
    return threads;
}

// Names read from the directory and their details, delivered in directory order.
struct FindBatch {
    std::vector<FindEntry> entries;
    std::vector<unsigned char> types;  // d_type of each entry
    std::vector<unsigned char> keep;   // whether the entry is delivered
    std::size_t filled = 0;
    std::size_t at = 0;  // the next to deliver
};

// A search reads the directory ahead in batches: the names that pass the filters known without a
// stat, then the stats of the batch. Batches grow from a few entries, so that a caller that
// wants only the first entries does not pay for more; big ones are described by the team while
// the batch before is delivered and the names of the one after are read.
struct FindState {
    DIR* dir = nullptr;  // null for a search of one name, which is delivered by FindFirst
    std::string directory;
    Matcher matcher;
    std::uint32_t attributes = 0;
    bool readStored = false;
    int isRoot = -1;   // -1 not yet known; in "/" neither "." nor ".." is delivered

    FindBatch batches[2];
    int current = 0;        // the batch being delivered
    bool inFlight = false;  // the other batch is being described by the team
    std::size_t nextBatch = 16;
    bool ended = false;
    OsError endCode = OsError::NoMoreFiles;
    std::unique_ptr<DescribeTeam> team;

    static constexpr std::size_t kLargestBatch = 4096;
    static constexpr std::size_t kSharedBatch = 1024;  // smaller batches are described right here

    ~FindState() {
        team.reset();
        if (dir) closedir(dir);
    }

    bool IsRoot() {
        if (isRoot < 0) {
            struct stat self, parent;
            isRoot = fstatat(dirfd(dir), ".", &self, 0) == 0 && fstatat(dirfd(dir), "..", &parent, 0) == 0 &&
                     self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
        }
        return isRoot == 1;
    }

    void AddStoredBits(FindEntry& e) const {
        std::string path = directory;
        if (path.back() != '/') path += '/';
        path += e.name;
        e.attributes |= ReadStoredBits(path.c_str());
    }

    // Whether the DOS bits must be read: asked for, or needed to leave out hidden/system entries.
    bool NeedsStored(const FindEntry& e) const {
        if (readStored) return true;
        if ((attributes & kAttrSystem) == 0) return true;
        return (attributes & kAttrHidden) == 0 && (e.attributes & kAttrHidden) == 0;
    }

    // Details of entry i of a batch (its name is set); whether it is delivered.
    bool DescribeEntry(FindBatch& b, std::size_t i) const {
        FindEntry& e = b.entries[i];
        const bool dots = IsDotName(e.name);
        if (!Describe(dirfd(dir), e.name.c_str(), e)) {
            if (errno == ENOENT) return false;  // removed since the directory was read
            // Unreadable details (no search permission): the name alone, with the entry's type.
            std::string name = std::move(e.name);
            e = FindEntry{};
            e.name = std::move(name);
            if (b.types[i] == DT_DIR) {
                e.type = EntryType::Directory;
                e.attributes = kAttrDirectory;
            }
            if (e.name[0] == '.' && !dots) e.attributes |= kAttrHidden;
            e.date = PackDateTime(0).date;
        } else if (NeedsStored(e) && !dots) {
            AddStoredBits(e);
        }
        return PassesFilter(e.attributes, attributes);
    }

    // Reads the names of the next batch.
    void ReadNames(FindBatch& b) {
        b.filled = 0;
        b.at = 0;
        const std::size_t want = nextBatch;
        nextBatch = std::min(nextBatch * 4, kLargestBatch);
        while (!ended && b.filled < want) {
            errno = 0;
            const dirent* d = readdir(dir);
            if (!d) {
                ended = true;
                endCode = errno == 0 ? OsError::NoMoreFiles : OsErrorFromErrno(errno, ErrnoContext::Path);
                break;
            }
            const char* name = d->d_name;
            const bool dots = IsDotName(name);
            if (dots && (attributes & kAttrDirectory) == 0) continue;
            if (!matcher.Matches(name)) continue;
            // What the directory entry itself tells saves the stat of entries left out anyway.
            if (d->d_type == DT_DIR && (attributes & kAttrDirectory) == 0) continue;
            if (name[0] == '.' && !dots && (attributes & kAttrHidden) == 0) continue;
            if (dots && IsRoot()) continue;
            if (b.entries.size() <= b.filled) {
                b.entries.emplace_back();
                b.types.push_back(0);
                b.keep.push_back(0);
            }
            b.entries[b.filled].name = name;
            b.types[b.filled] = d->d_type;
            ++b.filled;
        }
    }

    void StartDescribing(FindBatch& b) {
        if (!team) team = std::make_unique<DescribeTeam>(DescribeThreads());
        team->Start(b.filled, [this, &b](std::size_t i) { b.keep[i] = DescribeEntry(b, i); });
        inFlight = true;
    }

    OsError Next(FindEntry& e) {
        for (;;) {
            FindBatch& b = batches[current];
            while (b.at < b.filled) {
                const std::size_t i = b.at++;
                if (b.keep[i]) {
                    std::swap(e, b.entries[i]);
                    return OsError::NoError;
                }
            }
            if (inFlight) {
                team->Wait();
                inFlight = false;
                current ^= 1;
                // The batch just delivered takes the names after the one about to be delivered.
                FindBatch& ahead = batches[current ^ 1];
                ReadNames(ahead);
                if (ahead.filled > 0) StartDescribing(ahead);
                continue;
            }
            if (ended) return endCode;
            ReadNames(b);
            if (b.filled >= kSharedBatch && DescribeThreads() > 0) {
                StartDescribing(b);
                current ^= 1;  // an exhausted batch: the next pass waits for b
            } else {
                for (std::size_t i = 0; i < b.filled; ++i) b.keep[i] = DescribeEntry(b, i);
            }
        }
    }
};

FindHandle::FindHandle() = default;
FindHandle::~FindHandle() = default;
FindHandle::FindHandle(FindHandle&& other) noexcept = default;
FindHandle& FindHandle::operator=(FindHandle&& other) noexcept = default;

OsError FindFirst(std::string_view directory, std::string_view mask, std::uint32_t attributes,
                  FindHandle& handle, FindEntry& entry, unsigned flags) {
    FindClose(handle);
    auto state = std::make_unique<FindState>();
    state->directory = directory.empty() ? "." : std::string(directory);
    state->attributes = attributes;
    state->readStored = (flags & kFindDosAttributes) != 0;
    if (!mask.empty() && !HasWildcard(mask)) {
        // One name: looked up directly, exactly as written.
        const std::string path = JoinPath(state->directory, mask);
        entry = FindEntry{};
        entry.name = mask;
        if (Describe(AT_FDCWD, path.c_str(), entry)) {
            if (state->NeedsStored(entry) && !IsDotName(entry.name)) state->AddStoredBits(entry);
            if (!PassesFilter(entry.attributes, attributes)) return OsError::NoMoreFiles;
            handle.state_ = std::move(state);
            return OsError::NoError;
        }
        const int err = errno;
        if (err != ENOENT) return OsErrorFromErrno(err, ErrnoContext::Path);
        if (!IsDirectoryPath(state->directory)) return OsError::PathNotFound;
        if (!IgnoresCase(KindOfPath(state->directory))) return OsError::NoMoreFiles;
        // A file system that finds names without regard to case: look for the name in any case.
        state->matcher = {MaskMode::ExactNoCase, std::string(mask)};
    } else {
        state->matcher = Matcher::For(mask);
    }
    state->dir = opendir(state->directory.c_str());
    if (!state->dir) return OsErrorFromErrno(errno, ErrnoContext::Path);
    const OsError result = state->Next(entry);
    if (result == OsError::NoError) handle.state_ = std::move(state);
    return result;
}

OsError FindFirst(std::string_view spec, std::uint32_t attributes, FindHandle& handle, FindEntry& entry,
                  unsigned flags) {
    const std::size_t slash = spec.rfind('/');
    if (slash == std::string_view::npos) return FindFirst(".", spec, attributes, handle, entry, flags);
    const std::string_view directory = slash == 0 ? std::string_view("/") : spec.substr(0, slash);
    return FindFirst(directory, spec.substr(slash + 1), attributes, handle, entry, flags);
}

OsError FindNext(FindHandle& handle, FindEntry& entry) {
    if (!handle.state_) return OsError::InvalidHandle;
    if (!handle.state_->dir) return OsError::NoMoreFiles;
    return handle.state_->Next(entry);
}

void FindClose(FindHandle& handle) {
    handle.state_.reset();
}

namespace {

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long days, long long& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

// Calendar fields of a local time counted in seconds from 1970-01-01 00:00 (not negative).
void BreakDown(std::time_t local, std::tm& tm) {
    constexpr std::time_t kDay = 86400;
    long long year;
    int month;
    CivilFromDays(local / kDay, year, month, tm.tm_mday);
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = month - 1;
    const std::time_t seconds = local % kDay;
    tm.tm_hour = static_cast<int>(seconds / 3600);
    tm.tm_min = static_cast<int>(seconds / 60 % 60);
    tm.tm_sec = static_cast<int>(seconds % 60);
}

// Local calendar fields of a time, as localtime_r gives them: by the offset of the time's UTC day
// where that day has one offset from its first to its last second (the usual case; looked up once
// per day and thread, and again after tzset names another zone), else by localtime_r itself.
// localtime_r takes a process-wide lock, which threads describing many entries at once would
// queue for.
bool LocalFields(std::time_t time, std::tm& tm) {
    constexpr std::time_t kDay = 86400;
    constexpr std::time_t kCached = std::time_t{1} << 40;  // far beyond every packable date
    struct DayOffset {
        long long day = -1;
        long offset = 0;
        bool uniform = false;
        const char* zone = nullptr;  // tzname[0] when the slot was filled
    };
    thread_local DayOffset days[64];
    if (time < kDay || time >= kCached) return localtime_r(&time, &tm) != nullptr;
    const long long day = time / kDay;
    DayOffset& slot = days[day & 63];
    if (slot.day != day || slot.zone != tzname[0]) {
        slot.day = day;
        const std::time_t first = day * kDay;
        const std::time_t last = first + kDay - 1;
        std::tm a{};
        std::tm b{};
        slot.uniform = localtime_r(&first, &a) && localtime_r(&last, &b) && a.tm_gmtoff == b.tm_gmtoff &&
                       a.tm_gmtoff > -kDay && a.tm_gmtoff < kDay;
        slot.zone = tzname[0];
        slot.offset = a.tm_gmtoff;
        if (slot.uniform) {
            // A zone that counts leap seconds breaks times down otherwise: no shortcut there.
            std::tm mine{};
            BreakDown(first + slot.offset, mine);
            slot.uniform = mine.tm_year == a.tm_year && mine.tm_mon == a.tm_mon &&
                           mine.tm_mday == a.tm_mday && mine.tm_hour == a.tm_hour &&
                           mine.tm_min == a.tm_min && mine.tm_sec == a.tm_sec;
        }
    }
    if (!slot.uniform) return localtime_r(&time, &tm) != nullptr;
    BreakDown(time + slot.offset, tm);
    return true;
}

}  // namespace

PackedDateTime PackDateTime(std::time_t time) {
    constexpr PackedDateTime kFirst{(1 << 5) | 1, 0};
    constexpr PackedDateTime kLast{(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
    std::tm tm{};
    if (!LocalFields(time, tm)) return time < 0 ? kFirst : kLast;
    const long long year = tm.tm_year + 1900LL;
    if (year < 1980) return kFirst;
    if (year > 2107) return kLast;
    return {
        static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday),
        static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2))};
}

std::time_t UnpackDateTime(PackedDateTime packed) {
    std::tm tm{};
    tm.tm_year = (packed.date >> 9) + 80;
    tm.tm_mon = ((packed.date >> 5) & 0x0F) - 1;
    tm.tm_mday = packed.date & 0x1F;
    tm.tm_hour = packed.time >> 11;
    tm.tm_min = (packed.time >> 5) & 0x3F;
    tm.tm_sec = (packed.time & 0x1F) * 2;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

OsError QueryPathInfo(std::string_view path, FindEntry& info, unsigned flags) {
    const std::string text(path);
    info = FindEntry{};
    info.name = LastComponent(path);
    if (text.empty() || !Describe(AT_FDCWD, text.c_str(), info))
        return PathError(path, text.empty() ? ENOENT : errno);
    if ((flags & kFindDosAttributes) && !IsDotName(info.name))
        info.attributes |= ReadStoredBits(text.c_str());
    return OsError::NoError;
}

OsError SetFileAttributes(std::string_view path, std::uint32_t attributes, std::uint32_t writeBits) {
    const std::string text(path);
    struct stat st;
    if (stat(text.c_str(), &st) != 0) return PathError(path, errno);
    bool unsupported = false;
    const std::uint32_t stored = ReadStoredBits(text.c_str(), &unsupported);
    std::uint32_t wanted = attributes & kStoredBits;
    // A leading "." already hides the name: asking for hidden stores nothing more.
    const std::string_view name = LastComponent(path);
    if (name.size() > 1 && name[0] == '.' && !IsDotName(name) && (wanted & kAttrHidden))
        wanted = (wanted & ~kAttrHidden) | (stored & kAttrHidden);
    const mode_t mode = st.st_mode & 07777;
    const bool readOnly = (mode & 0222) == 0;
    mode_t finalMode = mode;
    if (attributes & kAttrReadOnly) {
        finalMode = mode & ~mode_t{0222};
    } else if (readOnly) {
        finalMode = mode | ((writeBits & 0222) != 0 ? writeBits & 0222 : 0200);
    }
    mode_t now = mode;
    if (wanted != stored) {
        if (unsupported) return OsError::EasNotSupported;
        // Writing a user extended attribute needs write permission on the file.
        if ((now & 0200) == 0 && chmod(text.c_str(), now | 0200) == 0) now |= 0200;
        int rc = 0;
        if (wanted != 0) {
            const std::string value = FormatDosAttrib(wanted);
            rc = setxattr(text.c_str(), kDosAttribName, value.data(), value.size(), 0);
        } else {
            rc = removexattr(text.c_str(), kDosAttribName);
            if (rc != 0 && errno == ENODATA) rc = 0;
        }
        if (rc != 0) {
            const int err = errno;
            if (now != mode) chmod(text.c_str(), mode);
            return OsErrorFromErrno(err, ErrnoContext::ExtendedAttribute);
        }
    }
    if (finalMode != now && chmod(text.c_str(), finalMode) != 0) return OsErrorFromErrno(errno);
    return OsError::NoError;
}

OsError SetModifiedTime(std::string_view path, const timespec& modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    if (utimensat(AT_FDCWD, std::string(path).c_str(), times, 0) != 0) return PathError(path, errno);
    return OsError::NoError;
}

OsError TestReadWriteAccess(std::string_view path) {
    if (faccessat(AT_FDCWD, std::string(path).c_str(), R_OK | W_OK, AT_EACCESS) != 0) return PathError(path, errno);
    return OsError::NoError;
}

OsError DeleteFile(std::string_view path) {
    if (unlink(std::string(path).c_str()) != 0) return PathError(path, errno);
    return OsError::NoError;
}

std::uint32_t ParseDosAttrib(std::string_view value) {
    if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
    std::uint32_t bits = 0;
    std::size_t i = 2;
    for (; i < value.size() && std::isxdigit(static_cast<unsigned char>(value[i])); ++i) {
        if (i >= 10) return 0;  // more than eight digits
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
        bits = bits * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (i == 2 || (i < value.size() && value[i] != '\0')) return 0;
    return bits;
}

std::string FormatDosAttrib(std::uint32_t attributes) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", attributes);
    return text;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "/";
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/' && !name.empty()) path += '/';
    path += name;
    return path;
}

std::string NormalizePath(std::string_view absolute) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= absolute.size()) {
        const std::size_t slash = std::min(absolute.find('/', pos), absolute.size());
        const std::string_view part = absolute.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

OsError FullPath(std::string_view text, std::string& full) {
    std::string path;
    if (text.empty()) {
        path = CurrentDirectory();
    } else if (text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
        path = HomeDirectory() + std::string(text.substr(1));
    } else if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const int drive = DriveNumber(text[0]);
        const std::string_view rest = text.substr(2);
        std::string base;
        if (rest.starts_with('/')) {
            Drive d;
            if (!FindDrive(drive, d) || !d.mounted) return OsError::DriveNotReady;
            base = d.mountPoint;
        } else if (QueryCurrentDir(drive, base) != OsError::NoError) {
            return OsError::DriveNotReady;
        }
        path = JoinPath(base, rest);
    } else if (text[0] == '/') {
        path = text;
    } else {
        path = JoinPath(CurrentDirectory(), text);
    }
    full = NormalizePath(path);
    return OsError::NoError;
}

FileSystemKind KindOfFsType(std::string_view fsType) {
    struct Row {
        const char* type;
        FileSystemKind kind;
    };
    static constexpr Row kKinds[] = {
        {"msdos", FileSystemKind::Fat},      {"vfat", FileSystemKind::Vfat},
        {"exfat", FileSystemKind::Vfat},     {"ntfs", FileSystemKind::Vfat},
        {"ntfs3", FileSystemKind::Vfat},     {"nfs", FileSystemKind::Nfs},
        {"nfs4", FileSystemKind::Nfs},       {"cifs", FileSystemKind::Nfs},
        {"smb3", FileSystemKind::Nfs},       {"9p", FileSystemKind::Nfs},
        {"fuse.sshfs", FileSystemKind::Nfs}, {"iso9660", FileSystemKind::Cdfs},
        {"udf", FileSystemKind::Cdfs},
    };
    for (const Row& row : kKinds)
        if (fsType == row.type) return row.kind;
    return FileSystemKind::Hpfs;
}

bool IgnoresCase(FileSystemKind kind) {
    return kind == FileSystemKind::Fat || kind == FileSystemKind::Vfat || kind == FileSystemKind::Cdfs;
}

FileSystemKind KindOfPath(std::string_view path) {
    const std::string absolute =
        NormalizePath(path.starts_with('/') ? std::string(path) : JoinPath(CurrentDirectory(), path));
    {
        ForcedKinds& forced = Forced();
        std::lock_guard lock(forced.mutex);
        const std::pair<std::string, FileSystemKind>* best = nullptr;
        for (const auto& entry : forced.prefixes)
            if (IsUnder(absolute, entry.first) && (!best || entry.first.size() > best->first.size()))
                best = &entry;
        if (best) return best->second;
    }
    Drive d;
    if (!FindDrive(DriveOfPath(absolute), d)) return FileSystemKind::Unknown;
    return KindOfFsType(d.fsType);
}

void ForceFileSystemKind(std::string_view prefix, FileSystemKind kind) {
    ForcedKinds& forced = Forced();
    std::lock_guard lock(forced.mutex);
    forced.prefixes.emplace_back(NormalizePath(prefix), kind);
}

void ClearForcedKinds() {
    ForcedKinds& forced = Forced();
    std::lock_guard lock(forced.mutex);
    forced.prefixes.clear();
}

namespace {

// The drive behind a number (0 = current), mounted and answering statvfs.
bool QueryableDrive(int driveNumber, Drive& d, struct statvfs& vfs) {
    if (driveNumber == 0) driveNumber = CurrentDrive();
    return FindDrive(driveNumber, d) && d.mounted && statvfs(d.mountPoint.c_str(), &vfs) == 0;
}

}  // namespace

OsError QueryFileSystem(int driveNumber, FileSystemInfo& info) {
    info = FileSystemInfo{};
    Drive d;
    struct statvfs vfs;
    if (!QueryableDrive(driveNumber, d, vfs)) return OsError::DriveNotReady;
    info.kind = KindOfFsType(d.fsType);
    info.typeName = Upper(d.fsType);
    info.attachType = info.kind == FileSystemKind::Nfs ? 'R' : 'L';
    info.attachData = d.device;
    const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    std::uint64_t total = vfs.f_blocks;
    std::uint64_t available = vfs.f_bavail;
    info.totalBytes = total * unit;
    info.freeBytes = available * unit;
    std::uint64_t sectorSize = unit % 512 == 0 ? 512 : unit;
    std::uint64_t sectors = unit / sectorSize;
    while (total > 0xFFFFFFFFu) {
        total /= 2;
        available /= 2;
        sectors *= 2;
    }
    info.totalUnits = static_cast<std::uint32_t>(total);
    info.freeUnits = static_cast<std::uint32_t>(available);
    info.sectorsPerUnit = static_cast<std::uint32_t>(sectors);
    info.bytesPerSector = static_cast<std::uint32_t>(sectorSize);
    return OsError::NoError;
}

OsError QueryVolumeLabel(int driveNumber, std::string& label) {
    Drive d;
    struct statvfs vfs;
    if (!QueryableDrive(driveNumber, d, vfs)) {
        label = "NOTREADY";
        return OsError::DriveNotReady;
    }
    if (!d.label.empty()) {
        label = d.label;
    } else if (d.mountPoint == "/") {
        label = "ROOT";
    } else {
        label = LastComponent(d.mountPoint);
    }
    return OsError::NoError;
}

}  // namespace platform
