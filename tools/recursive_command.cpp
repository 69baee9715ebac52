// RecursiveCommand: the tree walk of the find and size tools with a captured run per file; the
// file's path is quoted for the shell, so that any name stays one argument.
#include "tools/recursive_command.hpp"

#include <string>

#include "exec/command_run.hpp"
#include "fileops/copy.hpp"
#include "frame/settings.hpp"
#include "frame/startup.hpp"
#include "input/mask.hpp"
#include "platform/file_system.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tools/tree_walk.hpp"

namespace tools {

namespace {

// Runs a command once for every matching file of a directory tree and shows the output in a work
// window. RecursiveCommand opens the window, then passes a CommandWalk to the tree walk, whose
// Visit builds the command line, prints it and runs it before the walk goes on.
constexpr int kOptionHiddenFiles = 18;
constexpr int kWorkStyle = screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear;  // 26

class CommandWalk : public TreeVisitor {
  public:
    CommandWalk(std::string mask, std::string command) : mask_(std::move(mask)), command_(std::move(command)) {}

    bool EnterDirectory(const std::string&) override { return !Cancelled(); }
    // An unreadable directory is passed over without a message, but a cancel is still looked for.
    bool Unreadable(const std::string&, platform::OsError) override { return !Cancelled(); }
    bool Visit(const WalkedEntry& entry) override {
        if (!input::MatchMasks(mask_, entry.name, false)) return !Cancelled();
        const std::string line = command_ + " " + frame::ShellArgument(platform::JoinPath(*entry.path, entry.name));
        // The line goes in as an argument, not as the format, so a "%" in a file name is printed
        // as it is.
        screen::PrintfAtCursor("\n%s", line.c_str());
        exec::RunCaptured(line, false, false);
        return !Cancelled();
    }

  private:
    bool Cancelled() { return cancel_.Cancelled(); }

    std::string mask_;
    std::string command_;
    CancelCheck cancel_{1, true};  // every file runs a command: a look after each
};

}  // namespace

void RecursiveCommand(std::string_view path, std::string_view command) {
    std::string directory;
    std::string mask;
    SplitDirectoryAndMask(path, directory, mask);
    fileops::ClearStop();
    const screen::ScreenState& s = screen::Screen();
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::TextWindow* window = nullptr;
    const std::uint8_t attr = screen::Colour(screen::ColourSlot::normal);
    // Starts as the directory as split, which remains a usable title should FullPath fail without
    // setting it.
    std::string title = directory;
    (void)platform::FullPath(directory, title);
    // Without the window no command is run at all.
    if (screen::OpenWindow(window, 2, 3, s.screenCols - 2, s.screenRows - 3, attr, attr, kWorkStyle, " " + title + " ") != 0)
        return;
    screen::SetWindowCursor(1, 1);
    {
        CommandWalk walk(std::move(mask), std::string(command));
        (void)WalkDirectoryTree(directory, frame::Option(kOptionHiddenFiles) != 0, walk);
    }
    screen::DestroyWindow(window);
    // The work window is gone by now, so the window that was current before is selected again for
    // later output.
    screen::SelectWindow(previous);
}

}  // namespace tools
