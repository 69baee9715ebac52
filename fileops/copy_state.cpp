// The overwrite question, the free-space check and the state a multi-file operation shares.
#include <ctime>

#include "fileops/copy.hpp"
#include "fileops/progress.hpp"
#include "platform/console.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace fileops {

namespace {

// AskShort and ConfirmCopy pass the arguments of these formats by position: name, size as a long,
// day, month, year, hour, minute. A field added or moved here must change there too.
constexpr const char* kContinueText = " FILE EXISTS : %-30s %ld %02d.%02d.%02d %02d:%02d\n Continue execution ?";
constexpr const char* kShortText = " Copy File : %-30s %ld %02d.%02d.%02d %02d:%02d ?";
constexpr const char* kLongText =
    " FILE EXISTS !, Copy file ? \n\n Source : %-35s %ld %02d.%02d.%02d %02d:%02d\n Dest.  : %-35s %ld "
    "%02d.%02d.%02d %02d:%02d";

// What the question shows of one file: its name, size, date (year - 1900) and time.
struct Shown {
    std::string name;
    long size = 0;
    std::tm when{};
};

// Fills shown from a single query, with the time in local time. On failure shown keeps its
// defaults, an empty name and size 0.
bool Look(std::string_view path, Shown& shown) {
    platform::FindEntry entry;
    if (platform::QueryPathInfo(path, entry, platform::kFindDefault) != platform::OsError::NoError) return false;
    shown.name = entry.name;
    shown.size = static_cast<long>(entry.size);
    const std::time_t seconds = entry.modified.tv_sec;
    localtime_r(&seconds, &shown.when);
    return true;
}

void Beep() {
    platform::ActiveConsole().Beep(2000, 165);
}

// Serves both kContinueText and kShortText, which take the same seven arguments in the same order.
// tm_mon counts from 0, hence the + 1.
int AskShort(const char* text, const Shown& f) {
    return screen::ChoiceBox(kConfirmButtons, text, f.name.c_str(), f.size, f.when.tm_mday, f.when.tm_mon + 1,
                             f.when.tm_year, f.when.tm_hour, f.when.tm_min);
}

}  // namespace

// Matches upper-case letters only. Whatever has no case of its own ends as AnswerCancel, so an
// unexpected key never leads to an overwrite.
ConfirmAnswer AnswerOfKey(int key) {
    switch (key) {
        case 'S':
            return ConfirmAnswer::AnswerSkip;
        case 'A':
            return ConfirmAnswer::AnswerAll;
        case 'N':
            return ConfirmAnswer::AnswerNo;
        case 'Y':
        case 'J':
            return ConfirmAnswer::AnswerYes;
        default:
            return ConfirmAnswer::AnswerCancel;
    }
}

ConfirmAnswer ConfirmCopy(std::string_view source, std::string_view destination, int mode, bool continueWording) {
    if (mode != 1 && mode != 2) return ConfirmAnswer::AnswerNone;
    // Mode 1 asks about an existing destination only: one look at it settles most calls.
    platform::FileStatus probe;
    // An empty destination skips this probe because it stands for an existing file.
    if (mode == 1 && !destination.empty() &&
        platform::StatPath(destination, probe, false) != platform::OsError::NoError)
        return ConfirmAnswer::AnswerNone;
    Shown src;
    Shown dst;
    const bool sourceExists = Look(source, src);
    bool destinationExists = true;
    if (destination.empty()) {
        dst = src;
    } else {
        destinationExists = Look(destination, dst);
    }
    const char* shortText = continueWording ? kContinueText : kShortText;
    int key = 0;
    // Both files found: the question shows both, or only the source in the continue wording.
    // Destination alone: it is shown by itself. Otherwise only mode 2 still asks, about the source
    // and without a beep.
    if (destinationExists && sourceExists) {
        Beep();
        if (continueWording) {
            key = AskShort(kContinueText, src);
        } else {
            // %-35s pads a short text but does not cut a long one, so the path is shortened to the
            // column width first.
            const std::string shownDestination = screen::ShortenText(destination.empty() ? source : destination, 35);
            key = screen::ChoiceBox(kConfirmButtons, kLongText, src.name.c_str(), src.size, src.when.tm_mday,
                                    src.when.tm_mon + 1, src.when.tm_year, src.when.tm_hour, src.when.tm_min,
                                    shownDestination.c_str(), dst.size, dst.when.tm_mday, dst.when.tm_mon + 1,
                                    dst.when.tm_year, dst.when.tm_hour, dst.when.tm_min);
        }
    } else if (destinationExists) {
        Beep();
        key = AskShort(shortText, dst);
    } else if (mode == 2) {
        key = AskShort(shortText, src);
    } else {
        // Mode 1 gets here when the destination passed the probe but Look could not read it, for
        // instance because it was removed in between.
        return ConfirmAnswer::AnswerNone;
    }
    return AnswerOfKey(key);
}

bool IsDiskFull(std::uint64_t bytesNeeded, std::string_view targetPath) {
    std::uint64_t freeBytes = 0;
    bool known = false;
    // When the free space can't be found out, the answer is "not full", so the check alone does
    // not block a copy.
    if (platform::FreeSpace(targetPath, freeBytes, known) != platform::OsError::NoError || !known) return false;
    platform::FileStatus existing;
    const bool exists = platform::StatPath(targetPath, existing, true) == platform::OsError::NoError &&
                        existing.type == platform::EntryType::File;
    // Only a regular file's size is added to the free space. With 600 bytes free and an existing
    // file of 400, 999 bytes fit, while 1000 count as full.
    return NoRoom(bytesNeeded, freeBytes, exists ? existing.size : 0);
}

OperationState& Operation() {
    // Built on the first call and kept until the program ends, so every caller works on the same
    // state.
    static OperationState state;
    return state;
}

// These setters change one field and nothing resets it by itself: a command has to set the values
// it relies on before it starts.
void SetRememberedAnswer(ConfirmAnswer answer) { Operation().rememberedAnswer = answer; }
ConfirmAnswer GetRememberedAnswer() { return Operation().rememberedAnswer; }
void EnableEaCopy() { Operation().eaCopyEnabled = true; }
void DisableEaCopy() { Operation().eaCopyEnabled = false; }
void RequestStop() { Operation().stopRequested = true; }
void ClearStop() { Operation().stopRequested = false; }
bool IsStopRequested() { return Operation().stopRequested; }

void OpenProgressWindow() {
    OperationState& op = Operation();
    if (op.progressWindow) {
        screen::SelectWindow(op.progressWindow);
        return;
    }
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::infoWindow);
    screen::TextWindow* window = nullptr;
    // The pointer is stored only on success. After a failure it stays nullptr and the next call
    // tries again.
    if (screen::OpenWindow(window, 5, 15, 70, 6, attr, attr, 26) == 0) op.progressWindow = window;
}

void CloseProgressWindow() {
    // Comes before the window test because a target directory can be kept open while no window
    // exists.
    ReleaseTargetDirectory();
    OperationState& op = Operation();
    if (!op.progressWindow) return;
    // The drawing bookkeeping has to drop the window while the pointer is still valid, thus before
    // it is destroyed.
    ForgetDrawn(op.progressWindow);
    screen::DestroyWindow(op.progressWindow);
    op.progressWindow = nullptr;
}

}  // namespace fileops
