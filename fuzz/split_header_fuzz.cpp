// Feeds arbitrary bytes as the start of piece 000: a header that is read names a plain file (no
// path, not "." or ".."), its size fits its kind, and writing it again reads back the same.
#define FUZZ_TARGET_NAME "split_header_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/split.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tools::SplitHeader header;
    if (tools::DecodeSplitHeader(bytes, header) != tools::HeaderCheck::Ok) return 0;
    FUZZ_CHECK(!header.name.empty() && header.name.size() < tools::kSplitNameField);
    FUZZ_CHECK(header.name != "." && header.name != "..");
    FUZZ_CHECK(header.name.find('/') == std::string::npos && header.name.find('\0') == std::string::npos);
    FUZZ_CHECK(header.kind == tools::kSplitKindLarge || header.size <= 0xFFFFFFFFull);
    FUZZ_CHECK(bytes.size() >= tools::SplitHeaderSize(header.kind));
    const std::string again = tools::EncodeSplitHeader(header);
    FUZZ_CHECK(again.size() == tools::SplitHeaderSize(header.kind));
    tools::SplitHeader reread;
    FUZZ_CHECK(tools::DecodeSplitHeader(again, reread) == tools::HeaderCheck::Ok);
    FUZZ_CHECK(reread.kind == header.kind && reread.name == header.name && reread.size == header.size);
    return 0;
}
