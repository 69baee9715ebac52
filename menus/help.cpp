// The help viewer. The help file is read line by line each time a topic is shown, so that the
// program holds no help text and a help file edited meanwhile shows at once.
#include "menus/help.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "input/keys.hpp"
#include "platform/file_system.hpp"
#include "platform/regular_file.hpp"
#include "platform/text.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace menus {

namespace {

struct HelpState {
    std::string file;
    bool showing = false;
    int savedTopic = 0;  // kept by PushHelpTopic for PopHelpTopic
};

HelpState& Help() {
    static HelpState state;
    return state;
}

// Marks help as showing for the life of the viewer.
class ShowingGuard {
public:
    ShowingGuard() { Help().showing = true; }
    ~ShowingGuard() { Help().showing = false; }
    ShowingGuard(const ShowingGuard&) = delete;
    ShowingGuard& operator=(const ShowingGuard&) = delete;
};

constexpr int kWorkStyle = screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear;  // 26
constexpr const char* kPrompt = "Press any key !";

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Drops a character cut in two at the end of the text.
void DropCutCharacter(std::string& text) {
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start == 0) return;
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t need = platform::Utf8SequenceLength(lead);
    if (need > text.size() - (start - 1)) text.resize(start - 1);
}

}  // namespace

void SetHelpFile(std::string path) { Help().file = std::move(path); }
const std::string& HelpFile() { return Help().file; }
bool InHelp() { return Help().showing; }

HelpHeader ParseHelpHeader(std::string_view line) {
    HelpHeader header;
    std::size_t pos = 0;
    while (pos < line.size() && Blank(line[pos])) ++pos;
    if (pos == line.size() || line[pos] != '>') return header;
    header.isHeader = true;
    ++pos;
    while (pos < line.size() && Blank(line[pos])) ++pos;
    int number = 0;
    int digits = 0;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos, ++digits) {
        if (digits == 9) return header;  // no topic has a number that long
        number = number * 10 + (line[pos] - '0');
    }
    if (digits > 0) header.topic = number;
    return header;
}

bool ReadHelpLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer) return false;
    using Traits = std::char_traits<char>;
    Traits::int_type c = buffer->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) return false;
    bool cut = false;
    for (; !Traits::eq_int_type(c, Traits::eof()) && c != '\n'; c = buffer->sbumpc()) {
        if (line.size() < kHelpLineMax) {
            line.push_back(Traits::to_char_type(c));
        } else {
            cut = true;
        }
    }
    if (cut) {
        DropCutCharacter(line);
    } else if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

std::string ExpandTabs(std::string_view line) {
    if (line.find('\t') == std::string_view::npos) return std::string(line);
    std::string out;
    int column = 0;
    for (std::size_t pos = 0; pos < line.size();) {
        if (line[pos] == '\t') {
            ++pos;
            do {
                out.push_back(' ');
            } while (++column % 8 != 0);
            continue;
        }
        const std::size_t start = pos;
        platform::DecodeUtf8(line, pos);
        out.append(line.substr(start, pos - start));
        ++column;
    }
    return out;
}

void ShowHelpText(std::istream& in, int topic) {
    if (Help().showing) return;
    ShowingGuard guard;
    const screen::ScreenState& s = screen::Screen();
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::normal);
    screen::TextWindow* window = nullptr;
    if (screen::OpenWindow(window, 2, 3, s.screenCols - 2, s.screenRows - 3, attr, attr, kWorkStyle,
                           screen::FormatText("HELP %d", topic)) != 0) {
        return;
    }
    // Lines go on rows 1 .. height - 3; the one that would reach the last row waits for a key.
    const int lastRow = std::max(window->height - 2, 2);
    const int fieldWidth = window->width - 3;
    int row = 1;
    bool escaped = false;
    ForEachTopicLine(in, topic, [&](std::string_view line) {
        if (row >= lastRow) {
            if (screen::KeyPrompt(1, "%s", kPrompt) == input::ESC) {
                escaped = true;
                return false;
            }
            screen::ClearWindow();
            row = 1;
        }
        screen::WriteField(ExpandTabs(line), 1, row++, fieldWidth, screen::kFieldPad);
        return true;
    });
    if (!escaped) screen::KeyPrompt(1, "%s", kPrompt);
    screen::DestroyWindow(window);
}

void ShowHelp(int topic) {
    if (Help().showing) return;
    const std::string& path = Help().file;
    platform::FindEntry info;
    const platform::OsError found =
        path.empty() ? platform::OsError::FileNotFound : platform::QueryPathInfo(path, info, platform::kFindDefault);
    const bool missing = found == platform::OsError::FileNotFound || found == platform::OsError::PathNotFound;
    std::string text;
    int error = 0;
    if (found == platform::OsError::NoError && info.type == platform::EntryType::File) {
        // ENOENT: it went away or is no regular file any more, which reads as missing.
        if (!platform::ReadRegularFile(path, text) && errno != ENOENT) error = errno != 0 ? errno : EACCES;
    } else if (found == platform::OsError::NoError && info.type == platform::EntryType::Directory) {
        error = EISDIR;
    } else if (!missing && found != platform::OsError::NoError) {
        error = EACCES;
    }
    if (error != 0) {
        ShowingGuard guard;
        screen::MessageBox("The help file\n%s\ncannot be read: %s", path.c_str(), std::strerror(error));
        return;
    }
    // A missing help file, or one that is no file at all (reading a FIFO would block), shows the
    // topic's window empty.
    std::istringstream in(std::move(text));
    ShowHelpText(in, topic);
}

void PushHelpTopic(int topic) {
    screen::TextWindow* w = screen::CurrentWindow();
    if (!w) return;
    Help().savedTopic = w->helpContext;
    w->helpContext = topic;
}

void PopHelpTopic() {
    screen::TextWindow* w = screen::CurrentWindow();
    if (w) w->helpContext = Help().savedTopic;
}

}  // namespace menus
