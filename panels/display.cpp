// The list lines of a file panel, the panel figures, the state panel and the list file. Drawing
// keeps no state: every call reads the panel, its nodes and the settings as they are.
#include "panels/display.hpp"

#include <algorithm>

#include "frame/settings.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "panels/format_count.hpp"
#include "platform/atomic_file.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "platform/system_info.hpp"
#include "platform/text.hpp"
#include "platform/user_file.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace panels {

namespace {

using screen::ColourSlot;
using screen::TextWindow;

// Stays null until SetTreeDirectoryResolver is called; until then names of global lists are shown
// as they are stored, path included, and no directory is put before them.
TreeDirectoryFn gTreeDirectory = nullptr;

// Used with exclusive or, so it flips the brightness of a colour instead of setting it: 0x07
// becomes 0x0F, and 0x0F becomes 0x07.
constexpr std::uint8_t kIntensity = 0x08;
constexpr std::uint8_t kGlyphTriangleLeft = 0x11;
constexpr std::size_t kListWriteChunk = 64 * 1024;  // bytes of a list file written at once

// One mark bit with its two forms: a single glyph for the narrow layouts and a four-cell text for
// the full form. The texts are equally long, so the columns stay aligned.
struct StatusMark {
    std::uint32_t bit;
    std::uint8_t glyph;  // code page 437
    const char* text;
};

// First match wins.
constexpr StatusMark kStatusMarks[] = {
    {kMarkOld, 0x19, " OLD"},      {kMarkNew, 0x18, " NEW"},       {kMarkDifferent, '-', " ---"},
    {kMarkLeftNewer, '<', " <<<"}, {kMarkRightNewer, '>', " >>>"}, {kMarkAttention, '!', " !!!"},
};

// Entries must be lower case and without the dot, because IsProgramName folds only the name it is
// given, not this table.
constexpr const char* kProgramExtensions[] = {"exe", "com", "cmd", "bat"};

// Indexed by DriveInfo::fileSystem, so the order matters. A kind past the end, such as the 99 of a
// drive that cannot be queried, is caught by the range check in FileSystemName.
constexpr const char* kFileSystemNames[] = {"    ", "FAT", "HPFS", "NFS", "CDFS", "NETWARE", "VFAT"};

std::string Glyph(std::uint8_t byte) {
    std::string out;
    platform::AppendUtf8(out, platform::Cp437Glyph(byte));
    return out;
}

bool IsDirectory(const FileEntry& entry) {
    return (entry.attributes & kAttrDirectory) != 0;
}

// Files, and directories whose size has been computed, show a size; other directories "<DIR>".
bool SizeShown(const FileNode& node) {
    return !IsDirectory(node.entry) || (node.marks & kMarkSizeKnown) != 0;
}

// Both results take 8 cells, which keeps the date column in place; a size of more than 8 digits is
// not cut and pushes the rest of the line to the right.
std::string SizeText(const FileNode& node) {
    return SizeShown(node) ? screen::FormatText("%8lld", static_cast<long long>(node.entry.size))
                           : "   <DIR>";
}

char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Only the part after the last dot counts: "setup.old.EXE" is a program, while "exe" without a dot
// and "name." with an empty extension are not.
bool IsProgramName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot + 1);
    for (const char* candidate : kProgramExtensions) {
        const std::string_view wanted = candidate;
        if (extension.size() == wanted.size() &&
            std::equal(extension.begin(), extension.end(), wanted.begin(),
                       [](char a, char b) { return LowerAscii(a) == b; })) {
            return true;
        }
    }
    return false;
}

// Names stored folded to lower case (FAT) are drawn in upper case, ASCII letters only, so that
// the bytes of every other character stay as they are.
std::string UpperAscii(std::string text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text;
}

bool GlobalList(const FilePanel& panel) {
    return (panel.displayFlags & kDisplayGlobal) != 0;
}

std::string DisplayName(const FileNode& node, const FilePanel& panel, bool withDirectory) {
    // Folding works on a copy, so the node keeps its stored name. A directory added further down
    // comes from the resolver and keeps its own case even when the name is shown in upper case.
    std::string name = panel.nameCase == 0 ? UpperAscii(node.entry.name) : node.entry.name.str();
    // The entries of a global list hold their path below the list's directory: the name alone is
    // shown, and in the long form the directory from the tree node comes before it.
    if (GlobalList(panel) && gTreeDirectory && node.treeNode) name.erase(0, name.rfind('/') + 1);
    if (withDirectory && gTreeDirectory && node.treeNode) {
        std::string directory = gTreeDirectory(node.treeNode);
        if (!directory.empty()) {
            // The root already ends in a slash and must not get a second one. An empty answer from
            // the resolver leaves the bare name.
            if (directory.back() != '/') directory += '/';
            name = directory + name;
        }
    }
    return name;
}

// Any combination of form bits other than exactly full or exactly long counts as short, so callers
// need to handle just these three values.
int Form(const FilePanel& panel) {
    const std::uint32_t form = panel.displayFlags & kDisplayFormBits;
    return form == kDisplayFull || form == kDisplayLong ? static_cast<int>(form)
                                                        : static_cast<int>(kDisplayShort);
}

// The order of the tests is the priority. On the cursor line the directory colour comes before the
// selection. Elsewhere a selected directory still has its brightness flipped when it is hidden,
// system or read-only, whereas a selected file shows the plain selection colour; flags in turn
// come before the program colour.
std::uint8_t LineColour(const FileNode& node, std::uint8_t normalColour, int mode) {
    const FileEntry& entry = node.entry;
    const bool selected = (node.marks & kMarkSelected) != 0;
    const bool flagged = (entry.attributes & (kAttrHidden | kAttrSystem | kAttrReadOnly)) != 0;
    if (mode == kLineCursor) {
        if (IsDirectory(entry)) return screen::Colour(ColourSlot::selectedDirectories);
        return screen::Colour(selected ? ColourSlot::questionWindow : ColourSlot::fileCursor);
    }
    if (IsDirectory(entry)) {
        std::uint8_t colour = screen::Colour(selected ? ColourSlot::selectedFiles : ColourSlot::directories);
        if (flagged) colour ^= kIntensity;
        return colour;
    }
    if (selected) return screen::Colour(ColourSlot::selectedFiles);
    if (flagged) return normalColour ^ kIntensity;
    // Programs by their extension (batch files count: there is no DOS to exclude them) or by an
    // execute permission bit.
    if (entry.executable || IsProgramName(entry.name)) return screen::Colour(ColourSlot::executableFiles);
    return normalColour;
}

// The triangle is not an ASCII character, so ASCII frame sets get "#" instead. Directories have
// "+" in both cases.
std::string CursorMarker(const FileEntry& entry) {
    if (IsDirectory(entry)) return "+";
    return screen::FrameSetsAscii() ? "#" : Glyph(kGlyphTriangleLeft);
}

// Both clock forms give the date part 16 cells, the 'a' or 'p' standing where the 24-hour form has
// its closing blank. With 8 cells of size, 4 attribute letters, a blank and 4 cells of status the
// text is 33 cells long.
std::string FullDetail(const FileNode& node, bool hours24) {
    const FileEntry& entry = node.entry;
    const ListDate d = UnpackListDate(entry.date, entry.time, hours24);
    std::string text = SizeText(node);
    if (hours24) {
        text += screen::FormatText(" %02d.%02d.%02d %02d:%02d ", d.day, d.month, d.year, d.hours, d.minutes);
    } else {
        text += screen::FormatText(" %02d-%02d-%02d %02d:%02d%c", d.month, d.day, d.year, d.hours, d.minutes,
                                   d.half);
    }
    return text + AttributeLetters(entry.attributes) + " " + StatusText(node.marks);
}

// The length varies: 8 cells when a size would be known, 11 with " <D>". DrawLineIn therefore
// measures the text and aligns it to the right edge.
std::string LongDetail(const FileNode& node) {
    const std::string size = SizeShown(node) ? " " : " <D>";
    return size + " " + AttributeLetters(node.entry.attributes) + " " + StatusChar(node.marks);
}

// Draws into window, which becomes the current window for the time of the call.
class WindowScope {
  public:
    // The old window is read in the initialiser, before the body replaces it; the destructor puts
    // it back on every way out, so scopes can be nested.
    explicit WindowScope(TextWindow* window) : previous_(screen::CurrentWindow()) {
        screen::Screen().currentWindow = window;
    }
    ~WindowScope() { screen::Screen().currentWindow = previous_; }
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

  private:
    TextWindow* previous_;
};

// Holds the fields back from the console until the end of a drawing, unless an outer drawing
// does so already; reports whether this drawing shows its area itself.
class DeferScope {
  public:
    // Whether an outer drawing is holding back has to be asked before this one begins, otherwise
    // every scope would find itself nested.
    DeferScope() : outer_(screen::RefreshDeferred() != 0) {
        if (!outer_) screen::BeginDeferredRefresh(1);
    }
    // True at most once, and only for the outermost scope. ended_ keeps the destructor from ending
    // the same refresh a second time after an explicit call; a nested scope never ends the one it
    // did not begin.
    bool EndAndShow() {
        if (outer_ || ended_) return false;
        ended_ = true;
        return screen::EndDeferredRefresh(1) == 0;
    }
    ~DeferScope() { EndAndShow(); }
    DeferScope(const DeferScope&) = delete;
    DeferScope& operator=(const DeferScope&) = delete;

  private:
    bool outer_;
    bool ended_ = false;
};

// A drawing into a window: the window current and the mouse pointer hidden while it lasts, the
// fields held back until Show (or the end).
class Drawing {
  public:
    explicit Drawing(TextWindow* window) : scope_(window) { screen::HidePointer(); }
    ~Drawing() { screen::ShowPointer(); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    // Ends the holding back; true when this drawing shows its area itself.
    bool EndAndShow() { return defer_.EndAndShow(); }
    // Shows the whole window unless an outer drawing does so.
    void ShowArea(const TextWindow& window) {
        if (defer_.EndAndShow()) screen::ShowWindowArea(window);
    }

  private:
    // The order of these two members matters: they are destroyed in reverse, so a refresh still
    // held back ends while the drawing's window is current, and only then does the previous window
    // return.
    WindowScope scope_;
    DeferScope defer_;
};

// Draws one entry in three passes: the name, the detail of the form over it, and the cursor marker
// last. It expects the window to be current already, which the Drawing of its callers sees to.
void DrawLineIn(TextWindow& w, const FileNode& node, int column, int row, int width,
                std::uint8_t normalColour, int mode, const FilePanel& panel) {
    const FileEntry& entry = node.entry;
    const int form = Form(panel);
    w.textAttr = LineColour(node, normalColour, mode);
    // A column that ends at the window's right edge gives up one more cell. In a window 40 wide
    // with 13-cell columns starting at 1, 14 and 27, the name widths are 12, 12 and 11.
    const int nameWidth = column + width == w.width ? width - 2 : width - 1;
    const bool withDirectory = GlobalList(panel) && form == kDisplayLong;
    screen::WriteField(DisplayName(node, panel, withDirectory), column, row, nameWidth,
                       screen::kFieldPad | screen::kFieldFileName);
    const std::string marker = mode == kLineCursor ? CursorMarker(entry) : std::string();
    const int markerCol = w.width - 2;
    if (form == kDisplayFull) {
        // The name field runs across the whole line, so the detail is written over it from the
        // 15th cell; a longer name loses its tail here.
        screen::WriteField(FullDetail(node, Hours24()), column + 14, row, w.width - 17, 0);
    } else if (form == kDisplayLong) {
        const std::string detail = LongDetail(node);
        const int length = screen::TextLength(detail);
        screen::WriteField(detail, w.width - length - 2, row, length - 1, 0);
    } else {
        // With the columns above, the status cells are 13, 26 and 39. The first two are below 37
        // and share their cell between mark and marker; the third is not, so that column shows
        // just the cursor marker, at 38.
        const int statusCol = column + width - 1;
        if (statusCol < w.width - 3) {
            screen::WriteField(marker.empty() ? StatusChar(node.marks) : marker, statusCol, row, 0, 0);
        } else if (!marker.empty()) {
            screen::WriteField(marker, markerCol, row, 0, 0);
        }
    }
    // Comes after the detail so that the detail cannot cover the marker. The short form has placed
    // its marker above.
    if (!marker.empty() && form != kDisplayShort) screen::WriteField(marker, markerCol, row, 0, 0);
    // Leaves the window with the colour passed in, not the one it had, so callers should pass the
    // window's own attribute. DrawList relies on this for the blank lines after the last entry.
    w.textAttr = normalColour;
}

// Pads text with blanks to the given number of cells.
std::string PadCells(std::string text, int cells) {
    // Counts screen cells, not bytes: a UTF-8 name has more bytes than cells, and a wide character
    // takes two. Text that is already too long is returned whole.
    int used = 0;
    for (std::size_t pos = 0; pos < text.size();)
        used += platform::CharWidth(platform::DecodeUtf8(text, pos));
    if (used < cells) text.append(static_cast<std::size_t>(cells - used), ' ');
    return text;
}

// Bytes of the free units of a drive, in floating point: the product of three 32-bit figures.
double FreeBytes(const DriveInfo& drive) {
    // The cast on the first factor makes both multiplications floating point. 2,000,000 units of 8
    // sectors of 512 bytes are 8,192,000,000 bytes, which 32-bit arithmetic could not hold.
    return static_cast<double>(drive.freeUnits) * drive.sectorsPerUnit * drive.bytesPerSector;
}

// Passes digits instead of an integer, because a product of three 32-bit figures can exceed even
// 64 bits.
std::string FormatBytes(double bytes, int width) {
    return FormatCountDigits(screen::FormatText("%.0f", bytes), width);
}

// A negative count is shown as 0; cast to unsigned as it is, it would turn into a huge number.
std::string CountText(std::int64_t value, int width) {
    return FormatCount64(static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0)), width);
}

std::string StatusDateTime(const FileEntry& entry) {
    const bool hours24 = Hours24();
    const ListDate d = UnpackListDate(entry.date, entry.time, hours24);
    if (hours24)
        return screen::FormatText("%02d.%02d.%02d %02d:%02d", d.day, d.month, d.year, d.hours, d.minutes);
    return screen::FormatText("%02d-%02d-%02d %02d:%02d%c", d.month, d.day, d.year, d.hours, d.minutes,
                              d.half);
}

// The two status lines of an ordinary panel: the cursor entry, then the counters.
void DrawStatusArea(TextWindow& w, const FileNode* cursor, const FilePanel& panel) {
    // The two lines just above the bottom frame line.
    const int first = w.height - 3;
    const int second = w.height - 2;
    // Both lines are blanked first, since without a cursor entry, or on the error pseudo-entry,
    // nothing below would overwrite the details of the entry shown before.
    screen::WriteField("", 1, first, w.width - 3, screen::kFieldPad);
    screen::WriteField("", 1, second, w.width - 3, screen::kFieldPad);
    if (cursor && cursor->marks != kMarkError) {
        const FileEntry& entry = cursor->entry;
        screen::WriteField(DisplayName(*cursor, panel, false), 1, first, 20,
                           screen::kFieldPad | screen::kFieldFileName);
        const std::string size =
            SizeShown(*cursor) ? screen::FormatText("%10s", CountText(entry.size, 10).c_str()) : "     <DIR>";
        // Written after the name and starting inside its 20-cell field, so a long name gives way
        // to the size.
        screen::WriteField(size, 13, first, 10, screen::kFieldPad);
        screen::WriteField(StatusDateTime(entry), 24, first, 14, 0);
        screen::WriteField(AttributeLetters(entry.attributes), 34, second, 3, 0);
    }
    // Each pair takes 13 cells, from 3 to 15 and from 18 to 30, which leaves the attribute letters
    // at 34 free.
    screen::WriteField(screen::FormatText("%6s/%-6s", CountText(panel.selectedCount, 6).c_str(),
                                          CountText(panel.entryCount, 6).c_str()),
                       3, second, 13, 0);
    screen::WriteField(screen::FormatText("%6s/%-6s", CountText(panel.selectedBytes, 6).c_str(),
                                          CountText(panel.totalBytes, 6).c_str()),
                       18, second, 13, 0);
}

// Rows of the figures window of a global list. Each value stands one row below its label, and the
// list level one row below the volume.
struct InfoRows {
    int labels[6];
    int volume;
};

InfoRows InfoWindowRows() {
    if (frame::Setup().halfHeight) return {{1, 3, 5, 7, 9, 11}, 14};
    return {{1, 4, 7, 10, 13, 16}, 18};
}

constexpr const char* kInfoLabels[] = {"TOTAL  FILES", " TOTAL  SIZE", "SELECT FILES",
                                       "SELECT  SIZE", "  FILESIZE",   "  DISKFREE"};

// Writes only the values; the labels come from DrawInfoWindowLabels and are not repeated at each
// cursor move.
void DrawInfoValues(const FileNode* cursor, const FilePanel& panel, int listLevel) {
    const InfoRows rows = InfoWindowRows();
    // Stays empty without a usable cursor entry, and the padded field then wipes the size shown
    // before.
    std::string fileSize;
    if (cursor && cursor->marks != kMarkError) {
        fileSize = SizeShown(*cursor) ? CountText(cursor->entry.size, 12) : "<DIR>";
    }
    const std::string values[6] = {
        CountText(panel.entryCount, 12),
        CountText(panel.totalBytes, 12),
        CountText(panel.selectedCount, 12),
        CountText(panel.selectedBytes, 12),
        fileSize,
        FormatBytes(FreeBytes(panel.drive), 12),
    };
    for (int i = 0; i < 6; ++i) {
        screen::WriteField(screen::FormatText("%12s", values[i].c_str()), 1, rows.labels[i] + 1, 12,
                           screen::kFieldPad);
    }
    const std::string& label = panel.drive.volumeLabel.empty() ? panel.volumeLabel : panel.drive.volumeLabel;
    screen::WriteField(label.substr(0, 11), 1, rows.volume, 12, screen::kFieldPad);
    screen::WriteField(screen::FormatText("[%d]", listLevel), 1, rows.volume + 1, 12, screen::kFieldPad);
}

// The file-system name of the state panel: the real type of the panel's volume, else the name
// of the kind.
std::string FileSystemName(const FilePanel& panel) {
    // Drive 0 stands for "no path" here and skips the query, leaving the name of the recorded
    // kind.
    const int drive = panel.path.empty() ? 0 : platform::DriveOfPath(panel.path);
    platform::FileSystemInfo info;
    if (drive > 0 && platform::QueryFileSystem(drive, info) == platform::OsError::NoError &&
        !info.typeName.empty()) {
        return info.typeName;
    }
    const std::uint32_t kind = panel.drive.fileSystem;
    return kind < std::size(kFileSystemNames) ? kFileSystemNames[kind] : "UNKNOWN";
}

}  // namespace

// Unpacks the 16-bit DOS date and time. Date 22639 is day 15, month 3 and year field 44, shown as
// 15.03.24; time 29632 is 14:30, or 2:30 with 'p' in the 12-hour form. Seconds are dropped.
ListDate UnpackListDate(std::uint32_t date, std::uint32_t time, bool hours24) {
    date &= 0xFFFF;
    time &= 0xFFFF;
    ListDate d{};
    d.day = static_cast<int>(date & 0x1F);
    d.month = static_cast<int>((date >> 5) & 0x0F);
    // 10240 is 20 << 9, the first date value of the year 2000. Year fields 0 to 19 give 80 to 99,
    // and from 20 on the count starts again at 0.
    d.year = date < 10240 ? static_cast<int>(date >> 9) + 80 : static_cast<int>(date >> 9) - 20;
    d.hours = static_cast<int>(time >> 11);
    d.minutes = static_cast<int>((time >> 5) & 0x3F);
    // Remains 0 in the 24-hour form, so callers must choose a format without %c there.
    d.half = 0;
    if (!hours24) {
        d.half = d.hours <= 12 ? 'a' : 'p';
        if (d.hours > 12) d.hours -= 12;
    }
    return d;
}

bool Hours24() {
    return (frame::Setup().clockFlags & 1) != 0;
}

std::string AttributeLetters(std::uint32_t attributes) {
    // Each letter has a fixed place, and a dot marks an attribute that is not set. Other bits,
    // such as the directory bit, do not appear.
    std::string letters = "....";
    if (attributes & kAttrHidden) letters[0] = 'H';
    if (attributes & kAttrSystem) letters[1] = 'S';
    if (attributes & kAttrReadOnly) letters[2] = 'R';
    if (attributes & kAttrArchive) letters[3] = 'A';
    return letters;
}

// An entry with several marks shows the one that stands first in kStatusMarks. Without a mark the
// result is a blank, not an empty string, so the cell is still written.
std::string StatusChar(std::uint32_t marks) {
    for (const StatusMark& mark : kStatusMarks) {
        if (marks & mark.bit) return Glyph(mark.glyph);
    }
    return " ";
}

std::string StatusText(std::uint32_t marks) {
    for (const StatusMark& mark : kStatusMarks) {
        if (marks & mark.bit) return mark.text;
    }
    return "    ";
}

// Passing null switches the directories off again. The pointer is shared by all panels.
void SetTreeDirectoryResolver(TreeDirectoryFn resolver) {
    gTreeDirectory = resolver;
}

void DrawListLine(const FileNode& node, int column, int row, int width, std::uint8_t normalColour, int mode,
                  const FilePanel& panel) {
    // A panel without a window draws into the current one, unlike DrawList, which then draws
    // nothing.
    TextWindow* w = panel.window ? panel.window : screen::CurrentWindow();
    if (!w) return;
    Drawing drawing(w);
    DrawLineIn(*w, node, column, row, width, normalColour, mode, panel);
    // Only the changed line goes to the console. Inside an outer drawing nothing is shown here, as
    // the outermost one shows its own area.
    if (drawing.EndAndShow()) screen::ShowSpan(w->left, w->top + row, w->width);
}

void DrawList(const FileNode* first, int column, int row, int columnWidth, int windowWidth, int rows,
              TextWindow* window, const FilePanel& panel) {
    if (!window) window = panel.window;
    if (!window) return;
    {
        // The enclosing block ends this drawing, and so restores the window and the pointer,
        // before DrawStatePanel below starts its own in another window.
        Drawing drawing(window);
        const std::uint8_t normal = window->textAttr;
        int col = column;
        bool full = false;
        for (const FileNode* node = first; node; node = node->next) {
            // Skipped before the row is advanced, so the error pseudo-entry leaves no gap.
            if (node->marks == kMarkError ) continue;
            DrawLineIn(*window, *node, col, row, columnWidth, normal, kLineNormal, panel);
            if (++row >= rows - 1) {
                // Checks whether another whole column fits to the right. With 13-cell columns in a
                // width of 40, column 1 needs 27 and column 14 needs 40, so both go on; column 27
                // would need 53, and the list stops there.
                if (windowWidth < col + 2 * columnWidth) {
                    full = true;
                    break;
                }
                col += columnWidth;
                // Later columns start at row 1, whatever row the caller gave for the first.
                row = 1;
            }
        }
        if (!full) {
            // The full and long forms blank the whole line; the short form blanks only the column
            // in which the list ended, with the same widths as the names.
            int blankWidth = window->width - 3;
            if (Form(panel) == kDisplayShort) {
                blankWidth = col + columnWidth == window->width ? columnWidth - 2 : columnWidth - 1;
            }
            for (; row < rows - 1; ++row) screen::WriteField("", col, row, blankWidth, screen::kFieldPad);
        }
        drawing.ShowArea(*window);
    }
    if (panel.displayFlags & kDisplayStatePanel) DrawStatePanel(panel);
}

// The full and long forms have one column as wide as the window less a margin of 3, or 5 on a
// screen of at least 132 columns: 77 or 75 cells in a window of 80. Without a window the width
// stored in the panel is used.
int NameColumnWidth(const FilePanel& panel, bool global) {
    const bool wide = screen::Screen().screenCols >= 132;
    const int form = Form(panel);
    if (form == kDisplayFull || form == kDisplayLong) {
        const int windowWidth = panel.window ? panel.window->width : panel.width;
        return windowWidth - (wide ? 5 : 3);
    }
    // Layout 1, and layouts 2 and 3 with an ordinary list, use 13 or 16; a single list or a
    // global list 13 plus 3 on a wide screen: the same figures.
    const bool treeColumns =
        panel.layout == kLayoutTree ||
        ((panel.layout == kLayoutTreeOriented || panel.layout == kLayoutTwoLists) && !global);
    return treeColumns ? (wide ? 16 : 13) : 13 + (wide ? 3 : 0);
}

// The panel's kind decides the layout: a global list writes into the separate figures window, so
// that is the window to pass; any other panel uses its own last two lines. listLevel matters only
// for a global list.
void DrawPanelFigures(TextWindow* window, const FileNode* cursor, const FilePanel& panel, int listLevel) {
    if (!window) window = panel.window;
    if (!window) return;
    Drawing drawing(window);
    const std::uint8_t normal = window->textAttr;
    if (GlobalList(panel)) {
        DrawInfoValues(cursor, panel, listLevel);
    } else {
        DrawStatusArea(*window, cursor, panel);
    }
    window->textAttr = normal;
    drawing.ShowArea(*window);
}

void DrawInfoWindowLabels(TextWindow* window) {
    if (!window) return;
    Drawing drawing(window);
    const InfoRows rows = InfoWindowRows();
    for (int i = 0; i < 6; ++i) screen::WriteField(kInfoLabels[i], 1, rows.labels[i], 12, screen::kFieldPad);
    // At half height rows 3, 9 and 15 do not lie between pairs but on labels and the list level,
    // so no lines are drawn.
    if (!frame::Setup().halfHeight) {
        for (int row = 3; row <= 15; row += 3) screen::DrawSeparator(window, 0, row);
    }
    drawing.ShowArea(*window);
}

void DrawStatePanel(const FilePanel& panel, TextWindow* window) {
    if (!window) {
        // The state of one panel is shown in the window of its neighbour, the next one before the
        // previous one. A panel without a neighbour draws nothing.
        const FilePanel* other = panel.next ? panel.next : panel.prev;
        window = other ? other->window : nullptr;
    }
    if (!window || window->width < 4 || window->height < 3) return;
    Drawing drawing(window);

    // The window is only borrowed: title, style and frame characters are changed for this drawing
    // and must be put back, or the neighbour would keep the " State  " title and the double frame.
    const std::string savedTitle = window->title;
    const int savedStyle = window->style;
    const screen::FrameSet* savedFrame = window->frameChars;
    window->style = (window->style & ~screen::kStyleFrameBits) | screen::kStyleDouble;
    screen::SetWindowTitle(window, " State  ");

    // Counted from the list itself, because entryCount does not tell files from directories. The
    // parent entry ".." counts as neither.
    std::int64_t files = 0;
    std::int64_t directories = 0;
    for (const FileNode* node = panel.list ? *panel.list : nullptr; node; node = node->next) {
        if (node->marks == kMarkError) continue;
        if (!IsDirectory(node->entry)) {
            ++files;
        } else if (node->entry.name != "..") {
            ++directories;
        }
    }
    const int driveNumber = panel.path.empty() ? 0 : platform::DriveOfPath(panel.path);
    const char letter = driveNumber > 0 ? platform::DriveLetter(driveNumber) : '?';
    const std::string& label = panel.drive.volumeLabel.empty() ? panel.volumeLabel : panel.drive.volumeLabel;

    const int width = window->width - 3;
    int row = 1;
    auto line = [&](const std::string& text) {
        if (row < window->height - 1) screen::WriteField(text, 1, row, width, screen::kFieldPad);
        // The row advances even when nothing was written, so in a low window the last lines simply
        // drop out. The closing loop that blanks the rest also depends on this to end.
        ++row;
    };
    auto separator = [&] {
        if (row < window->height - 1) screen::DrawSeparator(window, 0, row);
        ++row;
    };
    line(" QUILLDECK");
    line(" two-panel file manager");
    separator();
    line(screen::FormatText(" %lld Files  , %lld Directories   ", static_cast<long long>(files),
                            static_cast<long long>(directories)));
    line(CountText(panel.totalBytes, 20) + " Bytes total size ");
    line(" in " + panel.path);
    separator();
    line(screen::FormatText(" Free on drive     %c:  ", letter) + FormatBytes(FreeBytes(panel.drive), 20));
    line(" Drivename          :  " + label);
    line(" Filesystem         :  " + FileSystemName(panel));
    separator();
    line(" Free Memory " + FormatCount64(platform::AvailableMemory(), 8));
    while (row < window->height - 1) line("");

    window->title = savedTitle;
    window->style = savedStyle;
    window->frameChars = savedFrame;
    drawing.ShowArea(*window);
}

// Returns 0 only when the complete file is in place; a cancelled or empty input, a file that
// cannot be opened and a failed write all give 1. The list is written from the given node to its
// end.
int WriteFileList(const FileNode* first, const FilePanel& panel, std::string_view defaultName) {
    const std::string directory = panel.path.empty() ? platform::CurrentDirectory() : panel.path;
    std::string name = platform::JoinPath(directory, defaultName);
    const int key = input::InputBox(name, " Filename : ", 20, 15, 45, 260);
    if (key != input::RETURN || name.empty()) return 1;
    std::string full;
    if (platform::FullPath(name, full) != platform::OsError::NoError) full = name;
    // The list goes into a new file that replaces an old list only once it is complete, so a full
    // disk leaves the old one as it was. A read-only file, a FIFO or a device of that name is never
    // replaced.
    platform::FileReplacement out;
    if (platform::IsReadOnlyFile(full) || out.Open(full) != platform::OsError::NoError) {
        screen::MessageBox("File open error %s \n", name.c_str());
        return 1;
    }
    std::string text;
    bool written = true;
    const int form = Form(panel);
    const bool withDirectory = GlobalList(panel) && form == kDisplayLong;
    const bool hours24 = Hours24();
    const bool single = panel.layout == kLayoutSingle;
    for (const FileNode* node = first; node; node = node->next) {
        if (node->marks == kMarkError) continue;
        const FileEntry& entry = node->entry;
        // The line break comes first, so the file starts with an empty line and the last entry has
        // no break after it. Padding counts cells, which keeps the columns straight for names that
        // are not ASCII.
        std::string line = "\n" + PadCells(DisplayName(*node, panel, withDirectory), withDirectory ? 25 : 15);
        if (form == kDisplayFull) {
            const ListDate d = UnpackListDate(entry.date, entry.time, hours24);
            line += "  " + SizeText(*node);
            if (hours24) {
                line += screen::FormatText(
                    single ? "  %02d.%02d.%02d  %02d:%02d  " : " %02d.%02d.%02d %02d:%02d ", d.day, d.month,
                    d.year, d.hours, d.minutes);
            } else {
                line += screen::FormatText(
                    single ? "  %02d-%02d-%02d  %02d:%02d%c " : " %02d-%02d-%02d %02d:%02d%c", d.month, d.day,
                    d.year, d.hours, d.minutes, d.half);
            }
            line += AttributeLetters(entry.attributes) + StatusText(node->marks);
        } else if (form == kDisplayLong) {
            line += "  " + SizeText(*node) + " " + AttributeLetters(entry.attributes) + " " +
                    StatusChar(node->marks);
        } else {
            line += "  " + StatusChar(node->marks);
        }
        text += line;
        // Writing in pieces keeps the memory small for long lists. After a failed piece the &&
        // skips every further write, and the text is still cleared.
        if (text.size() >= kListWriteChunk) {
            written = written && out.Write(text);
            text.clear();
        }
    }
    written = written && out.Write(text);
    // Commit is reached only when every piece was written, so an incomplete list never takes the
    // place of the old file.
    if (!written || out.Commit() != platform::OsError::NoError) {
        screen::MessageBox(" Write error ! ");
        return 1;
    }
    return 0;
}

}  // namespace panels
