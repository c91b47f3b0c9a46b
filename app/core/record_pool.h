#pragma once

#include <cstddef>
#include <limits>
#include <new>

// Memory for the records a store keeps: a large box holds hundreds of thousands of small,
// long-lived entities of a few sizes. They come from large blocks of the pool's own, advised to
// the system as candidates for huge pages (where it has them, a single fault then serves two
// megabytes instead of one page), with no allocation header each. Any thread may take or give
// back; each keeps a few free blocks of every size at hand and hands the rest to the others.
// Memory given back is kept for later records, not returned to the system.
namespace tarvik::record_pool {

// Sizes up to here come in the finest steps; record_pool.cpp serves larger ones, up to a few
// kilobytes, in coarser steps, and hands anything beyond to the global operator new.
inline constexpr std::size_t kLargest = 1024;
// Every block is aligned to this, and sizes are rounded up to it: entities hold pointers and
// numbers, and a finer step saves up to its size on each record.
inline constexpr std::size_t kAlignment = 8;

// `size` bytes, at least 1. Throws std::bad_alloc.
void *allocate(std::size_t size);
// Gives back what allocate(size) gave, with the same size.
void release(void *p, std::size_t size) noexcept;

// Whether the address sanitizer watches this source: GCC says so by a macro, Clang only through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace tarvik::record_pool

#if defined(__GNUC__) && defined(__ELF__)
// Defined only where the sanitizer's run-time is in the program.
extern "C" void __asan_init() __attribute__((weak));
#endif

namespace tarvik::record_pool {

// Whether the address sanitizer watches this program. A program may join sources built with it
// to others built without (the frame fuzzer over the core library): a record taken in one and
// given back in the other must come from the same heap, so the unwatched sources ask the
// run-time too.
inline bool watched()
{
    if constexpr (kSanitized)
        return true;
#if defined(__GNUC__) && defined(__ELF__)
    return &__asan_init != nullptr;
#else
    return false;
#endif
}

// What the store's records and containers take: the pool, or with the address sanitizer the
// heap it watches, so that it still sees every overrun and leak.
inline void *take(std::size_t size)
{
    if (watched())
        return ::operator new(size);
    return allocate(size);
}

inline void give(void *p, std::size_t size) noexcept
{
    // Unsized: Clang before 19 declares the sized form only when told to.
    if (watched())
        ::operator delete(p);
    else
        release(p, size);
}

// For the containers a box keeps its values in.
template<class T>
struct Allocator
{
    static_assert(alignof(T) <= kAlignment);
    using value_type = T;

    Allocator() = default;
    template<class U>
    Allocator(const Allocator<U> &) noexcept
    { }
    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(take(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept { give(p, n * sizeof(T)); }
    friend bool operator==(const Allocator &, const Allocator &) { return true; }
};

} // namespace tarvik::record_pool
