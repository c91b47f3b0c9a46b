#pragma once

// The frames of a box data file: length, key, optional typed value, CRC-32. Pure functions over
// bytes, so that the parser can be driven by a fuzzer without files.

#include "database/record_codec.h"

#include <QByteArray>

namespace tarvik {

// Smallest frame: the length field and the checksum.
constexpr quint32 kMinFrameLength = 8;

// Throws StoreEncodeError for a key the format cannot hold (a null, boolean or decimal key, an
// integer outside 0 to 2^32 - 1, a text longer than 255 bytes of UTF-8), so that no frame reads
// back as another key.
void checkStorableKey(const MapKey &key);

// Appends one frame to `out` and gives its length. A null `value` pointer makes a deletion
// frame. On an encoding error `out` is left as it was.
quint32 appendFrame(QByteArray &out, const MapKey &key, const Value *value, const TypeCodec &codec);
// The same through a writer, for many frames into one buffer.
quint32 appendFrame(BinaryWriter &out, const MapKey &key, const Value *value,
                    const TypeCodec &codec);
// The frame of a record held outside a Value, `entity` being of the type that `adapter` (one that
// works in place) stores: the bytes a Value holding that record gives.
quint32 appendRecordFrame(BinaryWriter &out, const MapKey &key, const TypeAdapter &adapter,
                          const void *entity, const TypeCodec &codec);

struct Frame
{
    MapKey key = MapKey(qint64(0));
    bool deletion = false;
    Value value;
    qint64 offset = 0;
    quint32 length = 0;
};

// The length of the frame at `pos` when its length field fits the data left, else 0. Says nothing
// of its checksum.
quint32 frameLengthAt(const char *data, qsizetype size, qsizetype pos);
// Whether the frame of `length` bytes at `p` holds its checksum.
bool frameChecksumHolds(const char *p, quint32 length);
// Decodes the key and value of a frame that holds its checksum into `frame`, offset aside.
// Throws StoreDecodeError.
void decodeFrame(const char *p, quint32 length, const TypeCodec &codec, Frame &frame);

// The key alone of a frame that holds its checksum. Throws StoreDecodeError.
MapKey decodeFrameKey(const char *p, quint32 length);

// Walks the frames of a data file from its start. next() stops at the end or at the first frame
// that is cut off or fails its checksum; everything from stopOffset() on is to be dropped.
class FrameParser
{
public:
    FrameParser(const char *data, qsizetype size, const TypeCodec &codec)
        : m_data(data), m_size(size), m_codec(codec)
    { }

    // Throws StoreDecodeError for a frame whose checksum is right but whose key or value cannot
    // be decoded.
    bool next(Frame &frame);
    qint64 stopOffset() const { return m_pos; }
    bool stoppedEarly() const { return m_pos < m_size; }

private:
    const char *m_data;
    qsizetype m_size;
    const TypeCodec &m_codec;
    qsizetype m_pos = 0;
};

} // namespace tarvik
