/*
 * Checks tarvik::crc32 against fixed values and against zlib's crc32_z, over 16 start offsets and
 * lengths from 0 to 1088.
 */
#include "database/crc32.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

TEST(Crc32Test, MatchesTheStandardChecksumAtEveryLengthAndAlignment)
{
    EXPECT_EQ(tarvik::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(tarvik::crc32("", 0), 0u);

    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 rng(1);
    QByteArray buffer(4096 + 16, Qt::Uninitialized);
    for (char &c : buffer)
        c = char(rng());
    for (qsizetype offset = 0; offset < 16; ++offset) {
        // Goes through 0 to 200 one by one, then on in steps of 37.
        for (qsizetype n = 0; n <= 1100; n += (n < 200 ? 1 : 37)) {
            const char *p = buffer.constData() + offset;
            const auto expected
                    = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(p), size_t(n)));
            ASSERT_EQ(tarvik::crc32(p, n), expected) << "offset " << offset << " length " << n;
        }
    }
    EXPECT_EQ(tarvik::crc32(buffer.constData(), 4096),
              quint32(crc32_z(0, reinterpret_cast<const Bytef *>(buffer.constData()), 4096)));
}
