// Turns the bytes a terminal sends into keys, mouse reports and modifier changes. Understands
// legacy xterm/VT sequences, SS3 keypad keys, modifyOtherKeys, the kitty keyboard protocol,
// bracketed paste, SGR mouse reports, focus reports and the replies to the start-up queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/console.hpp"

namespace platform {

enum class PcKey : std::uint8_t;

// What the start-up queries found out about the terminal.
struct TerminalReplies {
    bool kittyKeyboard = false;     // CSI ? flags u arrived (before the DA1 answer)
    int syncOutput = 0;             // DECRPM for mode 2026: 0 unknown, 1 set, 2 reset, ... 4 none
    bool primaryAttributes = false; // the DA1 answer CSI ? ... c arrived
    std::string version;            // XTVERSION text (DCS > | text ST), if any
};

class KeyDecoder {
public:
    // A lone ESC is taken as the Esc key after this many milliseconds without a following byte;
    // an unfinished sequence is dropped then (bracketed paste never times out).
    explicit KeyDecoder(int escTimeoutMs = 40);

    // Feeds bytes that arrived at nowMs; complete events are queued.
    void Feed(const char* data, std::size_t size, std::uint32_t nowMs);
    // Settles an unfinished sequence once its timeout has passed (call when no bytes came).
    void Expire(std::uint32_t nowMs);
    // Milliseconds until Expire would settle the buffered bytes, or -1 when nothing is buffered.
    int MsUntilExpiry(std::uint32_t nowMs) const;

    // Takes the next decoded event; false when none is queued.
    bool Next(InputEvent& event);
    bool HasEvent() const { return !events_.empty(); }

    // kShiftCtrl / kShiftAlt while the modifier keys themselves are reported held (kitty).
    std::uint16_t ShiftState() const { return held_; }
    // Takes the held modifiers as released (no event is queued).
    void ForgetModifiers();

    const TerminalReplies& Replies() const { return replies_; }

    // On the Linux console the application keypad sends / * - as SS3 Q R S, which elsewhere are
    // F2-F4; the console layer turns this on when it runs there.
    void SetLinuxConsole(bool on) { linuxConsole_ = on; }

private:
    enum class State : std::uint8_t {
        Ground, Esc, EscEsc, Csi, Ss3, LinuxFn, X10Mouse, DcsStart, DcsGt, DcsText, DcsEsc,
    };
    struct Utf8Buffer {
        std::uint8_t bytes[4] = {};
        int length = 0;
        int need = 0;
    };

    struct Params;

    bool Step(std::uint8_t byte);
    bool StepCsi(std::uint8_t byte);
    void StepGround(std::uint8_t byte, bool alt);
    bool StepUtf8(std::uint8_t byte);
    bool StepPaste(std::uint8_t byte);
    void PasteByte(std::uint8_t byte);
    void PasteChar(char32_t ch);
    void FlushUtf8();
    void BeginSequence(State state, bool alt);
    void AppendSequence(std::uint8_t byte);
    void Settle();
    void DispatchCsi(char final);
    void DispatchSs3(char final);
    void DispatchReply(const Params& params, char final);
    void DispatchKitty(const Params& params, std::int32_t code, unsigned extraMods);
    void KittyModifier(std::uint32_t code, bool pressed);
    void Mouse(unsigned button, int col, int row, bool release);
    void NamedKey(PcKey key, unsigned mods);
    void CharKey(char32_t ch, unsigned mods);
    void PushKey(const KeyEvent& key);
    void PushSimple(InputKind kind);
    void Push(const InputEvent& event);

    State state_ = State::Ground;
    std::string seq_;               // parameter and intermediate bytes of the sequence being read
    bool seqAlt_ = false;           // the sequence came after an extra ESC (Alt)
    bool seqOverflow_ = false;      // the sequence grew too long and is thrown away at its end
    Utf8Buffer utf8_;               // an unfinished UTF-8 character
    bool utf8Alt_ = false;
    std::uint32_t pendingSince_ = 0;  // arrival of the last byte of an unfinished sequence
    std::uint32_t now_ = 0;
    bool inPaste_ = false;
    int pasteMarker_ = 0;           // bytes of the paste end marker matched so far
    bool pasteCr_ = false;          // the last pasted character was CR (CR LF is one break)
    std::uint8_t heldKeys_ = 0;     // left/right Ctrl and Alt held, as kitty reports them
    std::uint16_t held_ = 0;
    std::uint8_t buttons_ = 0;      // mouse buttons held
    bool linuxConsole_ = false;
    int escTimeoutMs_;
    std::deque<InputEvent> events_;
    TerminalReplies replies_;
};

}  // namespace platform
