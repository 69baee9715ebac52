// Reads arbitrary bytes as the command history file and checks the reader: every entry is at
// most 261 bytes without a NUL, there are at most 501 and no two are equal, and writing the list
// and reading it back gives the same list.
#define FUZZ_TARGET_NAME "history_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "exec/history.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const exec::History history = exec::History::Parse(bytes);
    const auto& entries = history.Entries();
    FUZZ_CHECK(entries.size() <= exec::kHistoryEntries);
    std::set<std::string> seen;
    for (const exec::HistoryEntry& entry : entries) {
        FUZZ_CHECK(entry.text.size() <= exec::kHistoryTextMax);
        FUZZ_CHECK(entry.text.find('\0') == std::string::npos);
        FUZZ_CHECK(seen.insert(entry.text).second || entries.size() == 1);
    }
    const std::string written = history.Serialize();
    const exec::History again = exec::History::Parse(written);
    FUZZ_CHECK(again.Serialize() == written);
    return 0;
}
