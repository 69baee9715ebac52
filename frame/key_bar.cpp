// Drawing the key bars and the user function-key labels, and their click areas.
#include "frame/key_bar.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "input/keys.hpp"
#include "platform/text.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace frame {

namespace {

// A comment is padded to this many characters, and the same number is the width passed when a
// label is written.
constexpr int kCommentCharacters = 9;

// The first `count` characters of UTF-8 text (bytes that are no valid UTF-8 count one each).
std::string FirstCharacters(const std::string& text, int count) {
    // Cutting where the decoder stops keeps a multi-byte character whole; text shorter than
    // `count` comes back complete.
    std::size_t pos = 0;
    for (int i = 0; i < count && pos < text.size(); ++i) platform::DecodeUtf8(text, pos);
    return text.substr(0, pos);
}

// Counts with the same decoder as FirstCharacters, so padding and cutting agree: "Größe" is 7
// bytes but 5 characters.
int CharacterCount(const std::string& text) {
    int count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) platform::DecodeUtf8(text, pos);
    return count;
}

}  // namespace

// Ctrl is tested first, so with both modifiers held the Ctrl bar wins.
KeyBarKind HeldKeyBar() {
    if (input::CtrlHeld()) return KeyBarKind::Ctrl;
    if (input::AltHeld()) return KeyBarKind::Alt;
    return KeyBarKind::Normal;
}

const char* KeyBarText(KeyBarKind kind) {
    switch (kind) {
        case KeyBarKind::Ctrl:
            return kCtrlKeyBar;
        case KeyBarKind::Alt:
            return kAltKeyBar;
        case KeyBarKind::Normal:
            break;
    }
    return kNormalKeyBar;
}

// Page 1 has an array of its own, while pages 2 and 3 lie one after the other in the second: page
// 3, index 4 is element 1 * 6 + 4 = 10. Callers must keep both arguments in range, since the
// assert is gone in release builds.
const UserFunctionKey& UserKey(int page, int index) {
    assert(page >= 1 && page <= kUserPages && index >= 0 && index < kFunctionKeysPerPage);
    if (page == 1) return Setup().functionKeys1[index];
    return Setup().functionKeys23[(page - 2) * kFunctionKeysPerPage + index];
}

std::string UserKeyLabel(int page, int index) {
    const UserFunctionKey& key = UserKey(page, index);
    // The length is bounded by the field, so a comment that fills its array without a terminator
    // is not read past the end.
    std::string comment(key.comment, strnlen(key.comment, sizeof key.comment));
    // For a comment longer than 9 characters the difference is negative; the maximum with 0 keeps
    // it from turning into a huge unsigned count.
    comment.append(std::max(kCommentCharacters - CharacterCount(comment), 0), ' ');
    const bool f10 = index == kFunctionKeysPerPage - 1;
    // '5' + index gives '5' to '9' for indexes 0 to 4; for index 5 it would give ':', so F10 is
    // spelled out as two marked digits.
    std::string label = f10 ? "^1^0" : std::string{'^', static_cast<char>('5' + index)};
    label += comment;
    return FirstCharacters(label, f10 ? 9 : 10);
}

std::string UserKeyCommand(int page, int index) {
    const UserFunctionKey& key = UserKey(page, index);
    return std::string(key.command, strnlen(key.command, sizeof key.command));
}

void DrawKeyBar(KeyBarKind kind, int userPage) {
    screen::ScreenState& s = screen::Screen();
    int cursorCol = 0;
    int cursorRow = 0;
    // The cursor position is saved before the bar is written and put back as the last step.
    screen::GetCursorPos(cursorCol, cursorRow);
    const std::uint8_t colour = screen::Colour(screen::ColourSlot::pulldown);
    screen::BeginDeferredRefresh(1);
    screen::TextWindow* bar = nullptr;
    if (screen::OpenWindow(bar, 1, s.screenRows, s.screenCols, 1, colour, colour,
                           screen::kStyleClear | screen::kStyleKeepCursor) != 0) {
        // Each way out after BeginDeferredRefresh has to end the deferral, this failure path
        // included.
        screen::EndDeferredRefresh(1);
        return;
    }
    screen::WriteText(1, 1, KeyBarText(kind), s.screenCols - 1, screen::kTextNoWrap);
    if (kind == KeyBarKind::Normal && userPage >= 1 && userPage <= kUserPages) {
        // The page's labels go over the normal bar from column 32 on, so F1 to F4 keep their usual
        // labels.
        for (int i = 0; i < kFunctionKeysPerPage; ++i) {
            screen::WriteText(kUserKeyColumns[i], 1, UserKeyLabel(userPage, i), kCommentCharacters,
                              screen::kTextNoWrap);
        }
    }
    screen::DiscardWindow(bar);
    if (screen::EndDeferredRefresh(1) == 0) screen::ShowLines(s.screenRows - 1, 1);
    screen::SetCursorPos(cursorCol, cursorRow);
}

void AddKeyBarAreas(std::vector<screen::MouseArea>& table) {
    // Each label reaches from its key digit to the cell before the next key's digit.
    constexpr int kDigitColumns[10] = {2, 10, 18, 25, 32, 39, 48, 56, 65, 74};
    constexpr std::uint8_t kBottomRow = 101;
    for (int i = 0; i < 10; ++i) {
        // The columns are 1-based and the areas 0-based. For F2 this gives 10 - 1 = 9 to 18 - 2 =
        // 16, and F3 starts at 17, so no gap is left; the outer areas reach to cells 0 and 79.
        // `input::F1 + i` needs consecutive codes for F1 to F10.
        const int first = i == 0 ? 0 : kDigitColumns[i] - 1;
        const int last = i == 9 ? 79 : kDigitColumns[i + 1] - 2;
        table.push_back(screen::MouseArea{static_cast<std::uint8_t>(first), kBottomRow,
                                          static_cast<std::uint8_t>(last), kBottomRow, input::F1 + i, 0,
                                          screen::kMouseAreaPlain});
    }
}

}  // namespace frame
