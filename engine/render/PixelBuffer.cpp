#include "engine/render/PixelBuffer.h"

#include <cstdlib>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace engine {
namespace {

#if defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)
constexpr size_t kHugePage = size_t{2} * 1024 * 1024;
#else
constexpr size_t kHugePage = 0;  // no huge pages here: every buffer comes from the heap
#endif

bool isHuge(size_t bytes) {
    return kHugePage != 0 && bytes >= kHugePage;
}

}  // namespace

void* allocatePixelStorage(size_t bytes) {
    if (!isHuge(bytes)) return ::operator new(bytes);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without huge pages the buffer works the same
#endif
    return p;
}

void freePixelStorage(void* storage, size_t bytes) noexcept {
    if (!storage) return;
    if (isHuge(bytes))
        std::free(storage);
    else
        ::operator delete(storage);
}

}  // namespace engine
