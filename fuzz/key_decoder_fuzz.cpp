// Feeds arbitrary terminal input to the key decoder, split into reads and timed in ways derived
// from the input itself, and checks what comes out: the same events however the bytes are split,
// a bounded queue, sane key and mouse records, and timeouts that settle what they promise to.
#define FUZZ_TARGET_NAME "key_decoder_fuzz"
#include "fuzz/support/fuzz_check.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/support/rng.hpp"
#include "platform/key_decoder.hpp"

namespace {

using platform::InputEvent;
using platform::InputKind;
using platform::KeyDecoder;

constexpr std::size_t kQueueLimit = 4096;
constexpr std::uint16_t kShiftBits = platform::kShiftRight | platform::kShiftLeft | platform::kShiftCtrl |
                                     platform::kShiftAlt;

[[noreturn]] void Fail(const char* what) { fuzzsupport::Fail(FUZZ_TARGET_NAME, what); }

using fuzzsupport::Rng;

std::uint64_t Hash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

void CheckEvent(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::Key: {
            const platform::KeyEvent& key = event.key;
            FUZZ_CHECK(key.character <= 0x10FFFF);
            FUZZ_CHECK((key.shift & ~kShiftBits) == 0);
            // A control character is only ever a key of its own (Tab, Enter, Backspace, Esc) or
            // carries Ctrl; nothing leaks a terminal control as a plain typed character.
            if (key.character != 0 && key.character < 0x20 && !(key.shift & platform::kShiftCtrl)) {
                const char32_t ch = key.character;
                FUZZ_CHECK(ch == 0x08 || ch == 0x09 || ch == 0x0D || ch == 0x1B);
            }
            break;
        }
        case InputKind::Mouse: {
            const platform::MouseEvent& mouse = event.mouse;
            FUZZ_CHECK(mouse.col >= 0 && mouse.col <= 0xFFFF && mouse.row >= 0 && mouse.row <= 0xFFFF);
            FUZZ_CHECK((mouse.buttons & ~(platform::kMouseLeft | platform::kMouseMiddle | platform::kMouseRight)) == 0);
            FUZZ_CHECK(mouse.wheel <= 2);
            FUZZ_CHECK(!(mouse.wheel && mouse.motion));
            FUZZ_CHECK((mouse.shift & ~kShiftBits) == 0);
            break;
        }
        case InputKind::ShiftChange:
        case InputKind::FocusLost:
            break;
        default:
            Fail("unexpected event kind");
    }
}

bool SameEvent(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.key == b.key && a.mouse == b.mouse;
}

std::vector<InputEvent> Drain(KeyDecoder& decoder) {
    std::vector<InputEvent> events;
    InputEvent event;
    while (decoder.Next(event)) {
        CheckEvent(event);
        events.push_back(event);
    }
    FUZZ_CHECK(events.size() <= kQueueLimit);
    FUZZ_CHECK(!decoder.HasEvent());
    return events;
}

void CheckState(const KeyDecoder& decoder, std::uint32_t now, int timeoutMs) {
    const int wait = decoder.MsUntilExpiry(now);
    FUZZ_CHECK(wait >= -1 && wait <= timeoutMs);
    FUZZ_CHECK((decoder.ShiftState() & ~(platform::kShiftCtrl | platform::kShiftAlt)) == 0);
    FUZZ_CHECK(decoder.Replies().syncOutput >= 0 && decoder.Replies().syncOutput <= 4);
    FUZZ_CHECK(decoder.Replies().version.size() <= 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::uint64_t hash = Hash(data, size);
    const bool linuxConsole = (hash & 1) != 0;
    const int timeoutMs = 10 + static_cast<int>((hash >> 1) % 60);

    // All bytes in one read, and the same bytes in reads split at random points, at one instant:
    // a byte-at-a-time decoder must give the same events either way.
    KeyDecoder whole(timeoutMs);
    whole.SetLinuxConsole(linuxConsole);
    whole.Feed(bytes, size, 0);
    const std::vector<InputEvent> wholeEvents = Drain(whole);
    CheckState(whole, 0, timeoutMs);

    Rng rng{hash};
    KeyDecoder split(timeoutMs);
    split.SetLinuxConsole(linuxConsole);
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t length = std::min<std::size_t>(size - pos, 1 + rng.Below(rng.Below(4) == 0 ? 64 : 8));
        split.Feed(bytes + pos, length, 0);
        pos += length;
    }
    const std::vector<InputEvent> splitEvents = Drain(split);
    FUZZ_CHECK(splitEvents.size() == wholeEvents.size());
    for (std::size_t i = 0; i < splitEvents.size(); ++i) FUZZ_CHECK(SameEvent(splitEvents[i], wholeEvents[i]));
    FUZZ_CHECK(split.ShiftState() == whole.ShiftState());
    FUZZ_CHECK(split.MsUntilExpiry(0) == whole.MsUntilExpiry(0));
    FUZZ_CHECK(split.Replies().version == whole.Replies().version);

    // Reads spread over time with timeouts passing between them, drained as a console would.
    KeyDecoder timed(timeoutMs);
    timed.SetLinuxConsole(linuxConsole);
    std::uint32_t now = static_cast<std::uint32_t>(hash >> 32);  // the clock may wrap around
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t length = std::min<std::size_t>(size - pos, 1 + rng.Below(16));
        timed.Feed(bytes + pos, length, now);
        pos += length;
        CheckState(timed, now, timeoutMs);
        now += static_cast<std::uint32_t>(rng.Below(2 * timeoutMs));
        if (rng.Below(2) == 0) {
            const int wait = timed.MsUntilExpiry(now);
            timed.Expire(now);
            if (wait == 0) FUZZ_CHECK(timed.MsUntilExpiry(now) == -1);
        }
        if (rng.Below(4) != 0) Drain(timed);
    }
    now += static_cast<std::uint32_t>(timeoutMs);
    timed.Expire(now);
    Drain(timed);
    CheckState(timed, now, timeoutMs);
    return 0;
}
