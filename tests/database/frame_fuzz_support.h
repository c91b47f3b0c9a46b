#pragma once

// One fuzz input for the frame parser: parse everything, check what must always hold. A frame
// that cannot be decoded may throw StoreDecodeError; anything else is a fault.

#include "database/box_frame.h"

#include <cstdlib>

namespace tarvik::testing {

// Gives the number of frames read; aborts when an invariant breaks.
inline int parseFuzzInput(const TypeCodec &codec, const char *data, qsizetype size)
{
    FrameParser parser(data, size, codec);
    Frame frame;
    qint64 expected = 0;
    int frames = 0;
    try {
        while (parser.next(frame)) {
            if (frame.offset != expected || frame.length < kMinFrameLength
                || frame.offset + frame.length > size)
                std::abort();
            expected += frame.length;
            ++frames;
        }
    } catch (const StoreDecodeError &) {
        return frames;
    }
    if (parser.stopOffset() != expected || parser.stopOffset() > size)
        std::abort();
    return frames;
}

} // namespace tarvik::testing
