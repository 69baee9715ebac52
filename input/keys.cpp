// The key reader: KeyCodes from key records, the Ctrl/Alt-alone pseudo key, mouse keys, F1 help
// and key macros.
#include "input/keys.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "input/input_box.hpp"
#include "input/line_editor.hpp"
#include "platform/output_pipe.hpp"
#include "screen/box.hpp"
#include "screen/mouse.hpp"
#include "screen/window.hpp"

namespace input {

namespace {

struct KeyboardState {
    bool ctrlHeld = false;
    bool altHeld = false;
    bool inHelp = false;
    bool showKeyCodes = false;
    bool resized = false;
    bool suspendReplay = false;
    std::optional<platform::InputEvent> lookahead;  // taken from the console, not yet handled
    int darkAfterMs = 0;            // a wait this long without input darkens the screen; 0 never
    std::uint32_t idleSinceMs = 0;  // the last input event or the start of the wait
};

struct MacroState {
    std::array<std::uint32_t, kMacroSlots> macroKeys{};
    int macroLength = 0;
    int macroPos = 0;
    bool recording = false;
    bool replaying = false;
    int replayCount = 0;
};

KeyboardState& Keyboard() {
    static KeyboardState state;
    return state;
}

MacroState& Macro() {
    static MacroState state;
    return state;
}

HelpHandler gHelpHandler = nullptr;

platform::Console& Con() { return platform::ActiveConsole(); }

bool TakeEvent(platform::InputEvent& event, int timeoutMs) {
    KeyboardState& k = Keyboard();
    if (k.lookahead) {
        event = *k.lookahead;
        k.lookahead.reset();
        return true;
    }
    // The program's own output written since the last wait shows before the wait.
    platform::DeliverProgramOutput();
    return Con().WaitInput(event, timeoutMs);
}

// Ctrl alone and Alt alone as the console's shift state has them now.
void HeldFromShiftState(bool& ctrlAlone, bool& altAlone) {
    const std::uint16_t shift = Con().ShiftState();
    const bool ctrl = (shift & platform::kShiftCtrl) != 0;
    const bool alt = (shift & platform::kShiftAlt) != 0;
    ctrlAlone = ctrl && !alt;
    altAlone = alt && !ctrl;
}

bool ShiftWouldChange() {
    bool ctrl = false;
    bool alt = false;
    HeldFromShiftState(ctrl, alt);
    return ctrl != Keyboard().ctrlHeld || alt != Keyboard().altHeld;
}

// Follows the console's shift state; true when Ctrl-alone or Alt-alone changed.
bool FollowShiftState() {
    const bool changed = ShiftWouldChange();
    HeldFromShiftState(Keyboard().ctrlHeld, Keyboard().altHeld);
    return changed;
}

// A click on a key-bar label with Ctrl or Alt held gives the Ctrl or Alt form of its key.
int WithHeldModifier(int key, std::uint16_t clickShift) {
    const KeyboardState& k = Keyboard();
    const bool ctrl = k.ctrlHeld || ((clickShift & platform::kShiftCtrl) && !(clickShift & platform::kShiftAlt));
    const bool alt = k.altHeld || ((clickShift & platform::kShiftAlt) && !(clickShift & platform::kShiftCtrl));
    if (ctrl && !alt) return key + 35;
    if (alt && !ctrl) return key + 45;
    return key;
}

// The longest dark-screen time that fits the millisecond counter's int.
constexpr int kMaxDarkMinutes = 35000;

// Milliseconds until the screen goes dark: 0 when it is due, -1 when it never does.
int MsUntilDark(std::uint32_t now) {
    const KeyboardState& k = Keyboard();
    if (k.darkAfterMs <= 0) return -1;
    const std::uint32_t idle = now - k.idleSinceMs;
    return idle >= static_cast<std::uint32_t>(k.darkAfterMs) ? 0 : k.darkAfterMs - static_cast<int>(idle);
}

int EarlierTimeout(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// Keeps the screen dark until an event wakes it. True when that event must still be handled
// (a new size, a break from outside); false when waking the screen was all it did.
bool WaitInTheDark(platform::InputEvent& event) {
    screen::DarkenScreen();
    for (;;) {
        if (!Con().WaitInput(event, -1)) continue;
        if (event.kind == platform::InputKind::None || event.kind == platform::InputKind::FocusLost) continue;
        if (event.kind == platform::InputKind::Mouse) {
            // The mouse state follows the report, but the click is dropped and cannot become the
            // first half of a double click.
            screen::MouseState& m = screen::Mouse();
            screen::HandleMouseEvent(event.mouse);
            (void)screen::TakePendingMouseKey();
            m.lastTimeMs = event.mouse.timeMs - m.doubleClickMs;
            m.autoRepeat = false;
        }
        screen::WakeScreen();
        Keyboard().idleSinceMs = Con().NowMs();
        return event.kind == platform::InputKind::Resize || event.kind == platform::InputKind::Break;
    }
}

// Waits until a key, a mouse key or a Ctrl/Alt change arrives.
int WaitForKey() {
    KeyboardState& k = Keyboard();
    for (;;) {
        if (int mouseKey = screen::TakePendingMouseKey()) return WithHeldModifier(mouseKey, 0);
        platform::InputEvent event;
        const std::uint32_t now = Con().NowMs();
        const int repeat = screen::MouseRepeatDelay(now);
        if (TakeEvent(event, EarlierTimeout(repeat, MsUntilDark(now)))) {
            k.idleSinceMs = Con().NowMs();
        } else if (MsUntilDark(Con().NowMs()) != 0) {
            screen::MouseRepeatTick(Con().NowMs());
            continue;
        } else if (!WaitInTheDark(event)) {
            continue;
        }
        switch (event.kind) {
            case platform::InputKind::Key:
                if (FollowShiftState()) {
                    k.lookahead = event;  // the bars follow first, then the key itself
                    return KEY_SHIFT_CHANGE;
                }
                return KeyCodeOf(event.key);
            case platform::InputKind::Mouse: {
                if (event.mouse.wheel != 0) return event.mouse.wheel == 1 ? UP : DOWN;
                screen::HandleMouseEvent(event.mouse);
                if (int mouseKey = screen::TakePendingMouseKey()) {
                    return WithHeldModifier(mouseKey, event.mouse.shift);
                }
                break;
            }
            case platform::InputKind::ShiftChange:
            case platform::InputKind::FocusLost:
                if (FollowShiftState()) return KEY_SHIFT_CHANGE;
                break;
            case platform::InputKind::Resize: {
                // A new size is reported like a Ctrl/Alt change, so that the screen waiting for
                // the key can lay itself out again (TakeResize). Until then the terminal shows the
                // picture as it was, cut or widened to the new size.
                const bool resized = screen::FollowConsoleSize();
                screen::ShowAll();
                if (resized) {
                    k.resized = true;
                    return KEY_SHIFT_CHANGE;
                }
                break;
            }
            case platform::InputKind::Break:
                // Back to the loop that waits, which asks about the break request.
                return KEY_SHIFT_CHANGE;
            case platform::InputKind::None:
                break;
        }
    }
}

void ShowKeyCode(const char* text) {
    screen::TextWindow* previous = screen::CurrentWindow();
    if (!previous) return;
    screen::WriteField(text, 2, 22, 70, screen::kFieldAbsolute | screen::kFieldPad);
}

void StartRecordingOrStop() {
    MacroState& m = Macro();
    if (!m.recording) {
        m.macroKeys.fill(0);
        screen::FlashInfo("Macro starts");
        m.recording = true;
    } else {
        screen::FlashInfo("Macro ends");
        m.recording = false;
        m.macroLength = m.macroPos;
    }
    m.macroPos = 0;
}

void StartReplay(bool askCount) {
    MacroState& m = Macro();
    if (m.replaying || m.recording || m.macroLength < 1) {
        screen::MessageBox("Macro not defined");
        return;
    }
    std::string count = "1";
    int ending = RETURN;
    if (askCount) {
        const screen::TextWindow* w = screen::CurrentWindow();
        const int left = w ? w->left : 0;
        const int top = w ? w->top : 0;
        // The edit state of the interrupted edit comes back afterwards: its character range too,
        // so that Ctrl letters stay commands there.
        const EditState saved = Edit();
        Edit().historyEnabled = false;
        SetDigitRange();
        ending = InputBox(count, "Replay: ", left + 10, top + 10, 20, 15);
        Edit() = saved;
        Edit().historyEnabled = true;
        if (saved.insertMode) InsertOn();
    }
    const int repetitions = std::atoi(count.c_str());
    if (ending == RETURN && repetitions > 0) {
        m.replaying = true;
        m.replayCount = repetitions;
        m.macroPos = 0;
    }
}

// Handles F1 and the macro keys; true when the key was one of them.
bool HandledHere(int key) {
    KeyboardState& k = Keyboard();
    switch (key) {
        case F1:
            if (k.inHelp) {
                Con().Beep(3000, 1);
            } else if (gHelpHandler) {
                k.inHelp = true;
                const screen::TextWindow* w = screen::CurrentWindow();
                gHelpHandler(w ? w->helpContext : 0);
                k.inHelp = false;
            }
            return true;
        case ALT_1:
            StartRecordingOrStop();
            return true;
        case ALT_2:
        case ALT_3:
            StartReplay(key == ALT_2);
            return true;
        default:
            return false;
    }
}

void Record(int key) {
    MacroState& m = Macro();
    if (!m.recording) return;
    if (m.macroPos >= kMacroSlots) {
        m.recording = false;
        m.macroLength = kMacroSlots;
        screen::TextWindow* info = nullptr;
        screen::InfoBox(info, " Macro too long, stopped ");
        Con().SleepMs(40 * 32);
        screen::CloseInfoBox(info);
        return;
    }
    m.macroKeys[m.macroPos++] = static_cast<std::uint32_t>(key);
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
    KeyboardState& k = Keyboard();
    MacroState& m = Macro();
    for (;;) {
        int key = 0;
        if (m.replaying && !k.suspendReplay) {
            if (PollKey() == ESC) {
                m.replaying = false;
                return 0;
            }
            key = static_cast<int>(m.macroKeys[m.macroPos++]);
            if (m.macroPos >= m.macroLength) {
                m.macroPos = 0;
                if (--m.replayCount < 1) m.replaying = false;
            }
        } else {
            key = WaitForKey();
        }
        if (k.showKeyCodes) ShowKeyCode(screen::FormatText(" Gesamt %x #", key).c_str());
        const int generation = screen::Screen().sizeGeneration;
        bool handled = false;
        {
            // Help and the macro prompt are no wait of the screen that asked for the dark screen.
            const DarkScreenGuard never(0);
            handled = HandledHere(key);
        }
        if (handled) {
            // Help or a macro prompt saw a new screen size: the screen under it lays itself out again.
            if (screen::Screen().sizeGeneration != generation) {
                k.resized = true;
                return KEY_SHIFT_CHANGE;
            }
            continue;
        }
        Record(key);
        return key;
    }
}

int PollKey() {
    KeyboardState& k = Keyboard();
    for (;;) {
        if (!k.lookahead && screen::Mouse().pendingKey.load() == 0) {
            if (!Con().InputPending()) return 0;
            platform::InputEvent event;
            if (!Con().WaitInput(event, 0)) return 0;
            // Reports that produce no key (a mouse move, an unchanged shift state) are nothing waiting.
            if (event.kind == platform::InputKind::Mouse && event.mouse.wheel == 0) {
                screen::HandleMouseEvent(event.mouse);
                if (screen::Mouse().pendingKey.load() == 0) continue;
            } else if ((event.kind == platform::InputKind::ShiftChange ||
                        event.kind == platform::InputKind::FocusLost) &&
                       !ShiftWouldChange()) {
                continue;
            } else if (event.kind == platform::InputKind::Break) {
                continue;  // no key: the flag stays set for whoever polls it
            } else if (event.kind == platform::InputKind::Resize) {
                const bool resized = screen::FollowConsoleSize();
                screen::ShowAll();
                if (!resized) continue;
                k.resized = true;
                return KEY_SHIFT_CHANGE;
            } else {
                k.lookahead = event;
            }
        }
        const bool saved = k.suspendReplay;
        k.suspendReplay = true;
        const int key = ReadKey();
        k.suspendReplay = saved;
        return key;
    }
}

bool TakeEscape(bool settle) {
    KeyboardState& k = Keyboard();
    if (!k.lookahead) {
        const bool pending = Con().InputPending();
        const int held = settle && !pending ? Con().MsUntilSettled() : -1;
        if (!pending && held <= 0) return false;
        platform::InputEvent event;
        if (!Con().WaitInput(event, pending ? 0 : held)) return false;
        k.lookahead = event;
    }
    if (k.lookahead->kind != platform::InputKind::Key || KeyCodeOf(k.lookahead->key) != ESC) return false;
    k.lookahead.reset();
    return true;
}

void FlushKeys() {
    while (PollKey() != 0) {
        if (Keyboard().showKeyCodes) ShowKeyCode("Flushkey");
    }
}

void WaitForInput(int timeoutMs) {
    KeyboardState& k = Keyboard();
    if (k.lookahead) return;
    platform::InputEvent event;
    if (Con().WaitInput(event, timeoutMs)) k.lookahead = event;
}

int AltLetter(int code, bool keep) {
    // The Alt letters follow the rows of the keyboard, each row a run of scan codes.
    struct Row {
        int first;
        const char* letters;
    };
    static constexpr Row kRows[] = {{ALT_Q, "QWERTYUIOP"}, {ALT_A, "ASDFGHJKL"}, {ALT_Z, "ZXCVBNM"}};
    for (const Row& row : kRows) {
        const int index = code - row.first;
        if (index >= 0 && index < static_cast<int>(std::char_traits<char>::length(row.letters))) {
            return row.letters[index];
        }
    }
    return keep ? code : 0;
}

DarkScreenGuard::DarkScreenGuard(int minutes) : previousMs_(Keyboard().darkAfterMs) {
    Keyboard().darkAfterMs = std::clamp(minutes, 0, kMaxDarkMinutes) * 60 * 1000;
    Keyboard().idleSinceMs = Con().NowMs();
}

DarkScreenGuard::~DarkScreenGuard() {
    Keyboard().darkAfterMs = previousMs_;
    Keyboard().idleSinceMs = Con().NowMs();
}

bool CtrlHeld() { return Keyboard().ctrlHeld; }
bool AltHeld() { return Keyboard().altHeld; }

void SetHelpHandler(HelpHandler handler) { gHelpHandler = handler; }
bool InHelp() { return Keyboard().inHelp; }

void SetShowKeyCodes(bool on) { Keyboard().showKeyCodes = on; }
bool TakeResize() {
    const bool resized = Keyboard().resized;
    Keyboard().resized = false;
    return resized;
}

void ResetKeyboardState() {
    Keyboard() = KeyboardState{};
    Macro() = MacroState{};
}

bool Recording() { return Macro().recording; }
bool Replaying() { return Macro().replaying; }
int MacroLength() { return Macro().macroLength; }

void SetBinaryKeyboard() { Con().SetKeyboardRaw(true); }
void SetAsciiKeyboard() { Con().SetKeyboardRaw(false); }

}  // namespace input
