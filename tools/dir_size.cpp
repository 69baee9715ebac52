// DirectorySize: a tree walk that looks at every entry itself (a link is counted as the link, not
// followed) and adds the sizes of the matching ones.
#include "tools/dir_size.hpp"

#include <string>

#include "fileops/copy.hpp"
#include "fileops/progress.hpp"
#include "frame/settings.hpp"
#include "input/mask.hpp"
#include "screen/box.hpp"
#include "tools/tree_walk.hpp"

namespace tools {

namespace {

// Adds up the sizes of the entries below a directory whose names match a mask. DirectorySize
// splits the path, resets the shared counters and gives a SizeWalk to the tree walk, which calls
// Visit for the entries it meets. The totals collect in gCounts, so LastDirectorySize can still
// report them until the next count clears them.
constexpr int kOptionHiddenFiles = 18;
constexpr int kEscapeCheckEvery = 256;

DirectorySizeCounts gCounts;

class SizeWalk : public TreeVisitor {
  public:
    explicit SizeWalk(std::string mask) : mask_(std::move(mask)) {}

    bool EnterDirectory(const std::string&) override { return !Cancelled(); }
    bool Unreadable(const std::string&, platform::OsError) override { return true; }
    bool Visit(const WalkedEntry& entry) override {
        if (everything_ || input::MatchMasks(mask_, entry.name, false)) {
            platform::FileStatus status;
            // An entry whose status cannot be read is left out of both counters, so files and
            // bytes describe the same set.
            if (StatEntry(entry, status)) {
                ++gCounts.files;
                gCounts.bytes += static_cast<std::int64_t>(status.size);
            }
        }
        return !Cancelled();
    }

  private:
    bool Cancelled() { return cancel_.Cancelled(); }

    std::string mask_;
    // Computed from mask_, so mask_ has to stay declared above it: members are initialized in
    // declaration order.
    bool everything_ = MatchesEverything(mask_);
    CancelCheck cancel_{kEscapeCheckEvery, false};
};

}  // namespace

const DirectorySizeCounts& LastDirectorySize() {
    return gCounts;
}

std::int64_t DirectorySize(std::string_view path, bool showTotals) {
    gCounts = {};
    std::string directory;
    std::string mask;
    SplitDirectoryAndMask(path, directory, mask);
    fileops::ClearStop();
    screen::TextWindow* box = nullptr;
    screen::InfoBox(box, " Calculating directorysize !        ");
    {
        SizeWalk walk(std::move(mask));
        (void)WalkDirectoryTree(directory, frame::Option(kOptionHiddenFiles) != 0, walk);
    }
    screen::CloseInfoBox(box);
    if (showTotals)
        screen::MessageBox("%ld Files found, total size %lld Bytes", gCounts.files,
                           static_cast<long long>(gCounts.bytes));
    return gCounts.bytes;
}

}  // namespace tools
