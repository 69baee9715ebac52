// Chunks aligned to their size (mapped pages, given back to the system when a chunk empties), so
// that a record finds its chunk by its address: nodes are placed from the front, names
// (unaligned) from the back, until the two meet. A record too large for a chunk gets a chunk of
// its own, as large as needed.
#include "panels/list_store.hpp"

#include <cstdint>

#include "platform/pages.hpp"

namespace panels::store {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 18;

struct Chunk {
    std::size_t bytes;  // the whole chunk, header included
    std::size_t live;   // records not yet freed
    char* front;        // first free byte for aligned records
    char* back;         // end of the free space; unaligned records go below it
};
constexpr std::size_t kHeader = (sizeof(Chunk) + 15) & ~std::size_t{15};

Chunk* filling = nullptr;
std::size_t held = 0;
std::size_t peak = 0;

Chunk* NewChunk(std::size_t bytes) {
    void* memory = platform::AllocatePages(bytes, kChunkBytes);
    held += bytes;
    if (held > peak) peak = held;
    Chunk* chunk = static_cast<Chunk*>(memory);
    chunk->bytes = bytes;
    chunk->live = 0;
    chunk->front = static_cast<char*>(memory) + kHeader;
    chunk->back = static_cast<char*>(memory) + bytes;
    return chunk;
}

void Release(Chunk* chunk) {
    held -= chunk->bytes;
    platform::FreePages(chunk, chunk->bytes);
}

Chunk* ChunkOf(const void* record) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(record) & ~(kChunkBytes - 1));
}

void Reset(Chunk* chunk) {
    chunk->front = reinterpret_cast<char*>(chunk) + kHeader;
    chunk->back = reinterpret_cast<char*>(chunk) + chunk->bytes;
}

}  // namespace

void* Allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes == 0) bytes = 1;
    if (bytes > kChunkBytes / 4) {
        // A record of its own; it begins inside the first chunk-sized part, where ChunkOf looks.
        const std::size_t total = (kHeader + bytes + kChunkBytes - 1) & ~(kChunkBytes - 1);
        Chunk* own = NewChunk(total);
        own->live = 1;
        own->front = own->back;
        return reinterpret_cast<char*>(own) + kHeader;
    }
    for (;;) {
        if (filling) {
            if (alignment > 1) {
                const auto at = reinterpret_cast<std::uintptr_t>(filling->front);
                char* start = filling->front + ((alignment - at % alignment) % alignment);
                if (start + bytes <= filling->back) {
                    filling->front = start + bytes;
                    ++filling->live;
                    return start;
                }
            } else if (filling->front + bytes <= filling->back) {
                filling->back -= bytes;
                ++filling->live;
                return filling->back;
            }
            if (filling->live == 0) {
                Release(filling);
            }
        }
        filling = NewChunk(kChunkBytes);
    }
}

void Free(const void* record) {
    if (!record) return;
    Chunk* chunk = ChunkOf(record);
    if (--chunk->live != 0) return;
    if (chunk == filling) {
        Reset(chunk);
    } else {
        Release(chunk);
    }
}

std::size_t BytesHeld() {
    return held;
}

std::size_t PeakBytesHeld() {
    return peak;
}

void RestartPeak() {
    peak = held;
}

}  // namespace panels::store
