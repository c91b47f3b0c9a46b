// libFuzzer entry over the frame parser. When the first input byte is odd, the checksums of the
// frames that follow are set right first, so that the decoder behind them gets fuzzed too.

#include "database/crc32.h"
#include "frame_fuzz_support.h"
#include "test_entities.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const tarvik::TypeCodec codec = [] {
        tarvik::TypeCodec c;
        tarvik::testing::registerTestAdapters(c);
        return c;
    }();
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        qsizetype at = 0;
        while (bytes.size() - at >= 8) {
            const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at);
            if (length < 8 || length > bytes.size() - at)
                break;
            qToLittleEndian(tarvik::crc32(bytes.constData() + at, length - 4),
                            bytes.data() + at + length - 4);
            at += length;
        }
    }
    tarvik::testing::parseFuzzInput(codec, bytes.constData(), bytes.size());
    return 0;
}
