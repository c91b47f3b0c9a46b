#include "core/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#ifdef TARVIK_TEST_UNWATCHED_SOURCE
#include <sanitizer/asan_interface.h>
#endif

using namespace tarvik;

namespace {

struct Block
{
    unsigned char *p;
    std::size_t size;
    unsigned char mark;
};

Block take(std::size_t size, unsigned char mark)
{
    auto *p = static_cast<unsigned char *>(record_pool::allocate(size));
    std::memset(p, mark, size);
    return {p, size, mark};
}

// Every byte still holds what was written: no other live block shares its memory.
bool intact(const Block &b)
{
    for (std::size_t i = 0; i < b.size; ++i) {
        if (b.p[i] != b.mark)
            return false;
    }
    return true;
}

TEST(RecordPool, EverySizeGetsItsOwnAlignedMemory)
{
    std::vector<Block> live;
    // Every size around the 8-byte classes, then the larger classes up to past the largest the
    // pool serves (8 KB) in an odd step.
    for (std::size_t size = 1; size <= 9 * 1024;
         size += size < record_pool::kLargest + 64 ? 1 : 61) {
        for (int i = 0; i < 3; ++i)
            live.push_back(take(size, static_cast<unsigned char>(size * 3 + i)));
    }
    for (const Block &b : live) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % record_pool::kAlignment, 0u) << b.size;
        EXPECT_TRUE(intact(b)) << b.size;
        record_pool::release(b.p, b.size);
    }
}

TEST(RecordPool, GivenBackMemoryServesLaterRecords)
{
    constexpr std::size_t kSize = 184;
    std::set<void *> first;
    std::vector<Block> live;
    for (int i = 0; i < 20000; ++i)
        live.push_back(take(kSize, 1));
    for (const Block &b : live) {
        first.insert(b.p);
        record_pool::release(b.p, b.size);
    }
    int reused = 0;
    live.clear();
    for (int i = 0; i < 20000; ++i) {
        live.push_back(take(kSize, 2));
        reused += first.count(live.back().p) ? 1 : 0;
    }
    // All but the rest of the run the thread had begun.
    EXPECT_GE(reused, 20000 * 99 / 100);
    for (const Block &b : live)
        record_pool::release(b.p, b.size);
}

// Records built on workers and dropped on another thread: what the dropping thread gathers goes
// back to the others, and a thread that ends leaves what it held.
TEST(RecordPool, BlocksDroppedOnAnotherThreadAreUsedAgain)
{
    constexpr std::size_t kSize = 96;
    constexpr int kCount = 30000;
    std::vector<Block> made;
    std::thread maker([&] {
        for (int i = 0; i < kCount; ++i)
            made.push_back(take(kSize, 7));
    });
    maker.join();
    std::set<void *> first;
    std::thread dropper([&] {
        for (const Block &b : made) {
            EXPECT_TRUE(intact(b));
            first.insert(b.p);
            record_pool::release(b.p, b.size);
        }
    });
    dropper.join();
    int reused = 0;
    std::vector<Block> again;
    std::thread maker2([&] {
        for (int i = 0; i < kCount; ++i) {
            again.push_back(take(kSize, 8));
            reused += first.count(again.back().p) ? 1 : 0;
        }
    });
    maker2.join();
    // All but the unused rest of the runs the first maker had begun.
    EXPECT_GE(reused, kCount * 99 / 100);
    for (const Block &b : again)
        record_pool::release(b.p, b.size);
}

TEST(RecordPool, ThreadsTakingAndGivingAtOnceNeverShareABlock)
{
    constexpr int kThreads = 6;
    // Each thread hands half of what it takes to the next one to give back.
    std::vector<std::vector<Block>> handed(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> damaged(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &handed, &damaged] {
            std::mt19937 pick{unsigned(t)};
            std::vector<Block> live;
            for (int round = 0; round < 40000; ++round) {
                const std::size_t size = 1 + pick() % (record_pool::kLargest + 200);
                live.push_back(take(size, static_cast<unsigned char>(t * 40 + round % 40)));
                if (live.size() > 500 || pick() % 3 == 0) {
                    const size_t i = pick() % live.size();
                    const Block b = live[i];
                    live[i] = live.back();
                    live.pop_back();
                    if (!intact(b))
                        ++damaged[t];
                    if (round % 2)
                        handed[t].push_back(b);
                    else
                        record_pool::release(b.p, b.size);
                }
            }
            for (const Block &b : live) {
                if (!intact(b))
                    ++damaged[t];
                record_pool::release(b.p, b.size);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &handed, &damaged] {
            for (const Block &b : handed[(t + 1) % kThreads]) {
                if (!intact(b))
                    ++damaged[t];
                record_pool::release(b.p, b.size);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(damaged[t], 0) << "thread " << t;
}

} // namespace

#ifdef TARVIK_TEST_UNWATCHED_SOURCE
namespace tarvik::testing {
void *takeUnwatched(std::size_t size);
void giveUnwatched(void *p, std::size_t size);
} // namespace tarvik::testing

namespace {

// A record made in a source the sanitizer does not watch and dropped in one it does (or the
// other way) comes from the one heap, the sanitizer's, which sees its overruns.
TEST(RecordPool, SourcesBuiltWithoutTheSanitizerTakeFromTheHeapItWatches)
{
    constexpr std::size_t kSize = 40;
    auto *p = static_cast<char *>(tarvik::testing::takeUnwatched(kSize));
    EXPECT_TRUE(__asan_address_is_poisoned(p + kSize));
    record_pool::give(p, kSize);
    auto *q = static_cast<char *>(record_pool::take(kSize));
    EXPECT_TRUE(__asan_address_is_poisoned(q + kSize));
    tarvik::testing::giveUnwatched(q, kSize);
}

} // namespace
#endif
