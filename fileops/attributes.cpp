// The attribute dialog. Each pass looks the file up again, shows its time, date and attributes and
// reads one key; a toggle or a confirmed new time is written at once, and only that: the other
// attributes and the exact modification time stay as the file has them.
#include "fileops/attributes.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "panels/display.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"

namespace fileops {

namespace {

using platform::OsError;

constexpr const char* kDialogText =
    " File : %-12s\n Time : %-8s\n Date : %-9s\n Attr :      \n \n Change: ^Time ^Archive ^Read only ^Hidden ^System";
constexpr std::string_view kChangeLine = " Change: Time Archive Read only Hidden System";
constexpr int kChangeRow = 6;
constexpr int kValueCol = 9;      // where the time and date texts start
constexpr int kValueColumns = 12;  // their field and their length limit

struct HotLabel {
    std::string_view label;
    int key;
};
constexpr HotLabel kHotLabels[] = {
    {"Time", 'T'}, {"Archive", 'A'}, {"Read only", 'R'}, {"Hidden", 'H'}, {"System", 'S'}};

// A packed last-write date and time as the dialog shows and takes them.
struct CivilTime {
    int hour = 0;
    int minute = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    bool operator==(const CivilTime&) const = default;
};

CivilTime FromPacked(std::uint16_t date, std::uint16_t time) {
    return {time >> 11, (time >> 5) & 0x3F, date & 0x1F, (date >> 5) & 0x0F, (date >> 9) + 1980};
}

std::string TimeText(const CivilTime& t) {
    return screen::FormatText("%02d:%02d", t.hour, t.minute);
}

std::string DateText(const CivilTime& t) {
    return screen::FormatText("%02d.%02d.%4d", t.day, t.month, t.year);
}

int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "hh:mm"; false for anything that is no time of day.
bool ParseTime(const std::string& text, CivilTime& t) {
    int hour = -1;
    int minute = -1;
    if (std::sscanf(text.c_str(), "%2d:%2d", &hour, &minute) != 2) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
    t.hour = hour;
    t.minute = minute;
    return true;
}

// "dd.mm.yyyy" within the years a packed date holds (1980-2107); false for an impossible date.
bool ParseDate(const std::string& text, CivilTime& t) {
    int day = 0;
    int month = 0;
    int year = 0;
    if (std::sscanf(text.c_str(), "%2d.%2d.%4d", &day, &month, &year) != 3) return false;
    if (year < 1980 || year > 2107 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(month, year)) return false;
    t.day = day;
    t.month = month;
    t.year = year;
    return true;
}

// The hot labels of the "Change:" line give their letters when clicked.
std::vector<screen::MouseArea> ChangeAreas(const screen::TextWindow& window) {
    std::vector<screen::MouseArea> areas;
    const std::uint8_t row = input::MouseAreaRow(window.top + kChangeRow);
    for (const HotLabel& hot : kHotLabels) {
        const int first = window.left + 1 + static_cast<int>(kChangeLine.find(hot.label));
        const int last = first + static_cast<int>(hot.label.size()) - 1;
        areas.push_back({input::MouseAreaCol(first), row, input::MouseAreaCol(last), row, hot.key, 0,
                         screen::kMouseAreaPlain});
    }
    areas.push_back(screen::kMouseAreaEnd);
    return areas;
}

void ShowLine(const screen::TextWindow& window, int row, const std::string& text) {
    screen::WriteField(text, 1, row, window.width - 3, screen::kFieldPad);
}

void ShowValues(const screen::TextWindow& window, const platform::FindEntry& info) {
    const CivilTime t = FromPacked(info.date, info.time);
    ShowLine(window, 2, screen::FormatText(" Time : %-8s", TimeText(t).c_str()));
    ShowLine(window, 3, screen::FormatText(" Date : %-9s", DateText(t).c_str()));
    ShowLine(window, 4, screen::FormatText(" Attr : %s", panels::AttributeLetters(info.attributes).c_str()));
}

// Edits text in place on a row of the dialog; true when it was confirmed with RETURN.
bool EditValue(int row, std::string& text) {
    int position = 0;
    return input::EditLine(kValueCol, row, text, kValueColumns - 1, kValueColumns, input::kEditStartAfterText,
                           &position, {}, nullptr) == input::RETURN;
}

// The time editor: a new time, then a new date; only when both are confirmed and valid, and differ
// from the shown ones, is the file given the new last-write time (seconds 0). True when written.
bool EditTime(const std::string& path, const platform::FindEntry& info) {
    const CivilTime old = FromPacked(info.date, info.time);
    CivilTime typed = old;
    std::string timeText = TimeText(old);
    std::string dateText = DateText(old);
    input::InsertOn();
    const bool timeConfirmed = EditValue(2, timeText);
    const bool timeValid = timeConfirmed && ParseTime(timeText, typed);
    const bool dateConfirmed = timeValid && EditValue(3, dateText);
    input::InsertOff();
    if (timeConfirmed && !timeValid) {
        screen::MessageBox("Invalid time %s ", timeText.c_str());
        return false;
    }
    if (!dateConfirmed) return false;
    if (!ParseDate(dateText, typed)) {
        screen::MessageBox("Invalid date %s ", dateText.c_str());
        return false;
    }
    if (typed == old) return false;
    const platform::PackedDateTime packed{
        static_cast<std::uint16_t>(((typed.year - 1980) << 9) | (typed.month << 5) | typed.day),
        static_cast<std::uint16_t>((typed.hour << 11) | (typed.minute << 5))};
    const timespec modified{platform::UnpackDateTime(packed), 0};
    const OsError rc = platform::SetModifiedTime(path, modified);
    if (rc != OsError::NoError) {
        screen::MessageBox("DosSetPathInfo Fehler %d", static_cast<int>(rc));
        return false;
    }
    return true;
}

// writeBits: the write permissions the file had when the dialog opened, which clearing read-only
// gives back, so that pressing R twice leaves the file as it was.
bool ToggleAttribute(const std::string& path, const platform::FindEntry& info, std::uint32_t bit,
                     std::uint32_t writeBits) {
    const OsError rc = platform::SetFileAttributes(path, info.attributes ^ bit, writeBits);
    if (rc != OsError::NoError) {
        screen::MessageBox("DosSetPathInfo Fehler %d", static_cast<int>(rc));
        return false;
    }
    return true;
}

int UpperKey(int key) {
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

}  // namespace

bool EditAttributes(const std::string& path, std::uint32_t attributes) {
    const bool directory = (attributes & platform::kAttrDirectory) != 0;
    if (!directory && platform::TestReadWriteAccess(path) != OsError::NoError)
        screen::MessageBox("File open error %s \n", path.c_str());
    const std::string shown = screen::ShortenText(path, std::max(12, screen::Screen().screenCols - 14));
    screen::TextWindow* window = nullptr;
    screen::InfoBox(window, kDialogText, shown.c_str(), "", "");
    if (!window) return false;
    window->helpContext = kHelpAttributes;
    ShowLine(*window, 1, screen::FormatText(" File : %-12s", shown.c_str()));  // a "^" in a name is no hotkey
    std::vector<screen::MouseArea> areas = ChangeAreas(*window);
    const input::MouseAreaGuard guard(areas.data());
    platform::FindEntry info;  // what the last successful look-up found
    bool known = false;
    std::uint32_t writeBits = 0;
    bool written = false;
    for (;;) {
        screen::SelectWindow(window);
        platform::FindEntry fresh;
        const OsError rc = platform::QueryPathInfo(path, fresh);
        if (rc == OsError::NoError) {
            if (!known) writeBits = fresh.mode & 0222;
            info = fresh;
            known = true;
        } else {
            screen::MessageBox("DosQueryPathInfo Fehler %d", static_cast<int>(rc));
            screen::SelectWindow(window);
        }
        if (known) ShowValues(*window, info);
        const int key = UpperKey(input::ReadKey());
        if (key == input::RETURN || key == input::ESC) break;
        if (!known) continue;
        switch (key) {
            case 'A': written |= ToggleAttribute(path, info, platform::kAttrArchive, writeBits); break;
            case 'R': written |= ToggleAttribute(path, info, platform::kAttrReadOnly, writeBits); break;
            case 'H': written |= ToggleAttribute(path, info, platform::kAttrHidden, writeBits); break;
            case 'S': written |= ToggleAttribute(path, info, platform::kAttrSystem, writeBits); break;
            case 'T':
                if (!directory) written |= EditTime(path, info);
                break;
            default: break;
        }
    }
    screen::CloseInfoBox(window);
    return written;
}

}  // namespace fileops
