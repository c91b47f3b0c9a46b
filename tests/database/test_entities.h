#pragma once

// Test entities with their adapters: a one-field setting and an entity-like record. Their fields
// follow the stored kinds' rules; an absent one keeps its default, so that the codec tests can
// decode partial records.

#include "database/builtin_adapters.h"
#include "database/declared_fields.h"
#include "database/stored_fields.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik::testing {

// One field of index 0: the shape of the equipment tab setting.
struct TabChoice
{
    qint64 selected = 0;
    friend bool operator==(const TabChoice &, const TabChoice &) = default;
};

class TabChoiceAdapter : public EntityAdapter<TabChoice>
{
public:
    int typeId() const override { return 93; }

protected:
    void writeFields(BinaryWriter &out, const TabChoice &e, const TypeCodec &codec) const override
    {
        RecordWriter w(out, codec, 1);
        w.field(0, e.selected);
    }
    TabChoice readFields(const RecordReader &f) const override
    {
        return {stored::optional<qint64>(f, 0).value_or(0)};
    }
};

// An entity-like record of about 300 bytes: ints, texts, a double, a bool, a list of ints.
struct Sample
{
    qint64 id = 0;
    QString name;
    QString code;
    QString description;
    double score = 0;
    bool active = false;
    qint64 status = 0;
    qint64 ownerId = 0;
    QList<qint64> tags;
    std::optional<QString> note;
    friend bool operator==(const Sample &, const Sample &) = default;
};

class SampleAdapter : public DeclaredAdapter<Sample>
{
public:
    int typeId() const override { return 10; }
};

} // namespace tarvik::testing

namespace tarvik {
template<>
struct stored::Declared<testing::Sample>
{
    using S = testing::Sample;
    static constexpr Fields fields{
            orDefault(0, &S::id),          orDefault(1, &S::name),    orDefault(2, &S::code),
            orDefault(3, &S::description), orDefault(4, &S::score),   orDefault(5, &S::active),
            orDefault(6, &S::status),      orDefault(7, &S::ownerId), orDefault(8, &S::tags),
            field(10, &S::note),
    };
};
} // namespace tarvik

namespace tarvik::testing {

inline Sample sample(qint64 i)
{
    Sample s;
    s.id = i;
    s.name = QStringLiteral("Pompe de relevage n°%1").arg(i);
    s.code = QStringLiteral("EQ-%1-ZONE-%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 17);
    s.description = QStringLiteral("Contrôle trimestriel de l'équipement %1, bâtiment %2, niveau "
                                   "%3, vérifier les joints et la pression de service.")
                            .arg(i)
                            .arg(i % 9)
                            .arg(i % 4);
    s.score = double(i) / 7.0;
    s.active = i % 3 != 0;
    s.status = i % 5;
    s.ownerId = 1000 + i % 250;
    s.tags = {i, i + 1, i * 2, 42};
    if (i % 2)
        s.note = QStringLiteral("remarque %1").arg(i);
    return s;
}

inline void registerTestAdapters(TypeCodec &codec)
{
    codec.registerAdapter<SampleAdapter>();
    codec.registerAdapter<TabChoiceAdapter>();
    codec.registerAdapter<FileAdapter>();
    codec.registerAdapter<TimeOfDayAdapter>();
}

} // namespace tarvik::testing
