// The command history: up to 501 command lines, oldest first, kept in a small binary file beside
// the settings file (records of a 16-bit length, the text and a 16-bit value) and read again
// whenever it is needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exec {

inline constexpr std::size_t kHistoryEntries = 501;
inline constexpr std::size_t kHistoryTextMax = 261;  // bytes of one stored text

struct HistoryEntry {
    std::string text;
    std::uint16_t value = 0;
};

// The list in memory.
class History {
  public:
    // Removes an equal entry (unless it is the only one), drops the oldest at the limit and
    // appends the text; a blank text or one over kHistoryTextMax bytes is not kept. False when it
    // was not.
    bool Add(std::string_view text, std::uint16_t value = 0);
    void Remove(std::size_t index);
    const std::vector<HistoryEntry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

    // The file's records; reading stops at the first damaged or cut record, keeping those before.
    static History Parse(std::string_view bytes);
    std::string Serialize() const;

  private:
    std::vector<HistoryEntry> entries_;
};

// The history file beside the settings file.
std::string HistoryPath();
History LoadHistory();
// Replaces the file in one step; false when it could not be written.
bool SaveHistory(const History& history);

// Loads the history, adds the line and saves it again.
void AddToHistory(const std::string& line);

// The window " Select text ": the chosen line, with edit put into "Command :" for a last change
// first (the edited line goes into the history, also when the edit ends with Esc); nothing for
// Esc, an emptied line or an empty history.
std::optional<std::string> SelectFromHistory(bool edit);

// The command before (-1) or after (+1) the one the command line recalled last, for Ctrl-E and
// Ctrl-X; a new line typed or run starts again from the newest.
void RecallHistory(int direction, std::string& commandLine);

}  // namespace exec
