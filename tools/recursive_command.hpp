// Recursive commands: one command run on every file of a directory tree that matches a mask, each
// command line shown in a work window titled with the directory, the output captured there.
#pragma once

#include <string_view>

namespace tools {

// path: a directory, "/" and a mask (a path without "/" is a mask in the current directory). Runs
// "command path" for each matching file below the directory (on its file system, links not
// followed), until ESC is answered "Y".
void RecursiveCommand(std::string_view path, std::string_view command);

}  // namespace tools
