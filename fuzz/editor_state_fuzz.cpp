// Reads arbitrary bytes as the editor state file and puts a record in front of them: the records
// read are whole and at most 70, the new file starts with the new record, holds its name once,
// carries the other records in their order and is a whole number of records, at most 71.
#define FUZZ_TARGET_NAME "editor_state_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/editor_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto old = editor::ParseEditorState(bytes);
    FUZZ_CHECK(old.size() <= 70 && old.size() <= size / editor::kStateRecordSize);
    for (const auto& record : old) FUZZ_CHECK(record.name.size() < editor::kStateNameSize);

    // The name of the new record: the first record's name when there is one, else a fixed name.
    editor::EditorStateRecord fresh{old.empty() ? std::string("/tmp/x.c") : old.front().name, 7, 3, 42};
    const std::string updated = editor::UpdatedEditorState(bytes, fresh);
    FUZZ_CHECK(updated.size() % editor::kStateRecordSize == 0);
    const auto records = editor::ParseEditorState(updated, 100);
    FUZZ_CHECK(records.size() <= 71);
    if (!editor::EncodeStateRecord(fresh).empty()) {
        FUZZ_CHECK(!records.empty() && records.front().name == fresh.name &&
                   records.front().lineNumber == 42);
        std::size_t next = 1;
        for (const auto& record : editor::ParseEditorState(bytes, 1 << 20)) {
            if (record.name == fresh.name || next > 70) continue;
            FUZZ_CHECK(next < records.size() && records[next].name == record.name);
            ++next;
        }
        FUZZ_CHECK(next == records.size());
    }
    return 0;
}
