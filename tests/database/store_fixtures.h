#pragma once

// Small helpers over real files in a temporary folder.

#include "core/async.h"
#include "database/box_frame.h"
#include "database/builtin_adapters.h"
#include "database/store.h"
#include "test_entities.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik::testing {

inline QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// One value through the store's typed-value codec, both ways; a decode must use every byte.
inline QByteArray encodeValue(const TypeCodec &codec, const Value &v)
{
    QByteArray out;
    BinaryWriter w(out);
    codec.writeValue(w, v);
    return out;
}

inline Value decodeValue(const TypeCodec &codec, const QByteArray &bytes)
{
    BinaryReader in(bytes.constData(), bytes.constData() + bytes.size());
    Value v = codec.readValue(in);
    EXPECT_TRUE(in.atEnd()) << "bytes left after the value";
    return v;
}

// An intact frame whose record has no adapter in the store's codec: it checksums but does not
// decode.
inline QByteArray undecodableFrame(const MapKey &key)
{
    TypeCodec other;
    struct Unknown
    {
        bool operator==(const Unknown &) const = default;
    };
    struct UnknownAdapter : EntityAdapter<Unknown>
    {
        int typeId() const override { return 200; }
        void writeFields(BinaryWriter &out, const Unknown &, const TypeCodec &c) const override
        {
            RecordWriter(out, c, 0);
        }
        Unknown readFields(const RecordReader &) const override { return {}; }
    };
    other.registerAdapter<UnknownAdapter>();
    QByteArray bytes;
    const Value unknown = Value::fromRecord(Unknown{});
    appendFrame(bytes, key, &unknown, other);
    return bytes;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A store over a fresh temporary folder with the test adapters registered.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetStore();
    }
    // Closes every box and gives a new store over the same folder, as a restart would.
    void resetStore()
    {
        store = std::make_unique<Store>();
        store->setHomePath(dir.path());
        registerTestAdapters(store->codec());
    }
    Box &open(const QString &name, const BoxKind &kind = BoxKind::untyped())
    {
        return store->openBox(name, kind);
    }
    QString dataPath(const QString &name) const { return store->pathsOf(name).data; }

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

} // namespace tarvik::testing
