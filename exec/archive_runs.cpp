// Archiver command lines from the definitions, with every name quoted for the shell and escaped
// for the archiver, run in the current window; members unpacked into private directories.
#include "exec/archive_runs.hpp"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "archive/archive_type.hpp"
#include "archive/member_name.hpp"
#include "exec/command_run.hpp"
#include "exec/command_text.hpp"
#include "fileops/entry_commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/panel_tools.hpp"
#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "panels/directory.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/private_directory.hpp"
#include "platform/shadow_copy.hpp"
#include "screen/box.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"
#include "tools/find.hpp"
#include "tools/print.hpp"
#include "viewer/search.hpp"
#include "viewer/viewer.hpp"

namespace exec {

namespace {

constexpr const char* kUnsafeMember = " Unsafe member name '%s' ! ";
constexpr const char* kExtractError = "Error extracting file %s ";
constexpr const char* kCannotUpdate = " Cannot update %s : %s ";
constexpr const char* kArchiverFailed = " Archiver error %d : %s unchanged ";
constexpr const char* kArchiverFailedOn = " Archiver error %d with %s : %s unchanged ";
constexpr const char* kChangedMeanwhile = " %s changed while the archiver ran : left unchanged ";
constexpr const char* kEditKept = " The edited file stays in %s ";

// A member name as the archiver reads it: ZIP tools take wildcards in names, so those are escaped.
std::string ForArchiver(int type, std::string_view name) {
    if (type != archive::kZipArchive) return std::string(name);
    std::string out;
    for (char c : name) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Loads the definitions for the archive; false (after the message) when they have no such run.
bool RunDefined(const std::string& archive, std::size_t program, std::size_t option) {
    if (archive::ArchiveType(archive) == archive::kNotArchive) return false;
    archive::LoadArchiverDefinitions(archive);
    const archive::ArchiverDefinitions& d = archive::Definitions();
    if (d.count <= std::max(program, option) || d.refused[program] || d.refused[option] || d.entries[program].empty()) {
        screen::MessageBox("No archiver defined for %s ", archive.c_str());
        return false;
    }
    return true;
}

// The command line of a defined run on the archive file at path (its type that of archive).
std::string CommandLine(const std::string& archive, const std::string& path, std::size_t program, std::size_t option,
                        std::string_view argument) {
    const archive::ArchiverDefinitions& d = archive::Definitions();
    std::string command = d.entries[program];
    if (!d.entries[option].empty()) command += " " + d.entries[option];
    command += " " + QuoteForPlace(path, QuotePlace::Outside);
    // Files to add are names on disk, which zip takes as they are; members are matched as patterns.
    if (!argument.empty()) {
        const std::string name = option == archive::kAddOption ? std::string(argument)
                                                               : ForArchiver(archive::ArchiveType(archive), argument);
        command += " " + QuoteForPlace(name, QuotePlace::Outside);
    }
    return command;
}

// Runs an archiver in a directory with its output in the current window; the current directory
// is the old one again afterwards. The archiver's exit status.
int RunIn(const std::string& directory, const std::string& command) {
    const std::string saved = SaveCurrentDirectory();
    if (!directory.empty()) (void)platform::SetCurrentDirectory(directory);
    const int status = RunCaptured(command, true, false);
    RestoreCurrentDirectory(saved);
    return status;
}

// Esc typed while the last run went (given its time to be a key) and "Y" to the question.
bool CancelRequested() { return input::TakeEscape(true) && screen::YesNoBox(1, " Cancel operation ? ") == 'Y'; }

// The packing runs (add or delete) of one command: the archiver works, name after name, on one
// copy beside the archive, which takes the archive's place once, after the last run, so a
// selection costs one copy of the archive. A failing run may have damaged the copy: it goes, and
// the archive stays exactly as it was, with nothing of the command applied. Esc between the runs
// and "Y" to " Cancel operation ? " stop there; what the runs so far did is kept.
bool RunOnCopy(const std::string& archive, std::size_t option, const std::vector<std::string>& names, bool mustExist) {
    if (names.empty() || !RunDefined(archive, archive::kPacker, option)) return false;
    platform::ShadowCopy copy;
    if (copy.Prepare(archive, mustExist) != platform::OsError::NoError) {
        screen::MessageBox(kCannotUpdate, archive.c_str(), copy.ErrorText().c_str());
        return false;
    }
    for (std::size_t done = 0; done < names.size();) {
        const std::string& name = names[done];
        const int status = RunIn("", CommandLine(archive, copy.Path(), archive::kPacker, option, name));
        if (status != 0) {
            if (names.size() == 1) {
                screen::MessageBox(kArchiverFailed, status, archive.c_str());
            } else {
                screen::MessageBox(kArchiverFailedOn, status, name.c_str(), archive.c_str());
            }
            return false;
        }
        if (++done < names.size() && CancelRequested()) break;
    }
    platform::OsError committed = copy.Commit();
    // A delete that emptied the archive: the archiver may have removed it (arj does).
    if (committed == platform::OsError::FileNotFound && option == archive::kDeleteOption) committed = copy.RemoveTarget();
    switch (committed) {
        case platform::OsError::NoError: return true;
        case platform::OsError::FileExists: screen::MessageBox(kChangedMeanwhile, archive.c_str()); return false;
        default: screen::MessageBox(kCannotUpdate, archive.c_str(), copy.ErrorText().c_str()); return false;
    }
}

bool RefuseMember(std::string_view member) {
    if (!archive::IsUnsafeMemberName(member) && !member.empty() && member.front() != '-') return false;
    screen::MessageBox(kUnsafeMember, std::string(member).c_str());
    return true;
}

// A member that may not go to the archiver's delete run, after the message.
bool RefuseDelete(const std::string& archive, std::string_view member) {
    if (RefuseMember(member)) return true;
    // arj takes "*" and "?" in a name as wildcards and would delete every match.
    if (archive::ArchiveType(archive) != archive::kArjArchive || member.find_first_of("*?") == std::string_view::npos) {
        return false;
    }
    screen::MessageBox(kUnsafeMember, std::string(member).c_str());
    return true;
}

// A file name as the packer takes it: one that begins with "-" would be read as an option.
std::string FileArgument(std::string_view file) {
    return !file.empty() && file.front() == '-' ? "./" + std::string(file) : std::string(file);
}

std::string FullPath(const std::string& path) { return frame::ResolvedPath(path); }

// A prompt box at the panel window's left column + 5 on the middle screen row.
bool AskLine(const frame::LoopState& loop, std::string& text, const char* prompt) {
    const int col = (loop.panel->window ? loop.panel->window->left + 1 : 1) + 5;
    input::InsertOn();
    const bool history = input::Edit().historyEnabled;
    input::Edit().historyEnabled = false;
    const int key = input::InputBox(text, prompt, col, screen::Screen().screenRows / 2, 40, 80);
    input::Edit().historyEnabled = history;
    input::TrimRight(text);
    return key == input::RETURN && !text.empty();
}

struct FileStamp {
    long long size = -1;
    long long seconds = 0;
    long nanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return {static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

// The archive changed: this list is read again, and the other one when it shows the archive's
// directory.
void Reread(frame::LoopState& loop) {
    loop.post = frame::PostAction::Reread;
    loop.placement = 1;
    loop.fullRedraw = true;
    if (loop.otherAction == 0) loop.otherAction = 2;
}

// The member under the cursor unpacked, or false after the message.
bool ExtractCurrent(frame::LoopState& loop, ExtractedMember& out) {
    const panels::FileNode* cursor = loop.panel->cursor;
    if (!cursor || IsDirectoryNode(cursor)) return false;
    return ExtractMember(PanelArchive(*loop.panel), MemberPath(*loop.panel, cursor->entry.name), out);
}

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// An unpacked member that the work changed is offered back into the archive under its member
// path; when that fails the changed copy stays where it is, and the message says where. True
// when the user asked for it (the archive may have changed).
bool OfferPutBack(const std::string& archive, ExtractedMember& member) {
    if (screen::YesNoBox(1, " Put '%s' back into the archive ? ", member.Member().c_str()) != 'Y') return false;
    const std::string saved = SaveCurrentDirectory();
    (void)platform::SetCurrentDirectory(member.Directory());
    const bool back = AddToArchive(archive, member.Member(), true);
    RestoreCurrentDirectory(saved);
    if (!back) {
        member.Keep();
        screen::MessageBox(kEditKept, member.Path().c_str());
    }
    return true;
}

// The member under the cursor unpacked for work on the copy, which goes afterwards; a copy the
// work changed (an edit) is offered back first.
template <typename Work>
void WorkOnMember(frame::LoopState& loop, Work work) {
    ExtractedMember member;
    if (!ExtractCurrent(loop, member)) return;
    loop.fullRedraw = true;
    if (WorkOnUnpackedMember(PanelArchive(*loop.panel), member, [&] { work(member.Path()); })) Reread(loop);
}

void EditMember(frame::LoopState& loop, bool internal, bool wordProcessor) {
    const frame::SetupRecord& setup = frame::Setup();
    const std::string program = wordProcessor ? Field(setup.wordProcessorProgram, sizeof setup.wordProcessorProgram)
                                : internal    ? std::string()
                                              : Field(setup.editorProgram, sizeof setup.editorProgram);
    WorkOnMember(loop, [&](const std::string& path) { OpenWithProgram(program, path, EditFile); });
}

void ViewMember(frame::LoopState& loop, bool hex, bool program) {
    ExtractedMember member;
    if (!ExtractCurrent(loop, member)) return;
    const frame::SetupRecord& setup = frame::Setup();
    if (hex) {
        (void)viewer::ViewFile(member.Path(), nullptr, viewer::kOwnScreen, true, nullptr, 1);
    } else if (program) {
        OpenWithProgram(Field(setup.viewerProgram, sizeof setup.viewerProgram), member.Path(), ViewFile);
    } else {
        ViewFile(member.Path());
    }
    loop.fullRedraw = true;
}

void QuickStartMember(frame::LoopState& loop) {
    const panels::FileNode* cursor = loop.panel->cursor;
    if (!cursor || IsDirectoryNode(cursor)) return;
    std::string command;
    if (!FindAssociation(cursor->entry.name, command)) return;
    WorkOnMember(loop, [&](const std::string& path) { (void)RunAssociation(command, path); });
}

// 'p': the question names the member; its unpacked copy is printed.
void PrintMember(frame::LoopState& loop) {
    const panels::FileNode* cursor = loop.panel->cursor;
    if (!cursor || IsDirectoryNode(cursor)) return;
    if (screen::YesNoBox(0, "Print '%s' ? ", std::string(cursor->entry.name).c_str()) != 'Y') return;
    ExtractedMember member;
    if (!ExtractCurrent(loop, member)) return;
    (void)tools::PrintFile(member.Path());
}

// 'i': the search text first, then the unpacked copy searched (and perhaps edited from there).
void SearchMember(frame::LoopState& loop) {
    const panels::FileNode* cursor = loop.panel->cursor;
    if (!cursor || IsDirectoryNode(cursor) || !frame::AskSearchText()) return;
    const std::string text = viewer::SharedSearch().text;
    WorkOnMember(loop, [&](const std::string& path) {
        if (tools::TextSearchFile(path, text, 1) == tools::TextSearchResult::NotFound) {
            screen::MessageBox("String '%s' not found ! ", text.c_str());
        }
    });
}

// 'x': the unpacked copy runs on the console; its temporary path is not kept in the history.
void RunMember(frame::LoopState& loop) {
    WorkOnMember(loop, [](const std::string& path) { RunOnConsole(QuoteForPlace(path, QuotePlace::Outside), true, true, true); });
}

// F5 on a member: the unpacked copy goes through the copy of a single file; "Destination :" is
// asked in the panel's directory and "New name :" offers the member's own name.
void CopyMember(frame::LoopState& loop) {
    ExtractedMember member;
    if (!ExtractCurrent(loop, member)) return;
    const std::size_t slash = member.Path().rfind('/');
    const std::string folder = member.Path().substr(0, slash);
    const std::string name = member.Path().substr(slash + 1);
    const panels::FilePanel* other = loop.panel->next ? loop.panel->next : loop.panel->prev;
    const std::string defaultDestination = other && other != loop.panel ? other->path : "";
    const int promptCol = (loop.panel->window ? loop.panel->window->left + 1 : 1) + 5;
    std::string destination;
    const bool copied = fileops::CopyFileCommand(name, defaultDestination, promptCol, destination, folder);
    loop.fullRedraw = true;
    if (copied) loop.otherAction = 1;
}

void DeleteMembers(frame::LoopState& loop, bool selected) {
    panels::FilePanel& p = *loop.panel;
    const std::string archive = PanelArchive(p);
    if (!selected) {
        const panels::FileNode* cursor = p.cursor;
        if (!cursor || IsDirectoryNode(cursor)) return;
        const std::string name(cursor->entry.name);
        if (screen::YesNoBox(1, " Delete ' %s ' ? ", screen::ShortenText(name, 50).c_str()) != 'Y') return;
        (void)DeleteFromArchive(archive, MemberPath(p, name));
    } else {
        if (screen::YesNoBox(1, " Delete ' %s ' ? ", "all selected Files") != 'Y') return;
        std::vector<std::string> members;
        for (const panels::FileNode* n = *p.list; n; n = n->next) {
            if (!IsDirectoryNode(n) && (n->marks & panels::kMarkSelected)) members.push_back(MemberPath(p, n->entry.name));
        }
        if (!members.empty()) (void)DeleteMembersFromArchive(archive, members);
    }
    Reread(loop);
}

}  // namespace

ExtractedMember::~ExtractedMember() {
    if (!directory_.empty()) (void)platform::RemoveTree(directory_);
}

std::string PanelArchive(const panels::FilePanel& panel) {
    const std::string name = panel.mask.substr(0, panel.mask.find('/'));
    if (!name.empty() && name.front() == '/') return name;
    return panel.path == "/" ? "/" + name : panel.path + "/" + name;
}

std::string MemberPath(const panels::FilePanel& panel, std::string_view name) {
    const std::size_t first = panel.mask.find('/');
    const std::size_t last = panel.mask.rfind('/');
    std::string path = first == std::string::npos || last == first ? std::string() : panel.mask.substr(first + 1, last - first);
    path += name;
    return path;
}

bool ExtractMember(const std::string& archive, std::string_view member, ExtractedMember& out) {
    if (RefuseMember(member)) return false;
    if (!RunDefined(archive, archive::kUnpacker, archive::kExtractOption)) return false;
    const std::string command = CommandLine(archive, archive, archive::kUnpacker, archive::kExtractOption, member);
    const std::string directory = platform::MakePrivateDirectory("qd-member");
    if (directory.empty()) {
        screen::MessageBox(" Temporary path must be set through TMP or TEMP environment");
        return false;
    }
    out.directory_ = directory;
    (void)RunIn(directory, command);
    // Only a regular file reached inside the directory without a link on the way counts. ARJ
    // lists a member by its file name and unpacks it under its stored directories.
    std::string inside(member);
    if (!platform::RegularFileInside(directory, inside) && archive::ArchiveType(archive) == archive::kArjArchive) {
        inside = platform::FindRegularFileInside(directory, member);
    }
    if (inside.empty() || !platform::RegularFileInside(directory, inside)) {
        screen::MessageBox(kExtractError, std::string(member).c_str());
        return false;
    }
    out.member_ = inside;
    out.path_ = directory + "/" + inside;
    return true;
}

bool WorkOnUnpackedMember(const std::string& archive, ExtractedMember& member, const std::function<void()>& work) {
    const FileStamp before = StampOf(member.Path());
    work();
    return StampOf(member.Path()) != before && OfferPutBack(archive, member);
}

bool ExtractArchive(const std::string& archive, const std::string& destination) {
    if (!RunDefined(archive, archive::kUnpacker, archive::kExtractOption)) return false;
    (void)RunIn(destination, CommandLine(archive, archive, archive::kUnpacker, archive::kExtractOption, ""));
    return true;
}

bool AddToArchive(const std::string& archive, std::string_view file, bool mustExist) {
    return AddFilesToArchive(archive, {std::string(file)}, mustExist);
}

bool AddFilesToArchive(const std::string& archive, const std::vector<std::string>& files, bool mustExist) {
    // The archive itself among the files is passed over: the archiver works on a copy elsewhere and
    // would store the old archive inside the new one.
    platform::FileStatus self{};
    const bool exists = platform::StatPath(archive, self, true) == platform::OsError::NoError;
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const std::string& file : files) {
        platform::FileStatus status{};
        if (exists && platform::StatPath(file, status, true) == platform::OsError::NoError && platform::SameFile(status, self))
            continue;
        names.push_back(FileArgument(file));
    }
    return RunOnCopy(archive, archive::kAddOption, names, mustExist);
}

bool DeleteFromArchive(const std::string& archive, std::string_view member) {
    return DeleteMembersFromArchive(archive, {std::string(member)});
}

bool DeleteMembersFromArchive(const std::string& archive, const std::vector<std::string>& members) {
    // Every name is looked at before the first run, so a refused one leaves the archive untouched.
    for (const std::string& member : members) {
        if (RefuseDelete(archive, member)) return false;
    }
    return RunOnCopy(archive, archive::kDeleteOption, members, true);
}

bool ArchivePanelCommand(frame::LoopState& loop, const frame::CommandEntry& entry) {
    using frame::Command;
    const bool current = entry.scope == frame::Scope::Current;
    switch (entry.command) {
        case Command::ViewerProgram:
        case Command::TextView:
        case Command::HexView:
            if (current) {
                ViewMember(loop, entry.command == Command::HexView, entry.command == Command::ViewerProgram);
            }
            return current;
        case Command::EditorProgram:
        case Command::InternalEditor:
        case Command::WordProcessor:
            if (current) {
                EditMember(loop, entry.command == Command::InternalEditor, entry.command == Command::WordProcessor);
            }
            return current;
        case Command::QuickStart:
            QuickStartMember(loop);
            return true;
        case Command::Delete:
            DeleteMembers(loop, !current);
            return true;
        case Command::Copy:
            if (current) CopyMember(loop);
            return current;
        case Command::Print:
            if (current) PrintMember(loop);
            return current;
        case Command::TextSearch:
            if (current) SearchMember(loop);
            return current;
        case Command::Run:
            if (current) RunMember(loop);
            return current;
        default:
            return false;
    }
}

void CompressFiles(frame::LoopState& loop, bool selected) {
    panels::FilePanel& p = *loop.panel;
    std::string name = "ZB.ZIP";
    if (!AskLine(loop, name, selected ? "Archivname :" : "ARCHIVE :")) return;
    const std::string archive = FullPath(name);
    if (!selected) {
        const panels::FileNode* cursor = p.cursor;
        if (!cursor || cursor->entry.name == "..") return;
        (void)AddToArchive(archive, cursor->entry.name);
    } else {
        std::vector<std::string> files;
        for (const panels::FileNode* n = *p.list; n; n = n->next) {
            if (n->entry.name != ".." && (n->marks & panels::kMarkSelected)) files.emplace_back(n->entry.name);
        }
        if (!files.empty()) (void)AddFilesToArchive(archive, files);
    }
    Reread(loop);
    loop.otherAction = 2;
}

void ExtractArchiveCommand(frame::LoopState& loop) {
    panels::FilePanel& p = *loop.panel;
    const panels::FileNode* cursor = p.cursor;
    if (!cursor || IsDirectoryNode(cursor)) return;
    const std::string archive = FullPath(std::string(cursor->entry.name));
    if (archive::ArchiveType(archive) == archive::kNotArchive) return;
    const panels::FilePanel* other = p.next ? p.next : p.prev;
    std::string destination = other ? other->path : ".";
    if (!AskLine(loop, destination, "Destination :")) return;
    const std::string target = FullPath(destination);
    platform::FindEntry info;
    if (platform::QueryPathInfo(target, info, 0) != platform::OsError::NoError || !platform::IsDirectory(info)) {
        screen::MessageBox("Path not found %s ", target.c_str());
        return;
    }
    (void)ExtractArchive(archive, target);
    Reread(loop);
    loop.otherAction = 3;
}

}  // namespace exec
