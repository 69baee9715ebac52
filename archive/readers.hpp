// The member-list readers of the four archive formats. Each reads the named archive and hands
// every member to panels::InsertArchiveEntry, leaving what it inserted in the panel whatever the
// result; the result codes are the reader's own (0 = success). Their diagnostics go through
// ShowArchiveMessage, so that tests and fuzz targets can collect them instead of boxes.
#pragma once

#include <functional>
#include <string>

#include "panels/file_list.hpp"

namespace archive {

int ReadZipList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName);
int ReadArjList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName);
int ReadZooList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName);
int ReadLzhList(panels::FileNode*& head, panels::FilePanel& panel, const std::string& archiveName);

// Where a diagnostic of the archive code goes: a message box, or the standard error stream.
enum class MessageChannel { Box, StandardError };
// Receives every diagnostic instead of the screen when set; an empty sink restores the screen.
using MessageSink = std::function<void(MessageChannel channel, const std::string& text)>;
void SetMessageSink(MessageSink sink);

// Shows a formatted message in a MessageBox (or hands it to the sink).
void ShowArchiveMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes a formatted message to the standard error stream (or hands it to the sink).
void WriteArchiveError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace archive
