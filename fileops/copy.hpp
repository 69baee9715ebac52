// The copy engine: copying the files a source names (one file, or the files of a directory that a
// mask matches) to a target file or directory, with the overwrite question, the free-space check,
// the progress window and the copy of times, attributes and extended attributes; and the state
// that a whole multi-file operation shares (the remembered answer, the extended-attribute switch,
// the stop request, the progress window).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {
struct TextWindow;
}

namespace fileops {

// Flags of CopyFiles.
using CopyFlags = unsigned;
inline constexpr CopyFlags kCopyToDirectory = 0x01;           // destination is a directory
inline constexpr CopyFlags kCopyKeepProgressWindow = 0x04;    // more files follow
inline constexpr CopyFlags kCopyQuiet = 0x20;                 // no progress window at all
inline constexpr CopyFlags kCopyContinueWording = 0x40;       // "Continue execution ?" question
inline constexpr CopyFlags kCopyUseRememberedAnswer = 0x80;   // start from and store RememberedAnswer
// The source is one literal name (from the selection, a walk or the entry under the cursor), never
// a mask, whatever characters it holds.
inline constexpr CopyFlags kCopyLiteralSource = 0x100;
// The caller has asked the overwrite question already and the answer was Yes: start with it.
inline constexpr CopyFlags kCopyOverwriteConfirmed = 0x200;
// The source is deleted once it is copied (a move): each copy and its name are on the disk before
// the copy counts as done, so that a crash cannot leave an empty target with the source gone.
inline constexpr CopyFlags kCopyLasting = 0x400;

enum class CopyResult : int {
    CopyOk = 0,
    CopySourceError = 1,
    CopyTargetError = 2,
    CopyWriteError = 3,
    CopySameFile = 4,
    CopyReadError = 5,
    CopyPathError = 6,
    CopyDiskFull = 7,
    CopyCancelled = 8,
    AnswerSkip = 4096,
    AnswerCancel = 4098,
    AnswerNo = 4099,
};

enum class ConfirmAnswer : unsigned {
    AnswerNone = 0,
    AnswerSkip = 4096,
    AnswerAll = 4097,
    AnswerCancel = 4098,
    AnswerNo = 4099,
    AnswerYes = 4100,
};

// The button row of every overwrite question.
inline constexpr std::string_view kConfirmButtons = "   < ^Skip >   < ^All >   < ^Cancel >   <^Yes >   < ^No   >";

// Option numbers of the settings this engine reads.
inline constexpr int kOptionConfirmOverwrite = 5;
inline constexpr int kOptionCopyEas = 9;
inline constexpr int kOptionConvertNames = 10;
inline constexpr int kOptionOverwriteReadOnly = 16;
inline constexpr int kOptionCopyAttributes = 17;

// Block size of the progress bar and of the " Cancel operation ? " check.
inline constexpr std::uint64_t kCopyBlock = 61440;

// Copies what source names to destination. The selection runner passes 0x185 (into the
// destination directory) or 0x184 (to a formed target path), the tree walk 0x184, a single entry
// 0x102 or 0x103: the 0x100 bit keeps names from lists literal. Results of the last file handled;
// AnswerSkip and AnswerNo mean the file was left as it was (the entry is still to be copied).
// A symbolic link is copied as a link; FIFOs, sockets and devices are refused.
[[nodiscard]] CopyResult CopyFiles(std::string_view source, std::string_view destination, CopyFlags flags);
// Closes the target directory that copies with kCopyKeepProgressWindow keep open for the next
// file; the end of an operation (CloseProgressWindow) does so.
void ReleaseTargetDirectory();

// The overwrite question. Mode 1 asks when the destination exists, mode 2 also when it does not;
// other modes ask nothing. An empty destination stands for an existing one equal to the source.
[[nodiscard]] ConfirmAnswer ConfirmCopy(std::string_view source, std::string_view destination, int mode,
                                        bool continueWording);
// The answer a ChoiceBox letter stands for.
ConfirmAnswer AnswerOfKey(int key);

// True when the file system of target has no more room than bytesNeeded (an existing target's
// size counts as free; equality counts as full).
[[nodiscard]] bool IsDiskFull(std::uint64_t bytesNeeded, std::string_view targetPath);
// The rule of IsDiskFull for known figures: equality counts as full.
constexpr bool NoRoom(std::uint64_t bytesNeeded, std::uint64_t freeBytes, std::uint64_t existingSize) {
    return bytesNeeded >= freeBytes + existingSize;
}

// Shortens the last component of target for a short-name volume, or restores it from the source's
// ".LONGNAME" when copying back; true when target was changed.
bool AdaptNameForTarget(std::string_view source, std::string& target);
// The 8.3 form of a name: base of at most 8 characters, extension of at most 3.
std::string MakeShortName(std::string_view name);

// The shared operation state.
struct OperationState {
    ConfirmAnswer rememberedAnswer = ConfirmAnswer::AnswerNone;
    bool eaCopyEnabled = false;
    bool stopRequested = false;
    screen::TextWindow* progressWindow = nullptr;  // nullptr while closed
    bool progressUsed = false;                     // the window was opened or made current by this call
};
OperationState& Operation();

void SetRememberedAnswer(ConfirmAnswer answer);
ConfirmAnswer GetRememberedAnswer();
void EnableEaCopy();
void DisableEaCopy();
void RequestStop();
void ClearStop();
bool IsStopRequested();
void OpenProgressWindow();
void CloseProgressWindow();
// Shows what the progress window drew since its last push (the bar is pushed at a paced rate);
// callers do so before they ask a question of their own over a kept window.
void FlushProgressWindow();

}  // namespace fileops
