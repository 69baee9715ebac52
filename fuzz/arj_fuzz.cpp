// Feeds arbitrary bytes to the ARJ member-list reader as an archive file, listed into an archive
// panel at the top level and inside a directory. The reader shows no message, so no box may open;
// the list it leaves must be whole: linked both ways, counted, each name short and without a
// separator.
#define FUZZ_TARGET_NAME "arj_fuzz"
#include "fuzz/support/fuzz_check.hpp"
#include "fuzz/support/fuzz_screen.hpp"

#include <cstddef>
#include <cstdint>
#include <fstream>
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

void CheckList(const panels::FileNode* head, const panels::FilePanel& panel) {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    const panels::FileNode* previous = nullptr;
    for (const panels::FileNode* n = head; n; n = n->next) {
        FUZZ_CHECK(n->prev == previous);
        FUZZ_CHECK(n->entry != nullptr);
        const std::string& name = n->entry->name;
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(name.size() <= 511);
        FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
        FUZZ_CHECK(n->entry->size >= 0 && n->entry->size <= 0xFFFFFFFFll);
        if (!(n->entry->attributes & panels::kAttrDirectory)) bytes += n->entry->size;
        ++count;
        previous = n;
    }
    FUZZ_CHECK(count == panel.entryCount);
    FUZZ_CHECK(bytes == panel.totalBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Console();
    const std::string archive = fuzzsupport::ScratchDirectory(FUZZ_TARGET_NAME, nullptr) + "/input.arj";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    for (const char* mask : {"input.arj/*.*", "input.arj/docs/*.*"}) {
        panels::FilePanel panel;
        panel.mask = mask;
        panel.archivePath = 10;
        panels::ClearList(*panel.list, panel);
        panel.nameCase = 2;
        FUZZ_CHECK(archive::ReadArjList(*panel.list, panel, archive) == 0);
        CheckList(*panel.list, panel);
        FUZZ_CHECK(screen::CurrentWindow() == nullptr);
        panels::ClearList(*panel.list, panel);
    }
    return 0;
}
