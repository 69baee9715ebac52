// Path kinds, MakePath and the path prompt.
#include "fileops/paths.hpp"

#include <cctype>

#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "platform/drives.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace fileops {

namespace {

constexpr int kOptionConfirmCreateDirectory = 2;
constexpr int kPathInputLength = 261;

// Describes the latest prompt only: cleared when a prompt opens and set once a missing path has
// been made.
bool gDirectoryCreated = false;

bool IsBareDrive(std::string_view path) {
    // The cast matters because isalpha is undefined for negative char values, which bytes of
    // non-ASCII names can have.
    return path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// True when path is the mount point of a drive.
bool IsDriveRoot(std::string_view path) {
    for (const platform::Drive& drive : platform::Drives())
        if (drive.mountPoint == path) return true;
    // The root counts even when no drive in the list is mounted there.
    return path == "/";
}

// "/a/b" gives "/a"; "/a" and a text without a slash give "/". Loops that climb with it therefore
// end at "/".
std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

int CheckFileName(std::string_view) {
    return 0;
}

// path is rewritten only once its full form is known; in the failing branches before that the
// caller keeps its own text.
PathKind QueryPathKind(std::string& path) {
    if (path.empty()) return PathKind::FileOrUnusable;
    std::string full;
    if (platform::FullPath(path, full) != platform::OsError::NoError) {
        // A letter without a mounted drive behind it.
        if (IsBareDrive(path)) return PathKind::BareDrive;
        screen::MessageBox("Access kritisch");
        return PathKind::FileOrUnusable;
    }
    path = full;
    platform::FindEntry entry;
    const platform::OsError rc = platform::QueryPathInfo(path, entry, platform::kFindDefault);
    // A root that cannot be queried must not be taken for Missing, or MakePath would try to create
    // a directory in its place.
    if (IsDriveRoot(path) && (rc != platform::OsError::NoError || !platform::IsDirectory(entry))) {
        screen::MessageBox("Access kritisch");
        return PathKind::FileOrUnusable;
    }
    // Any failed query counts as Missing, not just an absent name; MakePath then finds out through
    // its attempt to create the directory.
    if (rc != platform::OsError::NoError) return PathKind::Missing;
    return platform::IsDirectory(entry) ? PathKind::Directory : PathKind::FileOrUnusable;
}

MakePathResult MakePath(std::string_view path) {
    if (CheckFileName(path) != 0) return MakePathResult::Refused;
    std::string full;
    if (platform::FullPath(path, full) != platform::OsError::NoError) return MakePathResult::Failed;
    MakePathResult result = MakePathResult::Existed;
    // Each directory from the top down, the whole path last.
    for (std::size_t slash = full.find('/', 1);; slash = full.find('/', slash + 1)) {
        std::string part = slash == std::string::npos ? full : full.substr(0, slash);
        const PathKind kind = QueryPathKind(part);
        if (kind == PathKind::FileOrUnusable) return MakePathResult::Failed;
        if (kind == PathKind::Missing) {
            const platform::OsError rc = platform::CreateDirectory(part);
            // Made meanwhile by someone else counts as there.
            if (rc != platform::OsError::NoError && rc != platform::OsError::FileExists) return MakePathResult::Failed;
            // Overwritten at every step, so the result speaks for the last component alone.
            result = rc == platform::OsError::NoError ? MakePathResult::Created : MakePathResult::Existed;
        } else {
            result = MakePathResult::Existed;
        }
        // Must leave before the loop advances: npos + 1 wraps to 0 and the walk would start again.
        if (slash == std::string::npos) break;
    }
    return result;
}

MakePathResult MakeDirectory(std::string_view path) {
    const MakePathResult result = MakePath(path);
    // Refused is passed on without a box; only Failed is reported.
    if (result == MakePathResult::Failed)
        screen::MessageBox("\nCritical error creating directory %s", std::string(path).c_str());
    return result;
}

int PromptAndCreatePath(std::string& buffer, std::string_view prompt) {
    gDirectoryCreated = false;
    // The user edits a copy, so buffer keeps its old text on ESC and on every other way out that
    // does not return 1.
    std::string text = buffer;
    const screen::ScreenState& s = screen::Screen();
    input::InsertOn();
    const int key = input::InputBoxCompact(text, prompt, 1, s.screenRows, s.screenCols, kPathInputLength, 0);
    if (key == input::ESC) return 27;
    if (key != input::RETURN) return 0;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return 0;
    // path is expanded by QueryPathKind while text stays as typed. buffer receives text, so a
    // relative destination remains relative.
    std::string path = text;
    const PathKind kind = QueryPathKind(path);
    if (CheckFileName(path) != 0) return 0;
    if (kind == PathKind::Directory) {
        buffer = text;
        return 1;
    }
    // A file, an unusable path or a bare drive cannot be turned into a directory, so no creation
    // is offered.
    if (kind != PathKind::Missing) return 0;
    if (frame::Option(kOptionConfirmCreateDirectory) &&
        screen::YesNoBox(1, " Create path '%s' ? ", screen::ShortenText(path, 45).c_str()) != 'Y')
        return 0;
    const MakePathResult made = MakeDirectory(path);
    if (made == MakePathResult::Failed || made == MakePathResult::Refused) return 0;
    // Also set when MakeDirectory returns Existed, because the path was missing a moment ago and
    // the panels are out of date either way.
    gDirectoryCreated = true;
    buffer = text;
    return 1;
}

bool IsSameOrBelow(std::string_view path, std::string_view directory) {
    platform::FileStatus top;
    // A directory that cannot be queried gives false, so callers read false as "no cycle found".
    if (platform::StatPath(directory, top, true) != platform::OsError::NoError) return false;
    std::string probe;
    if (platform::FullPath(path, probe) != platform::OsError::NoError) return false;
    // The existing part of the path with its links resolved; its ancestors are then the real ones.
    platform::FileStatus here;
    // A destination may not exist yet: for "/a/new/x" with only "/a" present the climb starts at
    // "/a". The missing parts cannot be the directory looked for.
    while (platform::StatPath(probe, here, true) != platform::OsError::NoError && probe != "/")
        probe = Parent(probe);
    std::string real;
    // Parent works on text alone. If "/l" links to "/d/s", its textual parent is "/", and "/d"
    // would be missed; the resolved path passes through it.
    if (platform::ResolvedPath(probe, real) == platform::OsError::NoError) probe = real;
    for (;;) {
        if (platform::StatPath(probe, here, true) == platform::OsError::NoError && platform::SameFile(here, top))
            return true;
        // Tested after the comparison, so "/" itself is compared before the climb ends.
        if (probe == "/") return false;
        probe = Parent(probe);
    }
}

bool DirectoryCreated() {
    return gDirectoryCreated;
}

}  // namespace fileops
