#pragma once

// Small helpers for the asset-side entity tests: JSON literals, a codec with the adapters
// registered, and record round trips.

#include "core/json.h"
#include "database/builtin_adapters.h"
#include "models/equipment/asset_fields.h"
#include "models/equipment/asset_model_adapters.h"
#include "models/process/option.h"
#include "models/process/status.h"
#include "support/record_test_helpers.h"

#include <gtest/gtest.h>

namespace tarvik::test {

using testing::jsonObject;

// The server the answers of these tests come from.
inline const ReadContext kServer{QStringLiteral("https://h")};

// The codec of this test program; a test file may register the adapters of other areas it needs.
inline TypeCodec &assetCodecMutable()
{
    static TypeCodec codec = [] {
        TypeCodec c;
        registerAssetModelAdapters(c);
        c.registerAdapter<OptionAdapter>();
        c.registerAdapter<TimeOfDayAdapter>();
        return c;
    }();
    return codec;
}

// The status adapters that several files of one program need: registered once.
inline bool registerStatusAdapters()
{
    static const bool registered = [] {
        assetCodecMutable().registerAdapter<StatusAdapter>();
        assetCodecMutable().registerAdapter<StatusPadlockAdapter>();
        assetCodecMutable().registerAdapter<CurrentStatusPadlockAdapter>();
        return true;
    }();
    return registered;
}

inline const TypeCodec &assetCodec()
{
    return assetCodecMutable();
}

// The shared helpers over this program's codec.
inline QByteArray encode(const Value &v)
{
    return testing::encode(assetCodec(), v);
}

inline Value decode(const QByteArray &bytes)
{
    return testing::decode(assetCodec(), bytes);
}

template<class T>
T roundTrip(const T &entity)
{
    return testing::roundTrip(assetCodec(), entity);
}

// The record bytes of an entity: type byte, then entry count and entries.
template<class T>
QByteArray recordBytes(const T &entity)
{
    return encode(Value::fromRecord(entity));
}

// The field indexes a record holds, in the order written.
inline QList<int> indexesOf(const QByteArray &record)
{
    BinaryReader r(record.constData() + 1, record.constData() + record.size());
    QList<int> out;
    const int n = r.u8();
    for (int i = 0; i < n; ++i) {
        out.append(r.u8());
        assetCodec().readValue(r);
    }
    return out;
}

// Builds a record of type `typeId` from (index, value) pairs.
inline QByteArray handRecord(int typeId, const QList<std::pair<int, Value>> &fields, int count = -1)
{
    QByteArray bytes;
    BinaryWriter w(bytes);
    w.u8(quint8(32 + typeId));
    w.u8(quint8(count < 0 ? fields.size() : count));
    for (const auto &[index, value] : fields) {
        w.u8(quint8(index));
        assetCodec().writeValue(w, value);
    }
    return bytes;
}

} // namespace tarvik::test
