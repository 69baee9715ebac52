// Feeds arbitrary bytes to the LHarc member-list reader as an archive file, listed into an archive
// panel at the top level and inside a directory. Its message boxes are answered with Esc and must
// all be closed again; the list it leaves must be whole: linked both ways, counted, each name
// within what one header can hold and fit to be listed.
#define FUZZ_TARGET_NAME "lzh_fuzz"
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
        console.OnStarved([&console] { console.PushKey(platform::KeyEvent{char32_t{0x1B}, 0, 0}); });
        return console;
    }();
    return console;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Console();
    const std::string archive = fuzzsupport::ScratchDirectory(FUZZ_TARGET_NAME, nullptr) + "/input.lzh";
    fuzzsupport::WriteArchiveInput(archive, data, size);
    for (const char* mask : {"input.lzh/*.*", "input.lzh/docs/*.*"}) {
        panels::FilePanel panel;
        fuzzsupport::PrepareArchivePanel(panel, mask);
        panel.nameCase = 2;
        FUZZ_CHECK(archive::ReadLzhList(*panel.list, panel, archive) == 0);
        // A directory and a file name of extended headers, in a level-3 header of at most 1 MiB.
        fuzzsupport::CheckArchiveList(*panel.list, panel, 2 << 20);
        FUZZ_CHECK(screen::CurrentWindow() == nullptr);
        panels::ClearList(*panel.list, panel);
    }
    return 0;
}
