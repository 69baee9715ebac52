// Aligned blocks from anonymous mappings: a mapping larger by the alignment, trimmed at both ends.
#include "platform/pages.hpp"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace platform {

void* AllocatePages(std::size_t bytes, std::size_t alignment) {
    for (;;) {
        void* mapped =
            mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            const auto start = reinterpret_cast<std::uintptr_t>(mapped);
            const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
            if (aligned > start) munmap(mapped, aligned - start);
            const std::uintptr_t end = start + bytes + alignment;
            if (end > aligned + bytes)
                munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
            return reinterpret_cast<void*>(aligned);
        }
        // As operator new does: the installed handler reports and ends the program.
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void FreePages(void* block, std::size_t bytes) {
    if (block) munmap(block, bytes);
}

}  // namespace platform
