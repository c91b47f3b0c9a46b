/*
 * Computes a CRC-32 in up to two stages that share one running value. Vector folding takes the
 * largest multiple of 16 bytes when the input has at least 64 and the processor has the
 * instructions. zlib takes what is left, or the whole input otherwise.
 */
#include "database/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVIK_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace tarvik {

namespace {

quint32 portable(quint32 crc, const char *data, qsizetype size)
{
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef *>(data), size_t(size)));
}

#ifdef TARVIK_CRC_CLMUL

// Enables these instructions for single functions, not the whole build, so such code may run only
// after haveClmul() has said yes.
#define TARVIK_CLMUL_TARGET __attribute__((target("sse4.1,pclmul")))

TARVIK_CLMUL_TARGET inline __m128i load(const char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Multiplies each 64-bit half of x by its own constant, which carries x forward over the distance
// k stands for, then merges the block found there.
TARVIK_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// Folds 64 bytes at a time with carry-less multiplication, then reduces with Barrett's method
// (the bit-reflected constants of the CRC-32 polynomial 0x04C11DB7). `size` is a multiple of 16,
// at least 64; `crc` is the running value before inversion.
TARVIK_CLMUL_TARGET quint32 folded(const char *buf, qsizetype size, quint32 crc)
{
    alignas(16) static const quint64 k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const quint64 k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const quint64 k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const quint64 poly[] = {0x01db710641, 0x01f7011641};

    __m128i x1 = load(buf + 0x00);
    __m128i x2 = load(buf + 0x10);
    __m128i x3 = load(buf + 0x20);
    __m128i x4 = load(buf + 0x30);
    // The running value enters through the first four bytes, so earlier data counts as if it
    // preceded this buffer.
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(k1k2));
    buf += 64;
    size -= 64;

    while (size >= 64) {
        x1 = fold(x1, k, load(buf + 0x00));
        x2 = fold(x2, k, load(buf + 0x10));
        x3 = fold(x3, k, load(buf + 0x20));
        x4 = fold(x4, k, load(buf + 0x30));
        buf += 64;
        size -= 64;
    }

    k = _mm_load_si128(reinterpret_cast<const __m128i *>(k3k4));
    // The four lanes lie 16 bytes apart, so they merge in buffer order, earliest first, with the
    // constants for a 16-byte step.
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    while (size >= 16) {
        x1 = fold(x1, k, load(buf));
        buf += 16;
        size -= 16;
    }

    // 128 bits to 64.
    __m128i x = _mm_clmulepi64_si128(x1, k, 0x10);
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(k5k0));
    x = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask);
    x1 = _mm_clmulepi64_si128(x1, k, 0x00);
    x1 = _mm_xor_si128(x1, x);

    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i *>(poly));
    x = _mm_and_si128(x1, mask);
    x = _mm_clmulepi64_si128(x, k, 0x10);
    x = _mm_and_si128(x, mask);
    x = _mm_clmulepi64_si128(x, k, 0x00);
    x1 = _mm_xor_si128(x1, x);
    return quint32(_mm_extract_epi32(x1, 1));
}

bool haveClmul()
{
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return have;
}

#endif

} // namespace

quint32 crc32(const char *data, qsizetype size)
{
    quint32 crc = 0;
#ifdef TARVIK_CRC_CLMUL
    if (size >= 64 && haveClmul()) {
        // Rounds down to whole 16-byte blocks: for 100 bytes, 96 are folded and 4 go to zlib.
        const qsizetype chunk = size & ~qsizetype(15);
        // folded() works on the uninverted register while zlib takes and returns the inverted one,
        // hence both inversions; the first call starts from all ones.
        crc = ~folded(data, chunk, ~crc);
        data += chunk;
        size -= chunk;
    }
#endif
    // Nothing is left after an exact multiple of 16, and empty input gives 0.
    return size ? portable(crc, data, size) : crc;
}

} // namespace tarvik
