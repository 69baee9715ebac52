// FileFind and TextSearchFile: the walk lists each kept file in the find window as it is found
// (the window is pushed to the terminal at a paced rate), and the found files become a global
// list run in a nested panel loop in the searched directory.
#include "tools/find.hpp"

#include <algorithm>
#include <vector>

#include "editor/editor.hpp"
#include "fileops/copy.hpp"
#include "fileops/progress.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/mask.hpp"
#include "panels/directory.hpp"
#include "panels/display.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tools/tree_walk.hpp"
#include "viewer/search.hpp"
#include "viewer/viewer.hpp"

namespace tools {

namespace {

using panels::FileEntry;
using panels::FileNode;
using platform::OsError;

// Searches a directory tree for files by name and, if asked, by content, then lets the user work
// on the hits in a panel. FileFind calls FindFiles, whose FindWalk filters the entries, lists each
// hit in its window and links it into the FoundList. The content test goes through TextSearchFile,
// where the viewer's closing key decides whether the file is kept, the search ends or later
// matches stay unseen. List entries point at directory nodes owned by the same FoundList, so it
// has to outlive the panel run.
constexpr int kOptionHiddenFiles = 18;
constexpr int kWorkStyle = screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear;  // 26
constexpr int kEscapeCheckEvery = 64;  // entries between two looks for a pending ESC

constexpr int kSearchAgain = 0x406;  // Ctrl-F: the editor's first command finds the match
int gListingRow = 2;  // where the next found file is written; kept from one find to the next

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// Turns an entry's treeNode back into a path for the panels; the pointer must be one that Keep
// stored, or null, which gives an empty path.
std::string DirectoryOf(const void* node) {
    return node ? static_cast<const FoundDirectory*>(node)->path : std::string();
}

// The work window of a find: the directory being read on its bottom frame line, the found files
// one per line.
class FindWindow {
  public:
    FindWindow() {
        const screen::ScreenState& s = screen::Screen();
        previous_ = screen::CurrentWindow();
        const std::uint8_t attr = screen::Colour(screen::ColourSlot::normal);
        // A nonzero result leaves window_ null. Drawing, flushing and the destructor then do
        // nothing, and the search itself runs on without a display.
        if (screen::OpenWindow(window_, 2, 3, s.screenCols - 2, s.screenRows - 3, attr, attr, kWorkStyle,
                               "  FileFind  ") != 0)
            window_ = nullptr;
        if (window_) screen::SetWindowCursor(1, 1);
    }
    ~FindWindow() {
        if (!window_) return;
        // Comes before DestroyWindow, while window_ still names a live window.
        fileops::ForgetDrawn(window_);
        screen::DestroyWindow(window_);
        screen::SelectWindow(previous_);
    }
    FindWindow(const FindWindow&) = delete;
    FindWindow& operator=(const FindWindow&) = delete;

    void ShowDirectory(const std::string& path) {
        Draw([&] { screen::WriteField(path, 1, window_->height - 1, window_->width - 4, screen::kFieldPad); });
    }
    void AddLine(const std::string& line) {
        Draw([&] {
            const int last = std::max(window_->height - 3, 1);
            // The row survives from an earlier find, whose window may have been taller, so it is
            // brought into this window's range before use. With a height of 20, last is 17 and a
            // kept row of 30 becomes 17.
            gListingRow = std::clamp(gListingRow, 1, last);
            screen::WriteField(line, 1, gListingRow, window_->width - 4, screen::kFieldPad);
            if (gListingRow < last) {
                ++gListingRow;
            } else {
                // The row stays at last once it is reached: each further line is written there and
                // then scrolled up, which leaves the row free for the next one.
                screen::ScrollWindowUp();
            }
        });
    }
    // What was drawn is on the terminal, before a box or the viewer covers the window.
    void Flush() {
        if (window_) fileops::PushDrawn(true);
    }

  private:
    template <typename Drawing>
    void Draw(Drawing drawing) {
        if (!window_) return;
        // Whatever window was current is selected again afterwards, so a drawing call does not
        // change where other code writes.
        screen::TextWindow* current = screen::CurrentWindow();
        screen::SelectWindow(window_);
        fileops::DrawQuietly(drawing);
        screen::SelectWindow(current);
        fileops::PushDrawn(false);
    }

    screen::TextWindow* window_ = nullptr;
    screen::TextWindow* previous_ = nullptr;
};

FileEntry EntryOf(const std::string& name, const platform::FileStatus& status) {
    FileEntry entry;
    entry.name = name;
    entry.size = static_cast<std::int64_t>(status.size);
    const platform::PackedDateTime packed = platform::PackDateTime(status.modified.tv_sec);
    entry.date = packed.date;
    entry.time = packed.time;
    // Read-only means that no write bit is set for owner, group or others: mode 0444 qualifies,
    // 0644 does not, since 0200 remains.
    if ((status.mode & 0222) == 0) entry.attributes |= panels::kAttrReadOnly;
    const std::size_t slash = name.rfind('/');
    // Only the last path component counts, because name may hold a relative path: "src/.rc" is
    // hidden, ".cfg/list" is not.
    if (name[slash == std::string::npos ? 0 : slash + 1] == '.') entry.attributes |= panels::kAttrHidden;
    entry.isLink = status.isLink;
    entry.isSpecial = status.type != platform::EntryType::File && status.type != platform::EntryType::Directory;
    entry.executable = status.type == platform::EntryType::File && (status.mode & 0111) != 0;
    return entry;
}

// "%-40s Bytes : %-9ld" and the date: day.month.year with the 24-hour display, else month-day-year.
std::string ListingLine(const std::string& path, const FileEntry& entry) {
    const bool hours24 = panels::Hours24();
    const panels::ListDate d = panels::UnpackListDate(entry.date, entry.time, hours24);
    // Day and month swap places along with the separators: 5 March is 05.03. in the 24-hour form
    // and 03-05- in the other.
    return screen::FormatText(hours24 ? "%-40s Bytes : %-9lld %02d.%02d.%d" : "%-40s Bytes : %-9lld %02d-%02d-%d",
                              path.c_str(), static_cast<long long>(entry.size), hours24 ? d.day : d.month,
                              hours24 ? d.month : d.day, d.year);
}

class FindWalk : public TreeVisitor {
  public:
    FindWalk(std::string_view top, std::string_view mask, const std::string* text, FoundList& found)
        : top_(top), mask_(mask), text_(text), found_(found) {}

    bool EnterDirectory(const std::string& path) override {
        // The node stays null until Keep needs it, so directories without a hit add nothing to the
        // found list.
        open_.push_back({&path, nullptr});
        window_.ShowDirectory(path);
        return !Cancelled();
    }
    bool Unreadable(const std::string& path, OsError error) override {
        window_.Flush();
        if (error == OsError::AccessDenied || error == OsError::EaListInconsistent) {
            screen::FlashInfo("ACCESS ERROR\n%s", path.c_str());
        } else {
            screen::FlashInfo("NOENTRY\n%s", path.c_str());
        }
        return !Cancelled();
    }
    bool Visit(const WalkedEntry& walked) override {
        // The tests run from cheap to costly: the name, then the status, then the content. A
        // rejected entry still looks for a cancel, so a long stretch without hits can be
        // interrupted.
        if (!everything_ && !input::MatchMasks(mask_, walked.name, false)) return !Cancelled();
        platform::FileStatus status;
        if (!StatEntry(walked, status)) return !Cancelled();
        const std::string path = platform::JoinPath(*walked.path, walked.name);
        bool stop = false;
        if (text_ && !Holds(path, status, stop)) return !stop && !Cancelled();
        // Also reached when the user ended the search at a match: Holds then returns true with
        // stop set, so this file is kept before the walk ends.
        Keep(path, status, *walked.path);
        return !stop && !Cancelled();
    }

  private:
    // The content filter: only regular files are read, so a FIFO or device never blocks the search.
    bool Holds(const std::string& path, const platform::FileStatus& status, bool& stop) {
        if (status.type != platform::EntryType::File || status.isLink) return false;
        if (ShowMatch()) window_.Flush();
        switch (TextSearchFile(path, *text_, ShowMatch() ? 1 : 0)) {
            case TextSearchResult::NotFound:
                return false;
            case TextSearchResult::FoundStop:
                stop = true;
                return true;
            case TextSearchResult::FoundStopShowing:
                // Clears the process-wide flag, so the files after this one are searched with show
                // 0.
                ShowMatch() = false;
                return true;
            default:
                return true;
        }
    }

    // The node of the directory being read: the walk is back in it once its subdirectories are done.
    FoundDirectory* DirectoryNode(const std::string& directory) {
        while (open_.size() > 1 && open_.back().path != &directory) open_.pop_back();
        // Finished subdirectories have been popped by comparing string addresses, not text. With
        // "/a" and "/a/b" open, a file visited in "/a" drops "/a/b" first. The first element is
        // never popped, so back() is valid once a directory has been entered.
        OpenDirectory& current = open_.back();
        if (!current.node) {
            found_.directories.push_back({directory});
            // Taking the address is sound because a deque's push_back leaves existing elements in
            // place; a vector could move them and break the treeNode pointers of earlier entries.
            current.node = &found_.directories.back();
        }
        return current.node;
    }

    void Keep(const std::string& path, const platform::FileStatus& status, const std::string& directory) {
        // The name relative to the searched directory: the nested run works there.
        std::string_view relative(path);
        // For top "/home/u" the path "/home/u/src/a.c" becomes "/src/a.c", and the loop below
        // removes the slash to give "src/a.c". For top "/" the prefix is that slash itself.
        if (relative.starts_with(top_)) relative.remove_prefix(top_.size());
        while (relative.starts_with('/')) relative.remove_prefix(1);
        FileEntry entry = EntryOf(std::string(relative), status);
        window_.AddLine(ListingLine(path, entry));
        FileNode* node = panels::NewNode(std::move(entry));
        node->treeNode = DirectoryNode(directory);
        // Appends at the tail, which keeps the list in the order of the walk. While tail_ is null
        // the node becomes the list head, so the FoundList is expected to start empty.
        node->prev = tail_;
        if (tail_) {
            tail_->next = node;
        } else {
            *found_.panel.list = node;
        }
        tail_ = node;
    }

    bool Cancelled() { return cancel_.Cancelled(); }

    std::string top_;
    std::string mask_;
    // Reads mask_, which therefore has to be declared before it.
    bool everything_ = MatchesEverything(mask_);
    const std::string* text_;
    FoundList& found_;
    FindWindow window_;
    struct OpenDirectory {
        const std::string* path;  // the walk's own string for the directory, alive while it is read
        FoundDirectory* node;     // made when the first file of it is kept
    };
    std::vector<OpenDirectory> open_;
    FileNode* tail_ = nullptr;
    CancelCheck cancel_{kEscapeCheckEvery, true};
};

}  // namespace

bool& ShowMatch() {
    // One object for the whole process, returned by reference, so a change made during a search
    // also holds for later searches.
    static bool show = false;
    return show;
}

TextSearchResult TextSearchFile(const std::string& file, const std::string& text, int show) {
    // The return value mixes the viewer's own codes with the key that closed it, which is why the
    // switch lists letters in both cases.
    const int viewed = viewer::ViewFile(file, nullptr, viewer::kOwnScreen, false, &text, show);
    switch (viewed) {
        case viewer::kViewFound:
        case 'F':
        case 'f':
            return TextSearchResult::Found;
        case viewer::kViewEscape:  // ESC, and '*' (the same code)
            return TextSearchResult::FoundStop;
        case 'S':
        case 's':
            return TextSearchResult::FoundStopShowing;
        case 'E':
        case 'e':
        {
            std::string edited = file;
            (void)editor::EditFile(edited, kSearchAgain, false);
            return TextSearchResult::FoundEdited;
        }
        default:
            // Takes in every other code, so a match that is closed with some other key counts as
            // rejected and FindWalk does not keep the file.
            return TextSearchResult::NotFound;
    }
}

void SplitSearchPath(std::string_view text, std::string& directory, std::string& mask) {
    const std::size_t slash = text.rfind('/');
    std::string dir;
    if (slash == std::string_view::npos) {
        platform::Drive drive;
        dir = platform::FindDrive(platform::CurrentDrive(), drive) ? drive.mountPoint : std::string("/");
        mask = std::string(text);
    } else {
        const std::string typed(text.substr(0, slash + 1));
        std::string full;
        dir = platform::FullPath(typed, full) == OsError::NoError ? full : typed;
        mask = std::string(text.substr(slash + 1));
    }
    // FullPath or a mount point may come without the final slash; callers can rely on exactly this
    // form, and the root "/" is not doubled.
    if (dir.empty() || dir.back() != '/') dir += '/';
    directory = dir;
    while (!mask.empty() && mask.back() == ' ') mask.pop_back();
    if (mask.empty()) mask = "*.*";
    mask = LowerAscii(mask);
}

FoundList::FoundList() {
    panel.layout = panels::kLayoutSingle;
    const int form = frame::Setup().fileDisplay;
    panel.displayFlags = panels::kDisplayGlobal | (form == 1   ? panels::kDisplayFull
                                                   : form == 2 ? panels::kDisplayLong
                                                               : panels::kDisplayShort);
}

FoundList::~FoundList() {
    // The directories member is destroyed only after this body, so the nodes that treeNode points
    // at still exist while the entries are freed.
    panels::FreeList(*panel.list);
    panels::FreeHeldBack(panel);
}

void FindFiles(std::string_view directory, std::string_view mask, const std::string* searchText, FoundList& found) {
    std::string top(directory);
    while (top.size() > 1 && top.back() == '/') top.pop_back();
    // Without its trailing slashes, "/tmp/" is stored as "/tmp"; the root keeps its single one.
    // Keep strips this same string from the found paths.
    found.panel.path = top;
    found.panel.mask = std::string(mask);
    fileops::ClearStop();
    {
        // The block ends the walk object's life, and with it the find window, before the caller
        // shows a message or runs the panel.
        FindWalk walk(top, mask, searchText, found);
        (void)WalkDirectoryTree(top, frame::Option(kOptionHiddenFiles) != 0, walk);
    }
    // The entries were linked in by hand, so the panel's counts are brought up to date once the
    // list is complete.
    panels::Recount(*found.panel.list, found.panel);
}

int FileFind(std::string_view directory, std::string_view mask, const std::string* searchText) {
    // Installed before the run, so the panels can resolve the treeNode pointers of the found
    // entries.
    panels::SetTreeDirectoryResolver(DirectoryOf);
    FoundList found;
    FindFiles(directory, mask, searchText, found);
    if (!*found.panel.list) {
        screen::MessageBox(" No Files found ! ");
        return 0;
    }
    const std::string kept = platform::CurrentDirectory();
    // Entry names are relative to the searched directory, so it must be the current one before the
    // loop starts; if the change fails, no panel is run.
    if (panels::ChangeDirectory(found.panel.path) != 0) return 0;
    panels::QueryDriveInfo(0, found.panel.drive);
    panels::QueryVolumeLabel(found.panel.volumeLabel, 4095);
    found.panel.nameCase = found.panel.drive.fileSystem == panels::kFsFat   ? 0
                           : found.panel.drive.fileSystem == panels::kFsNfs ? 1
                                                                            : 2;
    std::string runMask = found.panel.mask;
    // The result is held back until the earlier current directory has been restored.
    const int result = frame::CommandLoop(frame::kInitialRunMode, runMask, *found.panel.list, found.panel);
    panels::ChangeDirectory(kept);
    return result;
}

}  // namespace tools
