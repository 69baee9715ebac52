// Looking up and installing the built-in companion files.
#include "companions/companion_files.hpp"

#include <filesystem>
#include <system_error>

#include "frame/settings.hpp"
#include "platform/atomic_file.hpp"

namespace frame {

std::string_view CompanionText(std::string_view extension) {
    for (const EmbeddedCompanion& companion : EmbeddedCompanions()) {
        if (companion.extension == extension) return companion.text;
    }
    return {};
}

int InstallMissingCompanions(const std::string& settingsPath) {
    int written = 0;
    for (const EmbeddedCompanion& companion : EmbeddedCompanions()) {
        const std::string path = CompanionPath(settingsPath, companion.extension);
        std::error_code ec;
        // symlink_status: a dangling link is a file the user placed there, not a missing one.
        const auto status = std::filesystem::symlink_status(path, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) continue;  // cannot tell: leave it
        if (std::filesystem::exists(status)) continue;
        if (platform::WriteFileAtomic(path, companion.text) == 0) ++written;
    }
    return written;
}

}  // namespace frame
