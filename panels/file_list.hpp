// The file list model: one entry per directory entry, a doubly linked list of nodes with their
// selection and comparison marks (nodes and names in the list storage), the drive figures, and
// the file panel that owns a list.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A name as a list keeps it: its bytes in the list storage with a zero byte behind them and the
// length in front of them (one byte, or five for 255 bytes and more). Reads as a string_view;
// a copy is a copy of the bytes.
class EntryName {
  public:
    EntryName() = default;
    EntryName(std::string_view text) { Assign(text); }
    EntryName(const char* text) : EntryName(std::string_view(text)) {}
    EntryName(const std::string& text) : EntryName(std::string_view(text)) {}
    EntryName(const EntryName& other) : EntryName(other.view()) {}
    EntryName(EntryName&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    EntryName& operator=(const EntryName& other) {
        if (this != &other) Assign(other.view());
        return *this;
    }
    EntryName& operator=(EntryName&& other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }
    EntryName& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    EntryName& operator=(const char* text) { return *this = std::string_view(text); }
    EntryName& operator=(const std::string& text) { return *this = std::string_view(text); }
    ~EntryName() { Release(); }

    std::size_t size() const {
        if (!text_) return 0;
        const auto length = static_cast<unsigned char>(text_[-1]);
        if (length != 255) return length;
        std::uint32_t longLength;
        std::memcpy(&longLength, text_ - 5, sizeof longLength);
        return longLength;
    }
    bool empty() const { return !text_; }
    const char* c_str() const { return text_ ? text_ : ""; }
    const char* data() const { return c_str(); }
    char operator[](std::size_t i) const { return text_[i]; }
    std::string_view view() const { return {c_str(), size()}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }
    // The bytes themselves, for changes that keep the length (letter case).
    char* bytes() { return text_; }

    friend bool operator==(const EntryName& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const EntryName& a, const EntryName& b) { return a.view() == b.view(); }
    friend bool operator==(const EntryName& a, const char* b) { return a.view() == b; }
    friend bool operator==(const EntryName& a, const std::string& b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const EntryName& name) { return out << name.view(); }
    friend std::string operator+(const EntryName& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(std::string_view a, const EntryName& b) {
        return std::string(a).append(b.view());
    }

  private:
    void Assign(std::string_view text);
    void Release();
    char* text_ = nullptr;  // null for the empty name
};

// Packed tightly: a list holds one per entry (FileNode keeps it inline).
struct FileEntry {
    std::int64_t size = 0;   // bytes; for a directory the computed size once known (kMarkSizeKnown)
    EntryName name;          // the name; lists of paths (global, archive) hold the relative path
    std::uint16_t date = 0;  // packed FDATE
    std::uint16_t time = 0;  // packed FTIME
    std::uint8_t attributes = 0;
    bool isLink : 1 = false;      // a symbolic link: walks never descend through it
    bool isSpecial : 1 = false;   // a FIFO, socket or device file
    bool executable : 1 = false;  // a file with an execute permission bit (drawn as a program)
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

// One node of a list. The entry is part of the node; the marks fill the space the entry leaves
// at its end, so that a node takes 48 bytes.
struct FileNode {
    [[no_unique_address]] FileEntry entry;
    std::uint16_t marks = 0;
    FileNode* next = nullptr;
    FileNode* prev = nullptr;
    void* treeNode = nullptr;  // global lists: the directory-tree node of the entry's directory
};

// A node in the list storage holding a new entry, linked to nothing.
FileNode* NewNode(FileEntry entry, std::uint32_t marks = 0);
// Destroys a node made by NewNode (its name goes with it).
void DeleteNode(FileNode* node);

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

// An entry of a global list that its mask leaves out, with the listed entry it stood before (null:
// the end of the list).
struct HeldNode {
    FileNode* node = nullptr;
    FileNode* before = nullptr;
};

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
    std::vector<HeldNode> heldBack;  // a global list: the entries its mask leaves out, in list order
};

}  // namespace panels
