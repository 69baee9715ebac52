// Reading and rewriting the editor state file. The new file is written under the temporary name
// and renamed over the old one, so the state file is always whole.
#include "editor/editor_state.hpp"

#include <cstring>

#include "editor/text_buffer.hpp"
#include "frame/settings.hpp"
#include "platform/user_file.hpp"

namespace editor {

namespace {

// The lowest byte comes first, whatever the machine's own order: 2C 01 00 00 reads as 300. The
// cast to unsigned char keeps a byte above 7F from spreading its sign over the others.
std::int32_t ReadInt32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
    return static_cast<std::int32_t>(value);
}

void PutInt32(char* at, std::int32_t value) {
    // Shifting the unsigned form keeps negative values well defined; -1 becomes four FF bytes,
    // which ReadInt32 turns back into -1.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::string ReadStateFile() {
    std::string data;
    // A failed read counts as an empty file, so the callers see no records and need no error path.
    if (platform::ReadUserFile(EditorStatePath(), data) != platform::ReadResult::Ok) data.clear();
    return data;
}

}  // namespace

std::vector<EditorStateRecord> ParseEditorState(std::string_view data, int limit) {
    std::vector<EditorStateRecord> records;
    // Only whole records are taken: 600 bytes give two records and the last 46 are ignored.
    for (std::size_t at = 0; at + kStateRecordSize <= data.size() && static_cast<int>(records.size()) < limit;
         at += kStateRecordSize) {
        const char* record = data.data() + at;
        const void* zero = std::memchr(record, 0, kStateNameSize);
        // A name field without a zero byte is cut to 260 bytes, the longest name EncodeStateRecord
        // accepts.
        const std::size_t nameLength =
            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - record) : kStateNameSize - 1;
        EditorStateRecord r;
        r.name.assign(record, nameLength);
        r.cursorColumn = ReadInt32(record + 261);
        r.cursorRow = ReadInt32(record + 265);
        r.lineNumber = ReadInt32(record + 269);
        records.push_back(std::move(r));
    }
    return records;
}

std::string EncodeStateRecord(const EditorStateRecord& record) {
    // The name must leave room for its zero byte, and a zero inside it would cut it short when
    // read back.
    if (record.name.size() >= kStateNameSize || record.name.find('\0') != std::string::npos) return {};
    // The zero fill ends the name and also sets the four bytes from 273 on, which no field uses.
    std::string out(kStateRecordSize, '\0');
    std::memcpy(out.data(), record.name.data(), record.name.size());
    PutInt32(out.data() + 261, record.cursorColumn);
    PutInt32(out.data() + 265, record.cursorRow);
    PutInt32(out.data() + 269, record.lineNumber);
    return out;
}

std::string UpdatedEditorState(std::string_view old, const EditorStateRecord& record) {
    std::string out = EncodeStateRecord(record);
    // When the record cannot be encoded the old records stay, without a cut tail.
    if (out.empty()) return std::string(old.substr(0, old.size() - old.size() % kStateRecordSize));
    int carried = 0;
    for (std::size_t at = 0; at + kStateRecordSize <= old.size() && carried < kStateCarried;
         at += kStateRecordSize) {
        const std::string_view raw = old.substr(at, kStateRecordSize);
        // The loop condition guarantees a whole record, so there is exactly one result and front()
        // is valid.
        const std::vector<EditorStateRecord> parsed = ParseEditorState(raw, 1);
        // Dropping the old entry keeps the saved name from appearing twice, and it does not count
        // towards the 70. The result holds at most 71 records, 19667 bytes.
        if (parsed.front().name == record.name) continue;
        // The raw bytes are copied, not encoded again, so the unused tail of an older record
        // survives.
        out.append(raw);
        ++carried;
    }
    return out;
}

std::string EditorStatePath() {
    return frame::CompanionPath(".EST");
}

std::string EditorStateTemporaryPath() {
    return frame::CompanionPath(".ETM");
}

bool LookupEditorState(EditedFile& file) {
    for (const EditorStateRecord& record : ParseEditorState(ReadStateFile())) {
        // Names are compared byte for byte, and the first hit is the newest. Without a hit the
        // file's cursor values stay as they were.
        if (record.name != file.fileName) continue;
        file.cursorColumn = record.cursorColumn;
        file.cursorRow = record.cursorRow;
        file.lineNumber = record.lineNumber;
        return true;
    }
    return false;
}

void UpdateEditorState(const EditedFile& file) {
    EditorStateRecord record{file.fileName, file.cursorColumn, file.cursorRow, file.lineNumber};
    // A name that cannot be stored would only rewrite the old records, so the file is left alone.
    if (EncodeStateRecord(record).empty()) return;
    const std::string data = UpdatedEditorState(ReadStateFile(), record);
    (void)platform::ReplaceThrough(EditorStateTemporaryPath(), EditorStatePath(), data);
}

std::vector<std::string> ListRecentFiles() {
    std::vector<std::string> names;
    for (EditorStateRecord& record : ParseEditorState(ReadStateFile())) {
        // Records with an empty name are left out of the list; the others can give up their names
        // because the parsed records are temporary.
        if (!record.name.empty()) names.push_back(std::move(record.name));
    }
    return names;
}

}  // namespace editor
