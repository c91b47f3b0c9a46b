#pragma once

// The JSON and record helpers every test shares: an object or value written as JSON text, and a
// value through the store's typed encoding and back.

#include "core/json.h"
#include "core/value.h"
#include "database/record_codec.h"

#include <QByteArray>

namespace tarvik::testing {

// A JSON object written in a test.
inline ValueMap jsonObject(const char *json)
{
    return parseJson(QByteArray(json)).toMap();
}

// Any JSON value written in a test.
inline Value jsonValue(const char *json)
{
    return parseJson(QByteArray(json));
}

// The bytes the store writes for one value.
inline QByteArray encode(const TypeCodec &codec, const Value &value)
{
    QByteArray bytes;
    BinaryWriter out(bytes);
    codec.writeValue(out, value);
    return bytes;
}

// Throws StoreDecodeError when bytes are left after the value.
inline Value decode(const TypeCodec &codec, const QByteArray &bytes)
{
    BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
    Value v = codec.readValue(in);
    if (!in.atEnd())
        throw StoreDecodeError("bytes left after the value");
    return v;
}

// Writes the entity as a record and reads it back.
template<class T>
T roundTrip(const TypeCodec &codec, const T &entity)
{
    const Value back = decode(codec, encode(codec, Value::fromRecord(entity)));
    if (const T *read = back.record<T>())
        return *read;
    throw StoreDecodeError("read back as another kind");
}

} // namespace tarvik::testing
