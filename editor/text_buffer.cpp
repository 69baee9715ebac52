// Lines of an edited file: loading cuts the bytes at each line end and keeps every line pointing
// into the loaded bytes until it is edited; saving writes each line's bytes and its own line end
// into a replacement of the file.
#include "editor/text_buffer.hpp"

#include <cassert>
#include <cstring>

#include "editor/editor_state.hpp"
#include "fileops/copy.hpp"
#include "frame/settings.hpp"
#include "input/file_selector.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "platform/file_system.hpp"
#include "platform/text.hpp"
#include "platform/user_file.hpp"
#include "screen/box.hpp"

namespace editor {

namespace {

// Keeps each file as a doubly linked list of lines below a fixed top line that saving skips, and
// the open files as a second linked list, the ring. LoadEditedFile reads the bytes, lets
// BuildLines cut them and hands the result to AppendFile; from then on the ring owns the file
// until RemoveFile deletes it. Saving runs from SaveEditedFile through its checks and the backup
// to WriteLines, where EmitLines feeds a ChunkWriter. Edits go through InsertLineAfter, SetText
// and DeleteLine. These and SetCommentFlags work on two counters shared by all files: a generation
// and the number of lines with comment markers.
constexpr int kOptionReadonlyMessage = 4;
constexpr int kOptionBackups = 7;
constexpr std::size_t kWriteChunk = 1 << 20;

// Goes up when lines or their comment markers change in a way that can alter block-comment state.
// Only a difference from a value read earlier means something.
unsigned gGeneration = 0;
// Counts lines with at least one comment bit, so a line holding both markers counts once.
long gMarkerLines = 0;
constexpr std::uint8_t kCommentBits = kLineCommentOpen | kLineCommentClose;

// A line leaves the text: its markers no longer count.
void ForgetMarkers(const TextLine& line) {
    if (line.lineFlags & kCommentBits) --gMarkerLines;
}

// Only text the line allocated itself is deleted; text inside the loaded bytes or the top line's
// static string belongs to others.
void FreeText(TextLine& line) {
    if (line.ownText) delete[] line.text;
    line.text = nullptr;
    line.length = 0;
    line.ownText = false;
}

TextLine* NewLine() {
    return new TextLine;
}

// Appends a line that points into the loaded bytes; a line over the limit becomes Joined pieces.
TextLine* AppendLoaded(TextLine* last, const char* begin, std::size_t size, LineEnd end) {
    for (;;) {
        std::size_t pieceSize = size;
        LineEnd pieceEnd = end;
        // The limit is in characters but size is in bytes. A text has no more characters than
        // bytes, so short lines skip the decoding, and a line over the limit in bytes alone gives
        // cut == size and stays whole.
        if (size > static_cast<std::size_t>(kMaxLineLength)) {
            const std::string_view rest(begin, size);
            const std::size_t cut = ByteOfChar(rest, kMaxLineLength);
            if (cut < size) {
                pieceSize = cut;
                pieceEnd = LineEnd::Joined;
            }
        }
        TextLine* line = NewLine();
        line->text = begin;
        line->length = static_cast<std::int32_t>(pieceSize);
        line->lineEnd = pieceEnd;
        line->prev = last;
        last->next = line;
        last = line;
        // Joined pieces go round again with the rest; only the last piece carries the real line
        // end, so writing the pieces in turn gives back the original line.
        if (pieceEnd != LineEnd::Joined) return last;
        begin += pieceSize;
        size -= pieceSize;
    }
}

bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// Collects written bytes and hands them on in large pieces.
class ChunkWriter {
  public:
    explicit ChunkWriter(platform::FileReplacement& out) : out_(out) { buffer_.reserve(kWriteChunk + 8192); }
    void Add(std::string_view bytes) {
        if (!ok_) return;
        if (bytes.size() >= kWriteChunk) {
            // What was collected earlier must go out before this large piece, or the bytes would
            // land in the wrong order.
            Flush();
            ok_ = ok_ && out_.Write(bytes);
            return;
        }
        buffer_.append(bytes);
        if (buffer_.size() >= kWriteChunk) Flush();
    }
    bool Finish() {
        Flush();
        return ok_;
    }

  private:
    void Flush() {
        // After one failed write ok_ stays false: later bytes are dropped and Finish reports the
        // failure.
        if (ok_ && !buffer_.empty()) ok_ = out_.Write(buffer_);
        buffer_.clear();
    }
    platform::FileReplacement& out_;
    std::string buffer_;
    bool ok_ = true;
};

// Passes each line's text and then its end to sink. With blockOnly it stops at the first unmarked
// line, so first has to be the block's first line; a null or unmarked first emits nothing.
template <typename Sink>
void EmitLines(const TextLine* line, bool blockOnly, Sink&& sink) {
    for (; line && (!blockOnly || (line->lineFlags & kLineMarked)); line = line->next) {
        sink(Text(*line));
        sink(LineEndBytes(line->lineEnd));
    }
}

}  // namespace

unsigned CommentGeneration() {
    return gGeneration;
}

// Replaces only the comment bits, leaves the other flags alone, and does nothing when the bits
// stay the same.
void SetCommentFlags(TextLine& line, std::uint8_t bits) {
    bits &= kCommentBits;
    const std::uint8_t before = line.lineFlags & kCommentBits;
    if (bits == before) return;
    // Moves the count only when a line gains its first marker or loses its last: none to open
    // gives 1 - 0 = +1, open to both gives 1 - 1 = 0.
    gMarkerLines += (bits != 0) - (before != 0);
    line.lineFlags = static_cast<std::uint8_t>((line.lineFlags & ~kCommentBits) | bits);
    ++gGeneration;
}

long MarkerLines() {
    return gMarkerLines;
}

// The comment bits are not recomputed here; they describe the old text until SetCommentFlags is
// called.
void SetText(TextLine& line, std::string_view text) {
    if (line.lineFlags & (kLineCommentOpen | kLineCommentClose)) ++gGeneration;
    // Copied before FreeText runs, because text may be a view into this same line's old bytes.
    char* copy = text.empty() ? nullptr : new char[text.size()];
    if (copy) std::memcpy(copy, text.data(), text.size());
    FreeText(line);
    line.text = copy;
    line.length = static_cast<std::int32_t>(text.size());
    line.ownText = copy != nullptr;
}

std::string_view LineEndBytes(LineEnd end) {
    switch (end) {
        case LineEnd::Lf:
            return "\n";
        case LineEnd::CrLf:
            return "\r\n";
        case LineEnd::Cr:
            return "\r";
        // Joined and None have no bytes, so a split line is written without a break and a last
        // line without an end gets none added.
        default:
            return {};
    }
}

int CharCount(std::string_view text) {
    int count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) (void)platform::DecodeUtf8(text, pos);
    return count;
}

std::size_t ByteOfChar(std::string_view text, int chars) {
    std::size_t pos = 0;
    for (int i = 0; i < chars && pos < text.size(); ++i) (void)platform::DecodeUtf8(text, pos);
    return pos;
}

std::string_view TopLineText() {
    // Static because the top line of every file points straight into this string; it must never
    // change after it is built.
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 17; ++i) t += "\u2550";
        t += " TOP OF FILE ";
        for (int i = 0; i < 15; ++i) t += "\u2550";
        t += ' ';
        return t;
    }();
    return text;
}

EditedFile::~EditedFile() {
    for (TextLine* line = lines; line;) {
        TextLine* next = line->next;
        // The top line is passed over since BuildLines never scans it for markers, so it was never
        // counted.
        if (line != lines) ForgetMarkers(*line);
        FreeText(*line);
        delete line;
        line = next;
    }
}

TextLine* InsertLineAfter(TextLine* after, std::string_view text, LineEnd end) {
    assert(after);
    TextLine* line = NewLine();
    SetText(*line, text);
    line->lineEnd = end;
    line->prev = after;
    line->next = after->next;
    if (after->next) after->next->prev = line;
    after->next = line;
    return line;
}

// The top line has no prev and cannot be deleted. Pointers to this line held elsewhere, such as a
// file's current line or block ends, are not adjusted and must be moved by the caller.
void DeleteLine(TextLine* line) {
    assert(line && line->prev);
    ++gGeneration;
    ForgetMarkers(*line);
    line->prev->next = line->next;
    if (line->next) line->next->prev = line->prev;
    FreeText(*line);
    delete line;
}

int CountLines(const EditedFile& file) {
    int count = 0;
    for (const TextLine* line = file.lines->next; line; line = line->next) ++count;
    return count;
}

// Number 0 is the top line and 1 the first line of text; a negative number or one past the end
// gives null.
TextLine* LineAt(const EditedFile& file, int number) {
    if (number < 0) return nullptr;
    TextLine* line = file.lines;
    for (int i = 0; i < number && line; ++i) line = line->next;
    return line;
}

// Inverse of LineAt. A line that is not in the file gives the number of all lines, the top line
// included.
int NumberOf(const EditedFile& file, const TextLine* line) {
    int number = 0;
    for (const TextLine* at = file.lines; at && at != line; at = at->next) ++number;
    return number;
}

void BuildLines(EditedFile& file, std::shared_ptr<const std::string> bytes) {
    ++gGeneration;
    TextLine* top = NewLine();
    top->text = TopLineText().data();
    top->length = static_cast<std::int32_t>(TopLineText().size());
    file.lines = top;
    file.current = top;
    // Lines keep raw pointers into this string, so it stays const and must live as long as any
    // line that was not edited.
    file.loaded = std::move(bytes);
    const std::string& data = *file.loaded;
    const char* at = data.data();
    const char* end = at + data.size();
    TextLine* last = top;
    while (at < end) {
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const char* stop = lf ? lf : end;
        // A lone CR inside the segment ends a line too.
        const char* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(stop - at)));
        // Stops at a CR that is the segment's last byte, which is left for the code below. In
        // "a\rb\r\n" the first CR ends "a" as Cr, and the second, directly before the LF, makes
        // "b" a CrLf line.
        while (cr && cr + 1 < stop) {
            last = AppendLoaded(last, at, static_cast<std::size_t>(cr - at), LineEnd::Cr);
            at = cr + 1;
            cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(stop - at)));
        }
        if (!lf) {
            // The last line, without LF: ends in a lone CR or in nothing.
            const bool crEnd = cr != nullptr;
            last = AppendLoaded(last, at, static_cast<std::size_t>(stop - at - (crEnd ? 1 : 0)),
                                crEnd ? LineEnd::Cr : LineEnd::None);
            break;
        }
        const bool crlf = cr != nullptr;  // the CR directly before the LF
        last = AppendLoaded(last, at, static_cast<std::size_t>(lf - at - (crlf ? 1 : 0)),
                            crlf ? LineEnd::CrLf : LineEnd::Lf);
        // When the LF was the last byte, at equals end and the loop stops, so a final line end
        // does not produce an extra empty line.
        at = lf + 1;
    }
    for (TextLine* line = top->next; line; line = line->next) {
        const std::string_view text = Text(*line);
        const std::uint8_t bits =
            (Contains(text, "/*") ? kLineCommentOpen : 0) | (Contains(text, "*/") ? kLineCommentClose : 0);
        if (bits) SetCommentFlags(*line, bits);
    }
    // Line end for the file as a whole, taken from its first line. An empty file, or a first line
    // marked None or Joined, leaves LF.
    file.newLineEnd = LineEnd::Lf;
    if (top->next && top->next->lineEnd != LineEnd::None && top->next->lineEnd != LineEnd::Joined) {
        file.newLineEnd = top->next->lineEnd;
    }
}

std::string SerializeLines(const EditedFile& file) {
    std::string out;
    EmitLines(file.lines->next, false, [&](std::string_view bytes) { out.append(bytes); });
    return out;
}

std::string SerializeBlock(const TextLine* first) {
    std::string out;
    EmitLines(first, true, [&](std::string_view bytes) { out.append(bytes); });
    return out;
}

EditedFiles& Ring() {
    static EditedFiles ring;
    return ring;
}

void AppendFile(std::unique_ptr<EditedFile> file) {
    EditedFiles& ring = Ring();
    // Ownership passes from the unique_ptr to the ring here; RemoveFile deletes the file.
    EditedFile* added = file.release();
    if (!ring.head) {
        ring.head = added;
    } else {
        EditedFile* last = ring.head;
        while (last->next) last = last->next;
        last->next = added;
        added->prev = last;
    }
    ring.current = added;
}

void RemoveFile(EditedFile* file) {
    EditedFiles& ring = Ring();
    // The next file takes over as current, or the previous one when the last is removed; with a
    // single file this is null.
    EditedFile* successor = file->next ? file->next : file->prev;
    if (file->prev) file->prev->next = file->next;
    if (file->next) file->next->prev = file->prev;
    if (ring.head == file) ring.head = file->next;
    if (ring.current == file) ring.current = successor;
    delete file;
}

void ClearRing() {
    while (Ring().head) RemoveFile(Ring().head);
    Ring().current = nullptr;
}

// Wraps from the last file to the head, so a lone file is its own successor; PreviousFile wraps
// the other way.
EditedFile* NextFile(EditedFile* file) {
    return file->next ? file->next : Ring().head;
}

EditedFile* PreviousFile(EditedFile* file) {
    if (file->prev) return file->prev;
    EditedFile* last = file;
    while (last->next) last = last->next;
    return last;
}

EditedFile* BlockHolder() {
    for (EditedFile* file = Ring().head; file; file = file->next) {
        // One end of a block is enough to make a file its holder.
        if (file->blockFirst || file->blockLast) return file;
    }
    return nullptr;
}

LoadResult LoadEditedFile(std::string& name) {
    // Without a usable name the user picks a file. The name is passed back as a full path even
    // when the load then fails or is cancelled.
    if (name.empty() || name.front() == '\x01') {
        name = input::ChooseFile(0, "*.*", input::kChooseColumns);
        if (name.empty()) return LoadResult::Cancelled;
    }
    std::string full;
    if (platform::FullPath(name, full) != platform::OsError::NoError) full = name;
    name = full;

    auto file = std::make_unique<EditedFile>();
    file->fileName = full;
    if (frame::Option(kOptionReadonlyMessage) && platform::FileExists(full) &&
        platform::IsReadOnlyFile(full)) {
        screen::MessageBox(" File '%s' is readonly ! ", full.c_str());
    }
    auto bytes = std::make_shared<std::string>();
    screen::TextWindow* info = nullptr;
    screen::InfoBox(info, " Reading File.........   ");
    bool cancelled = false;
    // The callback returning false stops the read. Only a pressed Escape brings up the question,
    // and any answer but 'Y' lets reading go on.
    const platform::ReadResult read = platform::ReadUserFile(full, *bytes, [&] {
        if (input::TakeEscape() && screen::YesNoBox(1, " Cancel operation ? ") == 'Y') cancelled = true;
        return !cancelled;
    });
    screen::CloseInfoBox(info);
    switch (read) {
        case platform::ReadResult::Ok:
            break;
        case platform::ReadResult::Missing:
            // Only a file that is not there starts a new one.
            screen::MessageBox("File open error %s \n", full.c_str());
            // Still makes a file with just the top line under this name and adds it to the ring;
            // the failures below add nothing, and the unique_ptr frees the file.
            bytes->clear();
            BuildLines(*file, std::move(bytes));
            AppendFile(std::move(file));
            return LoadResult::NewFile;
        case platform::ReadResult::Cancelled:
            return LoadResult::Cancelled;
        case platform::ReadResult::ReadFailed:
            screen::MessageBox("Read error");
            return LoadResult::NotOpened;
        default:
            screen::MessageBox("File open error %s \n", full.c_str());
            return LoadResult::NotOpened;
    }
    BuildLines(*file, std::move(bytes));
    AppendFile(std::move(file));
    return LoadResult::Loaded;
}

std::string BackupName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A name whose only "." is its first character has no extension.
    if (dot != std::string::npos && dot > nameStart) return path.substr(0, dot) + ".bak";
    return path + ".bak";
}

// Returns 0 when saving may go on, also when backups are off or there is no file yet. 15 means
// read-only and leaves the message to the caller; other errors have already been shown.
int MakeBackup(const std::string& path) {
    if (!frame::Option(kOptionBackups)) return 0;
    if (!platform::FileExists(path)) return 0;
    if (platform::IsReadOnlyFile(path)) return 15;
    const std::string written = platform::WrittenPath(path);
    const std::string backup = BackupName(written);
    // A file that itself ends in ".bak" would be its own backup, so none is made.
    if (backup == written) return 0;
    const platform::OsError error = platform::BackupFile(written, backup);
    if (error != platform::OsError::NoError) {
        screen::MessageBox("Backupfile Error %s -> %s", written.c_str(), backup.c_str());
        return platform::Code(error);
    }
    return 0;
}

// Returns 0 when written, 1 when the replacement could not be opened, 2 when writing or committing
// failed.
int WriteLines(const std::string& path, const TextLine* first, bool blockOnly) {
    platform::FileReplacement out;
    if (out.Open(path) != platform::OsError::NoError) return 1;
    ChunkWriter writer(out);
    EmitLines(first, blockOnly, [&](std::string_view bytes) { writer.Add(bytes); });
    // Finish hands on the last buffered bytes, so it has to come before Commit; if it fails,
    // Commit is not called.
    if (!writer.Finish() || out.Commit() != platform::OsError::NoError) return 2;
    return 0;
}

namespace {

// WriteLines under the info box, with the messages of its failures.
int WriteWithMessages(const std::string& path, const TextLine* first, bool blockOnly) {
    screen::TextWindow* info = nullptr;
    screen::InfoBox(info, " Writing File.........   ");
    const int result = WriteLines(path, first, blockOnly);
    screen::CloseInfoBox(info);
    if (result == 1) {
        // The file itself could be written, but its replacement cannot be made beside it. A name
        // that holds no regular file (a directory, a FIFO) is no file to open for writing.
        platform::FileStatus status;
        const bool regular = platform::StatPath(path, status, true) == platform::OsError::NoError &&
                             status.type == platform::EntryType::File;
        if (regular && !platform::IsReadOnlyFile(path)) {
            screen::MessageBox(" Write error ! ");
        } else {
            screen::MessageBox("File Open Error, Access denied");
        }
    } else if (result == 2) {
        screen::MessageBox(" Write error ! ");
    }
    return result == 0 ? 0 : 1;
}

// A read-only file is not replaced, by a save or a block write: "File Open Error, Access denied".
bool RefusedReadOnly(const std::string& path) {
    if (!platform::FileExists(path) || !platform::IsReadOnlyFile(path)) return false;
    screen::MessageBox("File Open Error, Access denied");
    return true;
}

}  // namespace

bool ConfirmOverwrite(const std::string& path) {
    // Nothing to overwrite, so no question is asked.
    if (!platform::FileExists(path)) return true;
    const fileops::ConfirmAnswer answer = fileops::ConfirmCopy(path, "", 1, true);
    return answer == fileops::ConfirmAnswer::AnswerNone || answer == fileops::ConfirmAnswer::AnswerYes ||
           answer == fileops::ConfirmAnswer::AnswerAll;
}

int WriteBlockFile(const std::string& path, const TextLine* first) {
    if (RefusedReadOnly(path)) return 1;
    return WriteWithMessages(path, first, true);
}

// Returns 0 when saved and 1 when cancelled, refused or failed. Every check and the backup come
// before the write, so a refusal leaves the target's content as it was.
int SaveEditedFile(const EditedFile& file, std::string& name) {
    std::string answer = name;
    const bool history = input::Edit().historyEnabled;
    // Off for this prompt only, and put back before the answer is looked at, so cancelling
    // restores it too.
    input::Edit().historyEnabled = false;
    const int key = input::InputBox(answer, " Filename : ", 20, 15, 45, 260);
    input::Edit().historyEnabled = history;
    if (key != input::RETURN || answer.empty()) return 1;
    std::string full;
    if (platform::FullPath(answer, full) != platform::OsError::NoError) full = answer;
    // The caller gets the full path even if the save is refused further down; file.fileName is not
    // changed here.
    name = full;
    // Another existing file is replaced only when the user says so, as a block write asks.
    if (full != file.fileName && !ConfirmOverwrite(full)) return 1;
    if (RefusedReadOnly(full)) return 1;
    // Without the backup the user asked for, the old content would be gone: no save then.
    const int backup = MakeBackup(full);
    if (backup == 15) screen::MessageBox("File Open Error, Access denied");
    if (backup != 0) return 1;
    return WriteWithMessages(full, file.lines->next, false);
}

}  // namespace editor
