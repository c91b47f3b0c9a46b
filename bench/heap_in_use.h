#pragma once

// The heap the program holds, for the benchmarks that print what each side keeps.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count; its allocator is not the C library's.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace tarvik::bench {

// In bytes. Unlike the resident size it does not depend on which side is measured first: the
// second would reuse the pages that the first freed.
inline std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// What was added between two counts, in kB; nothing when the heap shrank.
inline long kilobytes(std::size_t before, std::size_t after)
{
    return after > before ? long((after - before) / 1024) : 0;
}

} // namespace tarvik::bench
