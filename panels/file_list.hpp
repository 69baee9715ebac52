// The file list model: one entry per directory entry, a doubly linked list of nodes with their
// selection and comparison marks, the drive figures, and the file panel that owns a list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace screen {
struct TextWindow;
}

namespace panels {

struct ListIndex;

// OS/2 attribute bits of an entry.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;

struct FileEntry {
    std::uint32_t attributes = 0;
    std::uint32_t time = 0;  // packed FTIME in the low 16 bits
    std::uint32_t date = 0;  // packed FDATE in the low 16 bits
    std::int64_t size = 0;   // bytes; for a directory the computed size once known (kMarkSizeKnown)
    std::string name;        // the name; lists of paths (global, archive) hold the relative path
    bool isLink = false;     // a symbolic link: walks never descend through it
    bool isSpecial = false;  // a FIFO, socket or device file
    bool executable = false;  // a file with an execute permission bit (drawn as a program)
};

// Bits of FileNode::marks.
inline constexpr std::uint32_t kMarkSelected = 0x0001;
inline constexpr std::uint32_t kMarkError = 0x0080;  // alone (marks == 128): the error pseudo-entry
inline constexpr std::uint32_t kMarkOld = 0x0100;
inline constexpr std::uint32_t kMarkNew = 0x0200;
inline constexpr std::uint32_t kMarkDifferent = 0x0400;  // "---"
inline constexpr std::uint32_t kMarkLeftNewer = 0x0800;  // "<<<"
inline constexpr std::uint32_t kMarkRightNewer = 0x1000; // ">>>"
inline constexpr std::uint32_t kMarkSizeKnown = 0x2000;
inline constexpr std::uint32_t kMarkStale = 0x4000;
inline constexpr std::uint32_t kMarkAttention = 0x8000;  // "!!!"

struct FileNode {
    FileNode* next = nullptr;
    FileNode* prev = nullptr;
    FileEntry* entry = nullptr;
    std::uint32_t marks = 0;
    void* treeNode = nullptr;  // global lists: the directory-tree node of the entry's directory
};

// File-system kinds of DriveInfo::fileSystem.
inline constexpr std::uint32_t kFsFat = 1;
inline constexpr std::uint32_t kFsHpfs = 2;
inline constexpr std::uint32_t kFsNfs = 3;
inline constexpr std::uint32_t kFsCdfs = 4;
inline constexpr std::uint32_t kFsNetware = 5;
inline constexpr std::uint32_t kFsVfat = 6;
inline constexpr std::uint32_t kFsUnknown = 99;

struct DriveInfo {
    std::uint32_t totalUnits = 0;
    std::uint32_t freeUnits = 0;
    std::uint32_t sectorsPerUnit = 0;
    std::uint32_t bytesPerSector = 0;
    std::uint32_t fileSystem = 0;
    std::string volumeLabel;  // at most 11 characters, "NOTREADY" when the drive could not be queried
};

// Display forms, bits 0-2 of FilePanel::displayFlags.
inline constexpr std::uint32_t kDisplayShort = 1;
inline constexpr std::uint32_t kDisplayFull = 2;
inline constexpr std::uint32_t kDisplayLong = 4;
inline constexpr std::uint32_t kDisplayFormBits = 7;
inline constexpr std::uint32_t kDisplayGlobal = 0x80;      // entries of several directories
inline constexpr std::uint32_t kDisplayStatePanel = 0x100; // the state panel is in the other window

// Panel layouts.
inline constexpr std::uint32_t kLayoutSingle = 0;
inline constexpr std::uint32_t kLayoutTree = 1;
inline constexpr std::uint32_t kLayoutTreeOriented = 2;
inline constexpr std::uint32_t kLayoutTwoLists = 3;

struct FilePanel {
    FilePanel* next = nullptr;  // the other panel of the two-list layout
    FilePanel* prev = nullptr;
    screen::TextWindow* window = nullptr;
    FileNode** list = &listHead;  // where the list's head pointer is kept
    FileNode* listHead = nullptr;
    FileNode* cursor = nullptr;
    // Window and cursor state, kept by the panel run and the display.
    int leftCol = 0;
    int height = 0;
    int width = 0;
    int columnWidth = 0;
    int cursorIndex = 0;
    int cursorRow = 0;
    int cursorCol = 0;
    int rowsPerColumn = 0;
    int entriesPerColumn = 0;
    std::uint32_t layout = kLayoutTwoLists;
    std::int64_t selectedCount = 0;
    std::int64_t selectedBytes = 0;
    std::int64_t entryCount = 0;
    std::int64_t totalBytes = 0;
    DriveInfo drive;
    std::uint32_t displayFlags = kDisplayShort;
    std::string volumeLabel;
    std::uint32_t requestedAction = 0;
    std::uint32_t pendingCommand = 0;
    std::uint32_t nameCase = 2;  // 0 folded to lower case (drawn upper), 1 NFS, 2 HPFS
    void* treeNode = nullptr;
    std::string path;          // the panel's directory
    std::string mask = "*.*";  // the file mask; archive panels: archive name, "/", inner directory, mask
    std::string searchSpec;    // path and mask joined
    std::uint32_t archiveType = 0;
    std::string::size_type archivePath = std::string::npos;  // in mask: where the inner directory begins
    std::shared_ptr<ListIndex> listIndex;  // names and order of an archive list while it is being filled
    FileNode* topNode = nullptr;  // the first entry the window shows
    int topIndex = 0;             // its index in the list
};

}  // namespace panels
