// Drive Information and drive selection over the drive map of the platform layer. Both visit
// drives by selecting them, which changes the process's current directory; the information
// window changes back afterwards.
#include "panels/drive_window.hpp"

#include <array>
#include <string>

#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "panels/format_count.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace panels {

namespace {

using platform::OsError;
using screen::ColourSlot;

constexpr int kDriveCount = 26;
constexpr int kInfoStyle = screen::kStyleDouble | screen::kStyleClear;
constexpr int kMessageStyle = screen::kStyleBlock | screen::kStyleShadow | screen::kStyleClear;  // 28
// Twenty-six letters at every second column put "A" at column 2 and "Z" at column 52, so 53
// columns leave a blank at both ends.
constexpr int kLetterRowWidth = 53;

// A key, skipping the pseudo keys of a Ctrl/Alt change and of idling.
int ReadAnswerKey() {
    for (;;) {
        const int key = input::ReadKey();
        if (key != input::KEY_SHIFT_CHANGE && key != input::KEY_IDLE) return key;
    }
}

// Bytes of units x sectors x bytes per sector as "%-18.0f" prints them, then compacted.
std::string CompactBytes(std::uint32_t units, const platform::FileSystemInfo& info) {
    // The cast comes first so that the whole product is computed as a double, since a drive's byte
    // count can exceed 32 bits.
    const double bytes = static_cast<double>(units) * info.sectorsPerUnit * info.bytesPerSector;
    // The format is left-aligned, so the digits come first and the padding blanks are cut off by
    // FormatCountDigits. With a width of 8, 16777216 would need 10 characters grouped and becomes
    // "16.7 MB", while 999999 fits as "999.999".
    return FormatCountDigits(screen::FormatText("%-18.0f", bytes), 8);
}

// The information line of one drive, or "" when its queries fail. Leaves the drive current.
std::string DriveLine(int driveNumber) {
    platform::FileSystemInfo info;
    // A drive that fails here is left out before it is ever selected.
    if (platform::QueryFileSystem(driveNumber, info) != OsError::NoError) return {};
    std::string label;
    // The result is not checked: a failed label query does not drop the drive from the listing.
    platform::QueryVolumeLabel(driveNumber, label);
    std::string current;
    // CurrentDirectory takes no drive, so the drive has to be selected first. If that fails, the
    // directory stays empty and the line is still built.
    if (platform::SelectDrive(driveNumber) == OsError::NoError) current = platform::CurrentDirectory();
    const int nameLength = screen::TextLength(info.typeName);
    // A type name outside 1 to 19 characters also gives the empty line that the caller skips, but
    // by now the drive may already have been selected.
    if (nameLength < 1 || nameLength > 19) return {};
    return screen::FormatText(
        "[%c:],%c,%5s,%3s,'%10s',F %8s,T %8s,[%s]\n", platform::DriveLetter(driveNumber), info.attachType,
        info.typeName.c_str(), info.attachData.c_str(), label.c_str(),
        CompactBytes(info.freeUnits, info).c_str(), CompactBytes(info.totalUnits, info).c_str(),
        screen::ShortenText(current, 20).c_str());
}

// Makes the drive of the letter current at its own current directory.
bool ChangeToDrive(char letter) {
    if (platform::SelectDrive(platform::DriveNumber(letter)) == OsError::NoError) return true;
    screen::MessageBox("Drive not ready");
    return false;
}

}  // namespace

bool DriveExists(int driveNumber) {
    // The range test comes first, so the platform layer is asked only about drives 1 to 26.
    return driveNumber >= 1 && driveNumber <= kDriveCount && platform::DriveExists(driveNumber);
}

void ShowDriveInformation() {
    const screen::ScreenState& s = screen::Screen();
    screen::TextWindow* handle = nullptr;
    if (screen::OpenWindow(handle, 1, 1, s.screenCols, s.screenRows, screen::Colour(ColourSlot::mainWindow),
                           screen::Colour(ColourSlot::mainWindowFrame), kInfoStyle,
                           " Drive Information ") != 0) {
        return;
    }
    // Must be read before the loop, because DriveLine changes the current drive as it goes.
    const std::string saved = platform::CurrentDirectory();
    screen::SetWindowCursor(1, 1);
    for (int drive = 1; drive <= kDriveCount; ++drive) {
        if (!DriveExists(drive)) continue;
        const std::string line = DriveLine(drive);
        // The line goes through "%s" because labels and directory names may contain a percent
        // sign. It brings its own line end, so the next drive starts on a new row.
        if (!line.empty()) screen::PrintfAtCursor("%s", line.c_str());
    }
    if (!saved.empty()) (void)platform::SetCurrentDirectory(saved);
    screen::PrintfAtCursor("Press any key !");
    ReadAnswerKey();
    screen::DestroyWindow(handle);
}

int ChooseDrive() {
    const std::string blanks(kLetterRowWidth, ' ');
    const screen::BoxPlace place = screen::PlaceBox(blanks, 2);
    const std::uint8_t colour = screen::Colour(ColourSlot::messageWindow);
    screen::TextWindow* handle = nullptr;
    if (screen::OpenWindow(handle, place.col, place.row, place.width, place.height, colour, colour,
                           kMessageStyle) != 0) {
        return 0;
    }
    const screen::TextWindow& w = *handle;
    screen::WriteField(blanks, 1, 1, kLetterRowWidth - 1, 0);
    std::array<screen::MouseArea, kDriveCount + 1> areas{};
    const std::uint8_t row = input::MouseAreaRow(w.top + 1);
    for (int drive = 1; drive <= kDriveCount; ++drive) {
        const char letter = static_cast<char>('A' + drive - 1);
        // Drive 1 lands on column 2, drive 3 on column 6.
        const int col = 2 * drive;
        const bool exists = DriveExists(drive);
        if (exists) screen::WriteField(std::string(1, letter), col, 1, 0, 0);
        const std::uint8_t screenCol = input::MouseAreaCol(w.left + col);
        // Missing drives get an entry too, but a disabled one, so that index drive - 1 holds for
        // all 26 and the end mark has a fixed place.
        areas[drive - 1] = {screenCol,
                            row,
                            screenCol,
                            row,
                            letter,
                            0,
                            exists ? screen::kMouseAreaPlain : screen::kMouseAreaDisabled};
    }
    areas[kDriveCount] = screen::kMouseAreaEnd;
    // The guard is given a pointer into areas, which is declared earlier and therefore outlives
    // it.
    input::MouseAreaGuard guard(areas.data());
    int chosen = 0;
    for (;;) {
        int key = input::ReadKey();
        if (key == input::ESC) break;
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        if (key >= 'A' && key <= 'Z') {
            // Any letter ends the loop after one attempt, even for a drive not shown in the row;
            // if the change fails, chosen stays 0. Other keys are ignored.
            if (ChangeToDrive(static_cast<char>(key))) chosen = key;
            break;
        }
    }
    screen::DestroyWindow(handle);
    return chosen;
}

}  // namespace panels
