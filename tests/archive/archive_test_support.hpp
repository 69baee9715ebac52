// Helpers the archive reader tests share: whether an archiver is installed, the output of a
// command, whole files read and written as bytes, an archive panel made ready for one listing,
// the lines between the rulers of a listing, and a listed entry found by name.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "panels/directory.hpp"
#include "tests/support/file_bytes.hpp"

namespace archive {

inline bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What the shell command writes to its standard output.
inline std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// The lines of a lister's output between its first two rulers (lines that begin with ruler).
inline std::vector<std::string> LinesBetweenRulers(const std::string& output, std::string_view ruler) {
    std::istringstream in(output);
    std::vector<std::string> lines;
    std::string line;
    int rulers = 0;
    while (std::getline(in, line)) {
        if (line.rfind(ruler, 0) == 0) {
            ++rulers;
            continue;
        }
        if (rulers == 1) lines.push_back(line);
    }
    return lines;
}

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The panel looks into the archive by `mask` (archive name, "/", inner path); its list is empty.
inline void PrepareArchivePanel(panels::FilePanel& panel, const std::string& mask) {
    panel.mask = mask;
    panel.archivePath = mask.find('/') + 1;
    panels::ClearList(*panel.list, panel);
}

// The entry of the panel's list with this name; null when there is none.
inline const panels::FileEntry* FindListed(const panels::FilePanel& panel, const std::string& name) {
    for (const panels::FileNode* n = *panel.list; n; n = n->next)
        if (n->entry.name == name) return &n->entry;
    return nullptr;
}

}  // namespace archive
