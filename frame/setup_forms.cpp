// The forms of Setup (" Define Function Keys " with its three pages, " Define Directories ",
// "Several Settings") and the Programs choice with its prompt lines and the program check.
#include <array>
#include <string>
#include <vector>

#include "frame/settings.hpp"
#include "frame/setup_dialogs.hpp"
#include "input/form.hpp"
#include "input/input_box.hpp"
#include "input/keys.hpp"
#include "menus/help.hpp"
#include "menus/menu.hpp"
#include "platform/program_path.hpp"
#include "screen/box.hpp"

namespace frame {

namespace {

// The field holds only a pointer to value. The string must therefore outlive the form and stay at
// its address until RunForm has returned.
input::FormField TextField(std::string label, std::string& value, int maxLength, int topic) {
    input::FormField f;
    f.label = std::move(label);
    f.text = &value;
    f.maxLength = maxLength;
    f.kind = input::FieldKind::Text;
    f.helpTopic = topic;
    return f;
}

// Fields without text; for a check or a button the caller fills in the pointer or the function
// afterwards.
input::FormField PlainField(input::FieldKind kind, std::string label = {}) {
    input::FormField f;
    f.label = std::move(label);
    f.kind = kind;
    return f;
}

// --- Function keys -------------------------------------------------------------------------

constexpr int kCommentTopic = 601;
constexpr int kCommandTopic = 602;
constexpr int kNextPageTopic = 603;
constexpr int kFunctionKeyPages = 3;

// The record keeps the first page in one array and the other two, one after the other, in a
// second. Page 1 starts there at entry 0 and page 2 at entry kFunctionKeysPerPage. No range is
// checked, so page has to be 0 to 2.
UserFunctionKey& PageKey(int page, int index) {
    if (page == 0) return Setup().functionKeys1[index];
    return Setup().functionKeys23[(page - 1) * kFunctionKeysPerPage + index];
}

// The twelve fields of the form and the page (0-2) they stand for.
struct FunctionKeyPage {
    // Names the page that the strings below came from, which is where Store writes them back.
    int page = 0;
    std::array<std::string, kFunctionKeysPerPage> comments;
    std::array<std::string, kFunctionKeysPerPage> commands;

    // Assigns to the strings in place, so the pointers that the open form holds to them stay good
    // and the same fields show another page.
    void Load(int newPage) {
        page = newPage;
        for (int i = 0; i < kFunctionKeysPerPage; ++i) {
            comments[i] = PageKey(page, i).comment;
            commands[i] = PageKey(page, i).command;
        }
    }
    // Writes just the page last loaded. It has to run before the next Load, which overwrites the
    // strings.
    void Store() const {
        for (int i = 0; i < kFunctionKeysPerPage; ++i) {
            StoreText(PageKey(page, i).comment, comments[i]);
            StoreText(PageKey(page, i).command, commands[i]);
        }
    }
};

// Static because the button's function receives no form or page, yet must reach the same strings
// that FunctionKeysDialog put into the fields.
FunctionKeyPage& KeyPage() {
    static FunctionKeyPage page;
    return page;
}

// "Next Functionkeys": the fields show the next page (1 -> 2 -> 3 -> 1), the labels stay.
int NextFunctionKeyPage(std::string_view) {
    FunctionKeyPage& p = KeyPage();
    // The edits go into the record first; loading the next page beforehand would lose them.
    p.Store();
    // From the last page, (2 + 1) % 3 leads back to page 0.
    p.Load((p.page + 1) % kFunctionKeyPages);
    return input::kButtonRestart;
}

// --- Several Settings ------------------------------------------------------------------------

struct OptionText {
    // Index into Setup().options and offset of the help topic; it is independent of the row in the
    // form.
    int option;
    const char* label;
};

// The options in the order of the form.
constexpr std::array<OptionText, 20> kSettingsOrder = {{
    {0, " Confirmation before deleting files/directories"},
    {1, " Confirmation before ending the program"},
    {2, " Confirmation before creating a directory"},
    {5, " Confirmation before overwriting existing files"},
    {6, " Refresh tree automatic without question"},
    {4, " Show readonly message on editorstart"},
    {11, " Confirmation before deleting multiple files"},
    {8, " Confirmation before deleting subdirectories"},
    {9, " Copy extended attributes with files"},
    {10, " Convert filename while copying HPFS<->FAT"},
    {12, " Refresh filelist after command"},
    {3, " Wait after command execution on a key"},
    {7, " Create backup files in editor (*.bak)"},
    {13, " Show the pulldown in first line"},
    {14, " Delete also readonly files"},
    {16, " Overwrite readonly files"},
    {15, " Return to previous directories on startup"},
    {17, " Copy file attributes with files "},
    {18, " Show also hidden files"},
    {19, " Ignore file size during file compare "},
}};
// Topics follow the option number, not the row: " Delete also readonly files" is option 14 and so
// has topic 634.
constexpr int kFirstOptionTopic = 620;

// --- Programs --------------------------------------------------------------------------------

struct ProgramItem {
    const char* label;
    int topic;
    const char* prompt;
    int rowOffset;  // the prompt's row below the choice window's
    // A member pointer lets one constant table serve the live record. The 81 characters are the 80
    // that the prompt accepts plus the closing zero.
    char (SetupRecord::*field)[81];
};

// The menu code is the index here plus one, so ProgramsDialog finds the entry again by position.
// The help topics do not follow the rows: 104 stands before 103.
constexpr std::array<ProgramItem, 5> kPrograms = {{
    {" ^Editor ", 100, "Editor :", 3, &SetupRecord::editorProgram},
    {" ^View ", 101, "View   :", 4, &SetupRecord::viewerProgram},
    {"^Wordprocessing", 102, "Wordprocessing :", 5, &SetupRecord::wordProcessorProgram},
    {" F^ile Differences", 104, "File Differences :", 6, &SetupRecord::fileDifferencesProgram},
    {"^Hexedit", 103, "Hex-Editor :", 7, &SetupRecord::hexEditorProgram},
}};
constexpr int kProgramsCol = 20;
constexpr int kProgramsRow = 5;

}  // namespace

void FunctionKeysDialog() {
    FunctionKeyPage& p = KeyPage();
    // The page object outlives the dialog, so it is set back to the first page and read again from
    // the record each time.
    p.Load(0);
    input::Form form = input::FormAt(15, 3, 60, " Define Function Keys ");
    for (int i = 0; i < kFunctionKeysPerPage; ++i) {
        form.fields.push_back(TextField("Comment :", p.comments[i], 8, kCommentTopic));
        // The number on the label starts at 5, so the first row reads "F05". It is formatted once,
        // and the labels remain when the button changes the page.
        form.fields.push_back(
            TextField(screen::FormatText("F%02d       : ", i + 5), p.commands[i], 80, kCommandTopic));
        form.fields.push_back(PlainField(input::FieldKind::Separator));
    }
    input::FormField next = PlainField(input::FieldKind::Button, "Next Functionkeys");
    // The button stores and reloads the strings that the fields above point to, so the form needs
    // no rebuilding for another page.
    next.button = NextFunctionKeyPage;
    next.helpTopic = kNextPageTopic;
    form.fields.push_back(next);
    form.fields.push_back(input::KeysLineField());
    // The fields are the record's: what was typed stays, whichever key closed the form.
    (void)input::RunForm(form);
    // Stores the page on show when the form closed, whichever it was; pages left by the button
    // were stored at that moment.
    p.Store();
}

void DirectoriesDialog() {
    // Declared before the form and of fixed size, because the fields point at its elements.
    std::array<std::string, kDirectoryHotkeys> directories;
    input::Form form = input::FormAt(10, 5, 60, " Define Directories ");
    for (int i = 0; i < kDirectoryHotkeys; ++i) {
        directories[i] = Setup().directoryHotkeys[i];
        form.fields.push_back(
            TextField(screen::FormatText("CTRL-F%02d  : ", i + 1), directories[i], 80, 604));
    }
    form.fields.push_back(input::KeysLineField());
    (void)input::RunForm(form);
    // Runs whatever key ended the form, so ESC does not discard what was typed.
    for (int i = 0; i < kDirectoryHotkeys; ++i) StoreText(Setup().directoryHotkeys[i], directories[i]);
}

void ConfirmationsDialog() {
    // The width 0 is filled in below, once the longest label is known.
    input::Form form = input::FormAt(10, 3, 0, "Several Settings");
    int longest = 0;
    for (const OptionText& o : kSettingsOrder) {
        input::FormField f = PlainField(input::FieldKind::Check, o.label);
        // Points into the live settings, so no store step follows the form as it does for the text
        // forms.
        f.check = &Setup().options[o.option];
        f.helpTopic = kFirstOptionTopic + o.option;
        form.fields.push_back(f);
        longest = std::max(longest, screen::TextLength(o.label));
    }
    form.fields.push_back(input::KeysLineField());
    // The longest labels here have 47 characters, which gives 47 + 3 + 6 = 56.
    form.width = longest + 3 + 6;  // the value column after the labels, and "[YES]"
    (void)input::RunForm(form);
}

void ProgramsDialog() {
    static const std::array<menus::MenuItem, kPrograms.size()> items = [] {
        std::array<menus::MenuItem, kPrograms.size()> all{};
        // Code 0 would be taken for no choice, hence the one added, which the lookup below takes
        // off again.
        for (std::size_t i = 0; i < kPrograms.size(); ++i) {
            all[i] = {kPrograms[i].label, nullptr, nullptr, kPrograms[i].topic, static_cast<int>(i) + 1};
        }
        return all;
    }();
    static menus::Pulldown menu = [] {
        menus::Pulldown m;
        m.x = kProgramsCol;
        m.y = kProgramsRow;
        m.items = items;
        return m;
    }();
    int chosen = 0;
    if (menus::RunPulldown(menu, chosen) != menus::PulldownResult::Chosen || chosen < 1) return;
    const ProgramItem& item = kPrograms[chosen - 1];
    // A reference to the array itself, so its size stays part of the type when it is handed to
    // StoreText.
    char(&field)[81] = Setup().*item.field;
    std::string text = field;
    // Pushed for the prompt alone. The pop stands before the test of the key, so that leaving with
    // ESC does not leave the topic on the stack.
    menus::PushHelpTopic(item.topic);
    // The prompt opens beside the chosen row: for " F^ile Differences" at column 30 and row 5 + 6
    // = 11.
    const int key =
        input::InputBox(text, item.prompt, kProgramsCol + 10, kProgramsRow + item.rowOffset, 40, 80);
    menus::PopHelpTopic();
    if (key != input::RETURN) return;
    StoreText(field, text);
    // A program that is not found is kept all the same: it may be installed later.
    const std::string word = platform::FirstCommandWord(text);
    // Just the first word is looked up, as the rest are arguments. An empty entry is accepted
    // without a message and clears the program.
    if (!word.empty() && platform::FindProgram(word).empty()) {
        screen::MessageBox("Command '%s' not executable,\nPlease check the syntax !", word.c_str());
    }
}

}  // namespace frame
