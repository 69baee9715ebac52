// The companion files that ship inside the program (help text, and the other files that sit
// beside the settings file) and their installation beside the settings file when missing.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace frame {

// One built-in companion file: its extension with the dot (".hlp") and its contents.
struct EmbeddedCompanion {
    std::string_view extension;
    std::string_view text;
};

// Every built-in companion, ordered by file name (generated from companions/quilldeck.*).
std::span<const EmbeddedCompanion> EmbeddedCompanions();

// The built-in text of the companion with this extension (".hlp"); empty for an unknown one.
std::string_view CompanionText(std::string_view extension);

// Writes every built-in companion beside the settings file (CompanionPath of the settings path)
// when no file of that name exists; an existing file, even an empty one or a link, is never
// touched. Returns how many files were written; a failed write is silent and leaves nothing.
int InstallMissingCompanions(const std::string& settingsPath);

}  // namespace frame
