// Reads arbitrary bytes as the keyword colour file (the first line names the edited file) and
// paints the rest of the input as lines with it: at most 300 keywords, a delimiter set of at most
// 100 characters, one attribute per byte, and the comment state 0 or 1 from line to line.
#define FUZZ_TARGET_NAME "keyword_colours_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/syntax.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view name = input.substr(0, std::min<std::size_t>(newline, 40));
    const std::string_view file =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    editor::KeywordColours& colours = editor::Colours();
    editor::ParseKeywordColours(file, name, colours);
    FUZZ_CHECK(colours.keywords.size() <= 300);
    FUZZ_CHECK(colours.delimiters.size() <= 100);
    for (const auto& keyword : colours.keywords)
        FUZZ_CHECK(!keyword.keyword.empty() && keyword.keyword.size() < 200);
    int state = 0;
    for (std::string_view rest = file; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto attrs = editor::LineAttributes(line, 0x17, state, name.substr(0, 3), (size & 1) != 0);
        FUZZ_CHECK(attrs.size() == line.size());
        FUZZ_CHECK(state == 0 || state == 1);
    }
    editor::ReleaseKeywordColours();
    return 0;
}
