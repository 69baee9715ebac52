// Cuts arbitrary bytes into editor lines and writes them back: the result is the input byte for
// byte, no line is longer than the line limit, and only cut pieces end without a line end before
// the last line.
#define FUZZ_TARGET_NAME "editor_text_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/text_buffer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Short lines cut the limit's worth of work: repeat the input so that long lines occur too.
    auto bytes = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
    if (size > 0 && size < 64 && data[0] == 'L') {
        std::string grown;
        while (grown.size() < 9000) grown += *bytes;
        *bytes = grown;
    }
    const std::string original = *bytes;
    editor::EditedFile file;
    editor::BuildLines(file, bytes);
    FUZZ_CHECK(editor::SerializeLines(file) == original);
    for (const editor::TextLine* line = file.lines->next; line; line = line->next) {
        FUZZ_CHECK(editor::CharCount(editor::Text(*line)) <= editor::kMaxLineLength);
        FUZZ_CHECK(!line->next || line->lineEnd != editor::LineEnd::None);
    }
    return 0;
}
