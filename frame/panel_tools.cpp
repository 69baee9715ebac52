// The find, text search and directory size commands of the command loop.
#include "frame/panel_tools.hpp"

#include <string>

#include "fileops/copy.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "input/form.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "panels/directory.hpp"
#include "screen/box.hpp"
#include "tools/dir_size.hpp"
#include "tools/find.hpp"
#include "tools/recursive_command.hpp"
#include "viewer/search.hpp"

namespace frame {

namespace {

using panels::FileNode;

constexpr int kSearchPathLength = 260;

// What was last typed into "Search :" of Filefind and "Directory  : " of the recursive text
// search: the next find of this run offers it again.
std::string gLastFindPath;
std::string gLastTextSearchDirectory;

// A directory whose size can be computed: a real one, not "..", not reached through a link.
bool SizedDirectory(const FileNode* node) {
    return panels::IsRealEntry(node) && panels::IsDirectoryNode(node) && !node->entry.isLink;
}

void Redraw(LoopState& loop) {
    DrawPanelList(*loop.panel, FileListLevel());
}

// The field points at the caller's flag, so that variable must live until the form has run. 1
// means case sensitive, the reverse of the shared ignoreCase; callers convert both ways.
input::FormField CaseSensitiveField(std::uint16_t& caseSensitive) {
    return {" Case sensitive ? ", nullptr, &caseSensitive, nullptr, 0, input::FieldKind::Check,
            kHelpTextSearch};
}

}  // namespace

// Asks for a path with a mask and runs the find on it. Leaving the prompt by anything but RETURN
// gives 0 and keeps the text remembered before.
int FileFindCommand(LoopState& loop) {
    std::string searchPath = gLastFindPath;
    const screen::TextWindow* w = loop.panel->window;
    // The prompt stands ten cells in from the window's inner corner: a window with left 40 puts it
    // at column 51, a panel without a window at 11.
    const int col = (w ? w->left + 1 : 1) + 10;
    const int row = (w ? w->top + 1 : 1) + 10;
    input::InsertOn();
    if (input::InputBox(searchPath, "Search :", col, row, 35, 80) != input::RETURN) return 0;
    gLastFindPath = searchPath;
    std::string directory;
    std::string mask;
    tools::SplitSearchPath(searchPath, directory, mask);
    // Set before the find, because the find may run panels of its own over this loop's windows.
    loop.fullRedraw = true;
    return tools::FileFind(directory, mask, nullptr);
}

// The form works on local copies of the text, the directory and both flags. They are written back
// only after RETURN, so leaving the form changes neither the shared search state nor the
// remembered directory.
int TextSearchRecursiveCommand(LoopState& loop) {
    viewer::SharedSearchState& shared = viewer::SharedSearch();
    std::string text = shared.text;
    // The last directory typed, at first the tree of the panel's directory.
    std::string typedDirectory = gLastTextSearchDirectory;
    if (typedDirectory.empty()) {
        typedDirectory = loop.panel->path;
        // The slash marks the whole text as a directory for the split further down: "/usr" is
        // offered as "/usr/", while "/" stays as it is and an empty path becomes "/".
        if (typedDirectory.empty() || typedDirectory.back() != '/') typedDirectory += '/';
    }
    std::uint16_t caseSensitive = shared.ignoreCase ? 0 : 1;
    std::uint16_t showMatch = tools::ShowMatch() ? 1 : 0;
    input::Form form = input::FormAt(15, 10, 40, " Define Textsearch ");
    form.fields.push_back({"Search : ", &text, nullptr, nullptr, static_cast<int>(viewer::kSearchTextMax),
                           input::FieldKind::Text, kHelpTextSearch});
    form.fields.push_back({"Directory  : ", &typedDirectory, nullptr, nullptr, kSearchPathLength,
                           input::FieldKind::Text, kHelpTextSearch});
    form.fields.push_back(CaseSensitiveField(caseSensitive));
    form.fields.push_back({"Show match ?", nullptr, &showMatch, nullptr, 0, input::FieldKind::Check, kHelpTextSearch});
    form.fields.push_back(input::KeysLineField());
    if (input::RunForm(form) != input::RETURN) return 0;
    shared.text = text;
    shared.ignoreCase = caseSensitive == 0;
    tools::ShowMatch() = showMatch != 0;
    gLastTextSearchDirectory = typedDirectory;
    std::string directory;
    std::string mask;
    tools::SplitSearchPath(typedDirectory, directory, mask);
    loop.fullRedraw = true;
    // An empty text is passed as null, the same call that FileFindCommand makes, so the form then
    // finds files by name alone. The pointer refers to a local, which lives until the find
    // returns.
    return tools::FileFind(directory, mask, text.empty() ? nullptr : &text);
}

// Runs one command over the files that match the mask. Leaving the form or giving no command ends
// it before anything runs, and the panels are then not asked to re-read.
void RecursiveCommandDialog(LoopState& loop) {
    std::string mask;
    std::string command;
    input::Form form = input::FormAt(15, 10, 40, " Recursive Commands ");
    form.fields.push_back({"Mask :", &mask, nullptr, nullptr, 100, input::FieldKind::Text, kHelpCommand});
    form.fields.push_back({"Command :", &command, nullptr, nullptr, 100, input::FieldKind::Text, kHelpCommand});
    form.fields.push_back(input::KeysLineField());
    if (input::RunForm(form) != input::RETURN) return;
    // Trimming comes before the test for an empty command, so a command of blanks alone counts as
    // none. An empty mask is passed on as it is.
    input::TrimRight(mask);
    input::TrimRight(command);
    if (command.empty()) return;
    // Only the letters A to Z of the mask are lowered, "*.TXT" to "*.txt"; the command keeps its
    // case.
    for (char& c : mask)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    tools::RecursiveCommand(mask, command);
    // The commands may have changed the files of both panels.
    loop.post = PostAction::Reread;
    loop.placement = 1;
    loop.otherAction = 3;
    loop.fullRedraw = true;
}

// RETURN stores the text and the case even when the text is empty; the result is then false, so
// callers start no search but the shared text is cleared.
bool AskSearchText() {
    viewer::SharedSearchState& shared = viewer::SharedSearch();
    std::string text = shared.text;
    std::uint16_t caseSensitive = shared.ignoreCase ? 0 : 1;
    input::Form form = input::FormAt(15, 10, 50, " Define Textsearch ");
    form.fields.push_back({"Search :", &text, nullptr, nullptr, static_cast<int>(viewer::kSearchTextMax),
                           input::FieldKind::Text, kHelpTextSearch});
    form.fields.push_back(CaseSensitiveField(caseSensitive));
    form.fields.push_back(input::KeysLineField());
    if (input::RunForm(form) != input::RETURN) return false;
    shared.text = text;
    shared.ignoreCase = caseSensitive == 0;
    return !text.empty();
}

void TextSearchCurrent(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    const FileNode* node = p.cursor;
    // Members of an archive are not on disk, and a directory holds no text of its own.
    if (p.archiveType != 0 || !node || panels::IsErrorEntry(node) ||
        (node->entry.attributes & panels::kAttrDirectory))
        return;
    if (!AskSearchText()) return;
    // Taken after the form has returned, so it refers to the text just typed.
    const std::string& text = viewer::SharedSearch().text;
    // Only NotFound brings up the message; the other results pass without one here.
    if (tools::TextSearchFile(std::string(node->entry.name), text, 1) == tools::TextSearchResult::NotFound)
        screen::MessageBox("String '%s' not found ! ", text.c_str());
    loop.fullRedraw = true;
}

void DirectorySizeCommand(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    FileNode* node = p.cursor;
    if (p.archiveType != 0 || !SizedDirectory(node)) return;
    node->entry.size = tools::DirectorySize(std::string(node->entry.name) + "/*.*", true);
    node->marks = panels::kMarkSizeKnown;
    // The totals are counted again only once the size and its mark are stored, and before the
    // redraw shows them.
    panels::Recount(*p.list, p);
    Redraw(loop);
}

void AllDirectorySizesCommand(LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    if (p.archiveType != 0) return;
    for (FileNode* node = *p.list; node; node = node->next) {
        if (!SizedDirectory(node)) continue;
        node->entry.size = tools::DirectorySize(std::string(node->entry.name) + "/*.*", false);
        node->marks = panels::kMarkSizeKnown;
        // The stop is looked at after a directory's size has been stored. Leaving the loop this
        // way still reaches the recount, so the totals agree with the sizes filled in so far.
        if (fileops::IsStopRequested()) break;
    }
    panels::Recount(*p.list, p);
}

}  // namespace frame
