#pragma once

// Test entities with their adapters: a one-field setting and an entity-like record. Their fields
// follow the stored kinds' rules; an absent one keeps its default, so that the codec tests can
// decode partial records.

#include "database/builtin_adapters.h"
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

class SampleAdapter : public EntityAdapter<Sample>
{
public:
    int typeId() const override { return 10; }

protected:
    void writeFields(BinaryWriter &out, const Sample &e, const TypeCodec &codec) const override
    {
        RecordWriter w(out, codec, 10);
        w.field(0, e.id);
        w.field(1, e.name);
        w.field(2, e.code);
        w.field(3, e.description);
        w.field(4, e.score);
        w.field(5, e.active);
        w.field(6, e.status);
        w.field(7, e.ownerId);
        w.field(8, e.tags);
        w.field(10, e.note);
    }
    Sample readFields(const RecordReader &f) const override
    {
        Sample s;
        s.id = stored::optional<qint64>(f, 0).value_or(0);
        s.name = stored::optional<QString>(f, 1).value_or(QString());
        s.code = stored::optional<QString>(f, 2).value_or(QString());
        s.description = stored::optional<QString>(f, 3).value_or(QString());
        s.score = stored::optional<double>(f, 4).value_or(0.0);
        s.active = stored::optional<bool>(f, 5).value_or(false);
        s.status = stored::optional<qint64>(f, 6).value_or(0);
        s.ownerId = stored::optional<qint64>(f, 7).value_or(0);
        s.tags = stored::optional<QList<qint64>>(f, 8).value_or(QList<qint64>());
        s.note = stored::optional<QString>(f, 10);
        return s;
    }
};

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
