// libFuzzer entry over the frame parser.

#include "frame_fuzz_support.h"
#include "test_entities.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const tarvik::TypeCodec codec = [] {
        tarvik::TypeCodec c;
        tarvik::testing::registerTestAdapters(c);
        return c;
    }();
    tarvik::testing::parseFuzzInput(codec, reinterpret_cast<const char *>(data), qsizetype(size));
    return 0;
}
