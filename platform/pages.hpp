// Memory straight from the system in whole pages, aligned to its own size, and given back to the
// system when freed (the storage of big lists is made of such blocks).
#pragma once

#include <cstddef>

namespace platform {

// A block of `bytes` (a multiple of the page size) whose address is a multiple of `alignment` (a
// power of two, at least the page size). Ends the program as running out of memory does when
// the system refuses.
void* AllocatePages(std::size_t bytes, std::size_t alignment);
void FreePages(void* block, std::size_t bytes);

}  // namespace platform
