// The single-entry file commands.
#include "fileops/entry_commands.hpp"


#include "fileops/copy.hpp"
#include "fileops/delete.hpp"
#include "fileops/move.hpp"
#include "fileops/paths.hpp"
#include "fileops/selection.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "platform/file_copy.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace fileops {

namespace {

constexpr int kPromptWidth = 40;
constexpr int kPromptLength = 80;
constexpr int kRenameLength = 260;

// "Destination :" with the default destination; true with destination set to a full directory path.
// Left with another key than Enter and Esc, or with a path that was not taken, the destination is
// chosen in the directory tree.
bool AskDestinationPath(std::string_view defaultDestination, std::string& destination) {
    std::string& buffer = DestinationBuffer();
    // With an empty default the buffer keeps the destination used last, which is then offered
    // again.
    if (!defaultDestination.empty()) buffer = defaultDestination;
    // On refusal destination stays unchanged, though the shared buffer may already hold what was
    // typed.
    if (AskDestination(buffer, frame::CurrentPanel()) != 1) return false;
    destination = buffer;
    return true;
}

}  // namespace

std::string& DestinationBuffer() {
    static std::string buffer;
    return buffer;
}

bool MakeDirectoryCommand() {
    std::string path;
    return PromptAndCreatePath(path, "Create path :") == 1;
}

bool RenameCommand(std::string_view name, std::string& newName) {
    newName = name;
    screen::TextWindow* current = screen::CurrentWindow();
    // The prompt sits ten rows below the row after the window's top: top 4 gives row 15. Without a
    // window it is row 11.
    const int row = (current ? current->top + 1 : 1) + 10;
    input::InsertOn();
    const int key = input::FormattedInput(newName, 10, row, 30, kRenameLength, 15, 2,
                                          " Rename File : %-13s\n New Name    : ", std::string(name).c_str());
    // An unchanged name counts as no rename, so RenameFile is not called for it. When this returns
    // false, newName may still hold the typed text.
    if (key != input::RETURN || newName.empty() || newName == name || CheckFileName(newName) != 0) return false;
    return RenameFile(name, newName) == 0;
}

bool DeleteCommand(const EntryToDelete& entry) {
    const std::string name(entry.name);
    if (name == "..") return false;
    // A link to a directory takes the file path: only the link is deleted, never the tree behind
    // it.
    if (!entry.isDirectory || entry.isLink) {
        if (frame::Option(kOptionConfirmDelete) &&
            screen::YesNoBox(1, " Delete ' %s ' ? ", screen::ShortenText(name, 50).c_str()) != 'Y')
            return false;
        return DeleteFileEntry(name, name);
    }
    // A whole tree: "No" stands preselected, so a stray Enter deletes nothing.
    if (screen::YesNoBox(0, " Delete all directories below '%s' ? ", name.c_str()) != 'Y') return false;
    if (frame::Option(kOptionConfirmDeleteSubdirectories) &&
        screen::YesNoBox(0, " ATTENTION, ALL FILES AND DIRECTORIES BELOW '%s' WILL BE DELETED !", name.c_str()) != 'Y')
        return false;
    // False does not mean that nothing happened: after a cancel or an error, part of the tree may
    // be gone.
    return DeleteTree(name, true) == 1;
}

bool CopyFileCommand(std::string_view name, std::string_view defaultDestination, int promptCol,
                     std::string& destination, std::string_view sourceDirectory) {
    // The ".." test stands first, so the parent entry is refused before any prompt opens.
    if (name == ".." || !AskDestinationPath(defaultDestination, destination)) return false;
    std::string newName(name);
    input::InsertOn();
    const int row = screen::Screen().screenRows / 2;
    if (input::InputBox(newName, "New name :", promptCol, row, kPromptWidth, kPromptLength) != input::RETURN ||
        newName.empty())
        return false;
    EnableEaCopy();
    // A stop requested in an earlier operation stays set until it is cleared, so this has to come
    // before the copy.
    ClearStop();
    // The flags lack kCopyToDirectory because the target is already a full path ending in the new
    // name. They also lack kCopyUseRememberedAnswer, so no remembered answer needs resetting here.
    const CopyResult result =
        CopyFiles(sourceDirectory.empty() ? std::string(name) : platform::JoinPath(sourceDirectory, name),
                  platform::JoinPath(destination, newName), 2 | kCopyLiteralSource);
    // Skip and No at the overwrite question give false as well, since nothing was copied.
    return result == CopyResult::CopyOk;
}

bool MoveCommand(std::string_view name, std::uint32_t attributes, std::string_view defaultDestination,
                 std::string& destination) {
    if (name == ".." || !AskDestinationPath(defaultDestination, destination)) return false;
    EnableEaCopy();
    ClearStop();
    // Without this reset, an answer remembered from an earlier operation, such as All, would still
    // be set when this move begins.
    SetRememberedAnswer(ConfirmAnswer::AnswerNone);
    if (MoveFile(name, destination, attributes, 0) != 0) return false;
    // 0 also stands for a move onto itself, which leaves the entry where it is.
    platform::FileStatus status;
    return platform::StatPath(name, status, false) != platform::OsError::NoError;
}

}  // namespace fileops
