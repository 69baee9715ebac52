// The editor's text: each file a doubly linked list of lines behind a fixed top line, every line
// keeping its own line end and, until it is edited, its original bytes, so that a file saves back
// byte for byte except where the user typed. The open files form a ring through which the user
// steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace editor {

inline constexpr int kMaxLineLength = 4000;  // characters of one line

// What follows a line in the file. Joined: the line is a piece of a longer line that was cut at
// kMaxLineLength characters, and the next line continues it without a break.
enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr, Joined };

// lineFlags bits.
inline constexpr std::uint8_t kLineMarked = 0x02;
inline constexpr std::uint8_t kLineCommentClose = 0x40;
inline constexpr std::uint8_t kLineCommentOpen = 0x80;

struct TextLine {
    TextLine* next = nullptr;
    TextLine* prev = nullptr;    // none only for the top line
    const char* text = nullptr;  // the line's bytes, without the line end
    std::int32_t length = 0;     // bytes of text
    LineEnd lineEnd = LineEnd::None;
    std::uint8_t lineFlags = 0;
    bool ownText = false;  // text is the line's own heap copy, else it lies in the file's loaded bytes
};

inline std::string_view Text(const TextLine& line) {
    return {line.text, static_cast<std::size_t>(line.length)};
}
// Counts the changes that can move a block comment's reach: a line with comment markers changed,
// markers gained or lost, a line removed. The comment state cached for a line holds while it stays.
unsigned CommentGeneration();
// Sets a line's comment bits (kLineCommentOpen, kLineCommentClose).
void SetCommentFlags(TextLine& line, std::uint8_t bits);
// Lines of all open files that hold a comment marker; with none, no line lies in a comment.
long MarkerLines();
// Gives the line a copy of text as its own.
void SetText(TextLine& line, std::string_view text);
// The bytes written after the line.
std::string_view LineEndBytes(LineEnd end);
// Number of characters (a byte outside valid UTF-8 counts as one).
int CharCount(std::string_view text);
// The byte offset after the first chars characters of text.
std::size_t ByteOfChar(std::string_view text, int chars);

// The top line's text: a double line, " TOP OF FILE ", a double line and a blank.
std::string_view TopLineText();

struct EditedFile {
    EditedFile* next = nullptr;
    EditedFile* prev = nullptr;
    TextLine* lines = nullptr;  // the top line
    TextLine* current = nullptr;
    std::string fileName;  // full path under which the file is written
    int modified = 0;
    int cursorColumn = 0;
    int cursorRow = 1;
    int leftColumn = 0;
    TextLine* blockFirst = nullptr;
    TextLine* blockLast = nullptr;
    int lineNumber = 0;
    LineEnd newLineEnd = LineEnd::Lf;           // what a new line ends with: the first line's end
    std::shared_ptr<const std::string> loaded;  // the bytes unedited lines point into

    ~EditedFile();
};

// A new line after `after` (which may be the top line) with a copy of text.
TextLine* InsertLineAfter(TextLine* after, std::string_view text, LineEnd end);
// Unlinks and frees a line (never the top line); the block and the current line are the caller's.
void DeleteLine(TextLine* line);
// Number of lines after the top line.
int CountLines(const EditedFile& file);
// The line with this number (0 = the top line), or none.
TextLine* LineAt(const EditedFile& file, int number);
// The number of a line, counted from the top.
int NumberOf(const EditedFile& file, const TextLine* line);

// Cuts bytes into the lines of file (after a fresh top line): at each LF, CR LF or lone CR, a line
// longer than kMaxLineLength characters into Joined pieces. bytes stays shared with the lines.
void BuildLines(EditedFile& file, std::shared_ptr<const std::string> bytes);
// The file's text as it is written: every line after the top line and its line end.
std::string SerializeLines(const EditedFile& file);
// The same for the lines from first while they carry the block mark.
std::string SerializeBlock(const TextLine* first);

// The ring of edited files, in the order they were opened.
struct EditedFiles {
    EditedFile* head = nullptr;
    EditedFile* current = nullptr;
};
EditedFiles& Ring();
void AppendFile(std::unique_ptr<EditedFile> file);
// Removes a file from the ring and frees it; its successor, else its predecessor, becomes current.
void RemoveFile(EditedFile* file);
EditedFile* NextFile(EditedFile* file);
EditedFile* PreviousFile(EditedFile* file);
// Frees every file of the ring.
void ClearRing();
// The file holding the marked block, or none.
EditedFile* BlockHolder();

// Results of LoadEditedFile.
enum class LoadResult : int { Loaded = 13, NewFile = 1, NotOpened = 2, Cancelled = 27 };

// Loads name (asking with the file selector when it is empty or begins with the byte 1) and
// appends it to the ring. name receives the full path used.
[[nodiscard]] LoadResult LoadEditedFile(std::string& name);
// Asks for the name (pre-filled with name), makes the backup and writes the lines; 0 on success,
// 1 otherwise. name receives the full path used.
[[nodiscard]] int SaveEditedFile(const EditedFile& file, std::string& name);
// Writes the lines from first (only those carrying the block mark with blockOnly) with their line
// ends into a replacement of path: 0, 1 when the replacement cannot be made, 2 on a write error.
// The file at path is untouched unless the whole text was written.
[[nodiscard]] int WriteLines(const std::string& path, const TextLine* first, bool blockOnly);
// True when path may be written: it does not exist, or the overwrite question was answered Yes or
// All.
[[nodiscard]] bool ConfirmOverwrite(const std::string& path);
// Writes the lines from first while they carry the block mark, showing the errors as a save does.
[[nodiscard]] int WriteBlockFile(const std::string& path, const TextLine* first);
// The backup of path before a save, with the backup option on: 0, 15 for a read-only file, or the
// error code of the backup.
[[nodiscard]] int MakeBackup(const std::string& path);
// The name of the backup of path: its extension replaced by ".bak", or ".bak" appended.
std::string BackupName(const std::string& path);

}  // namespace editor
