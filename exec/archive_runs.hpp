// The archiver runs: one member unpacked into a private directory, a whole archive unpacked, a
// file packed into an archive and a member deleted from one, each through the programs of the
// archiver definitions; and the archive panel's commands built on them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/commands.hpp"
#include "frame/panel_loop.hpp"

namespace exec {

// The archive an archive panel shows (its directory and the name at the head of its mask), and the
// path of an entry inside it.
std::string PanelArchive(const panels::FilePanel& panel);
std::string MemberPath(const panels::FilePanel& panel, std::string_view name);

// A member unpacked for the viewer, the editor or a command: the private directory that holds it
// and its full path there. The directory goes, with everything in it, when this ends.
class ExtractedMember {
  public:
    ExtractedMember() = default;
    ~ExtractedMember();
    ExtractedMember(const ExtractedMember&) = delete;
    ExtractedMember& operator=(const ExtractedMember&) = delete;
    const std::string& Path() const { return path_; }
    const std::string& Directory() const { return directory_; }
    const std::string& Member() const { return member_; }
    // The directory stays when this ends (it holds work that could not be put back).
    void Keep() { directory_.clear(); }

  private:
    friend bool ExtractMember(const std::string& archive, std::string_view member, ExtractedMember& out);
    std::string directory_;
    std::string path_;
    std::string member_;
};

// Each shows its own failures; true when the archiver ran (and the member is there).
bool ExtractMember(const std::string& archive, std::string_view member, ExtractedMember& out);
// Runs work on an unpacked member; when it changed the file, " Put '%s' back into the archive ? "
// and on Yes the member goes back into the archive under its member path (a copy that cannot go
// back is kept and its place shown). True after a Yes: the archive may have changed.
bool WorkOnUnpackedMember(const std::string& archive, ExtractedMember& member, const std::function<void()>& work);
bool ExtractArchive(const std::string& archive, const std::string& destination);
// The packing runs work on a copy beside the archive that replaces it only when the archiver
// exits with 0; true then. file is a path relative to the current directory, stored under that
// path; with mustExist a missing archive is an error instead of being made new.
bool AddToArchive(const std::string& archive, std::string_view file, bool mustExist = false);
bool DeleteFromArchive(const std::string& archive, std::string_view member);
// The same for several names with one copy of the archive: the archiver runs once per name, and
// the archive is replaced once, only when every run succeeded (or, after Esc and "Y" to
// " Cancel operation ? " between two runs, with the names done so far). A failing run leaves the
// archive as it was and names the file or member in its message.
bool AddFilesToArchive(const std::string& archive, const std::vector<std::string>& files, bool mustExist = false);
bool DeleteMembersFromArchive(const std::string& archive, const std::vector<std::string>& members);

// The commands of an archive panel that work on members through the archivers (view, edit,
// delete, quick start); true when the command was one of them.
bool ArchivePanelCommand(frame::LoopState& loop, const frame::CommandEntry& entry);
// Alt-F5 and the selected-files form: the current or the selected files into "ARCHIVE :".
void CompressFiles(frame::LoopState& loop, bool selected);
// Alt-F6: the archive under the cursor into "Destination :".
void ExtractArchiveCommand(frame::LoopState& loop);

}  // namespace exec
