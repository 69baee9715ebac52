// Lists arbitrary bytes as a ZIP archive (a file in a private temporary directory): the reader must
// return one of its result codes, insert only names a list can hold, and stay within what the
// file could describe. When a directory turns up, the listing is repeated inside it.
#define FUZZ_TARGET_NAME "zip_fuzz"
#include "fuzz/support/archive_list_check.hpp"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/readers.hpp"
#include "panels/directory.hpp"

namespace {

constexpr std::size_t kSmallestHeader = 46;  // a central header with its signature, empty name

const std::string& ArchivePath() {
    static const std::string path = fuzzsupport::ScratchDirectory("qd-zip-fuzz", nullptr) + "/input.zip";
    return path;
}

void CheckList(const panels::FilePanel& panel, std::size_t inputSize) {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    for (const panels::FileNode* n = *panel.list; n; n = n->next) {
        // 259 bytes of the stored name, each NUL shown as a three-byte mark.
        FUZZ_CHECK(n->entry.name.size() <= 3 * 259);
        fuzzsupport::CheckMemberName(n->entry);
        FUZZ_CHECK(n->next == nullptr || n->next->prev == n);
        if (!(n->entry.attributes & panels::kAttrDirectory)) bytes += n->entry.size;
        FUZZ_CHECK(n->entry.size >= 0);
        ++count;
    }
    FUZZ_CHECK(count == panel.entryCount);
    FUZZ_CHECK(bytes == panel.totalBytes || bytes < 0);
    FUZZ_CHECK(static_cast<std::size_t>(count) <= inputSize / kSmallestHeader + 1);
}

int List(panels::FilePanel& panel, const std::string& inner, std::size_t size, std::size_t& messages) {
    fuzzsupport::PrepareArchivePanel(panel, "input.zip/" + inner + "*.*");
    messages = 0;
    const int result = archive::ReadZipList(*panel.list, panel, ArchivePath());
    FUZZ_CHECK(result == 0 || result == 1 || result == 2 || result == 3 || result == 9 || result == 11 || result == 51);
    CheckList(panel, size);
    // The two messages of the first long name, and a few for the whole archive: never one per header.
    FUZZ_CHECK(messages <= 2 + 4);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::WriteArchiveInput(ArchivePath(), data, size);
    std::size_t messages = 0;
    archive::SetMessageSink([&messages](archive::MessageChannel, const std::string& text) {
        FUZZ_CHECK(!text.empty());
        ++messages;
    });
    panels::FilePanel panel;
    List(panel, "", size, messages);
    std::string inner;
    for (const panels::FileNode* n = *panel.list; n; n = n->next)
        if (n->entry.attributes & panels::kAttrDirectory) {
            inner = n->entry.name + "/";
            break;
        }
    if (!inner.empty()) List(panel, inner, size, messages);
    panels::FreeList(*panel.list);
    archive::SetMessageSink({});
    return 0;
}
