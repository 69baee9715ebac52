// The key reader: every wait for the user goes through ReadKey, which turns the console's key
// records into one integer KeyCode and reports Ctrl or Alt held alone as a pseudo key.
#pragma once

#include <cstdint>

#include "platform/console.hpp"

namespace input {

// Named keys.
inline constexpr int BS = 0x08;
inline constexpr int TAB = 0x09;
inline constexpr int RETURN = 0x0D;
inline constexpr int ESC = 0x1B;
inline constexpr int SPACE = 0x20;
inline constexpr int SH_TAB = 0x10F;
inline constexpr int ALT_Q = 0x110;
inline constexpr int ALT_P = 0x119;
inline constexpr int ALT_A = 0x11E;
inline constexpr int ALT_D = 0x120;
inline constexpr int ALT_J = 0x124;
inline constexpr int ALT_L = 0x126;
inline constexpr int ALT_Z = 0x12C;
inline constexpr int ALT_V = 0x12F;
inline constexpr int ALT_M = 0x132;
inline constexpr int F1 = 0x13B;
inline constexpr int F2 = 0x13C;
inline constexpr int F3 = 0x13D;
inline constexpr int F4 = 0x13E;
inline constexpr int F5 = 0x13F;
inline constexpr int F6 = 0x140;
inline constexpr int F7 = 0x141;
inline constexpr int F8 = 0x142;
inline constexpr int F9 = 0x143;
inline constexpr int F10 = 0x144;
inline constexpr int HOME = 0x147;
inline constexpr int UP = 0x148;
inline constexpr int PGUP = 0x149;
inline constexpr int LEFT = 0x14B;
inline constexpr int RIGHT = 0x14D;
inline constexpr int END = 0x14F;
inline constexpr int DOWN = 0x150;
inline constexpr int PGDN = 0x151;
inline constexpr int INS = 0x152;
inline constexpr int DEL = 0x153;
inline constexpr int SH_F1 = 0x154;
inline constexpr int SH_F2 = 0x155;
inline constexpr int SH_F10 = 0x15D;
inline constexpr int CTRL_F1 = 0x15E;
inline constexpr int CTRL_F9 = 0x166;
inline constexpr int CTRL_F10 = 0x167;
inline constexpr int ALT_F1 = 0x168;
inline constexpr int ALT_F10 = 0x171;
inline constexpr int CTRL_LEFT = 0x173;
inline constexpr int CTRL_RIGHT = 0x174;
inline constexpr int CTRL_END = 0x175;
inline constexpr int CTRL_PGDN = 0x176;
inline constexpr int CTRL_HOME = 0x177;
inline constexpr int ALT_1 = 0x178;
inline constexpr int ALT_2 = 0x179;
inline constexpr int ALT_3 = 0x17A;
inline constexpr int ALT_0 = 0x181;
inline constexpr int CTRL_PGUP = 0x184;
inline constexpr int F11 = 0x185;
inline constexpr int F12 = 0x186;
inline constexpr int CTRL_UP = 0x18D;
inline constexpr int CTRL_DOWN = 0x191;
inline constexpr int CTRL_A = 0x401;
inline constexpr int CTRL_D = 0x404;
inline constexpr int CTRL_E = 0x405;
inline constexpr int CTRL_S = 0x413;
inline constexpr int CTRL_Z = 0x41A;
inline constexpr int KEY_SHIFT_CHANGE = 0x100;
inline constexpr int KEY_IDLE = 0x777;
inline constexpr int KEY_CLOSE_MENUS = 12345;
// Characters above U+00FF arrive as this base plus the code point.
inline constexpr int KEY_UNICODE_BASE = 0x01000000;

// Slots of the key macro.
inline constexpr int kMacroSlots = 512;

// The KeyCode of a key record.
int KeyCodeOf(const platform::KeyEvent& key);

// Waits for the next key.
int ReadKey();
// The next key if one is waiting, else 0.
int PollKey();
// True when the next waiting key is Esc, which is then taken; any other waiting key stays for its
// reader (long operations look for Esc without eating the keys typed ahead). With settle, an Esc
// just read is given the few milliseconds it needs to be told from the start of a key sequence,
// for a look that is not repeated soon (between two long steps).
bool TakeEscape(bool settle = false);
// Throws away every waiting key.
void FlushKeys();
// Waits up to timeoutMs for input to arrive without taking it.
void WaitForInput(int timeoutMs);

bool CtrlHeld();
bool AltHeld();

// The dark screen of a wait for the user: while a guard lives, a key wait that sees no key or
// mouse event for that many minutes darkens the screen (0 minutes: never). The next key, mouse or
// Ctrl/Alt event only brings the screen back and is not handed on; a new terminal size or a break
// from outside brings it back and is handled as usual. The idle time counts from the guard's
// start and from every input event.
class DarkScreenGuard {
  public:
    explicit DarkScreenGuard(int minutes);
    ~DarkScreenGuard();
    DarkScreenGuard(const DarkScreenGuard&) = delete;
    DarkScreenGuard& operator=(const DarkScreenGuard&) = delete;

  private:
    int previousMs_;
};

// F1 calls the help handler with the current window's help topic, unless help is showing already.
using HelpHandler = void (*)(int topic);
void SetHelpHandler(HelpHandler handler);
bool InHelp();

// The keyboard test mode of the /TST switch: every key read is shown with its code.
void SetShowKeyCodes(bool on);
// True once after the console's size changed while keys were read (the screen must be rebuilt);
// the reader returns KEY_SHIFT_CHANGE for it.
bool TakeResize();

// Forgets macros, held modifiers and keys taken but not yet read, as at start-up.
void ResetKeyboardState();

// The key macro's state.
bool Recording();
bool Replaying();
int MacroLength();

// Raw keyboard while the program owns the terminal, the cooked modes while a child program writes
// into its screen.
void SetBinaryKeyboard();
void SetAsciiKeyboard();

// The upper-case letter of an Alt+letter key; any other code comes back unchanged when keep is
// set, else 0. Menus open by Alt plus their hotkey this way.
int AltLetter(int code, bool keep);

}  // namespace input
