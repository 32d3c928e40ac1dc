#include "engine/render/PixelBuffer.h"

#include <cstdlib>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace engine {

#if defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)

namespace {
constexpr size_t kHugePage = size_t{2} * 1024 * 1024;
}  // namespace

void* allocatePixelStorage(size_t bytes) {
    if (bytes < kHugePage) return ::operator new(bytes);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without huge pages the buffer works the same
    return p;
}

void freePixelStorage(void* storage, size_t bytes) noexcept {
    if (bytes < kHugePage)
        ::operator delete(storage);
    else
        std::free(storage);
}

#else  // no huge pages here: every buffer comes from the heap

void* allocatePixelStorage(size_t bytes) {
    return ::operator new(bytes);
}

void freePixelStorage(void* storage, size_t /*bytes*/) noexcept {
    ::operator delete(storage);
}

#endif

}  // namespace engine
