// What the program learns about its own process and system at start-up: the kernel's name and
// release, the path of the program file, the environment, writable directories, the allocator's
// figures, and a way to write text to the controlling terminal after the full screen is gone.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The kernel's name and release as uname reports them ("Linux", "6.1.0-18-amd64"); false when
// uname fails.
bool KernelVersion(std::string& name, std::string& release);

// The absolute path of the running program file (/proc/self/exe); "" when it cannot be read.
std::string ExecutablePath();

// The value of an environment variable; false when it is not set (an empty value is set).
bool EnvironmentValue(const char* name, std::string& value);

// An existing directory in which this process may create files.
bool IsWritableDirectory(const std::string& path);

// The directory for temporary files: TMP, then TEMP, then TMPDIR, then /tmp.
std::string TemporaryDirectory();

// A short text report of the C allocator's statistics (arena, in use, free, mapped), one figure
// a line.
std::string HeapStatistics();

// Writes text to the controlling terminal (/dev/tty), or to standard output when there is none.
void WriteTerminalText(std::string_view text);

}  // namespace platform
