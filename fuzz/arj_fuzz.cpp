// Feeds arbitrary bytes to the ARJ member-list reader as an archive file, listed into an archive
// panel at the top level and inside a directory. The reader shows no message, so no box may open;
// the list it leaves must be whole: linked both ways, counted, each name short and fit to be
// listed.
#define FUZZ_TARGET_NAME "arj_fuzz"
#include "fuzz/support/archive_list_check.hpp"
#include "fuzz/support/fuzz_check.hpp"
#include "fuzz/support/fuzz_screen.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "archive/readers.hpp"
#include "panels/directory.hpp"
#include "platform/headless_console.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace {

platform::HeadlessConsole& Console() {
    static platform::HeadlessConsole& console = [] () -> platform::HeadlessConsole& {
        platform::HeadlessConsole& console = fuzzsupport::FuzzConsole();
        console.OnStarved([] { fuzzsupport::Fail(FUZZ_TARGET_NAME, "the reader waits for a key"); });
        return console;
    }();
    return console;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Console();
    const std::string archive = fuzzsupport::ScratchDirectory(FUZZ_TARGET_NAME, nullptr) + "/input.arj";
    fuzzsupport::WriteArchiveInput(archive, data, size);
    for (const char* mask : {"input.arj/*.*", "input.arj/docs/*.*"}) {
        panels::FilePanel panel;
        fuzzsupport::PrepareArchivePanel(panel, mask);
        panel.nameCase = 2;
        FUZZ_CHECK(archive::ReadArjList(*panel.list, panel, archive) == 0);
        fuzzsupport::CheckArchiveList(*panel.list, panel, 511);
        FUZZ_CHECK(screen::CurrentWindow() == nullptr);
        panels::ClearList(*panel.list, panel);
    }
    return 0;
}
