// The dispatch from an archive panel to the member-list reader of its type, and the one way the
// archive code reports its diagnostics.
#include "archive/archive_list.hpp"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "archive/archive_type.hpp"
#include "archive/readers.hpp"
#include "panels/directory.hpp"
#include "platform/file_system.hpp"
#include "screen/box.hpp"

namespace archive {

namespace {

// The local static is built on the first call, so a sink can be set or asked for at any time. An
// empty sink means that none is installed, and both reporting functions then use their own output.
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

std::string Format(const char* format, va_list args) {
    // Measuring uses up the list it is given, so it runs on a copy and `args` stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error (negative) and an empty result both give an empty string.
    if (length <= 0) return {};
    // The extra byte takes the terminating zero: "abc" measures 3, needs 4 bytes and is returned
    // as 3.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// Closes the info box however the reading ends.
struct InfoBoxGuard {
    screen::TextWindow* handle = nullptr;
    ~InfoBoxGuard() {
        // A handle that is still null means no box was opened, so there is nothing to close.
        if (handle) screen::CloseInfoBox(handle);
    }
};

}  // namespace

void SetMessageSink(MessageSink sink) {
    Sink() = std::move(sink);
}

void ShowArchiveMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    if (Sink()) {
        Sink()(MessageChannel::Box, text);
    } else {
        // The finished text goes in as an argument, since a "%" in a file name would otherwise be
        // read as a format.
        screen::MessageBox("%s", text.c_str());
    }
}

void WriteArchiveError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    if (Sink()) {
        Sink()(MessageChannel::StandardError, text);
    } else {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
}

int ReadArchiveList(panels::FileNode*& head, panels::FilePanel& panel) {
    const std::size_t slash = panel.mask.find('/');
    std::string archiveName = panel.mask.substr(0, slash);
    // For "a.zip/docs" the slash is at 5 and the inner path starts at 6. Without a slash npos is
    // kept explicitly, because npos + 1 would wrap to 0 and look like a real position.
    panel.archivePath = slash == std::string::npos ? std::string::npos : slash + 1;
    if (!archiveName.empty() && archiveName.front() != '/' && !panel.path.empty())
        archiveName = platform::JoinPath(panel.path, archiveName);

    InfoBoxGuard info;
    screen::InfoBox(info.handle, " Reading directory   ");
    LoadArchiverDefinitions(archiveName);
    panels::ClearList(head, panel);
    // Member names are shown as stored, never folded: the archiver needs the exact name.
    panel.nameCase = 2;

    // The entry goes in after the list is cleared and before the reader runs, so the panel has a
    // way out even when the reader adds nothing.
    panels::FileEntry dotDot;
    dotDot.attributes = panels::kAttrDirectory;
    dotDot.name = "..";
    panels::InsertArchiveEntry(head, panel, dotDot);

    switch (panel.archiveType) {
    case kZipArchive:
        return ReadZipList(head, panel, archiveName);
    case kLzhArchive:
        return ReadLzhList(head, panel, archiveName);
    case kZooArchive:
        return ReadZooList(head, panel, archiveName);
    case kArjArchive:
        return ReadArjList(head, panel, archiveName);
    default:
        return 0;
    }
}

}  // namespace archive
