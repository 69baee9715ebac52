// The PC keyboard as the key decoder reports it: every named key with its four key records
// (plain, Shift, Ctrl, Alt) and the tables that map terminal sequences onto those keys.
#pragma once

#include <cstdint>

#include "platform/console.hpp"

namespace platform {

// Modifier bits as terminals encode them: the parameter is 1 + these bits.
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModAlt = 2;
inline constexpr unsigned kModCtrl = 4;

enum class PcKey : std::uint8_t {
    None,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
    Tab, Enter, Backspace, Esc,
    KpMultiply, KpMinus, KpPlus, KpEnter, KpDivide, KpEqual, KpSeparator, KpDecimal,
    Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9,
    Count,
};

// The key record of a named key under the modifiers (kMod* bits); false when the PC keyboard
// has no such key. Alt wins over Ctrl, Ctrl over Shift; Shift adds kShiftLeft to the record.
bool NamedKeyEvent(PcKey key, unsigned mods, KeyEvent& out);

// The key record of a typed character under the modifiers: US-layout scan codes, Alt+letter and
// Alt+digit as the PC extended keys, Ctrl+letter as the control character.
KeyEvent CharKeyEvent(char32_t ch, unsigned mods);

// A key record as the same key gives it under the modifiers: for terminals that report the
// modifiers apart from the key (the Linux console). Unknown keys keep their record.
KeyEvent WithModifiers(const KeyEvent& plain, unsigned mods);

// The key of a legacy single control byte (0x00-0x1F, 0x7F) other than ESC, with its modifiers.
KeyEvent ControlByteEvent(std::uint8_t byte, unsigned mods);

// The key a final byte stands for after CSI (ESC [) or SS3 (ESC O), and the modifiers the final
// byte itself implies (rxvt's Shift and Ctrl arrows, CSI Z for Shift-Tab).
PcKey CsiFinalKey(char final, unsigned& impliedMods);
PcKey Ss3FinalKey(char final, bool linuxConsole, unsigned& impliedMods);
// The key of CSI number ~ (rxvt also ends these with ^ for Ctrl, @ for Ctrl+Shift, $ for Shift).
PcKey TildeKey(int number);

// kitty protocol key numbers.
inline constexpr std::uint32_t kKittyFirstFunctional = 57344;  // start of kitty's private key range
inline constexpr std::uint32_t kKittyLastFunctional = 63743;
inline constexpr std::uint32_t kKittyLeftShift = 57441;        // first modifier key
inline constexpr std::uint32_t kKittyLastModifier = 57454;
// The named key of a kitty key number (Esc, Enter, Tab, Backspace and the keypad), else None.
PcKey KittyNamedKey(std::uint32_t code);

}  // namespace platform
