/*
 * Counts the live holders in the process, so that overlapping ones change glibc's heap step only
 * at the first and last.
 */
#include "database/heap_steps.h"

#include <atomic>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvik {

namespace {

std::atomic<int> s_holders{0};

void setTopPad([[maybe_unused]] int bytes)
{
#if defined(__GLIBC__)
    ::mallopt(M_TOP_PAD, bytes);
#endif
}

} // namespace

LargeHeapSteps::LargeHeapSteps()
{
    if (s_holders.fetch_add(1) == 0)
        setTopPad(32 << 20);
}

LargeHeapSteps::~LargeHeapSteps()
{
    // fetch_sub gives the count before the decrement: 1 means none is left.
    if (s_holders.fetch_sub(1) == 1)
        setTopPad(128 << 10);
}

} // namespace tarvik
