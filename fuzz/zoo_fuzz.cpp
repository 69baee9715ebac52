// Feeds arbitrary bytes to the ZOO member-list reader as an archive file (in a private temporary
// directory), listing its top level and then the first directory found there, as an archive
// panel on a headless screen would. The list must hold "..", each name once (exactly: names keep
// their case), only names fit to be listed, and the counters must match the nodes.
#define FUZZ_TARGET_NAME "zoo_fuzz"
#include "fuzz/support/archive_list_check.hpp"
#include "fuzz/support/fuzz_check.hpp"
#include "fuzz/support/fuzz_screen.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>

#include "archive/readers.hpp"
#include "frame/settings.hpp"
#include "panels/directory.hpp"
#include "platform/headless_console.hpp"
#include "screen/video.hpp"

namespace {

platform::HeadlessConsole& Console() { return fuzzsupport::FuzzConsole(); }

// The reader's messages go to standard output; while it runs they go to /dev/null instead, so
// that the driver's own report stays readable.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        FUZZ_CHECK(saved_ >= 0 && null >= 0);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_ = -1;
};

// Lists the archive with this mask; returns the name of the first directory other than "..".
std::string ListAndCheck(panels::FilePanel& panel, const std::string& archive, const std::string& mask) {
    fuzzsupport::PrepareArchivePanel(panel, mask);
    panels::FileEntry dotdot;
    dotdot.attributes = panels::kAttrDirectory;
    dotdot.name = "..";
    panels::InsertArchiveEntry(*panel.list, panel, dotdot);
    FUZZ_CHECK(archive::ReadZooList(*panel.list, panel, archive) == 0);

    const panels::FileNode* head = *panel.list;
    FUZZ_CHECK(head != nullptr);
    // A listed name is at most a directory name, "/" and a long name of 255 bytes each (a NUL shown
    // as a three-byte mark), and ";" with a generation.
    fuzzsupport::CheckArchiveList(head, panel, 3 * (255 + 255) + 1 + 6);
    std::unordered_set<std::string> names;
    std::string firstDirectory;
    for (const panels::FileNode* n = head; n; n = n->next) {
        const panels::FileEntry& e = n->entry;
        FUZZ_CHECK(names.insert(e.name).second);
        if ((e.attributes & panels::kAttrDirectory) && firstDirectory.empty() && e.name != "..") firstDirectory = e.name;
    }
    // ".." sorts among the directories by name, so it is there but not always first.
    FUZZ_CHECK(names.count("..") == 1);
    return firstDirectory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::HeadlessConsole& console = Console();
    // The reader shows no boxes; should anything wait for a key all the same, ESC answers it.
    console.OnStarved([&] { console.PushKey(platform::KeyEvent{char32_t{0x1B}, 0, 0}); });
    frame::Setup().sortMode = size ? data[0] % 8 : 0;

    const std::string& directory = fuzzsupport::ScratchDirectory("qd-zoo-fuzz", nullptr);
    const std::string archive = directory + "/input.zoo";
    fuzzsupport::WriteArchiveInput(archive, data, size);
    panels::FilePanel panel;
    const QuietStdout quiet;
    const std::string inner = ListAndCheck(panel, archive, "input.zoo/*.*");
    if (!inner.empty()) ListAndCheck(panel, archive, "input.zoo/" + inner + "/*.*");
    panels::FreeList(*panel.list);
    console.OnStarved(nullptr);
    return 0;
}
