// Storage of file lists: nodes and names are carved out of large chunks instead of one heap block
// each. A chunk counts the records it holds and goes back to the heap when the last of them is
// freed; the chunk being filled is reused from its start when it empties. Lists are touched by the
// main thread only, and so is this storage.
#pragma once

#include <cstddef>

namespace panels::store {

// A record of bytes with the given alignment (a power of two, at most 16).
void* Allocate(std::size_t bytes, std::size_t alignment);
// Frees a record by its start address.
void Free(const void* record);
// Bytes of the chunks held now, and the most held since RestartPeak (for measurements).
std::size_t BytesHeld();
std::size_t PeakBytesHeld();
void RestartPeak();

}  // namespace panels::store
