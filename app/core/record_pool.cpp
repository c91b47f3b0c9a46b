#include "core/record_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarvik::record_pool {

namespace {

// Blocks up to kLargest come in steps of kAlignment; larger ones, up to kServedUpTo, in steps
// of kLargeStep. The store's largest entities are a few kilobytes (a process holds its
// equipment, its step list and its creator's user inline): on the heap they would take most of
// a large box's fresh pages.
constexpr std::size_t kServedUpTo = 8 * 1024;
constexpr std::size_t kLargeStep = 64;
constexpr std::size_t kSmallClasses = kLargest / kAlignment;
constexpr std::size_t kClasses = kSmallClasses + (kServedUpTo - kLargest) / kLargeStep;
// What a thread takes for one size at a time (at least this, and room for kRunBlocks blocks),
// and what the pool takes from the system.
constexpr std::size_t kRunBytes = 16 * 1024;
constexpr std::size_t kRunBlocks = 16;
constexpr std::size_t kChunkBytes = std::size_t(32) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Why the store does not leave its records to malloc: where the system gives huge pages only to
// memory advised for them (the usual setting), malloc's memory never gets them, and the first
// touch of each fresh 4 KB page is much of what opening a large box costs. Measured in fresh
// processes on one CPU, the CPU time of the company's start-up (median of 10, a loaded 8-core
// machine) with the records on the heap, with the pool up to 1 KB, and with it up to 8 KB:
// huge pages on 955, 843 and 706 ms; off 870, 740 and 710 ms. A load of 100,000 small records:
// 392 ms on the heap, 260-277 ms from the pool with huge pages, within noise without.
// Since a large opening advises its threads' heaps for huge pages too (database/box.cpp), the
// pool still pays where pages are small or the CPUs few: the company's start-up in CPU time
// (median of 5-7 fresh processes, interleaved, a loaded machine), pool against heap: 4 CPUs
// with huge pages 638 against 624 ms (noise), without them 1,030 against 1,290 ms; 1 CPU with
// huge pages 669 against 741 ms. The pages it takes in bulk (below) cost one call for 2 MB.
// Measured again with store_bench on a heavily loaded 8-core machine, a run of the pool and one
// of a build with the records on the heap one after the other: the load of 100,000 records in
// CPU time, against SQLite's in the same run, was 1.29x faster from the pool and 0.77x from the
// heap without huge pages, 1.73x and 1.89x (noise) with them; the start-up took 967 against
// 1,401 ms of CPU time without them, 528 against 612 ms with them. Its cost is memory taken a
// huge page at a time: a box of 10,000 small records keeps about 1,070 bytes a record against
// 870 on the heap; at 100,000 the two are within 1%.

struct Node
{
    Node *next;
};

// Free blocks of one size, with the tail and the length so that the list moves whole.
struct List
{
    Node *head = nullptr;
    Node *tail = nullptr;
    std::size_t count = 0;

    void push(Node *n) noexcept
    {
        n->next = head;
        head = n;
        if (!tail)
            tail = n;
        ++count;
    }
    Node *pop() noexcept
    {
        Node *n = head;
        head = n->next;
        if (!head)
            tail = nullptr;
        --count;
        return n;
    }
    void take(List &other) noexcept
    {
        if (!other.head)
            return;
        other.tail->next = head;
        if (!tail)
            tail = other.tail;
        head = other.head;
        count += other.count;
        other = {};
    }
    // Every whole block of [from, end) becomes free.
    void carve(char *from, const char *end, std::size_t block) noexcept
    {
        for (; std::size_t(end - from) >= block; from += block)
            push(::new (from) Node{nullptr});
    }
};

struct Shared
{
    std::mutex mutex;
    std::array<List, kClasses> free{};
    char *next = nullptr; // the unused rest of the newest chunk
    char *end = nullptr;
    char *populated = nullptr; // the newest chunk's pages are in place up to here
};

// Never destroyed: records may be given back while the program ends.
Shared &shared()
{
    static Shared *s = new Shared;
    return *s;
}

char *newChunk()
{
#if defined(__linux__)
    // Aligned to a huge page, so that the whole chunk can be served by them.
    const std::size_t mapped = kChunkBytes + kHugePage;
    void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    if (const std::uintptr_t tail = start + mapped - (aligned + kChunkBytes); tail > 0)
        munmap(reinterpret_cast<void *>(aligned + kChunkBytes), tail);
    // A hint only: without huge pages the chunk is served by ordinary ones.
    madvise(reinterpret_cast<void *>(aligned), kChunkBytes, MADV_HUGEPAGE);
    return reinterpret_cast<char *>(aligned);
#else
    return static_cast<char *>(::operator new(kChunkBytes));
#endif
}

// The pages of the newest chunk are put in place up to a run just taken and a huge page's
// worth beyond, in one call made once the pool's lock is let go: without huge pages the system
// would take one fault for each 4 KB page as it is first touched, which on a virtual machine
// costs more than clearing the page. Memory is still taken only that much ahead of use. A
// system that cannot do it leaves the pages to their faults.
struct Ahead
{
    char *from = nullptr;
    std::size_t bytes = 0;
};

std::atomic<bool> s_cannotPopulate{false};

// Under the pool's lock: the pages to put in place for a run ending at `upTo`.
Ahead pagesAhead(Shared &s, const char *upTo)
{
    if (upTo <= s.populated || s_cannotPopulate.load(std::memory_order_relaxed))
        return {};
    char *const base = s.end - kChunkBytes;
    const std::size_t ahead = std::size_t(upTo - base) + kHugePage;
    char *const to = base + std::min(kChunkBytes, ahead & ~std::size_t(kHugePage - 1));
    const Ahead pages{s.populated, std::size_t(to - s.populated)};
    s.populated = to;
    return pages;
}

void putInPlace([[maybe_unused]] const Ahead &pages) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (pages.bytes > 0 && madvise(pages.from, pages.bytes, MADV_POPULATE_WRITE) != 0)
        s_cannotPopulate.store(true, std::memory_order_relaxed);
#endif
}

std::size_t classOf(std::size_t size)
{
    if (size <= kLargest)
        return (size + kAlignment - 1) / kAlignment - 1;
    return kSmallClasses + (size - kLargest + kLargeStep - 1) / kLargeStep - 1;
}

std::size_t blockOf(std::size_t cls)
{
    if (cls < kSmallClasses)
        return (cls + 1) * kAlignment;
    return kLargest + (cls - kSmallClasses + 1) * kLargeStep;
}

std::size_t runOf(std::size_t block)
{
    return std::max(kRunBytes, kRunBlocks * block);
}

// Beyond this many free blocks of one size, a thread hands them to the others: a thread that
// only gives back (records built on workers, dropped on the main thread) keeps no hoard.
std::size_t keepAtMost(std::size_t block)
{
    return 2 * runOf(block) / block;
}

struct Cache
{
    struct Class
    {
        List free;
        char *bump = nullptr; // the unused rest of this thread's run
        char *end = nullptr;
    };
    std::array<Class, kClasses> classes{};
};

thread_local bool t_cacheGone = false;

// What a thread still holds goes to the others when it ends.
struct CacheHolder
{
    Cache cache;
    ~CacheHolder()
    {
        Shared &s = shared();
        const std::lock_guard lock(s.mutex);
        for (std::size_t cls = 0; cls < kClasses; ++cls) {
            Cache::Class &c = cache.classes[cls];
            c.free.carve(c.bump, c.end, blockOf(cls));
            s.free[cls].take(c.free);
        }
        t_cacheGone = true;
    }
};

// Null once the thread's cache is gone, while the thread ends.
Cache *threadCache()
{
    if (t_cacheGone)
        return nullptr;
    thread_local CacheHolder holder;
    return &holder.cache;
}

// A free block of the class from the others, or a fresh run for this thread (`c` null: one
// block straight from the pool), with the pages to put in place next. Under the pool's lock.
void *refill(Shared &s, Cache::Class *c, std::size_t cls, Ahead &ahead)
{
    const std::size_t block = blockOf(cls);
    List &free = s.free[cls];
    if (free.head) {
        if (!c)
            return free.pop();
        c->free.take(free);
        return c->free.pop();
    }
    const std::size_t runBytes = runOf(block);
    if (std::size_t(s.end - s.next) < runBytes) {
        s.next = newChunk();
        s.end = s.next + kChunkBytes;
        s.populated = s.next;
    }
    char *run = s.next;
    s.next += runBytes;
    ahead = pagesAhead(s, s.next);
    if (!c) {
        // The rest of the run serves later blocks of its size.
        free.carve(run + block, run + runBytes, block);
        return run;
    }
    c->bump = run + block;
    c->end = run + runBytes / block * block;
    return run;
}

} // namespace

void *allocate(std::size_t size)
{
    if (size > kServedUpTo)
        return ::operator new(size);
    const std::size_t cls = classOf(size);
    Cache *cache = threadCache();
    if (cache) {
        Cache::Class &c = cache->classes[cls];
        if (c.free.head)
            return c.free.pop();
        const std::size_t block = blockOf(cls);
        if (std::size_t(c.end - c.bump) >= block) {
            void *p = c.bump;
            c.bump += block;
            return p;
        }
    }
    Shared &s = shared();
    Ahead ahead;
    void *p = nullptr;
    {
        const std::lock_guard lock(s.mutex);
        p = refill(s, cache ? &cache->classes[cls] : nullptr, cls, ahead);
    }
    putInPlace(ahead);
    return p;
}

void release(void *p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (size > kServedUpTo) {
        ::operator delete(p);
        return;
    }
    const std::size_t cls = classOf(size);
    Node *node = ::new (p) Node{nullptr};
    Cache *cache = threadCache();
    Shared &s = shared();
    if (!cache) {
        const std::lock_guard lock(s.mutex);
        s.free[cls].push(node);
        return;
    }
    List &free = cache->classes[cls].free;
    free.push(node);
    if (free.count > keepAtMost(blockOf(cls))) {
        const std::lock_guard lock(s.mutex);
        s.free[cls].take(free);
    }
}

} // namespace tarvik::record_pool
