#pragma once
// PixelBuffer: the storage of decoded pictures and texture texels (one 32-bit word a pixel).
//
// Its allocator differs from std::allocator in two ways, both for start-up speed:
//  - elements are left uninitialised, not zeroed: every user writes the whole buffer right after
//    sizing it (decoder rows, texture copies), so zeroing was a wasted pass over megabytes;
//  - buffers of 2 MiB and more are aligned to 2 MiB and offered to the kernel for transparent huge
//    pages (Linux): a freshly decoded 1024 × 1024 sheet otherwise takes 1024 page faults of a few
//    microseconds each, as much time as inflating it. Smaller buffers come from the ordinary heap.
// A huge buffer's last huge page may be only partly used; that slack is at most 2 MiB a buffer.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

/// Raw storage for PixelAllocator: `bytes` long, suitably aligned for any pixel type.
void* allocatePixelStorage(size_t bytes);
/// Frees storage from allocatePixelStorage; `bytes` must be the size it was asked for.
void freePixelStorage(void* storage, size_t bytes) noexcept;

template <typename T>
class PixelAllocator {
  public:
    using value_type = T;

    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

    T* allocate(size_t n) { return static_cast<T*>(allocatePixelStorage(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { freePixelStorage(p, n * sizeof(T)); }

    /// Default-initialises: for plain words that leaves them as the memory was.
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

/// One word per pixel. resize() leaves new pixels uninitialised: write them all.
using PixelBuffer = std::vector<uint32_t, PixelAllocator<uint32_t>>;

}  // namespace engine
