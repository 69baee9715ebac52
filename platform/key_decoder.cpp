// The terminal input decoder: a byte-at-a-time state machine (so a sequence may be split
// anywhere between reads) that turns escape sequences into PC key records, mouse reports and
// modifier changes, with the tables of platform/key_tables.hpp deciding what each key is.
#include "platform/key_decoder.hpp"

#include <algorithm>

#include "platform/key_tables.hpp"
#include "platform/text.hpp"

namespace platform {

namespace {

constexpr std::size_t kMaxSequence = 256;  // longer sequences are dropped whole
constexpr std::size_t kMaxEvents = 4096;   // the oldest events go when the queue is full
constexpr int kMaxParams = 8;
constexpr int kMaxSubParams = 16;
constexpr std::int32_t kAbsent = -1;
constexpr std::int32_t kParamCap = 10000000;  // larger numbers saturate here
constexpr int kMaxCoordinate = 0xFFFF;

constexpr char kPasteEnd[] = "\x1b[201~";
constexpr int kPasteEndLength = 6;

constexpr std::uint8_t kHeldLeftCtrl = 0x01;
constexpr std::uint8_t kHeldRightCtrl = 0x02;
constexpr std::uint8_t kHeldLeftAlt = 0x04;
constexpr std::uint8_t kHeldRightAlt = 0x08;

constexpr std::uint32_t kKittyLeftCtrl = 57442;
constexpr std::uint32_t kKittyLeftAlt = 57443;
constexpr std::uint32_t kKittyRightCtrl = 57448;
constexpr std::uint32_t kKittyRightAlt = 57449;

// The Shift, Alt and Ctrl bits of a modifier parameter (1 + bits); Super, Hyper, Meta and the
// lock bits do not change the PC key.
unsigned ModBits(std::int32_t param) {
    if (param < 1) return 0;
    return static_cast<unsigned>(param - 1) & (kModShift | kModAlt | kModCtrl);
}

bool IsTypedChar(std::int64_t ch) {
    return ch >= 0x20 && ch != 0x7F && ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF);
}

// Whether byte may follow the bytes so far (shortest forms only, no surrogates, <= U+10FFFF).
bool Utf8Continues(std::uint8_t lead, int length, std::uint8_t byte) {
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (length == 1) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    return byte >= low && byte <= high;
}

}  // namespace

// The numbers of a CSI sequence: parameters split by ';', sub-parameters by ':'.
struct KeyDecoder::Params {
    char prefix = 0;        // one of < = > ? before the numbers
    char intermediate = 0;  // a byte 0x20-0x2F just before the final byte
    int count = 0;
    int subCount[kMaxParams] = {};
    std::int32_t value[kMaxParams][kMaxSubParams] = {};

    std::int32_t Get(int index, int sub = 0, std::int32_t fallback = kAbsent) const {
        if (index >= count || sub >= subCount[index] || value[index][sub] == kAbsent) return fallback;
        return value[index][sub];
    }

    // False for a malformed list (which drops the sequence).
    bool Parse(const std::string& text) {
        std::size_t i = 0;
        if (!text.empty() && text[0] >= '<' && text[0] <= '?') prefix = text[i++];
        count = 1;
        subCount[0] = 1;
        value[0][0] = kAbsent;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            std::int32_t& current = value[count - 1][subCount[count - 1] - 1];
            if (c >= '0' && c <= '9') {
                if (intermediate) return false;
                current = std::min<std::int32_t>((current == kAbsent ? 0 : current) * 10 + (c - '0'), kParamCap);
            } else if (c == ';') {
                if (intermediate || count == kMaxParams) return false;
                ++count;
                subCount[count - 1] = 1;
                value[count - 1][0] = kAbsent;
            } else if (c == ':') {
                if (intermediate || subCount[count - 1] == kMaxSubParams) return false;
                value[count - 1][subCount[count - 1]++] = kAbsent;
            } else if (c >= 0x20 && c <= 0x2F && !intermediate) {
                intermediate = c;
            } else {
                return false;
            }
        }
        return true;
    }
};

KeyDecoder::KeyDecoder(int escTimeoutMs) : escTimeoutMs_(std::max(escTimeoutMs, 0)) {}

void KeyDecoder::Feed(const char* data, std::size_t size, std::uint32_t nowMs) {
    if (MsUntilExpiry(nowMs) == 0) Settle();  // what waited too long is settled before new bytes
    now_ = nowMs;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(data[i]);
        while (!Step(byte)) {
        }
    }
    pendingSince_ = nowMs;
}

void KeyDecoder::Expire(std::uint32_t nowMs) {
    if (MsUntilExpiry(nowMs) == 0) {
        now_ = nowMs;
        Settle();
    }
}

int KeyDecoder::MsUntilExpiry(std::uint32_t nowMs) const {
    if (inPaste_ || (state_ == State::Ground && utf8_.length == 0)) return -1;
    const std::uint32_t elapsed = nowMs - pendingSince_;
    if (elapsed >= static_cast<std::uint32_t>(escTimeoutMs_)) return 0;
    return escTimeoutMs_ - static_cast<int>(elapsed);
}

bool KeyDecoder::Next(InputEvent& event) {
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void KeyDecoder::ForgetModifiers() {
    heldKeys_ = 0;
    held_ = 0;
}

// One byte in the current state; false when the byte ended a sequence without belonging to it
// and must be looked at again in the new state.
bool KeyDecoder::Step(std::uint8_t byte) {
    if (inPaste_) return StepPaste(byte);
    switch (state_) {
        case State::Ground:
            if (utf8_.length > 0) return StepUtf8(byte);
            if (byte == 0x1B) {
                state_ = State::Esc;
            } else {
                StepGround(byte, false);
            }
            return true;
        case State::Esc:
            if (byte == '[' || byte == 'O') {
                BeginSequence(byte == '[' ? State::Csi : State::Ss3, false);
            } else if (byte == 'P') {
                state_ = State::DcsStart;
            } else if (byte == 0x1B) {
                state_ = State::EscEsc;
            } else {
                state_ = State::Ground;
                StepGround(byte, true);
            }
            return true;
        case State::EscEsc:
            if (byte == '[' || byte == 'O') {
                BeginSequence(byte == '[' ? State::Csi : State::Ss3, true);
                return true;
            }
            NamedKey(PcKey::Esc, 0);  // the first ESC was a key of its own
            state_ = State::Esc;
            return false;
        case State::Csi:
            return StepCsi(byte);
        case State::Ss3:
            if (byte >= 0x30 && byte <= 0x3F) {
                AppendSequence(byte);
                return true;
            }
            state_ = State::Ground;
            if (byte >= 0x40 && byte <= 0x7E) {
                DispatchSs3(static_cast<char>(byte));
                return true;
            }
            if (seq_.empty()) {
                if (seqAlt_) NamedKey(PcKey::Esc, 0);  // the first of the two ESCs
                CharKey('O', kModAlt);
            }
            return false;
        case State::LinuxFn:
            state_ = State::Ground;
            if (byte >= 'A' && byte <= 'E') {
                NamedKey(static_cast<PcKey>(static_cast<int>(PcKey::F1) + (byte - 'A')), seqAlt_ ? kModAlt : 0);
                return true;
            }
            return byte >= 0x20 && byte <= 0x7E;  // an unknown final goes with the sequence
        case State::X10Mouse:
            seq_.push_back(static_cast<char>(byte));
            if (seq_.size() == 3) {
                state_ = State::Ground;
                const int b = static_cast<std::uint8_t>(seq_[0]) - 32;
                if (b >= 0) {
                    const bool release = (b & 0x63) == 3;
                    Mouse(static_cast<unsigned>(b), static_cast<std::uint8_t>(seq_[1]) - 33,
                          static_cast<std::uint8_t>(seq_[2]) - 33, release);
                }
            }
            return true;
        case State::DcsStart:
            if (byte == '>') {
                state_ = State::DcsGt;
                return true;
            }
            state_ = State::Ground;
            CharKey('P', kModAlt);
            return false;
        case State::DcsGt:
            if (byte == '|') {
                BeginSequence(State::DcsText, false);
                return true;
            }
            state_ = State::Ground;
            CharKey('P', kModAlt);
            CharKey('>', 0);
            return false;
        case State::DcsText:
            if (byte == 0x1B) {
                state_ = State::DcsEsc;
            } else {
                AppendSequence(byte);
            }
            return true;
        case State::DcsEsc:
            if (byte == '\\') {
                state_ = State::Ground;
                if (!seqOverflow_) {
                    replies_.version.clear();
                    for (char c : seq_) {
                        if (static_cast<std::uint8_t>(c) >= 0x20 && c != 0x7F) replies_.version.push_back(c);
                    }
                }
                return true;
            }
            state_ = State::Esc;  // an unterminated reply is dropped; the ESC starts anew
            return false;
    }
    return true;
}

bool KeyDecoder::StepCsi(std::uint8_t byte) {
    if (byte >= 0x20 && byte <= 0x3F) {
        // rxvt ends Shift+Ins/Del/Home... with '$', which is otherwise an intermediate byte.
        if (byte == '$' && !seq_.empty() &&
            std::all_of(seq_.begin(), seq_.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            state_ = State::Ground;
            DispatchCsi('$');
            return true;
        }
        AppendSequence(byte);
        return true;
    }
    const bool empty = seq_.empty() && !seqOverflow_;
    if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        if (empty && byte == '[') {
            state_ = State::LinuxFn;
        } else if (empty && byte == 'M') {
            state_ = State::X10Mouse;
        } else {
            DispatchCsi(static_cast<char>(byte));
        }
        return true;
    }
    // A control or non-ASCII byte breaks the sequence: it is dropped and the byte read anew.
    state_ = State::Ground;
    if (empty) {
        if (seqAlt_) NamedKey(PcKey::Esc, 0);  // the first of the two ESCs
        CharKey('[', kModAlt);
    }
    return false;
}

void KeyDecoder::BeginSequence(State state, bool alt) {
    state_ = state;
    seq_.clear();
    seqAlt_ = alt;
    seqOverflow_ = false;
}

void KeyDecoder::AppendSequence(std::uint8_t byte) {
    if (seq_.size() < kMaxSequence) {
        seq_.push_back(static_cast<char>(byte));
    } else {
        seqOverflow_ = true;
    }
}

// A byte outside any sequence (or after ESC, then with Alt).
void KeyDecoder::StepGround(std::uint8_t byte, bool alt) {
    const unsigned mods = alt ? kModAlt : 0;
    if (byte < 0x20 || byte == 0x7F) {
        PushKey(ControlByteEvent(byte, mods));
    } else if (byte < 0x80) {
        CharKey(byte, mods);
    } else if (Utf8SequenceLength(byte) == 0) {
        CharKey(byte, mods);
    } else {
        utf8_ = Utf8Buffer{{byte}, 1, static_cast<int>(Utf8SequenceLength(byte))};
        utf8Alt_ = alt;
    }
}

bool KeyDecoder::StepUtf8(std::uint8_t byte) {
    if (!Utf8Continues(utf8_.bytes[0], utf8_.length, byte)) {
        FlushUtf8();
        return false;
    }
    utf8_.bytes[utf8_.length++] = byte;
    if (utf8_.length < utf8_.need) return true;
    char32_t ch = utf8_.bytes[0] & (0x7F >> utf8_.need);
    for (int i = 1; i < utf8_.need; ++i) ch = (ch << 6) | (utf8_.bytes[i] & 0x3F);
    utf8_ = Utf8Buffer{};
    if (inPaste_) {
        PasteChar(ch);
    } else {
        CharKey(ch, utf8Alt_ ? kModAlt : 0);
    }
    return true;
}

// The bytes of an unfinished or broken UTF-8 character become characters of their own value.
void KeyDecoder::FlushUtf8() {
    const Utf8Buffer buffer = utf8_;
    utf8_ = Utf8Buffer{};
    for (int i = 0; i < buffer.length; ++i) {
        if (inPaste_) pasteCr_ = false;
        CharKey(buffer.bytes[i], (i == 0 && utf8Alt_ && !inPaste_) ? kModAlt : 0);
    }
}

bool KeyDecoder::StepPaste(std::uint8_t byte) {
    if (byte == static_cast<std::uint8_t>(kPasteEnd[pasteMarker_])) {
        if (++pasteMarker_ == kPasteEndLength) {
            FlushUtf8();
            inPaste_ = false;
            pasteMarker_ = 0;
        }
        return true;
    }
    if (pasteMarker_ > 0) {
        // Not the end marker after all: what matched so far is pasted text.
        const int matched = pasteMarker_;
        pasteMarker_ = 0;
        for (int i = 0; i < matched; ++i) PasteByte(static_cast<std::uint8_t>(kPasteEnd[i]));
        return false;
    }
    PasteByte(byte);
    return true;
}

void KeyDecoder::PasteByte(std::uint8_t byte) {
    if (utf8_.length > 0 && StepUtf8(byte)) return;
    if (byte < 0x80) {
        PasteChar(byte);
    } else if (Utf8SequenceLength(byte) != 0) {
        utf8_ = Utf8Buffer{{byte}, 1, static_cast<int>(Utf8SequenceLength(byte))};
        utf8Alt_ = false;
    } else {
        pasteCr_ = false;
        CharKey(byte, 0);  // a byte outside UTF-8 is kept as the character of its value
    }
}

// Pasted text types as plain characters; line breaks and tabs become one space each and other
// controls (C0, DEL, C1) are dropped, so that a paste cannot run a command by itself.
void KeyDecoder::PasteChar(char32_t ch) {
    const bool afterCr = pasteCr_;
    pasteCr_ = ch == '\r';
    if (ch == '\n' && afterCr) return;
    if (ch == '\r' || ch == '\n' || ch == '\t') {
        CharKey(' ', 0);
    } else if (ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) {
        CharKey(ch, 0);
    }
}

// The timeout passed: what is buffered counts as typed keys, or is dropped when it was an
// unfinished sequence.
void KeyDecoder::Settle() {
    const State state = state_;
    state_ = State::Ground;
    const bool empty = seq_.empty() && !seqOverflow_;
    switch (state) {
        case State::Esc:
            NamedKey(PcKey::Esc, 0);
            break;
        case State::EscEsc:
            NamedKey(PcKey::Esc, 0);
            NamedKey(PcKey::Esc, 0);
            break;
        case State::Csi:
        case State::Ss3:
            if (empty) {
                if (seqAlt_) NamedKey(PcKey::Esc, 0);
                CharKey(state == State::Csi ? '[' : 'O', kModAlt);
            }
            break;
        case State::DcsStart:
            CharKey('P', kModAlt);
            break;
        case State::DcsGt:
            CharKey('P', kModAlt);
            CharKey('>', 0);
            break;
        default:
            break;
    }
    seq_.clear();
    seqOverflow_ = false;
    FlushUtf8();
}

void KeyDecoder::DispatchCsi(char final) {
    if (seqOverflow_) return;
    Params params;
    if (!params.Parse(seq_)) return;
    if (params.prefix == '<') {
        if ((final == 'M' || final == 'm') && !params.intermediate) {
            const std::int32_t b = params.Get(0), x = params.Get(1), y = params.Get(2);
            if (b >= 0 && x >= 0 && y >= 0) Mouse(static_cast<unsigned>(b), x - 1, y - 1, final == 'm');
        }
        return;
    }
    if (params.prefix == '?') {
        DispatchReply(params, final);
        return;
    }
    if (params.prefix || params.intermediate) return;

    const unsigned alt = seqAlt_ ? kModAlt : 0;
    const std::int32_t first = params.Get(0);
    unsigned implied = 0;
    PcKey key = PcKey::None;
    switch (final) {
        case 'u':
            DispatchKitty(params, first, alt);
            return;
        case 'I':
            return;
        case 'O': {
            const bool wasHeld = held_ != 0;
            ForgetModifiers();
            if (wasHeld) PushSimple(InputKind::ShiftChange);
            PushSimple(InputKind::FocusLost);
            return;
        }
        case '~':
            if (first == 200) {
                inPaste_ = true;
                pasteMarker_ = 0;
                pasteCr_ = false;
                return;
            }
            if (first == 27) {
                // modifyOtherKeys: CSI 27 ; mods ; code ~
                Params other;
                other.count = 2;
                other.subCount[0] = 1;
                other.subCount[1] = 1;
                other.value[1][0] = params.Get(1);
                DispatchKitty(other, params.Get(2), alt);
                return;
            }
            key = TildeKey(first);
            break;
        case '^': key = TildeKey(first); implied = kModCtrl; break;
        case '@': key = TildeKey(first); implied = kModCtrl | kModShift; break;
        case '$': key = TildeKey(first); implied = kModShift; break;
        default: key = CsiFinalKey(final, implied); break;
    }
    if (key == PcKey::None || params.Get(1, 1, 1) == 3) return;  // unknown, or a release
    NamedKey(key, ModBits(params.Get(1, 0, 1)) | implied | alt);
}

void KeyDecoder::DispatchSs3(char final) {
    if (seqOverflow_) return;
    Params params;
    if (!params.Parse(seq_) || params.prefix || params.intermediate) return;
    // Modifiers come as SS3 1;5P or, from older terminals, SS3 5P.
    const std::int32_t mods = params.count >= 2 ? params.Get(1, 0, 1) : params.Get(0, 0, 1);
    unsigned implied = 0;
    const PcKey key = Ss3FinalKey(final, linuxConsole_, implied);
    if (key != PcKey::None) NamedKey(key, ModBits(mods) | implied | (seqAlt_ ? kModAlt : 0));
}

// The answers to the start-up queries, all of the form CSI ? ...
void KeyDecoder::DispatchReply(const Params& params, char final) {
    if (final == 'u' && !params.intermediate) {
        if (!replies_.primaryAttributes) replies_.kittyKeyboard = true;
    } else if (final == 'c' && !params.intermediate) {
        replies_.primaryAttributes = true;
    } else if (final == 'y' && params.intermediate == '$' && params.Get(0) == 2026) {
        const std::int32_t value = params.Get(1, 0, 0);
        if (value <= 4) replies_.syncOutput = value;
    }
}

// A kitty key report CSI code[:shifted[:base]] ; mods[:event] ; text u (also the target of
// modifyOtherKeys, which has the code and modifiers only).
void KeyDecoder::DispatchKitty(const Params& params, std::int32_t code, unsigned extraMods) {
    if (code < 0) return;
    const std::int32_t event = params.Get(1, 1, 1);
    const auto ucode = static_cast<std::uint32_t>(code);
    if (ucode >= kKittyLeftShift && ucode <= kKittyLastModifier) {
        KittyModifier(ucode, event != 3);
        return;
    }
    if (event == 3) return;
    const unsigned mods = ModBits(params.Get(1, 0, 1)) | extraMods;
    const PcKey key = KittyNamedKey(ucode);
    if (key != PcKey::None) {
        NamedKey(key, mods);
        return;
    }
    if ((ucode >= kKittyFirstFunctional && ucode <= kKittyLastFunctional) || !IsTypedChar(code)) return;

    char32_t ch = ucode;
    if (mods & (kModCtrl | kModAlt)) {
        // Ctrl and Alt combinations go by the key; on another layout, by its US-layout twin.
        const std::int32_t base = params.Get(0, 2);
        if (ch >= 0x80 && IsTypedChar(base) && base < 0x80) ch = static_cast<char32_t>(base);
        CharKey(ch, mods);
        return;
    }
    if (params.count > 2) {
        bool typed = false;
        for (int i = 0; i < params.subCount[2]; ++i) {
            const std::int32_t textChar = params.value[2][i];
            if (IsTypedChar(textChar)) {
                CharKey(static_cast<char32_t>(textChar), mods);
                typed = true;
            }
        }
        if (typed) return;
    }
    const std::int32_t shifted = params.Get(0, 1);
    if ((mods & kModShift) && IsTypedChar(shifted)) {
        ch = static_cast<char32_t>(shifted);
    } else if ((mods & kModShift) && ch >= 'a' && ch <= 'z') {
        ch -= 0x20;
    }
    CharKey(ch, mods);
}

// Left and right Ctrl and Alt are tracked apart, so releasing one while the other is held
// keeps the state. Shift, Super, Hyper, Meta and AltGr do not count.
void KeyDecoder::KittyModifier(std::uint32_t code, bool pressed) {
    std::uint8_t bit = 0;
    switch (code) {
        case kKittyLeftCtrl: bit = kHeldLeftCtrl; break;
        case kKittyRightCtrl: bit = kHeldRightCtrl; break;
        case kKittyLeftAlt: bit = kHeldLeftAlt; break;
        case kKittyRightAlt: bit = kHeldRightAlt; break;
        default: return;
    }
    heldKeys_ = pressed ? (heldKeys_ | bit) : (heldKeys_ & ~bit);
    std::uint16_t held = 0;
    if (heldKeys_ & (kHeldLeftCtrl | kHeldRightCtrl)) held |= kShiftCtrl;
    if (heldKeys_ & (kHeldLeftAlt | kHeldRightAlt)) held |= kShiftAlt;
    if (held != held_) {
        held_ = held;
        PushSimple(InputKind::ShiftChange);
    }
}

// button is the report's button byte: low bits 0 left, 1 middle, 2 right, 3 none; +4 Shift,
// +8 Alt, +16 Ctrl, +32 motion, +64 wheel.
void KeyDecoder::Mouse(unsigned button, int col, int row, bool release) {
    if (button >= 128) return;  // buttons 8-11
    InputEvent event;
    event.kind = InputKind::Mouse;
    MouseEvent& mouse = event.mouse;
    mouse.col = std::clamp(col, 0, kMaxCoordinate);
    mouse.row = std::clamp(row, 0, kMaxCoordinate);
    if (button & 4) mouse.shift |= kShiftLeft;
    if (button & 8) mouse.shift |= kShiftAlt;
    if (button & 16) mouse.shift |= kShiftCtrl;
    mouse.timeMs = now_;
    const unsigned low = button & 3;
    if (button & 64) {
        if (release || low > 1) return;  // no wheel releases; sideways wheels mean nothing here
        mouse.wheel = low == 0 ? 1 : 2;
    } else {
        static constexpr std::uint8_t kButtonBits[] = {kMouseLeft, kMouseMiddle, kMouseRight, 0};
        const std::uint8_t bit = kButtonBits[low];
        mouse.motion = (button & 32) != 0;
        if (release) {
            buttons_ = bit ? static_cast<std::uint8_t>(buttons_ & ~bit) : 0;
        } else if (bit) {
            buttons_ |= bit;
        } else if (mouse.motion) {
            buttons_ = 0;  // motion with no button held
        }
    }
    mouse.buttons = buttons_;
    Push(event);
}

void KeyDecoder::NamedKey(PcKey key, unsigned mods) {
    KeyEvent event;
    if (NamedKeyEvent(key, mods, event)) PushKey(event);
}

void KeyDecoder::CharKey(char32_t ch, unsigned mods) { PushKey(CharKeyEvent(ch, mods)); }

void KeyDecoder::PushKey(const KeyEvent& key) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.key = key;
    Push(event);
}

void KeyDecoder::PushSimple(InputKind kind) {
    InputEvent event;
    event.kind = kind;
    Push(event);
}

void KeyDecoder::Push(const InputEvent& event) {
    if (events_.size() >= kMaxEvents) events_.pop_front();
    events_.push_back(event);
}

}  // namespace platform
