// Counts the heap a benchmark program uses: every operator new and delete of the program is
// replaced by one that keeps the bytes in use and their peak. Include in one source file only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace heapcounter {

inline std::atomic<std::size_t> inUse{0};
inline std::atomic<std::size_t> peak{0};

inline void* Counted(void* p) {
    if (!p) throw std::bad_alloc();
    const std::size_t now = inUse += malloc_usable_size(p);
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline void Uncounted(void* p) {
    if (!p) return;
    inUse -= malloc_usable_size(p);
    std::free(p);
}
#pragma GCC diagnostic pop

// Bytes in use now; the peak starts again from here.
inline std::size_t StartPeak() {
    peak = inUse.load();
    return peak;
}

}  // namespace heapcounter

void* operator new(std::size_t n) {
    return heapcounter::Counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n) {
    return heapcounter::Counted(std::malloc(n ? n : 1));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return heapcounter::Counted(
        std::aligned_alloc(static_cast<std::size_t>(a),
                           (n + static_cast<std::size_t>(a) - 1) & ~(static_cast<std::size_t>(a) - 1)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void operator delete(void* p) noexcept {
    heapcounter::Uncounted(p);
}
void operator delete[](void* p) noexcept {
    heapcounter::Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    heapcounter::Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    heapcounter::Uncounted(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    heapcounter::Uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    heapcounter::Uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    heapcounter::Uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    heapcounter::Uncounted(p);
}
