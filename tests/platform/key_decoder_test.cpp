// The key decoder against the byte sequences real terminals send. Each case is checked fed at
// once and fed one byte at a time, so that every split between reads is covered as well.
#include "platform/key_decoder.hpp"
#include "platform/key_tables.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

using namespace std::literals;

// Left and right Shift fold into one letter here, so the text cases cannot tell the sides apart.
// ExactKeyRecords compares the raw shift bits where the side matters.
constexpr std::uint16_t kShiftBits = kShiftLeft | kShiftRight;

// The key code the key reader forms from a key record.
unsigned KeyCode(const KeyEvent& key) {
    const char32_t ch = key.character;
    // Keys without a character are told apart by scan code. Up arrives as 0xE0 with scan 0x48 and
    // gives 0x148, F1 as 0 with scan 0x3B and gives 0x13B.
    if (ch == 0 || ch == 0xE0) return 0x100 + key.scan;
    // Keypad *, - and + keep their scan code in the high byte so they differ from the same
    // characters on the main keys. Keypad * gives 0x372A, while the main one, with scan 0x09,
    // gives plain 0x2A.
    if ((ch == '*' && key.scan == 0x37) || (ch == '-' && key.scan == 0x4A) || (ch == '+' && key.scan == 0x4E)) {
        return (key.scan << 8) | ch;
    }
    // Characters past one byte move to a range of their own, clear of the 0x100 and 0x400 codes:
    // the euro sign U+20AC becomes 0x10020AC. This test must precede the Ctrl line, which would
    // otherwise add 0x400 to them.
    if (ch > 0xFF) return 0x01000000 + ch;
    return (key.shift & kShiftCtrl) ? 0x400 + ch : ch;
}

// The order is fixed as s, c, a, so a combination has a single spelling: Ctrl+Shift is "sc"
// whichever key went down first.
std::string ShiftLetters(std::uint16_t shift) {
    std::string letters;
    if (shift & kShiftBits) letters += 's';
    if (shift & kShiftCtrl) letters += 'c';
    if (shift & kShiftAlt) letters += 'a';
    return letters;
}

// "148+s" for a key (code and shift bits), "m9,4 LR w1 mv +c" for a mouse report.
std::string Describe(const InputEvent& event) {
    char text[64];
    switch (event.kind) {
        case InputKind::Key: {
            std::snprintf(text, sizeof text, "%X", KeyCode(event.key));
            std::string out = text;
            // The plus sign depends on the whole shift value, not on the three letters. A bit that
            // ShiftLetters does not know therefore shows as a bare "+" and fails the comparison.
            if (event.key.shift) out += "+" + ShiftLetters(event.key.shift);
            return out;
        }
        case InputKind::Mouse: {
            const MouseEvent& m = event.mouse;
            // Column and row are printed as stored, counted from 0, so a report for 10;5 reads
            // "m9,4". The time of the report is left out; MouseReportCarriesFeedTime checks it.
            std::snprintf(text, sizeof text, "m%d,%d ", m.col, m.row);
            std::string out = text;
            if (m.buttons & kMouseLeft) out += 'L';
            if (m.buttons & kMouseMiddle) out += 'M';
            if (m.buttons & kMouseRight) out += 'R';
            // The buttons are those held after the report, so a release of the last one, a move
            // with none held and a wheel turn with none held all show "-".
            if (!m.buttons) out += '-';
            if (m.wheel) out += " w" + std::to_string(m.wheel);
            if (m.motion) out += " mv";
            if (m.shift) out += " +" + ShiftLetters(m.shift);
            return out;
        }
        case InputKind::ShiftChange: return "shift";
        case InputKind::FocusLost: return "focus";
        // None of the expected strings contains "?", so an event of another kind makes its case
        // fail instead of passing unseen.
        default: return "?";
    }
}

// Empties the queue, so a second call shows just what was decoded since the first. An empty result
// means that no event came out, which is what the cases with expected "" check.
std::string Drain(KeyDecoder& decoder) {
    std::string out;
    InputEvent event;
    while (decoder.Next(event)) {
        if (!out.empty()) out += ", ";
        out += Describe(event);
    }
    return out;
}

// Feeds the bytes at once or one at a time (10 ms apart), then lets the timeout pass.
std::string Decode(std::string_view input, bool byteByByte, bool linuxConsole = false) {
    // The 40 ms timeout must stay above the 10 ms step below, or sequences would break apart
    // between bytes. ESC [1;5D takes 50 ms from first to last byte, so these cases also need the
    // wait to count from the latest byte.
    KeyDecoder decoder(40);
    decoder.SetLinuxConsole(linuxConsole);
    std::uint32_t now = 1000;
    if (byteByByte) {
        for (char c : input) {
            decoder.Feed(&c, 1, now);
            now += 10;
        }
    } else {
        decoder.Feed(input.data(), input.size(), now);
    }
    // Settles whatever is still pending: a lone ESC becomes the Esc key, an unfinished character
    // comes out as its bytes, and a sequence cut off after its parameters is dropped.
    decoder.Expire(now + 1000);
    return Drain(decoder);
}

struct Case {
    // A view built from a plain literal ends at the first NUL, so an input holding a zero byte
    // needs the sv suffix, as "\0"sv has.
    std::string_view input;
    const char* expected;
};

void CheckCases(const std::vector<Case>& cases, bool linuxConsole = false) {
    for (const Case& c : cases) {
        std::string shown;
        // The unsigned type matters: a byte such as 0xC3 held in a signed char would be negative
        // and print as ffffffc3, which does not fit the eight-character buffer.
        for (unsigned char ch : c.input) {
            char hex[8];
            std::snprintf(hex, sizeof hex, ch < 0x20 || ch >= 0x7F ? "\\x%02x" : "%c", ch);
            shown += hex;
        }
        EXPECT_EQ(Decode(c.input, false, linuxConsole), c.expected) << "input " << shown;
        EXPECT_EQ(Decode(c.input, true, linuxConsole), c.expected) << "input byte by byte " << shown;
    }
}

TEST(KeyDecoderTest, LegacyCursorAndFunctionKeys) {
    // The modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. In ESC [1;5D, 5 - 1 = 4
    // is Ctrl, which turns Left from 14B into 173. Shift leaves the code of a cursor key as it is,
    // but moves F1 from 13B to 154.
    CheckCases({
        {"\x1b[A", "148"}, {"\x1b[B", "150"}, {"\x1b[C", "14D"}, {"\x1b[D", "14B"},
        {"\x1b[H", "147"}, {"\x1b[F", "14F"}, {"\x1bOH", "147"}, {"\x1bOF", "14F"}, {"\x1bOA", "148"},
        {"\x1b[1~", "147"}, {"\x1b[4~", "14F"}, {"\x1b[7~", "147"}, {"\x1b[8~", "14F"},
        {"\x1b[2~", "152"}, {"\x1b[3~", "153"}, {"\x1b[5~", "149"}, {"\x1b[6~", "151"},
        {"\x1b[1;2A", "148+s"}, {"\x1b[1;2H", "147+s"}, {"\x1b[3;2~", "153+s"},
        {"\x1b[1;5D", "173+c"}, {"\x1b[1;5C", "174+c"}, {"\x1b[1;5F", "175+c"}, {"\x1b[6;5~", "176+c"},
        {"\x1b[1;5H", "177+c"}, {"\x1b[5;5~", "184+c"}, {"\x1b[1;5A", "18D+c"}, {"\x1b[1;5B", "191+c"},
        {"\x1b[2;5~", "192+c"}, {"\x1b[3;5~", "193+c"},
        {"\x1b[1;3H", "197+a"}, {"\x1b[1;3A", "198+a"}, {"\x1b[5;3~", "199+a"}, {"\x1b[1;3D", "19B+a"},
        {"\x1b[1;3C", "19D+a"}, {"\x1b[1;3F", "19F+a"}, {"\x1b[1;3B", "1A0+a"}, {"\x1b[6;3~", "1A1+a"},
        {"\x1b[2;3~", "1A2+a"}, {"\x1b[3;3~", "1A3+a"},
        {"\x1b[1;7A", "198+a"}, {"\x1b[1;6C", "174+sc"},  // Ctrl+Alt is Alt, Ctrl+Shift is Ctrl
        {"\x1bOP", "13B"}, {"\x1bOQ", "13C"}, {"\x1bOR", "13D"}, {"\x1bOS", "13E"}, {"\x1b[R", "13D"},
        {"\x1b[11~", "13B"}, {"\x1b[12~", "13C"}, {"\x1b[13~", "13D"}, {"\x1b[14~", "13E"},
        {"\x1b[15~", "13F"}, {"\x1b[17~", "140"}, {"\x1b[18~", "141"}, {"\x1b[19~", "142"},
        {"\x1b[20~", "143"}, {"\x1b[21~", "144"}, {"\x1b[23~", "185"}, {"\x1b[24~", "186"},
        {"\x1b[1;2P", "154+s"}, {"\x1b[1;5P", "15E+c"}, {"\x1b[1;3P", "168+a"}, {"\x1b[1;2R", "156+s"},
        {"\x1b[15;2~", "158+s"}, {"\x1b[21;5~", "167+c"}, {"\x1b[21;3~", "171+a"},
        {"\x1b[23;2~", "187+s"}, {"\x1b[24;2~", "188+s"}, {"\x1b[23;5~", "189+c"}, {"\x1b[24;5~", "18A+c"},
        {"\x1b[23;3~", "18B+a"}, {"\x1b[24;3~", "18C+a"}, {"\x1bO2Q", "155+s"}, {"\x1bO1;5S", "161+c"},
        {"\x1b[Z", "10F+s"},
        {"\x1b[[A", "13B"}, {"\x1b[[E", "13F"},                   // Linux console F1, F5
        {"\x1b[2$", "152+s"}, {"\x1b[3^", "193+c"}, {"\x1b[a", "148+s"}, {"\x1bOd", "173+c"},  // rxvt
    });
}

TEST(KeyDecoderTest, SingleBytesAndUtf8) {
    // Bytes that form no valid UTF-8 come out one by one as characters of their own. That covers a
    // wrong continuation byte, surrogates (ED A0 80), overlong forms (C0 AF) and values above
    // U+10FFFF (F4 90 80 80). An ESC inside a character first releases its bytes, then starts a
    // sequence as usual.
    CheckCases({
        {"\r", "D"}, {"\t", "9"}, {"\x7f", "8"}, {"\x08", "47F+c"}, {"\n", "40A+c"}, {"\0"sv, "103+c"},
        {"\x01", "401+c"}, {"\x03", "403+c"}, {"\x1a", "41A+c"}, {" ", "20"},
        {"a", "61"}, {"Z", "5A"}, {"-", "2D"}, {"*", "2A"}, {"+", "2B"}, {"ab", "61, 62"},
        {"\xc3\xa9", "E9"}, {"\xe2\x82\xac", "10020AC"}, {"\xf0\x9f\x98\x80", "101F600"},
        {"\xff", "FF"}, {"\x80", "80"}, {"\xc3(", "C3, 28"}, {"\xe2\x82", "E2, 82"},
        {"\xed\xa0\x80", "ED, A0, 80"}, {"\xc0\xaf", "C0, AF"}, {"\xf4\x90\x80\x80", "F4, 90, 80, 80"},
        {"\xe2\x82\x1b[A", "E2, 82, 148"},
    });
}

TEST(KeyDecoderTest, AltPrefixAndLoneEsc) {
    // ESC O, ESC [ and ESC P may start a sequence, so they count as Alt keys only once the timeout
    // or an unfitting byte rules that out. Alt with a letter gives a scan code without character,
    // the same for a and A; where there is no such code, as for "!", the character stays. Literals
    // like "\x1b" "a" are split because the hex escape would otherwise take in the a.
    CheckCases({
        {"\x1b", "1B"}, {"\x1b\x1b", "1B, 1B"}, {"\x1bO", "118+a"}, {"\x1b[", "11A+a"}, {"\x1bP", "119+a"},
        {"\x1b" "a", "11E+a"}, {"\x1b" "A", "11E+a"}, {"\x1bz", "12C+a"}, {"\x1bm", "132+a"},
        {"\x1b" "1", "178+a"}, {"\x1b" "0", "181+a"}, {"\x1b-", "182+a"}, {"\x1b=", "183+a"},
        {"\x1b]", "11B+a"}, {"\x1b;", "127+a"}, {"\x1b'", "128+a"}, {"\x1b`", "129+a"},
        {"\x1b\\", "12B+a"}, {"\x1b,", "133+a"}, {"\x1b.", "134+a"}, {"\x1b/", "135+a"},
        {"\x1b\x7f", "10E+a"}, {"\x1b\r", "11C+a"}, {"\x1b\t", "1A5+a"}, {"\x1b!", "21+a"},
        {"\x1b\x01", "11E+a"}, {"\x1b\xc3\xa9", "E9+a"},
        {"\x1b\x1b[A", "198+a"}, {"\x1b\x1bOP", "168+a"}, {"\x1b\x1bx", "1B, 12D+a"},
        {"\x1b\x1b[", "1B, 11A+a"}, {"\x1b[\r", "11A+a, D"},
        {"\x1b\x1b[\r", "1B, 11A+a, D"}, {"\x1b\x1bO\r", "1B, 118+a, D"},
    });
}

TEST(KeyDecoderTest, ApplicationKeypad) {
    CheckCases({
        {"\x1bOj", "372A"}, {"\x1bOm", "4A2D"}, {"\x1bOk", "4E2B"}, {"\x1bOl", "4E2B"}, {"\x1bOM", "D"},
        {"\x1bOo", "2F"}, {"\x1bOp", "30"}, {"\x1bOw", "37"}, {"\x1bOn", "2E"},
        {"\x1bOR", "13D"}, {"\x1bOS", "13E"},
    });
    // With the console flag set, the same bytes mean other keys: ESC O R is keypad * here but F3
    // above, and ESC O P yields nothing. Function keys come as ESC [[ plus a letter in this mode.
    CheckCases({
        {"\x1bOR", "372A"}, {"\x1bOS", "4A2D"}, {"\x1bOl", "4E2B"}, {"\x1bOQ", "2F"}, {"\x1bOP", ""},
        {"\x1b[[A", "13B"}, {"\x1b[[C", "13D"},
    }, true);
}

TEST(KeyDecoderTest, KittyAndModifyOtherKeys) {
    // The u form reads key:shifted:base ; modifiers:event ; text. Event 2 is a repeat and counts
    // as a press, 3 is a release and types nothing. The base key serves shortcuts on other
    // layouts: 1092::97 with Ctrl gives 401, as Ctrl+A does. Modifier bits beyond Shift, Alt and
    // Ctrl are ignored, so 97;9 and 97;65 still type "a". Text of two code points, 101:769, makes
    // two key events.
    CheckCases({
        {"\x1b[27;5;13~", "40A+c"}, {"\x1b[27;5;97~", "401+c"}, {"\x1b[27;2;13~", "D+s"},
        {"\x1b[27;5;9~", "194+c"}, {"\x1b[27;3;97~", "11E+a"}, {"\x1b[27;5;127~", "47F+c"},
        {"\x1b[97;5u", "401+c"}, {"\x1b[122;5u", "41A+c"}, {"\x1b[97;6u", "401+sc"},
        {"\x1b[13;5u", "40A+c"}, {"\x1b[127;5u", "47F+c"}, {"\x1b[27u", "1B"}, {"\x1b[27;3u", "101+a"},
        {"\x1b[9;2u", "10F+s"}, {"\x1b[9;5u", "194+c"}, {"\x1b[9;3u", "1A5+a"}, {"\x1b[13;3u", "11C+a"},
        {"\x1b[127;3u", "10E+a"}, {"\x1b[127u", "8"}, {"\x1b[13u", "D"}, {"\x1b[32;5u", "103+c"},
        {"\x1b[97;3u", "11E+a"}, {"\x1b[97;4u", "11E+sa"}, {"\x1b[97;7u", "11E+a"},
        {"\x1b[49;3u", "178+a"}, {"\x1b[48;3u", "181+a"}, {"\x1b[49:33;4u", "178+sa"},
        {"\x1b[97u", "61"}, {"\x1b[97;;97u", "61"}, {"\x1b[97;2u", "41+s"}, {"\x1b[97:65;2;65u", "41+s"},
        {"\x1b[49:33;2;33u", "21+s"}, {"\x1b[49:33;2u", "21+s"}, {"\x1b[101;1;101:769u", "65, 1000301"},
        {"\x1b[101;;8364u", "10020AC"}, {"\x1b[1092::97;5u", "401+c"}, {"\x1b[97;9u", "61"},
        {"\x1b[97;65u", "61"}, {"\x1b[97;1:2u", "61"}, {"\x1b[97;1:3u", ""},
        {"\x1b[1;1:3A", ""}, {"\x1b[1;5:2A", "18D+c"}, {"\x1b[13;1:3~", ""}, {"\x1b[15;5:1~", "162+c"},
        {"\x1b[57411u", "372A"}, {"\x1b[57412u", "4A2D"}, {"\x1b[57413u", "4E2B"}, {"\x1b[57414u", "D"},
        {"\x1b[57410u", "2F"}, {"\x1b[57399;;48u", "30"}, {"\x1b[57417u", "14B"}, {"\x1b[57423;5u", "177+c"},
        {"\x1b[57376u", ""}, {"\x1b[57358u", ""}, {"\x1b[57428u", ""}, {"\x1b[57441;2u", ""},
        {"\x1b[57442;5u\x1b[57442;1:3u", "shift, shift"}, {"\x1b\x1b[97;5u", "11E+a"},
    });
}

TEST(KeyDecoderTest, SgrMouse) {
    // The first number is a sum: 0 to 2 name the button, 3 none, then 4 Shift, 8 Alt, 16 Ctrl, 32
    // motion and 64 wheel. So 20 is left with Ctrl and Shift, and 35 a move without button.
    // Presses add up across reports until released, hence "LR" and the L kept during a wheel turn.
    // X10 bytes are offset by 32: in M#"# they are 3, 2, 3, a release at column 1, row 2.
    CheckCases({
        {"\x1b[<0;10;5M", "m9,4 L"},
        {"\x1b[<0;10;5M\x1b[<32;12;6M\x1b[<0;12;6m", "m9,4 L, m11,5 L mv, m11,5 -"},
        {"\x1b[<2;1;1M\x1b[<0;1;1M\x1b[<2;1;1m\x1b[<0;1;1m", "m0,0 R, m0,0 LR, m0,0 L, m0,0 -"},
        {"\x1b[<1;3;4M\x1b[<1;3;4m", "m2,3 M, m2,3 -"},
        {"\x1b[<64;5;5M", "m4,4 - w1"}, {"\x1b[<65;5;5M", "m4,4 - w2"}, {"\x1b[<66;5;5M", ""},
        {"\x1b[<0;1;1M\x1b[<65;1;1M", "m0,0 L, m0,0 L w2"},
        {"\x1b[<20;1;1M", "m0,0 L +sc"}, {"\x1b[<8;1;1M", "m0,0 L +a"}, {"\x1b[<35;7;8M", "m6,7 - mv"},
        {"\x1b[<0;0;0M", "m0,0 L"}, {"\x1b[<0;1M", ""}, {"\x1b[<128;1;1M", ""},
        {"\x1b[M !!\x1b[M#\"#", "m0,0 L, m1,2 -"},  // X10 encoding
    });
}

TEST(KeyDecoderTest, PasteTypesTextOnly) {
    // Pasted text must not act as keys. CR LF together, or CR, LF or Tab alone, becomes one space,
    // and other control characters vanish, including U+0085 sent as C2 85. An ESC is dropped but
    // what follows it is typed, so ESC [A leaves "[A". A false start of the end marker is typed
    // likewise, and a stray ESC directly before the real marker does not hide it. After the
    // marker, Enter is Enter again.
    CheckCases({
        {"\x1b[200~a\r\nb\rc\nd\te\x1b[Af\x1b[201~g", "61, 20, 62, 20, 63, 20, 64, 20, 65, 5B, 41, 66, 67"},
        {"\x1b[200~x\x01\x7f\x1b\x03y\x1b[201~", "78, 79"},
        {"\x1b[200~\x1b[20x\x1b[201~", "5B, 32, 30, 78"},
        {"\x1b[200~\x1b\x1b[201~\r", "D"},
        {"\x1b[200~\xc3\xa9\xe2\x82\x1b[201~", "E9, E2, 82"}, {"\x1b[200~\xc2\x85\x85\x1b[201~", "85"},
        {"\x1b[200~\r\n\r\n\x1b[201~", "20, 20"},
        {"\x1b[200~\x1b[200~\x1b[201~", "5B, 32, 30, 30, 7E"},
    });
}

TEST(KeyDecoderTest, FocusRepliesAndMalformedSequences) {
    // Unknown but well-formed sequences are swallowed whole, so their bytes are not typed. A
    // control byte inside a sequence drops it and is then decoded itself: ESC [1;2 followed by 01
    // gives Ctrl+A. ESC P opens a reply only with ">|" after it; otherwise it is Alt+P and the
    // rest is text. Huge numbers stop at 65535 and do not wrap round.
    CheckCases({
        {"\x1b[I", ""}, {"\x1b[O", "focus"}, {"\x1b[57442;5u\x1b[O", "shift, shift, focus"},
        {"\x1b[?31u\x1b[?2026;2$y\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;22c", ""},
        {"\x1b[?1u" "a" "\x1b[?62c", "61"},
        {"\x1b[1;5X", ""}, {"\x1b[?99x", ""}, {"\x1b[>1;2c", ""}, {"\x1b[1 q", ""}, {"\x1b[99~", ""},
        {"\x1b[201~", ""}, {"\x1b[1;2;3;4;5;6;7;8;9A", ""}, {"\x1b[1;2\x01", "401+c"},
        {"\x1b[5;5", ""}, {"\x1bP>|abc", ""}, {"\x1bP>x", "119+a, 3E, 78"},
        {"\x1b[99999999999999999~", ""}, {"\x1b[<0;99999999999;1M", "m65535,0 L"},
    });
}

TEST(KeyDecoderTest, OverlongSequencesAreDroppedWhole) {
    const std::string digits(300, '1');
    for (const std::string& input : {"\x1b[" + digits + "A" + "b", "\x1bO" + digits + "Pb",
                                     "\x1bP>|" + digits + "\x1b\\b"}) {
        // Only the final b (62) may appear. If the decoder gave up on a long sequence before its
        // end, the remaining digits would be typed as keys, each as 31.
        EXPECT_EQ(Decode(input, false), "62");
        EXPECT_EQ(Decode(input, true), "62");
    }
}

TEST(KeyDecoderTest, ExactKeyRecords) {
    // Compares character, scan code and shift bits one to one, because KeyCode merges some of
    // them. ESC O o and a typed "/" both print as 2F, yet the keypad one carries scan 0xE0;
    // likewise 0 and 0xE0 as character print alike.
    const struct {
        std::string_view input;
        KeyEvent key;
    } cases[] = {
        {"a", {'a', 0x1E, 0}},          {"-", {'-', 0x0C, 0}},
        {"+", {'+', 0x0D, 0}},          {"*", {'*', 0x09, 0}},
        {" ", {' ', 0x39, 0}},          {"\r", {0x0D, 0x1C, 0}},
        {"\t", {0x09, 0x0F, 0}},        {"\x7f", {0x08, 0x0E, 0}},
        {"\x01", {0x01, 0x1E, kShiftCtrl}}, {"\x1b" "a", {0, 0x1E, kShiftAlt}},
        {"\x1b[Z", {0, 0x0F, kShiftLeft}},  {"\x1b[A", {0xE0, 0x48, 0}},
        {"\x1bOP", {0, 0x3B, 0}},       {"\x1bOM", {0x0D, 0xE0, 0}},
        {"\x1bOo", {'/', 0xE0, 0}},     {"\x1bOj", {'*', 0x37, 0}},
        {"\x1b[13;5u", {0x0A, 0x1C, kShiftCtrl}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        decoder.Feed(c.input.data(), c.input.size(), 0);
        decoder.Expire(1000);
        InputEvent event;
        // An assertion that stops the test, since the checks below would otherwise read an event
        // that was not filled in.
        ASSERT_TRUE(decoder.Next(event)) << c.input;
        EXPECT_EQ(event.kind, InputKind::Key) << c.input;
        EXPECT_EQ(event.key, c.key) << c.input << " gave " << std::hex << unsigned(event.key.character) << " "
                                    << int(event.key.scan) << " " << event.key.shift;
        // One input must give exactly one event, so a stray extra key is caught too.
        EXPECT_FALSE(decoder.Next(event)) << c.input;
    }
}

TEST(KeyDecoderTest, EscTimeout) {
    KeyDecoder decoder(40);
    // -1 means that nothing is pending and the caller need not wake up for the decoder.
    EXPECT_EQ(decoder.MsUntilExpiry(0), -1);
    decoder.Feed("\x1b", 1, 100);
    EXPECT_EQ(decoder.MsUntilExpiry(100), 40);
    EXPECT_EQ(decoder.MsUntilExpiry(125), 15);
    // The ESC came at 100, so its deadline is 140. One millisecond earlier nothing may come out;
    // at 140 itself it must.
    decoder.Expire(139);
    EXPECT_EQ(Drain(decoder), "");
    decoder.Expire(140);
    EXPECT_EQ(Drain(decoder), "1B");
    EXPECT_EQ(decoder.MsUntilExpiry(140), -1);

    decoder.Feed("\x1b", 1, 200);  // ESC and x within the timeout: Alt+x
    decoder.Feed("x", 1, 210);
    EXPECT_EQ(Drain(decoder), "12D+a");
    decoder.Feed("\x1b", 1, 300);  // x after the timeout, without Expire between: Esc, x
    // Feed has to check the age of the pending ESC before it takes the new byte: 400 - 300 is over
    // 40, so the x must not be joined to it as Alt+x.
    decoder.Feed("x", 1, 400);
    EXPECT_EQ(Drain(decoder), "1B, 78");
    decoder.Feed("\x1b[1;", 4, 500);  // an unfinished sequence is dropped, not typed
    decoder.Expire(600);
    // Shows that the decoder is back at its start state. Had the dropped prefix lingered, the A
    // would have completed a cursor key instead of being typed.
    decoder.Feed("A", 1, 610);
    EXPECT_EQ(Drain(decoder), "41");
    decoder.Feed("\xc3", 1, 700);
    // An unfinished UTF-8 character runs on the same timer: 700 + 40 - 710 leaves 30. Unlike a cut
    // sequence, its bytes are given out and not dropped.
    EXPECT_EQ(decoder.MsUntilExpiry(710), 30);
    decoder.Expire(740);
    EXPECT_EQ(Drain(decoder), "C3");
}

TEST(KeyDecoderTest, PasteNeverTimesOut) {
    KeyDecoder decoder(40);
    // The last ESC may be the start of the end marker, so inside a paste it waits without limit,
    // and the marker is still recognised when its pieces arrive seconds apart.
    decoder.Feed("\x1b[200~ab\x1b", 9, 0);
    EXPECT_EQ(decoder.MsUntilExpiry(1000), -1);
    decoder.Expire(5000);
    decoder.Feed("[20", 3, 6000);
    decoder.Expire(9000);
    decoder.Feed("1~\x1b", 3, 9500);
    EXPECT_EQ(Drain(decoder), "61, 62");
    // The ESC that followed the marker at 9500 lies outside the paste, so the normal timeout
    // applies to it again and it becomes Esc at 9540.
    decoder.Expire(9540);
    EXPECT_EQ(Drain(decoder), "1B");
}

TEST(KeyDecoderTest, KittyModifierKeysTrackShiftState) {
    // The steps build on each other through one decoder, so their order matters. An event appears
    // only when the combined state changes: with left and right Ctrl both down, releasing the left
    // one reports nothing. Losing focus clears what is held, with a shift event first if there was
    // something to clear.
    const struct {
        std::string_view input;
        const char* events;
        std::uint16_t held;
    } steps[] = {
        {"\x1b[57442;5u", "shift", kShiftCtrl},             // left Ctrl down
        {"\x1b[57448;5u", "", kShiftCtrl},                  // right Ctrl down too
        {"\x1b[57442;5:2u", "", kShiftCtrl},                // repeat
        {"\x1b[57442;1:3u", "", kShiftCtrl},                // left up, right still held
        {"\x1b[57448;1:3u", "shift", 0},                    // right up
        {"\x1b[57443;3u", "shift", kShiftAlt},              // left Alt
        {"\x1b[57442;7u", "shift", kShiftCtrl | kShiftAlt},
        {"\x1b[57453;1u", "", kShiftCtrl | kShiftAlt},      // AltGr is not Alt
        {"\x1b[57441;2u\x1b[57444;9u", "", kShiftCtrl | kShiftAlt},  // Shift, Super
        {"\x1b[97;7u", "11E+a", kShiftCtrl | kShiftAlt},
        {"\x1b[57443;1:3u", "shift", kShiftCtrl},
        {"\x1b[O", "shift, focus", 0},
        {"\x1b[57449;3u", "shift", kShiftAlt},              // right Alt
        {"\x1b[O", "shift, focus", 0},
        {"\x1b[O", "focus", 0},
    };
    KeyDecoder decoder;
    std::uint32_t now = 0;
    for (const auto& step : steps) {
        decoder.Feed(step.input.data(), step.input.size(), now += 5);
        // The message leaves out the leading ESC, so that a failure prints as text and the
        // terminal does not carry out the sequence.
        EXPECT_EQ(Drain(decoder), step.events) << step.input.substr(1);
        EXPECT_EQ(decoder.ShiftState(), step.held) << step.input.substr(1);
    }
}

TEST(KeyDecoderTest, StartupReplies) {
    KeyDecoder decoder;
    // Four replies in one read: the keyboard flags, the report on mode 2026 with value 2, the
    // version text between ">|" and the closing ESC \, and the primary attributes. They end up in
    // Replies() and not among the events.
    const std::string_view replies = "\x1b[?31u\x1b[?2026;2$y\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;22c";
    decoder.Feed(replies.data(), replies.size(), 0);
    EXPECT_TRUE(decoder.Replies().kittyKeyboard);
    EXPECT_EQ(decoder.Replies().syncOutput, 2);
    EXPECT_EQ(decoder.Replies().version, "kitty(0.26.5)");
    EXPECT_TRUE(decoder.Replies().primaryAttributes);

    KeyDecoder late;  // kitty flags after the DA1 answer do not count
    late.Feed("\x1b[?6c\x1b[?1u", 10, 0);
    EXPECT_TRUE(late.Replies().primaryAttributes);
    EXPECT_FALSE(late.Replies().kittyKeyboard);
    // 0 stands for no report on the mode, since this decoder was not sent one.
    EXPECT_EQ(late.Replies().syncOutput, 0);
}

TEST(KeyDecoderTest, MouseReportCarriesFeedTime) {
    KeyDecoder decoder;
    // The report is split so that its two feed times differ. The event must carry 1234, when the
    // final M completed it, not 1200, when it began. The gap of 34 ms has to stay below the
    // default timeout, or the first part would be dropped.
    decoder.Feed("\x1b[<0;2;3", 8, 1200);
    decoder.Feed("M", 1, 1234);
    InputEvent event;
    ASSERT_TRUE(decoder.Next(event));
    EXPECT_EQ(event.mouse, (MouseEvent{1, 2, kMouseLeft, 0, false, 0, 1234}));
}

// The Linux console reports modifiers apart from the keys; the key takes its modified form.
TEST(KeyDecoderTest, ModifiersAppliedAfterwards) {
    // The expected codes match those decoded from sequences: Ctrl+Up is 8D as in 18D, Shift+F5 is
    // 58 as in 158. Alt on "a" clears the character and keeps the scan code, and Ctrl turns Enter
    // from 0D into 0A. A character without scan code, such as 0xE4, stays unchanged and gains no
    // shift bits.
    struct Case {
        KeyEvent plain;
        unsigned mods;
        KeyEvent expected;
    } cases[] = {
        {{0xE0, 0x48, 0}, kModCtrl, {0xE0, 0x8D, kShiftCtrl}},
        {{0, 0x3F, 0}, kModShift, {0, 0x58, kShiftLeft}},
        {{0, 0x3F, 0}, kModAlt, {0, 0x6C, kShiftAlt}},
        {{'a', 0x1E, 0}, kModAlt, {0, 0x1E, kShiftAlt}},
        {{0x0D, 0x1C, 0}, kModCtrl, {0x0A, 0x1C, kShiftCtrl}},
        {{0xE4, 0, 0}, kModCtrl, {0xE4, 0, 0}},
    };
    for (const Case& c : cases) {
        const KeyEvent got = WithModifiers(c.plain, c.mods);
        EXPECT_EQ(got.character, c.expected.character) << static_cast<int>(c.plain.scan);
        EXPECT_EQ(got.scan, c.expected.scan) << static_cast<int>(c.plain.scan);
        // The mask limits the comparison to Ctrl, Alt and left Shift; a right Shift bit in the
        // result would not be noticed here.
        EXPECT_EQ(got.shift & (kShiftCtrl | kShiftAlt | kShiftLeft), c.expected.shift) << static_cast<int>(c.plain.scan);
    }
}

}  // namespace
}  // namespace platform
