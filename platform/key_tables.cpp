// The PC keyboard's key records for every named key and typed character, and the terminal
// sequence tables that lead to them.
#include "platform/key_tables.hpp"

#include <array>
#include <cstddef>

namespace platform {

namespace {

// One key record: character, scan code and the shift bits it carries.
struct KeyForm {
    // Character 0 with a nonzero scan marks a key that types nothing, such as F1. Both zero
    // together mean that the combination has no event, and NamedKeyEvent then refuses it.
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    // Holds Ctrl or Alt only. The left Shift bit depends on the call's modifiers, so MakeEvent
    // adds it instead of the table.
    std::uint16_t shift = 0;
};

// One row per named key, with a ready-made record for each modifier class. A press uses exactly
// one of the four, so combined modifiers never mix two forms.
struct NamedKeyForms {
    // Only the compile-time order check reads this together with the row position; NamedKeyEvent
    // finds the row by arithmetic and never compares it.
    PcKey key;
    KeyForm plain, shifted, ctrl, alt;
};

// P, C and A build a form with no shift bit, the Ctrl bit or the Alt bit, which keeps the table
// rows short.
constexpr KeyForm P(std::uint8_t ch, std::uint8_t scan) { return {ch, scan, 0}; }
constexpr KeyForm C(std::uint8_t ch, std::uint8_t scan) { return {ch, scan, kShiftCtrl}; }
constexpr KeyForm A(std::uint8_t ch, std::uint8_t scan) { return {ch, scan, kShiftAlt}; }

// Function keys are character 0, the grey cursor block 0xE0 (the PC's extended keys).
constexpr NamedKeyForms kNamedKeys[] = {
    {PcKey::F1, P(0, 0x3B), P(0, 0x54), C(0, 0x5E), A(0, 0x68)},
    {PcKey::F2, P(0, 0x3C), P(0, 0x55), C(0, 0x5F), A(0, 0x69)},
    {PcKey::F3, P(0, 0x3D), P(0, 0x56), C(0, 0x60), A(0, 0x6A)},
    {PcKey::F4, P(0, 0x3E), P(0, 0x57), C(0, 0x61), A(0, 0x6B)},
    {PcKey::F5, P(0, 0x3F), P(0, 0x58), C(0, 0x62), A(0, 0x6C)},
    {PcKey::F6, P(0, 0x40), P(0, 0x59), C(0, 0x63), A(0, 0x6D)},
    {PcKey::F7, P(0, 0x41), P(0, 0x5A), C(0, 0x64), A(0, 0x6E)},
    {PcKey::F8, P(0, 0x42), P(0, 0x5B), C(0, 0x65), A(0, 0x6F)},
    {PcKey::F9, P(0, 0x43), P(0, 0x5C), C(0, 0x66), A(0, 0x70)},
    {PcKey::F10, P(0, 0x44), P(0, 0x5D), C(0, 0x67), A(0, 0x71)},
    {PcKey::F11, P(0, 0x85), P(0, 0x87), C(0, 0x89), A(0, 0x8B)},
    {PcKey::F12, P(0, 0x86), P(0, 0x88), C(0, 0x8A), A(0, 0x8C)},
    {PcKey::Home, P(0xE0, 0x47), P(0xE0, 0x47), C(0xE0, 0x77), A(0, 0x97)},
    {PcKey::Up, P(0xE0, 0x48), P(0xE0, 0x48), C(0xE0, 0x8D), A(0, 0x98)},
    {PcKey::PgUp, P(0xE0, 0x49), P(0xE0, 0x49), C(0xE0, 0x84), A(0, 0x99)},
    {PcKey::Left, P(0xE0, 0x4B), P(0xE0, 0x4B), C(0xE0, 0x73), A(0, 0x9B)},
    {PcKey::Right, P(0xE0, 0x4D), P(0xE0, 0x4D), C(0xE0, 0x74), A(0, 0x9D)},
    {PcKey::End, P(0xE0, 0x4F), P(0xE0, 0x4F), C(0xE0, 0x75), A(0, 0x9F)},
    {PcKey::Down, P(0xE0, 0x50), P(0xE0, 0x50), C(0xE0, 0x91), A(0, 0xA0)},
    {PcKey::PgDn, P(0xE0, 0x51), P(0xE0, 0x51), C(0xE0, 0x76), A(0, 0xA1)},
    {PcKey::Ins, P(0xE0, 0x52), P(0xE0, 0x52), C(0xE0, 0x92), A(0, 0xA2)},
    {PcKey::Del, P(0xE0, 0x53), P(0xE0, 0x53), C(0xE0, 0x93), A(0, 0xA3)},
    {PcKey::Tab, P(0x09, 0x0F), P(0, 0x0F), C(0, 0x94), A(0, 0xA5)},
    {PcKey::Enter, P(0x0D, 0x1C), P(0x0D, 0x1C), C(0x0A, 0x1C), A(0, 0x1C)},
    {PcKey::Backspace, P(0x08, 0x0E), P(0x08, 0x0E), C(0x7F, 0x0E), A(0, 0x0E)},
    {PcKey::Esc, P(0x1B, 0x01), P(0x1B, 0x01), P(0x1B, 0x01), A(0, 0x01)},
    {PcKey::KpMultiply, P('*', 0x37), P('*', 0x37), C(0, 0x96), A(0, 0x37)},
    {PcKey::KpMinus, P('-', 0x4A), P('-', 0x4A), C(0, 0x8E), A(0, 0x4A)},
    {PcKey::KpPlus, P('+', 0x4E), P('+', 0x4E), C(0, 0x90), A(0, 0x4E)},
    {PcKey::KpEnter, P(0x0D, 0xE0), P(0x0D, 0xE0), C(0x0A, 0xE0), A(0, 0xA6)},
    {PcKey::KpDivide, P('/', 0xE0), P('/', 0xE0), C(0, 0x95), A(0, 0xA4)},
    {PcKey::KpEqual, P('=', 0x0D), P('=', 0x0D), C('=', 0x0D), A(0, 0x83)},
    {PcKey::KpSeparator, P(',', 0x33), P(',', 0x33), C(',', 0x33), A(0, 0x33)},
    {PcKey::KpDecimal, P('.', 0x53), P('.', 0x53), C(0, 0x93), A('.', 0x53)},
    {PcKey::Kp0, P('0', 0x52), P('0', 0x52), C(0, 0x92), A('0', 0x52)},
    {PcKey::Kp1, P('1', 0x4F), P('1', 0x4F), C(0, 0x75), A('1', 0x4F)},
    {PcKey::Kp2, P('2', 0x50), P('2', 0x50), C(0, 0x91), A('2', 0x50)},
    {PcKey::Kp3, P('3', 0x51), P('3', 0x51), C(0, 0x76), A('3', 0x51)},
    {PcKey::Kp4, P('4', 0x4B), P('4', 0x4B), C(0, 0x73), A('4', 0x4B)},
    {PcKey::Kp5, P('5', 0x4C), P('5', 0x4C), C(0, 0x8F), A('5', 0x4C)},
    {PcKey::Kp6, P('6', 0x4D), P('6', 0x4D), C(0, 0x74), A('6', 0x4D)},
    {PcKey::Kp7, P('7', 0x47), P('7', 0x47), C(0, 0x77), A('7', 0x47)},
    {PcKey::Kp8, P('8', 0x48), P('8', 0x48), C(0, 0x8D), A('8', 0x48)},
    {PcKey::Kp9, P('9', 0x49), P('9', 0x49), C(0, 0x84), A('9', 0x49)},
};

// Proves at compile time that row i holds the key with enum value i + 1. NamedKeyEvent indexes on
// that basis, so a new PcKey without a row in the matching place stops the build instead of
// shifting every later key.
constexpr bool NamedKeysInOrder() {
    // The extra one stands for PcKey::None, which has value 0 and no row.
    if (std::size(kNamedKeys) + 1 != static_cast<std::size_t>(PcKey::Count)) return false;
    for (std::size_t i = 0; i < std::size(kNamedKeys); ++i) {
        if (static_cast<std::size_t>(kNamedKeys[i].key) != i + 1) return false;
    }
    return true;
}
static_assert(NamedKeysInOrder(), "kNamedKeys must list every PcKey in enum order");

// US layout: the scan code of every printable ASCII character, unshifted and shifted rows.
struct ScanRow {
    // The two strings run in parallel: the same index is the same physical key. They must have
    // equal length, because BuildAsciiScans stops at the end of this one and indexes both.
    const char* plain;
    const char* shifted;
    // Scan code of the first key; each following key is one higher. In the row starting at 0x10,
    // 'e' is at index 2 and gets 0x12.
    std::uint8_t firstScan;
};
// A row follows consecutive scan codes rather than the visible keyboard, which is why the
// backquote closes the third row: 0x1E + 11 = 0x29.
constexpr ScanRow kScanRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    {" ", " ", 0x39},
};

// Lookup entry for one ASCII code. Codes that are in no row, such as control characters, keep scan
// 0 and unshifted false.
struct AsciiScan {
    std::uint8_t scan = 0;
    bool unshifted = false;  // the character of the key without Shift
};

// Inverts the rows into a table indexed by character, so that CharKeyEvent needs no search.
constexpr std::array<AsciiScan, 128> BuildAsciiScans() {
    std::array<AsciiScan, 128> table{};
    for (const ScanRow& row : kScanRows) {
        for (int i = 0; row.plain[i] != 0; ++i) {
            const auto scan = static_cast<std::uint8_t>(row.firstScan + i);
            // The shifted character is stored first so that the plain one wins where both are the
            // same. That happens for space, which therefore ends up as unshifted.
            table[static_cast<unsigned char>(row.shifted[i])] = {scan, false};
            table[static_cast<unsigned char>(row.plain[i])] = {scan, true};
        }
    }
    return table;
}
constexpr std::array<AsciiScan, 128> kAsciiScans = BuildAsciiScans();

// Maps the last byte of a sequence to a key, together with the modifiers that the byte itself
// implies.
struct FinalKey {
    char final;
    PcKey key;
    // For example, CSI Z means Tab with kModShift, although the sequence carries no modifier
    // parameter.
    unsigned mods;
};

constexpr FinalKey kCsiFinals[] = {
    {'A', PcKey::Up, 0},   {'B', PcKey::Down, 0},  {'C', PcKey::Right, 0}, {'D', PcKey::Left, 0},
    {'H', PcKey::Home, 0}, {'F', PcKey::End, 0},   {'P', PcKey::F1, 0},    {'Q', PcKey::F2, 0},
    {'R', PcKey::F3, 0},   {'S', PcKey::F4, 0},    {'Z', PcKey::Tab, kModShift},
    {'a', PcKey::Up, kModShift}, {'b', PcKey::Down, kModShift},
    {'c', PcKey::Right, kModShift}, {'d', PcKey::Left, kModShift},
};

// SS3 finals of xterm's cursor and application keypad modes (and rxvt's Ctrl arrows).
constexpr FinalKey kSs3Finals[] = {
    {'A', PcKey::Up, 0},   {'B', PcKey::Down, 0},  {'C', PcKey::Right, 0}, {'D', PcKey::Left, 0},
    {'H', PcKey::Home, 0}, {'F', PcKey::End, 0},   {'P', PcKey::F1, 0},    {'Q', PcKey::F2, 0},
    {'R', PcKey::F3, 0},   {'S', PcKey::F4, 0},
    {'j', PcKey::KpMultiply, 0}, {'k', PcKey::KpPlus, 0}, {'m', PcKey::KpMinus, 0},
    {'o', PcKey::KpDivide, 0},   {'M', PcKey::KpEnter, 0}, {'X', PcKey::KpEqual, 0},
    {'l', PcKey::KpPlus, 0},     {'n', PcKey::KpDecimal, 0},
    {'p', PcKey::Kp0, 0}, {'q', PcKey::Kp1, 0}, {'r', PcKey::Kp2, 0}, {'s', PcKey::Kp3, 0},
    {'t', PcKey::Kp4, 0}, {'u', PcKey::Kp5, 0}, {'v', PcKey::Kp6, 0}, {'w', PcKey::Kp7, 0},
    {'x', PcKey::Kp8, 0}, {'y', PcKey::Kp9, 0},
    {'a', PcKey::Up, kModCtrl}, {'b', PcKey::Down, kModCtrl},
    {'c', PcKey::Right, kModCtrl}, {'d', PcKey::Left, kModCtrl},
};

// The Linux console's application keypad puts Num Lock, / * - on SS3 P Q R S.
constexpr FinalKey kLinuxSs3Finals[] = {
    {'P', PcKey::None, 0},
    {'Q', PcKey::KpDivide, 0},
    {'R', PcKey::KpMultiply, 0},
    {'S', PcKey::KpMinus, 0},
};

// Pairs the number in a sequence ending in a tilde with its key.
struct NumberKey {
    int number;
    PcKey key;
};
// Numbers may share a key: 1 and 7 both give Home, 4 and 8 both give End. The gaps, such as 16 and
// 22, are unassigned and give PcKey::None.
constexpr NumberKey kTildeKeys[] = {
    {1, PcKey::Home}, {2, PcKey::Ins},  {3, PcKey::Del},  {4, PcKey::End},  {5, PcKey::PgUp},
    {6, PcKey::PgDn}, {7, PcKey::Home}, {8, PcKey::End},  {11, PcKey::F1},  {12, PcKey::F2},
    {13, PcKey::F3},  {14, PcKey::F4},  {15, PcKey::F5},  {17, PcKey::F6},  {18, PcKey::F7},
    {19, PcKey::F8},  {20, PcKey::F9},  {21, PcKey::F10}, {23, PcKey::F11}, {24, PcKey::F12},
};

// kitty's keypad numbers from 57399 on, in order.
constexpr PcKey kKittyKeypad[] = {
    PcKey::Kp0, PcKey::Kp1, PcKey::Kp2, PcKey::Kp3, PcKey::Kp4, PcKey::Kp5, PcKey::Kp6,
    PcKey::Kp7, PcKey::Kp8, PcKey::Kp9,
    PcKey::KpDecimal, PcKey::KpDivide, PcKey::KpMultiply, PcKey::KpMinus, PcKey::KpPlus,
    PcKey::KpEnter, PcKey::KpEqual, PcKey::KpSeparator,
    PcKey::Left, PcKey::Right, PcKey::Up, PcKey::Down, PcKey::PgUp, PcKey::PgDn,
    PcKey::Home, PcKey::End, PcKey::Ins, PcKey::Del,
    PcKey::None,  // keypad Begin (5 without Num Lock) has no PC key of its own here
};
// Code of the first entry in kKittyKeypad; the rest follow by index, so 57409 is entry 10,
// KpDecimal. Inserting an entry in the middle would move every key after it.
constexpr std::uint32_t kKittyFirstKeypad = 57399;

// Adds the left Shift bit to whatever bits the chosen form has. Ctrl+Shift+F1 thus keeps the Ctrl
// scan code 0x5E and reports both bits.
KeyEvent MakeEvent(char32_t ch, std::uint8_t scan, std::uint16_t shift, unsigned mods) {
    if (mods & kModShift) shift |= kShiftLeft;
    return KeyEvent{ch, scan, shift};
}

// Linear search shared by the CSI and SS3 tables. The separate found flag is needed because a
// table may map a byte to PcKey::None on purpose. On a miss, mods is left untouched, so the caller
// must have set it beforehand.
PcKey FindFinal(const FinalKey* begin, const FinalKey* end, char final, unsigned& mods, bool& found) {
    for (const FinalKey* entry = begin; entry != end; ++entry) {
        if (entry->final == final) {
            found = true;
            mods = entry->mods;
            return entry->key;
        }
    }
    found = false;
    return PcKey::None;
}

}  // namespace

// Returns false and leaves out unchanged for None, for values from Count upward and for an empty
// form.
bool NamedKeyEvent(PcKey key, unsigned mods, KeyEvent& out) {
    if (key == PcKey::None || key >= PcKey::Count) return false;
    const NamedKeyForms& forms = kNamedKeys[static_cast<std::size_t>(key) - 1];
    // Alt outranks Ctrl, and Ctrl outranks Shift. Ctrl+Alt+Home therefore gives the Alt form (0,
    // 0x97) with only the Alt bit set.
    const KeyForm& form = (mods & kModAlt)    ? forms.alt
                          : (mods & kModCtrl) ? forms.ctrl
                          : (mods & kModShift) ? forms.shifted
                                               : forms.plain;
    if (form.ch == 0 && form.scan == 0) return false;
    out = MakeEvent(form.ch, form.scan, form.shift, mods);
    return true;
}

// Builds the record for a typed character as if it came from a US keyboard. Characters beyond
// ASCII keep their code and get scan 0.
KeyEvent CharKeyEvent(char32_t ch, unsigned mods) {
    const AsciiScan ascii = ch < 128 ? kAsciiScans[ch] : AsciiScan{};
    // Setting bit 0x20 folds upper case onto lower case, so one range test covers both.
    const bool letter = (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z';
    if (mods & kModAlt) {
        // Alt+letter (either case) and Alt on an unshifted main-block key are extended keys;
        // the digit row moves to 0x78-0x83 as on the PC.
        if (letter || (ascii.unshifted && ch != ' ')) {
            std::uint8_t scan = ascii.scan;
            // Shifts the digit row's 0x02-0x0D up to 0x78-0x83: Alt+1 becomes 0x02 + 0x76 = 0x78,
            // and Alt+= becomes 0x83.
            if (!letter && scan >= 0x02 && scan <= 0x0D) scan = static_cast<std::uint8_t>(scan + 0x76);
            return MakeEvent(0, scan, kShiftAlt, mods);
        }
        // Space, shifted symbols and non-ASCII characters keep their character under Alt; only the
        // Alt bit tells them from plain typing.
        return MakeEvent(ch, ascii.scan, kShiftAlt, mods);
    }
    if (mods & kModCtrl) {
        // The low five bits give the control code for either case: 'a' (0x61) and 'A' (0x41) both
        // become 1, with scan 0x1E.
        if (letter) return MakeEvent(ch & 0x1F, ascii.scan, kShiftCtrl, mods);
        if (ch == ' ') return MakeEvent(0, 0x03, kShiftCtrl, mods);
        return MakeEvent(ch, ascii.scan, kShiftCtrl, mods);
    }
    return MakeEvent(ch, ascii.scan, 0, mods);
}

// Re-applies modifiers to an event that was decoded without them, by working back from its
// character and scan code to the key. An event that matches neither a named key nor printable
// ASCII comes back unchanged.
KeyEvent WithModifiers(const KeyEvent& plain, unsigned mods) {
    if (mods == 0) return plain;
    for (std::size_t i = 0; i < std::size(kNamedKeys); ++i) {
        const KeyForm& form = kNamedKeys[i].plain;
        // Both values must match, since the scan separates keypad '*' (0x37) from the typed one
        // (0x09). Typed '=' and ',' do equal the plain forms of KpEqual and KpSeparator, so those
        // rows must keep giving the same results as CharKeyEvent.
        if (form.ch == plain.character && form.scan == plain.scan) {
            KeyEvent event = plain;
            NamedKeyEvent(kNamedKeys[i].key, mods, event);
            return event;
        }
    }
    if (plain.character >= 0x20 && plain.character < 0x7F) return CharKeyEvent(plain.character, mods);
    return plain;
}

// Turns a raw control byte into the key press behind it. Bytes that have a key of their own are
// handled first; otherwise 0x0D and 0x09 would come out as Ctrl+M and Ctrl+I.
KeyEvent ControlByteEvent(std::uint8_t byte, unsigned mods) {
    KeyEvent event;
    switch (byte) {
        case 0x0D: NamedKeyEvent(PcKey::Enter, mods, event); return event;
        case 0x09: NamedKeyEvent(PcKey::Tab, mods, event); return event;
        case 0x7F: NamedKeyEvent(PcKey::Backspace, mods, event); return event;
        // 0x08 and 0x0A select the Ctrl forms, so without Alt they give Ctrl+Backspace (0x7F,
        // 0x0E) and Ctrl+Enter (0x0A, 0x1C).
        case 0x08: NamedKeyEvent(PcKey::Backspace, mods | kModCtrl, event); return event;
        case 0x0A: NamedKeyEvent(PcKey::Enter, mods | kModCtrl, event); return event;
        case 0x00: return CharKeyEvent(' ', mods | kModCtrl);
        default: break;
    }
    // 0x01-0x1A are Ctrl+A..Z; 0x1C-0x1F Ctrl+\ ] ^ _.
    const char32_t base = byte <= 0x1A ? byte + 0x60 : byte + 0x40;
    // Byte 0x01 becomes 'a', which CharKeyEvent folds back to character 1 and gives scan 0x1E.
    // Byte 0x1C becomes a backslash, which stays the character and gets scan 0x2B.
    return CharKeyEvent(base, mods | kModCtrl);
}

// PcKey::None means the final byte is not in the table; impliedMods then keeps the caller's value.
PcKey CsiFinalKey(char final, unsigned& impliedMods) {
    bool found = false;
    return FindFinal(std::begin(kCsiFinals), std::end(kCsiFinals), final, impliedMods, found);
}

PcKey Ss3FinalKey(char final, bool linuxConsole, unsigned& impliedMods) {
    bool found = false;
    if (linuxConsole) {
        const PcKey key = FindFinal(std::begin(kLinuxSs3Finals), std::end(kLinuxSs3Finals), final,
                                    impliedMods, found);
        // Tests found rather than the key: Num Lock on SS3 P is a hit with PcKey::None, and
        // falling through would turn it into F1. Bytes absent from the Linux table, such as the
        // arrows, continue to the common one.
        if (found) return key;
    }
    return FindFinal(std::begin(kSs3Finals), std::end(kSs3Finals), final, impliedMods, found);
}

PcKey TildeKey(int number) {
    for (const NumberKey& entry : kTildeKeys) {
        if (entry.number == number) return entry.key;
    }
    return PcKey::None;
}

// Handles the codes of keys that have a named record. PcKey::None is returned both for unknown
// codes and for keypad Begin, so callers cannot tell the two apart.
PcKey KittyNamedKey(std::uint32_t code) {
    switch (code) {
        case 27: return PcKey::Esc;
        case 13: return PcKey::Enter;
        case 9: return PcKey::Tab;
        case 127:
        case 8: return PcKey::Backspace;
        default: break;
    }
    // The lower bound is tested first so that the unsigned subtraction below cannot wrap around.
    if (code >= kKittyFirstKeypad && code < kKittyFirstKeypad + std::size(kKittyKeypad)) {
        return kKittyKeypad[code - kKittyFirstKeypad];
    }
    return PcKey::None;
}

}  // namespace platform
