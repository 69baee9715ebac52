// The editor state file: fixed records of 277 bytes, most recently saved file first, each the
// path of a file and where its cursor stood, so that a file opened again finds its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

struct EditedFile;

inline constexpr std::size_t kStateRecordSize = 277;
inline constexpr std::size_t kStateNameSize = 261;
inline constexpr int kStateCarried = 70;  // older records kept behind a new one

struct EditorStateRecord {
    std::string name;
    std::int32_t cursorColumn = 0;
    std::int32_t cursorRow = 0;
    std::int32_t lineNumber = 0;
};

// The records of a state file's bytes, at most `limit`, in file order (a cut last record ends it).
std::vector<EditorStateRecord> ParseEditorState(std::string_view data, int limit = kStateCarried);
// The bytes of one record; an empty string when the name does not fit.
std::string EncodeStateRecord(const EditorStateRecord& record);
// The new state file: record first, then up to 70 records of old without record's name.
std::string UpdatedEditorState(std::string_view old, const EditorStateRecord& record);

// The ".EST" file and its temporary ".ETM" beside the settings file.
std::string EditorStatePath();
std::string EditorStateTemporaryPath();

// Takes the cursor column, row and line number of the file's record, when there is one.
bool LookupEditorState(EditedFile& file);
// Puts a record with the file's present values first.
void UpdateEditorState(const EditedFile& file);
// The names in the state file, in file order (for the "Edited files" list).
std::vector<std::string> ListRecentFiles();

}  // namespace editor
