// Feeds arbitrary bytes to the viewer's rows as a file's content: every row ends, moving forward
// always advances, moving back from a row start gives the row before it, no row is wider than
// its limit, and a search finds the text wherever memmem finds it.
#define FUZZ_TARGET_NAME "viewer_rows_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "viewer/rows.hpp"
#include "viewer/search.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte picks the column limit and the filter, the second the length of a search text.
    const viewer::RowRules rules{1 + data[0] % 40, (data[0] >> 6) % 3};
    const std::size_t needleLength = 1 + data[1] % 8;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    std::vector<std::size_t> starts;
    viewer::DisplayRow row;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        const std::size_t next = viewer::ScanTextRow(text, pos, rules, &row);
        FUZZ_CHECK(next > pos && next <= text.size());
        FUZZ_CHECK(row.used <= rules.columnLimit + 1);
        pos = next;
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        int owed = 0;
        FUZZ_CHECK(viewer::RowsBack(text, starts[i], 1, rules, owed) == starts[i - 1]);
        FUZZ_CHECK(owed == 0);
        FUZZ_CHECK(viewer::RowStartAt(text, starts[i], rules) == starts[i]);
    }
    int owed = 0;
    FUZZ_CHECK(viewer::RowsForward(text, 0, static_cast<int>(starts.size()) + 1, rules, owed) == text.size());
    FUZZ_CHECK(owed == 1 || text.empty());
    for (std::size_t pos = 0; pos < text.size(); pos += viewer::kHexRowBytes) {
        viewer::FormatHexRow(text, pos, pos, rules.filter == 1, row);
        FUZZ_CHECK(row.used == 9 + 48 + 2 + 16);
    }
    if (text.size() >= needleLength) {
        const std::string_view needle = text.substr(text.size() / 2, needleLength);
        const viewer::TextFinder finder(needle, false);
        const void* hit = memmem(text.data(), text.size(), needle.data(), needle.size());
        FUZZ_CHECK(hit != nullptr);
        FUZZ_CHECK(finder.Find(text) ==
                   static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()));
        FUZZ_CHECK(viewer::TextFinder(needle, true).Find(text) <= finder.Find(text));
    }
    return 0;
}
