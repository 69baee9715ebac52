// Filling the reading window.
#include "viewer/read_window.hpp"

#include <algorithm>
#include <cstring>

#include "platform/text.hpp"

namespace viewer {

namespace {

// Fills the reading window from a file offset without cutting UTF-8 characters at its ends.
// FillWindow steps back to a lead byte, reads the main block, reads on to a line end for
// LineCompletion, and last completes a cut character. Append does the reads, and once its failed
// flag is set the later steps are skipped.
bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// How many bytes before `from` the character holding it begins (0 when `from` starts one).
std::size_t StepsBackToCharacter(platform::ContentFile& file, std::uint64_t from) {
    unsigned char before[4] = {};
    // A UTF-8 character has at most four bytes, so its start lies at most three back. Near the
    // file start room is smaller, which keeps from - room from wrapping below zero.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(from, 3));
    if (room == 0) return 0;
    const std::size_t got = file.ReadAt(from - room, before, room + 1);
    if (got < room + 1 || !Continuation(before[room])) return 0;
    for (std::size_t k = 1; k <= room; ++k) {
        const unsigned char c = before[room - k];
        // For E2 82 AC with from on AC, the lead E2 is met at k = 2 and its length 3 exceeds 2, so
        // the result is 2. A lead too short to reach from gives 0.
        if (!Continuation(c)) return platform::Utf8SequenceLength(c) > k ? k : 0;
    }
    return 0;
}

// Bytes still missing from a UTF-8 character cut by the end of the data.
std::size_t MissingAtEnd(const std::vector<char>& data) {
    const std::size_t n = data.size();
    for (std::size_t k = 1; k <= 3 && k <= n; ++k) {
        const auto c = static_cast<unsigned char>(data[n - k]);
        if (!Continuation(c)) {
            const std::size_t length = platform::Utf8SequenceLength(c);
            // Data ending in E2 82 finds the lead at k = 2 and lacks 3 - 2 = 1 byte.
            return length > k ? length - k : 0;
        }
    }
    return 0;
}

// The vector grows first because ReadAt writes straight into it, then shrinks to the bytes really
// read.
void Append(platform::ContentFile& file, ReadWindow& window, std::uint64_t at, std::size_t count,
            bool& failed) {
    const std::size_t old = window.bytes.size();
    window.bytes.resize(old + count);
    bool bad = false;
    const std::size_t got = file.ReadAt(at, window.bytes.data() + old, count, &bad);
    window.bytes.resize(old + got);
    failed = failed || bad;
}

}  // namespace

std::size_t FillWindow(platform::ContentFile& file, ReadWindow& window, std::uint64_t from, FillKind kind) {
    const std::size_t back = StepsBackToCharacter(file, from);
    window.offset = from - back;
    window.bytes.clear();
    // The longest fill fits: 65 535 bytes, 3 stepped back and 3 completing make 65 541 of 65 544.
    window.bytes.reserve(kReadWindowSize + 8);
    bool failed = false;
    const std::size_t want = (kind == FillKind::End ? kEndFillSize : kFillSize) + back;
    Append(file, window, window.offset, want, failed);
    // A block shorter than asked has met the end of the file, so there is nothing to read on to.
    if (!failed && kind == FillKind::LineCompletion && window.bytes.size() == want) {
        const std::size_t old = window.bytes.size();
        Append(file, window, window.offset + old, kLineCompletionMax, failed);
        const auto* start = window.bytes.data() + old;
        const std::size_t extra = window.bytes.size() - old;
        for (std::size_t i = 0; i < extra; ++i) {
            if (start[i] == '\r' || start[i] == '\n') {
                // A CR LF pair stays whole, so that it ends one row.
                const bool pair = start[i] == '\r' && i + 1 < extra && start[i + 1] == '\n';
                window.bytes.resize(old + i + (pair ? 2 : 1));
                break;
            }
        }
    }
    // A character cut by the window end is completed with its continuation bytes.
    if (!failed) {
        const std::size_t missing = MissingAtEnd(window.bytes);
        if (missing > 0) {
            const std::size_t old = window.bytes.size();
            Append(file, window, window.offset + old, missing, failed);
            // Only true continuation bytes are kept; the first other byte and what follows it are
            // dropped.
            std::size_t keep = old;
            while (keep < window.bytes.size() && Continuation(static_cast<unsigned char>(window.bytes[keep])))
                ++keep;
            window.bytes.resize(keep);
        }
    }
    window.readError = failed;
    return back;
}

}  // namespace viewer
