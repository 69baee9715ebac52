// The file selector. Four windows over the screen: a background frame, the list window (drawn
// by the panels' list drawing in columns of 15 rows), a path line showing the full path of the
// entry under the cursor, and a key window with the legend and the file-name entry. The selector
// browses by changing the process's current directory and gives the starting one back at the end.
#include "input/file_selector.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "input/line_editor.hpp"
#include "menus/help.hpp"
#include "panels/display.hpp"
#include "panels/drive_window.hpp"
#include "platform/console.hpp"
#include "platform/drives.hpp"
#include "platform/file_system.hpp"
#include "screen/mouse.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace input {

namespace {

using panels::FileNode;
using screen::ColourSlot;

// One window's place and style as Open passes them to OpenWindow, so the layout can be changed in
// the constants below without touching the code.
struct WindowPlace {
    int col;  // 1-based screen position of the outer corner
    int row;
    int width;
    int height;
    int style;
};

// Covers rows 2 to 24, so the list (rows 3 to 19), the path line (row 21) and the key window (rows
// 23 and 24) all lie within it.
constexpr WindowPlace kBackground{2, 2, 71, 23, screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear};
constexpr WindowPlace kList{5, 3, 65, 17,
                            screen::kStyleSingle | screen::kStyleShadow | screen::kStyleClear |
                                screen::kStyleVerticalBar};
constexpr WindowPlace kPathLine{5, 21, 64, 1, screen::kStyleClear};
// Two rows leave no room for a frame: the window shows as two plain rows.
constexpr WindowPlace kKeyWindow{5, 23, 64, 2, screen::kStyleSingle | screen::kStyleClear};

// The list window's 17 rows less its two frame rows; a change of the window height must change
// this too.
constexpr int kRowsPerColumn = 15;
// A width in characters; that it equals kRowsPerColumn is chance, and the two must not be merged.
constexpr int kShortColumn = 15;
// 61 characters, wide enough that Columns() finds room for one column only.
constexpr int kOneColumn = kList.width - 4;
constexpr int kNameLength = 50;
constexpr int kNameFlags = 98;
constexpr int kMaskHelpTopic = 66;
constexpr int kMaskBoxOffset = 10;
constexpr int kCtrlBackspace = 0x47F;

// Each ^ marks the hotkey after it and takes no place on the screen, which is why MouseAreas
// removes the marks before it looks for a label.
constexpr std::string_view kLegend = " <TAB for filename> <SPACE> <Mas^k> <CTR^L-Key> <ESC>";

// The labels of the legend as shown (hotkey marks dropped), and the key a click on each gives.
struct LegendLabel {
    std::string_view text;
    int key;
};
// Each text must match the legend without its ^ marks, since a label that is not found there gets
// no mouse area. The keys are ones Run handles, so a click and a key press take the same path.
constexpr std::array<LegendLabel, 5> kLegendLabels{{
    {"<TAB for filename>", TAB},
    {"<SPACE>", SPACE},
    {"<Mask>", 'k'},
    {"<CTRL-Key>", 'l'},
    {"<ESC>", ESC},
}};

void Beep() { platform::ActiveConsole().Beep(3000, 1); }

std::string LowerText(std::string_view text) {
    std::u32string chars = DecodeEditText(text);
    for (char32_t& ch : chars) ch = LowerChar(ch);
    return EncodeEditText(chars);
}

// A path without a slash comes back whole, and one that ends in a slash, such as "/", gives an
// empty name, which Read takes as no wish for a certain entry.
std::string_view LastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A typed mask split into its directory part ("" when none) and the mask proper.
struct MaskParts {
    std::string directory;
    std::string mask;
};
MaskParts SplitMask(std::string_view text) {
    MaskParts parts;
    std::size_t cut = text.rfind('/');
    if (cut != std::string_view::npos) {
        parts.directory = std::string(text.substr(0, cut == 0 ? 1 : cut));
        ++cut;
    } else if (text == "~") {
        parts.directory = "~";
        cut = text.size();
    } else if (text.size() >= 2 && text[1] == ':' && platform::DriveNumber(text[0]) != 0) {
        parts.directory = std::string(text.substr(0, 2));
        cut = 2;
    } else {
        cut = 0;
    }
    parts.mask = std::string(text.substr(cut));
    if (parts.mask.empty()) parts.mask = "*.*";
    return parts;
}

class FileSelector {
  public:
    // Keeps a reference to the enumerator, which must therefore outlive the selector. The starting
    // directory is noted here, before a mask can change it. A width of 0 or less gives 15 and
    // others are held to 4 to 61; one-column mode ignores the width.
    FileSelector(int columnWidth, int mode, const panels::EntryEnumerator& enumerate)
        : mode_(mode), enumerate_(enumerate), startDirectory_(platform::CurrentDirectory()) {
        panel_.layout = panels::kLayoutSingle;
        if (mode_ == kChooseOneColumn) {
            panel_.displayFlags = panels::kDisplayLong;
            columnWidth_ = kOneColumn;
        } else {
            panel_.displayFlags = panels::kDisplayShort;
            columnWidth_ = columnWidth > 0 ? std::clamp(columnWidth, 4, kOneColumn) : kShortColumn;
        }
    }

    // Undoes everything on each way out of Run, also after an Open that stopped halfway: handles
    // that are still null are skipped, and the others are closed in the reverse of their opening
    // order.
    ~FileSelector() {
        panels::FreeList(head_);
        for (screen::TextWindow* window : {keys_, pathLine_, list_, background_}) {
            if (window) screen::DestroyWindow(window);
        }
        if (!startDirectory_.empty()) (void)platform::SetCurrentDirectory(startDirectory_);
    }

    FileSelector(const FileSelector&) = delete;
    FileSelector& operator=(const FileSelector&) = delete;

    std::string Run(std::string_view mask);

  private:
    bool Open();
    bool Enumerated() const { return mode_ == kChooseEnumerated; }
    int Columns() const;
    int Visible() const { return Columns() * kRowsPerColumn; }
    int Count() const { return static_cast<int>(nodes_.size()); }

    void ApplyMask(std::string_view text);
    void Read(std::string_view landOn = {});
    void ClampView();
    void MoveTo(int index);
    void Draw();
    void DrawCursor(bool on);
    void DrawPathLine();
    void DrawLegend();
    std::string EntryPath(const FileNode& node) const;
    int IndexUnderPointer() const;
    std::vector<screen::MouseArea> MouseAreas() const;

    // The actions of the keys; each returns true when the selector ends with result_ set.
    bool Choose();
    void EnterDirectory(const std::string& name);
    void ToParent();
    void ToRoot();
    bool TypeName();
    void AskMask();
    void CycleForm();

    int mode_;
    // Only a reference: the function belongs to the caller of ChooseFile and is used again at each
    // Read in enumerated mode.
    const panels::EntryEnumerator& enumerate_;
    std::string startDirectory_;
    int columnWidth_ = kShortColumn;
    std::string mask_ = "*.*";
    panels::FilePanel panel_;
    // Owns the nodes; nodes_ holds plain pointers into this list, so both must be renewed
    // together, as Read does.
    FileNode* head_ = nullptr;
    std::vector<FileNode*> nodes_;  // the entries that can be chosen, in list order
    int index_ = 0;                 // the entry under the cursor
    int top_ = 0;                   // the first entry the window shows
    int drawnTop_ = -1;             // top_ when the list was last drawn, -1 to draw it all
    std::string result_;
    screen::TextWindow* background_ = nullptr;
    screen::TextWindow* list_ = nullptr;
    screen::TextWindow* pathLine_ = nullptr;
    screen::TextWindow* keys_ = nullptr;
};

// Opens the background first because the other windows lie over it. The first failure ends the
// work with false, and the destructor closes what was opened by then.
bool FileSelector::Open() {
    const auto open = [](screen::TextWindow*& handle, const WindowPlace& place, ColourSlot colour) {
        const std::uint8_t attr = screen::Colour(colour);
        if (screen::OpenWindow(handle, place.col, place.row, place.width, place.height, attr, attr,
                               place.style) != 0) {
            // The destructor closes each handle that is not null, so a failed one must not keep a
            // value.
            handle = nullptr;
            return false;
        }
        return true;
    };
    if (!open(background_, kBackground, ColourSlot::background)) return false;
    if (!open(list_, kList, ColourSlot::messageWindow)) return false;
    if (!open(pathLine_, kPathLine, ColourSlot::messageWindow)) return false;
    if (!open(keys_, kKeyWindow, ColourSlot::pulldown)) return false;
    panel_.window = list_;
    DrawLegend();
    return true;
}

// Counts the columns that fit whole. With a window width of 65 and columns of 15, the test holds
// for col 1, 16 and 31 (31 + 30 = 61) and fails for 46 (76), which gives 4 columns; with columns
// of 61 it fails at once and gives 1.
int FileSelector::Columns() const {
    int columns = 1;
    for (int col = 1; list_->width >= col + 2 * columnWidth_; col += columnWidth_) ++columns;
    return columns;
}

// A directory part of the mask becomes the current directory; the rest is the mask.
void FileSelector::ApplyMask(std::string_view text) {
    MaskParts parts = SplitMask(text);
    // A failed change is ignored, and the mask then applies to whatever directory is current.
    if (!parts.directory.empty()) (void)panels::ChangeDirectory(parts.directory);
    mask_ = std::move(parts.mask);
}

// Reads the list again and puts the cursor on the entry named landOn, else on the first.
void FileSelector::Read(std::string_view landOn) {
    if (Enumerated()) {
        panels::ReadWithEnumerator(head_, mask_, panel_, enumerate_);
    } else {
        panels::ReadDirectory(head_, mask_, panel_);
    }
    // The old pointers belong to the list that was just replaced, so they go before anything can
    // draw from them.
    nodes_.clear();
    for (FileNode* node = head_; node; node = node->next) {
        // Error entries stay in the list behind head_ but get no index, so the cursor cannot reach
        // them.
        if (!panels::IsErrorEntry(node)) nodes_.push_back(node);
    }
    index_ = 0;
    top_ = 0;
    if (!landOn.empty()) {
        for (int i = 0; i < Count(); ++i) {
            if (nodes_[i]->entry.name == landOn) index_ = i;
        }
    }
    ClampView();
    panel_.path = platform::CurrentDirectory();
    screen::SetWindowTitle(list_, " " + platform::JoinPath(panel_.path, mask_) + " ");
    // top_ may be the same as before while the entries differ, so the next Draw must be forced to
    // paint the list.
    drawnTop_ = -1;
    Draw();
}

// Keeps the cursor inside the window: several columns move a column at a time, one a row.
void FileSelector::ClampView() {
    const int step = Columns() > 1 ? kRowsPerColumn : 1;
    const int visible = Visible();
    if (index_ < top_) {
        // The view starts at the head of the cursor's column: with several columns, index 20 gives
        // 20 - 5 = 15.
        top_ = index_ - index_ % step;
    } else if (index_ >= top_ + visible) {
        // Puts the cursor's column last in the window: with 4 columns (60 entries visible), index
        // 60 gives 60 - 45 = 15. In one column, index 15 gives 15 - 14 = 1, a scroll by a single
        // row.
        top_ = index_ - index_ % step - (visible - step);
    }
    top_ = std::max(top_, 0);
}

// A target outside the list stops at its first or last entry, so callers need not check their
// sums. The empty list must return before the clamp, whose upper bound would be -1. The old cursor
// is wiped before index_ and top_ change, since DrawCursor works out its place from them.
void FileSelector::MoveTo(int index) {
    if (Count() == 0) return;
    index = std::clamp(index, 0, Count() - 1);
    DrawCursor(false);
    index_ = index;
    ClampView();
    Draw();
}

// Paints the list only when top_ differs from what was last drawn; a move within the view costs
// just the scroll bar, the cursor and the path line.
void FileSelector::Draw() {
    if (top_ != drawnTop_) {
        screen::BeginDeferredRefresh(2);
        screen::TextWindow* previous = screen::CurrentWindow();
        screen::SelectWindow(list_);
        // The rows are blanked first, so that a list shorter than the last one leaves no old
        // entries below it.
        for (int row = 1; row <= kRowsPerColumn; ++row) {
            screen::WriteField("", 1, row, list_->width - 3, screen::kFieldPad);
        }
        screen::SelectWindow(previous);
        // An empty list ends here with blank rows, as nodes_[top_] would not exist.
        if (Count() > 0) {
            panels::DrawList(nodes_[top_], 1, 1, columnWidth_, list_->width, kRowsPerColumn + 2, list_, panel_);
        }
        screen::EndDeferredRefresh(2);
        screen::ShowWindowArea(*list_);
        drawnTop_ = top_;
    }
    // The cursor's place in percent: entry 15 of 30 gives 50 and the last entry gives 100.
    screen::DrawScrollBars(list_, Count() > 0 ? (index_ + 1) * 100 / Count() : 0);
    // Must come after drawnTop_ is set, because DrawCursor does nothing while it differs from
    // top_.
    DrawCursor(true);
    DrawPathLine();
}

// Turns the index into a column and row of the window: with columns 15 wide, the entry 20 places
// after top_ is in the second column, at col 16 and row 6. While the screen shows another part of
// the list that place would be wrong, so nothing is drawn.
void FileSelector::DrawCursor(bool on) {
    if (Count() == 0 || drawnTop_ != top_) return;
    const int rel = index_ - top_;
    const int col = rel / kRowsPerColumn * columnWidth_ + 1;
    const int row = rel % kRowsPerColumn + 1;
    panels::DrawListLine(*nodes_[index_], col, row, columnWidth_, list_->textAttr,
                         on ? panels::kLineCursor : panels::kLineNormal, panel_);
}

// The one source for the path line, the prefilled name entry and the result, so the user gets back
// exactly the path that was shown.
std::string FileSelector::EntryPath(const FileNode& node) const {
    if (Enumerated()) return node.entry.name;
    return platform::JoinPath(platform::CurrentDirectory(), node.entry.name);
}

void FileSelector::DrawPathLine() {
    const std::string path = Count() > 0 ? EntryPath(*nodes_[index_]) : platform::CurrentDirectory();
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(pathLine_);
    screen::WriteField(screen::ShortenText(path, pathLine_->width), 1, 1, pathLine_->width - 1, screen::kFieldPad);
    screen::SelectWindow(previous);
}

void FileSelector::DrawLegend() {
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(keys_);
    // The text must not wrap, since the second row belongs to the name entry of TypeName.
    screen::WriteText(1, 1, kLegend, keys_->width - 1, screen::kTextPad | screen::kTextNoWrap);
    screen::WriteField("", 1, 2, keys_->width - 1, screen::kFieldPad);
    screen::SelectWindow(previous);
}

// The entry under the last click, or -1 when the click hit no entry.
int FileSelector::IndexUnderPointer() const {
    const screen::MouseState& m = screen::Mouse();
    // Both values count from 0 inside the frame, so the first entry's first character is at 0, 0.
    const int col = m.clickCol - list_->left - 1;
    const int row = m.clickRow - list_->top - 1;
    if (col < 0 || row < 0 || row >= kRowsPerColumn || col >= list_->width - 2) return -1;
    const int column = col / columnWidth_;
    // The columns may not fill the window: four columns of 15 cover 60 of the 63 inner characters,
    // and a click on the last three hits nothing.
    if (column >= Columns()) return -1;
    const int index = top_ + column * kRowsPerColumn + row;
    return index < Count() ? index : -1;
}

// Clicks on the list rows, and on the labels of the legend as their keys.
std::vector<screen::MouseArea> FileSelector::MouseAreas() const {
    std::vector<screen::MouseArea> areas;
    areas.push_back({MouseAreaCol(list_->left + 1), MouseAreaRow(list_->top + 1),
                     MouseAreaCol(list_->left + list_->width - 2), MouseAreaRow(list_->top + kRowsPerColumn),
                     screen::kMouseListClick, screen::kMouseListRightClick, screen::kMouseAreaPlain});
    // With the marks gone, a position in the string is also the label's distance from the window's
    // left edge.
    std::string shown(kLegend);
    std::erase(shown, '^');
    for (const LegendLabel& label : kLegendLabels) {
        const std::size_t at = shown.find(label.text);
        if (at == std::string::npos) continue;
        const int first = keys_->left + static_cast<int>(at);
        const std::uint8_t row = MouseAreaRow(keys_->top);
        // The end column is part of the area, hence the - 1: the first label starts at offset 1,
        // has 18 characters and ends at offset 18.
        areas.push_back({MouseAreaCol(first), row, MouseAreaCol(first + static_cast<int>(label.text.size()) - 1), row,
                         label.key, 0, screen::kMouseAreaPlain});
    }
    areas.push_back(screen::kMouseAreaEnd);
    return areas;
}

// A directory is entered rather than chosen, and the selector goes on. On an empty list nothing
// happens.
bool FileSelector::Choose() {
    if (Count() == 0) return false;
    const FileNode& node = *nodes_[index_];
    if (node.entry.attributes & panels::kAttrDirectory) {
        EnterDirectory(node.entry.name);
        return false;
    }
    result_ = EntryPath(node);
    return true;
}

// The name refers into a node of the list, so it must not be used after Read has replaced the
// list. ".." goes through ToParent, which also places the cursor.
void FileSelector::EnterDirectory(const std::string& name) {
    if (name == "..") {
        ToParent();
    } else if (panels::ChangeDirectory(name) == 0) {
        Read();
    } else {
        Beep();
    }
}

// The parent directory, with the cursor on the directory that was left.
void FileSelector::ToParent() {
    // Taken before the change, because afterwards the name of the directory left is no longer
    // known: from "/home/docs" the cursor lands on "docs".
    const std::string left = platform::CurrentDirectory();
    if (panels::ChangeDirectory("..") != 0) {
        Beep();
        return;
    }
    Read(LastComponent(left));
}

// The root of the current drive: its mount point.
void FileSelector::ToRoot() {
    platform::Drive drive;
    // When no drive is found for the current directory, "/" stands in for the mount point.
    const bool known = platform::FindDrive(platform::DriveOfPath(platform::CurrentDirectory()), drive);
    (void)panels::ChangeDirectory(known ? drive.mountPoint : "/");
    Read();
}

// The file-name entry on the second row of the key window, prefilled with the cursor entry's
// path. A name typed relative to the directory shown is returned as a full path.
bool FileSelector::TypeName() {
    std::string text = Count() > 0 ? EntryPath(*nodes_[index_]) : std::string();
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::SelectWindow(keys_);
    InsertOn();
    // The entry is edited in a local copy, so leaving with a key other than RETURN changes
    // nothing; an empty name counts as leaving too.
    const int key = EditLine(1, 2, text, keys_->width - 2, kNameLength, kNameFlags, nullptr, nullptr, nullptr);
    InsertOff();
    screen::SetCursorShape(screen::CursorKind::Hidden);
    screen::WriteField("", 1, 2, keys_->width - 1, screen::kFieldPad);
    screen::SelectWindow(previous);
    if (key != RETURN || text.empty()) return false;
    if (Enumerated()) {
        result_ = text;
    } else {
        std::string full;
        // If no full path can be made, the name is returned as typed.
        result_ = platform::FullPath(text, full) == platform::OsError::NoError ? full : text;
    }
    return true;
}

void FileSelector::AskMask() {
    std::string text = mask_;
    menus::PushHelpTopic(kMaskHelpTopic);
    const int key = InputBox(text, "Mask :", kList.col + kMaskBoxOffset, kList.row + kMaskBoxOffset, 20, 14);
    menus::PopHelpTopic();
    if (key != RETURN) return;
    TrimRight(text);
    MaskParts parts = SplitMask(text);
    parts.mask = LowerText(parts.mask);
    ApplyMask(parts.directory.empty() ? parts.mask : parts.directory + "/" + parts.mask);
    Read();
}

// Short, full, long, short: the short form in columns of 15, the others in one column.
void FileSelector::CycleForm() {
    std::uint32_t& flags = panel_.displayFlags;
    const std::uint32_t form = flags & panels::kDisplayFormBits;
    const std::uint32_t next = form == panels::kDisplayShort  ? panels::kDisplayFull
                               : form == panels::kDisplayFull ? panels::kDisplayLong
                                                              : panels::kDisplayShort;
    // Only the form bits change; the other display flags stay as they are.
    flags = (flags & ~panels::kDisplayFormBits) | next;
    columnWidth_ = next == panels::kDisplayShort ? kShortColumn : kOneColumn;
    // A top from the one-column form need not be the head of a column, so the view starts over and
    // ClampView brings the unchanged cursor entry back into it.
    top_ = 0;
    ClampView();
    drawnTop_ = -1;
    Draw();
}

// The areas are made after Open, since they need the window positions, and are declared before the
// guard, so that the table outlives it. The loop ends only with a chosen or typed name, or with
// ESC, which gives "".
std::string FileSelector::Run(std::string_view mask) {
    if (!Open()) return {};
    ApplyMask(mask);
    Read();
    std::vector<screen::MouseArea> areas = MouseAreas();
    MouseAreaGuard guard(areas.data());
    for (;;) {
        const int key = ReadKey();
        const bool files = !Enumerated();
        if (key == 0 || key == KEY_SHIFT_CHANGE || key == KEY_IDLE) continue;
        if (key == ESC) return {};
        // Control keys stand for drive letters, CTRL_A + 3 for "D:". The list is read again even
        // if the change failed. With an enumerator there are no drives, so the keys go on to the
        // switch.
        if (key >= CTRL_A && key <= CTRL_Z && files) {
            const char letter = static_cast<char>('A' + key - CTRL_A);
            (void)panels::ChangeDirectory(std::string{letter, ':'});
            Read();
            continue;
        }
        switch (key) {
            case UP: MoveTo(index_ - 1); break;
            case DOWN: MoveTo(index_ + 1); break;
            case LEFT:
            // 15 entries are one column in the short form and one full window in the one-column
            // forms.
            case PGUP: MoveTo(index_ - kRowsPerColumn); break;
            case RIGHT:
            case PGDN: MoveTo(index_ + kRowsPerColumn); break;
            case HOME: MoveTo(0); break;
            case END: MoveTo(Count() - 1); break;
            case RETURN:
                if (Choose()) return result_;
                break;
            case screen::kMouseListClick:
                if (const int index = IndexUnderPointer(); index >= 0) MoveTo(index);
                break;
            case screen::kMouseListDoubleClick:
            case screen::kMouseListRightClick:
                if (const int index = IndexUnderPointer(); index >= 0) {
                    MoveTo(index);
                    // A directory under the pointer is entered here and the loop goes on; only a
                    // file ends the selector.
                    if (Choose()) return result_;
                }
                break;
            case BS: ToParent(); break;
            case TAB:
                if (TypeName()) return result_;
                Draw();
                break;
            case 'k':
            case 'K': AskMask(); break;
            case '#': {
                // Reads the directory again with the cursor on the same entry. The name is copied
                // because Read replaces the node that holds it.
                const std::string name = Count() > 0 ? nodes_[index_]->entry.name.str() : std::string();
                Read(name);
                break;
            }
            default:
                // These keys act on the file system only; with an enumerator they end in the beep.
                if (files && key == kCtrlBackspace) {
                    ToRoot();
                } else if (files && key == SPACE) {
                    CycleForm();
                } else if (files && (key == 'l' || key == 'L')) {
                    (void)panels::ChooseDrive();
                    Read();
                } else {
                    Beep();
                }
                break;
        }
    }
}

}  // namespace

// The selector is a local object, so its destructor closes the windows and restores the directory
// before the caller goes on. An enumerated call without a function returns before a window is
// opened.
std::string ChooseFile(int columnWidth, std::string_view mask, int mode, const panels::EntryEnumerator& enumerate) {
    if (mode == kChooseEnumerated && !enumerate) return {};
    FileSelector selector(columnWidth, mode, enumerate);
    return selector.Run(mask);
}

}  // namespace input
