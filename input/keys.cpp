// The key reader: KeyCodes from key records, and the Ctrl/Alt-alone pseudo key.
#include "input/keys.hpp"

#include <optional>

namespace input {

namespace {

struct KeyboardState {
    bool ctrlHeld = false;
    bool altHeld = false;
    std::optional<platform::InputEvent> lookahead;  // taken by WaitForInput, not yet read
};

KeyboardState& Keyboard() {
    static KeyboardState state;
    return state;
}

platform::Console& Con() { return platform::ActiveConsole(); }

bool TakeEvent(platform::InputEvent& event, int timeoutMs) {
    KeyboardState& k = Keyboard();
    if (k.lookahead) {
        event = *k.lookahead;
        k.lookahead.reset();
        return true;
    }
    return Con().WaitInput(event, timeoutMs);
}

// Follows the console's shift state; true when Ctrl-alone or Alt-alone changed.
bool FollowShiftState() {
    KeyboardState& k = Keyboard();
    const std::uint16_t shift = Con().ShiftState();
    const bool ctrl = (shift & platform::kShiftCtrl) != 0;
    const bool alt = (shift & platform::kShiftAlt) != 0;
    const bool newCtrl = ctrl && !alt;
    const bool newAlt = alt && !ctrl;
    const bool changed = newCtrl != k.ctrlHeld || newAlt != k.altHeld;
    k.ctrlHeld = newCtrl;
    k.altHeld = newAlt;
    return changed;
}

}  // namespace

int KeyCodeOf(const platform::KeyEvent& key) {
    const char32_t ch = key.character;
    if (ch != 0 && ch != 0xE0) {
        if (ch == U'*' && key.scan == 0x37) return 0x372A;
        if (ch == U'-' && key.scan == 0x4A) return 0x4A2D;
        if (ch == U'+' && key.scan == 0x4E) return 0x4E2B;
        if (ch > 0xFF) return KEY_UNICODE_BASE + static_cast<int>(ch);
        const int code = static_cast<int>(ch);
        return (key.shift & platform::kShiftCtrl) ? 0x400 + code : code;
    }
    return 0x100 + key.scan;
}

int ReadKey() {
    for (;;) {
        platform::InputEvent event;
        if (!TakeEvent(event, -1)) continue;
        switch (event.kind) {
            case platform::InputKind::Key:
                FollowShiftState();
                return KeyCodeOf(event.key);
            case platform::InputKind::ShiftChange:
            case platform::InputKind::FocusLost:
                if (FollowShiftState()) return KEY_SHIFT_CHANGE;
                break;
            default:
                break;
        }
    }
}

int PollKey() {
    KeyboardState& k = Keyboard();
    while (k.lookahead || Con().InputPending()) {
        if (!k.lookahead) {
            platform::InputEvent event;
            if (!Con().WaitInput(event, 0)) return 0;
            k.lookahead = event;
        }
        const platform::InputKind kind = k.lookahead->kind;
        if (kind == platform::InputKind::Key || kind == platform::InputKind::ShiftChange ||
            kind == platform::InputKind::FocusLost) {
            if (kind != platform::InputKind::Key) {
                k.lookahead.reset();
                if (FollowShiftState()) return KEY_SHIFT_CHANGE;
                continue;
            }
            return ReadKey();
        }
        k.lookahead.reset();
    }
    return 0;
}

void FlushKeys() {
    while (PollKey() != 0) {
    }
}

void WaitForInput(int timeoutMs) {
    KeyboardState& k = Keyboard();
    if (k.lookahead) return;
    platform::InputEvent event;
    if (Con().WaitInput(event, timeoutMs)) k.lookahead = event;
}

bool CtrlHeld() { return Keyboard().ctrlHeld; }
bool AltHeld() { return Keyboard().altHeld; }

}  // namespace input
