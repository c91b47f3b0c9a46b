/*
 * Turns keys and values into checksummed frames and back. A frame is a 32-bit length, a kind byte,
 * the key, an optional value and a CRC-32; the length counts the whole frame, itself and the
 * checksum included. Writing goes through appendFrameWith(), which takes the value part as a
 * callable, so deletions, values and bare records share one layout. Reading must go in order:
 * frameLengthAt() bounds the frame, frameChecksumHolds() vouches for its bytes, and only then are
 * the key and value decoded, as FrameParser::next() does.
 */
#include "database/box_frame.h"

#include "database/crc32.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace tarvik {

namespace {

constexpr quint8 kIntKey = 0;
constexpr quint8 kTextKey = 1;
// Integer keys take four bytes in a frame, so this is the largest that survives the narrowing to
// quint32.
constexpr qint64 kMaxIntKey = std::numeric_limits<quint32>::max();

quint32 crcOf(const char *data, qsizetype n)
{
    return crc32(data, n);
}

} // namespace

void checkStorableKey(const MapKey &key)
{
    if (!key.isInt() && !key.isText())
        throw StoreEncodeError("a box key is an integer or a text, not "
                               + key.toString().toStdString());
    if (key.isInt()) {
        if (key.toInt() < 0 || key.toInt() > kMaxIntKey)
            throw StoreEncodeError("integer key outside 0 to 4294967295: "
                                   + std::to_string(key.toInt()));
        return;
    }
    // UTF-8 never takes fewer bytes than UTF-16 code units; more than 255 units cannot fit.
    if (key.toText().size() > 255 || key.toText().toUtf8().size() > 255)
        throw StoreEncodeError("text key longer than 255 bytes of UTF-8");
}

quint32 appendFrame(QByteArray &out, const MapKey &key, const Value *value, const TypeCodec &codec)
{
    BinaryWriter w(out, BinaryWriter::Ahead{});
    const quint32 n = appendFrame(w, key, value, codec);
    w.finish();
    return n;
}

namespace {
template<class Body>
quint32 appendFrameWith(BinaryWriter &w, const MapKey &key, Body body)
{
    // The writer may already hold earlier frames, so offsets count from here, and an error cuts
    // back to here, leaving those frames whole.
    const qsizetype start = w.size();
    try {
        // Holds the place of the length, which is known only once the body is written.
        w.u32(0);
        if (!key.isText()) {
            // Rejects null, boolean, decimal and out-of-range keys before the cast below could
            // turn them into some other key.
            checkStorableKey(key);
            w.u8(kIntKey);
            w.u32(quint32(key.toInt()));
        } else {
            const QString &text = key.toText();
            // A cheap refusal before encoding, as each UTF-16 unit gives at least one byte. It is
            // not enough alone: 200 letters of two bytes each pass here and fail at 400 bytes
            // below.
            if (text.size() > 255)
                throw StoreEncodeError("text key longer than 255 bytes of UTF-8");
            w.u8(kTextKey);
            w.utf8(text); // a 32-bit count: narrowed to one byte below
            // Nine bytes come before the text: length 4, kind 1, wide count 4. For the key "ab"
            // the frame has 11 bytes so far, so `bytes` is 2; after the move it has 8, and a
            // deletion ends at 12 with its checksum.
            const qsizetype bytes = w.size() - start - 9;
            if (bytes > 255)
                throw StoreEncodeError("text key longer than 255 bytes of UTF-8");
            // Move the text three bytes back over the wider count.
            char *p = const_cast<char *>(w.constData()) + start + 5;
            p[0] = char(quint8(bytes));
            std::memmove(p + 1, p + 4, size_t(bytes));
            w.truncate(w.size() - 3);
        }
        body();
        const qsizetype length = w.size() - start + 4;
        if (length > qsizetype(std::numeric_limits<quint32>::max()))
            throw StoreEncodeError("value too large for one frame");
        // The length must be in place before the checksum is computed, because the checksum covers
        // it too. The 4 added above stands for the checksum not yet written.
        w.patchU32(start, quint32(length));
        w.u32(crcOf(w.constData() + start, length - 4));
        return quint32(length);
    } catch (...) {
        w.truncate(start);
        throw;
    }
}
} // namespace

quint32 appendFrame(BinaryWriter &w, const MapKey &key, const Value *value, const TypeCodec &codec)
{
    return appendFrameWith(w, key, [&] {
        if (value)
            codec.writeValue(w, *value);
    });
}

quint32 appendRecordFrame(BinaryWriter &w, const MapKey &key, const TypeAdapter &adapter,
                          const void *entity, const TypeCodec &codec)
{
    return appendFrameWith(w, key, [&] {
        // Writes the type byte itself and lets the adapter write the fields straight from the
        // entity, so no Value has to be built around it.
        w.u8(quint8(typebyte::kFirstRecord + adapter.typeId()));
        adapter.writeFrom(w, entity, codec);
    });
}

quint32 frameLengthAt(const char *data, qsizetype size, qsizetype pos)
{
    const qsizetype left = size - pos;
    if (left < 4)
        return 0;
    const quint32 length = qFromLittleEndian<quint32>(data + pos);
    // Rejects a length below the minimum or beyond the bytes left. With 20 bytes left a length of
    // 13 is accepted, while 21 gives 0, as a frame cut off in the middle would.
    if (length < kMinFrameLength || qint64(length) - 4 > left - 4)
        return 0;
    return length;
}

bool frameChecksumHolds(const char *p, quint32 length)
{
    return qFromLittleEndian<quint32>(p + length - 4) == crcOf(p, length - 4);
}

namespace {
MapKey readKey(BinaryReader &in)
{
    const quint8 keyKind = in.u8();
    if (keyKind == kIntKey)
        return MapKey(qint64(in.u32()));
    if (keyKind == kTextKey) {
        const int n = in.u8();
        return MapKey(in.utf8(n));
    }
    throw StoreDecodeError("unknown key kind " + std::to_string(keyKind));
}
} // namespace

MapKey decodeFrameKey(const char *p, quint32 length)
{
    // The reader spans only what lies between the length and the checksum: an integer deletion of
    // 13 bytes leaves 5, the kind and the key.
    BinaryReader in(p + 4, p + length - 4);
    return readKey(in);
}

void decodeFrame(const char *p, quint32 length, const TypeCodec &codec, Frame &frame)
{
    BinaryReader in(p + 4, p + length - 4);
    frame.key = readKey(in);
    // A deletion has no flag of its own; it is recognised by nothing following the key, so the key
    // must be read first.
    frame.deletion = in.atEnd();
    frame.value = frame.deletion ? Value() : codec.readValue(in);
    frame.length = length;
}

bool FrameParser::next(Frame &frame)
{
    const quint32 length = frameLengthAt(m_data, m_size, m_pos);
    if (length == 0)
        return false;
    const char *p = m_data + m_pos;
    if (!frameChecksumHolds(p, length))
        return false;
    decodeFrame(p, length, m_codec, frame);
    frame.offset = m_pos;
    // Advances only after decoding has succeeded, so when decodeFrame() throws, stopOffset() still
    // points at the start of the frame that could not be decoded.
    m_pos += length;
    return true;
}

} // namespace tarvik
