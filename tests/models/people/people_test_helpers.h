#pragma once

// Shared by the people-side model tests: JSON fixtures and record round trips.

#include "core/json.h"
#include "core/value.h"
#include "database/record_codec.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace tarvik::testing {

inline ValueMap obj(const char *text)
{
    return parseJson(QByteArray(text)).toMap();
}

// The bytes the store writes for one value.
inline QByteArray encode(const TypeCodec &codec, const Value &value)
{
    QByteArray bytes;
    BinaryWriter out(bytes);
    codec.writeValue(out, value);
    return bytes;
}

inline Value decode(const TypeCodec &codec, const QByteArray &bytes)
{
    BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
    Value v = codec.readValue(in);
    EXPECT_TRUE(in.atEnd());
    return v;
}

// Writes the entity as a record and reads it back.
template<class T>
T roundTrip(const TypeCodec &codec, const T &entity)
{
    const Value back = decode(codec, encode(codec, Value::fromRecord(entity)));
    const T *read = back.record<T>();
    if (!read)
        throw StoreDecodeError("read back as another kind");
    return *read;
}

// A record of the adapter `typeId` built by hand from (index, value) pairs.
inline QByteArray handRecord(const TypeCodec &codec, int typeId,
                             std::initializer_list<std::pair<int, Value>> fields, int count = -1)
{
    QByteArray bytes;
    BinaryWriter out(bytes);
    out.u8(quint8(32 + typeId));
    out.u8(quint8(count < 0 ? int(fields.size()) : count));
    for (const auto &[index, value] : fields) {
        out.u8(quint8(index));
        codec.writeValue(out, value);
    }
    return bytes;
}

// The field indexes of one written record, in the order written, read by walking its bytes.
inline QList<int> writtenIndexes(const TypeCodec &codec, const QByteArray &bytes, int *count)
{
    BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
    in.u8(); // type byte
    *count = in.u8();
    QList<int> indexes;
    for (int i = 0; i < *count; ++i) {
        indexes.append(in.u8());
        codec.readValue(in);
    }
    EXPECT_TRUE(in.atEnd());
    return indexes;
}

} // namespace tarvik::testing
