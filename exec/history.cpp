// The history list, its file and the window that offers its lines.
#include "exec/history.hpp"

#include <algorithm>

#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "platform/atomic_file.hpp"
#include "platform/regular_file.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace exec {

namespace {

// Keeps command lines in memory, in a file and in a list window. AddToHistory, SelectFromHistory
// and RecallHistory load the file anew on every call; the first two save it after a change, the
// last only reads. Texts enter the list through Add, which keeps it free of duplicates with the
// latest use last. Between calls only the three recall variables live on: RecallHistory moves them
// and AddToHistory ends the recall. The read limit is twice the largest file Serialize can write:
// 501 * 265 * 2 = 265530 bytes.
constexpr std::size_t kFileMax = kHistoryEntries * (kHistoryTextMax + 4) * 2;
constexpr int kCommandInputMax = 254;

// Position in the freshly loaded list; entries.size() stands for the empty line after the newest
// entry.
std::size_t gRecallIndex = 0;
std::string gRecalled;
bool gRecalling = false;

// The low byte comes first: 34 12 reads as 0x1234. The casts keep bytes from 0x80 up from being
// sign-extended into the high bits. The caller must make sure that at + 1 lies inside bytes.
std::uint16_t ReadLittle16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void AppendLittle16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// The lines of the list window: the entries from top on, the chosen one in the cursor colour.
void DrawEntries(const History& history, std::size_t top, std::size_t chosen, int lines, int width) {
    screen::ClearWindow();
    const auto& entries = history.Entries();
    for (int row = 0; row < lines && top + static_cast<std::size_t>(row) < entries.size(); ++row) {
        const std::size_t index = top + static_cast<std::size_t>(row);
        const std::string text = screen::ShortenText(entries[index].text, width - 3);
        if (index == chosen) {
            screen::WriteFieldAttr(text, 1, row + 1, width - 2, 0, screen::Colour(screen::ColourSlot::fileCursor));
        } else {
            screen::WriteField(text, 1, row + 1, width - 2, 0);
        }
    }
    screen::ShowWindowArea(*screen::CurrentWindow());
}

// Runs the list; the index of the chosen entry, or nothing. changed tells whether Del removed any.
std::optional<std::size_t> RunList(History& history, bool& changed) {
    const screen::ScreenState& s = screen::Screen();
    screen::TextWindow* window = nullptr;
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::normal);
    if (screen::OpenWindow(window, 2, 3, s.screenCols - 2, s.screenRows - 3, attr, attr,
                           screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear, " Select text ") != 0) {
        return std::nullopt;
    }
    const int lines = std::max(1, window->height - 2);
    const int page = std::max(1, window->height - 3);
    // Starts on the newest entry with the list scrolled to its end: 50 entries in 20 lines give
    // chosen 49 and top 30. The list must not be empty, or size() - 1 would wrap around;
    // SelectFromHistory checks that first.
    std::size_t chosen = history.Entries().size() - 1;
    std::size_t top = chosen + 1 > static_cast<std::size_t>(lines) ? chosen + 1 - lines : 0;
    std::optional<std::size_t> result;
    for (;;) {
        // Counted anew each round because Del shortens the list; chosen is then pulled back onto
        // the last entry and top moved just far enough to keep it in sight. When Del empties the
        // list, the loop ends without a choice.
        const std::size_t count = history.Entries().size();
        if (count == 0) break;
        chosen = std::min(chosen, count - 1);
        if (chosen < top) top = chosen;
        if (chosen >= top + static_cast<std::size_t>(lines)) top = chosen + 1 - lines;
        DrawEntries(history, top, chosen, lines, window->width);
        const int key = input::ReadKey();
        if (key == input::ESC) break;
        if (key == input::RETURN) {
            result = chosen;
            break;
        }
        switch (key) {
            case input::UP: chosen = chosen > 0 ? chosen - 1 : 0; break;
            case input::DOWN: chosen = std::min(chosen + 1, count - 1); break;
            case input::PGUP: chosen = chosen > static_cast<std::size_t>(page) ? chosen - page : 0; break;
            case input::PGDN: chosen = std::min(chosen + page, count - 1); break;
            case input::HOME: chosen = 0; break;
            case input::END: chosen = count - 1; break;
            case input::DEL:
                history.Remove(chosen);
                changed = true;
                break;
            default: break;
        }
    }
    screen::DestroyWindow(window);
    return result;
}

}  // namespace

bool History::Add(std::string_view text, std::uint16_t value) {
    if (text.size() > kHistoryTextMax || text.find_first_not_of(' ') == std::string_view::npos) return false;
    if (entries_.size() > 1) {
        // Erasing the equal entry and appending the text below moves a repeated command to the
        // newest place.
        const auto equal = std::find_if(entries_.begin(), entries_.end(), [&](const HistoryEntry& e) { return e.text == text; });
        if (equal != entries_.end()) entries_.erase(equal);
    } else if (entries_.size() == 1 && entries_[0].text == text) {
        entries_[0].value = value;
        return true;
    }
    while (entries_.size() >= kHistoryEntries) entries_.erase(entries_.begin());
    entries_.push_back({std::string(text), value});
    return true;
}

void History::Remove(std::size_t index) {
    if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

History History::Parse(std::string_view bytes) {
    History history;
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const std::size_t length = ReadLittle16(bytes, at);
        // Length and remaining bytes are checked before text and value are read. A record takes
        // length + 4 bytes: "ls" with value 0 is 02 00 6C 73 00 00.
        if (length > kHistoryTextMax || at + 2 + length + 2 > bytes.size()) break;
        const std::string_view text = bytes.substr(at + 2, length);
        // A NUL inside a text is no command line: the record is damaged.
        if (text.find('\0') != std::string_view::npos) break;
        // Add refuses a blank text, but reading goes on after it. Of equal records the later one
        // stays.
        history.Add(text, ReadLittle16(bytes, at + 2 + length));
        at += 2 + length + 2;
    }
    return history;
}

std::string History::Serialize() const {
    std::string out;
    for (const HistoryEntry& entry : entries_) {
        // Add admits no text over 261 bytes, so the length fits 16 bits.
        AppendLittle16(out, static_cast<std::uint16_t>(entry.text.size()));
        out += entry.text;
        AppendLittle16(out, entry.value);
    }
    return out;
}

std::string HistoryPath() { return frame::CompanionPath("._C_"); }

History LoadHistory() {
    std::string bytes;
    if (!platform::ReadRegularFile(HistoryPath(), bytes, kFileMax)) return {};
    return History::Parse(bytes);
}

bool SaveHistory(const History& history) { return platform::WriteFileAtomic(HistoryPath(), history.Serialize()) == 0; }

void AddToHistory(const std::string& line) {
    if (line.find_first_not_of(' ') == std::string::npos) return;
    History history = LoadHistory();
    if (history.Add(line)) (void)SaveHistory(history);
    // Done even when Add refused the line for its length, so the next recall starts from the
    // newest entry. A blank line returned earlier and leaves the recall as it is.
    gRecalling = false;
}

std::optional<std::string> SelectFromHistory(bool edit) {
    History history = LoadHistory();
    if (history.Empty()) return std::nullopt;
    bool changed = false;
    const std::optional<std::size_t> chosen = RunList(history, changed);
    std::optional<std::string> result;
    if (chosen) {
        // Copied, because Add below may erase or shift the entry it came from.
        std::string text = history.Entries()[*chosen].text;
        if (edit) {
            const screen::ScreenState& s = screen::Screen();
            input::InsertOn();
            const int key = input::InputBoxCompact(text, "Command :", 1, s.screenRows, s.screenCols, kCommandInputMax, 0);
            // The edited text stays in the history however the edit ends; an emptied one is no
            // command and is neither kept nor returned.
            if (history.Add(text)) {
                changed = true;
                if (key == input::RETURN) result = text;
            }
        } else {
            // Choosing a line counts as using it: Add moves it to the newest place, so the file is
            // saved even without a deletion.
            history.Add(text);
            changed = true;
            result = text;
        }
    }
    // Also reached after Esc, so deletions made in the window are kept.
    if (changed) (void)SaveHistory(history);
    return result;
}

void RecallHistory(int direction, std::string& commandLine) {
    const History history = LoadHistory();
    const auto& entries = history.Entries();
    if (entries.empty()) return;
    // With three entries the position starts at 3; going back gives 2, the newest, then 1, and
    // going forward twice gives 2 and then 3, the empty line. A line that differs from the last
    // recalled text starts again at 3.
    if (!gRecalling || commandLine != gRecalled) {
        gRecallIndex = entries.size();
        gRecalling = true;
    }
    if (direction < 0) {
        if (gRecallIndex > 0) --gRecallIndex;
    } else if (gRecallIndex < entries.size()) {
        ++gRecallIndex;
    }
    gRecalled = gRecallIndex < entries.size() ? entries[gRecallIndex].text : std::string();
    commandLine = gRecalled;
}

}  // namespace exec
