#pragma once

// Shared by the people-side model tests: JSON fixtures and record round trips.

#include "core/json.h"
#include "core/value.h"
#include "database/record_codec.h"
#include "support/record_test_helpers.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace tarvik::testing {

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
