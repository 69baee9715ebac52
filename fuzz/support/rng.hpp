// A small deterministic generator (splitmix64) for the fuzz driver and for targets that derive
// their choices from the input, so that a run of an input always makes the same choices.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

struct Rng {
    std::uint64_t state;
    std::uint64_t Next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
};

}  // namespace fuzzsupport
