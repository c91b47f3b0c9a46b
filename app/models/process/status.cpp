#include "models/process/status.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

template<class T>
Value nullable(const std::optional<T> &v)
{
    return v ? Value(*v) : Value();
}

} // namespace

Status Status::fromJson(const ValueMap &json)
{
    Status s;
    if (!json.value("config").isList())
        s.config = json::maybe<ValueMap>(json, "config");
    s.id = json::required<qint64>(json, "id");
    s.libelle = json::optional<QString>(json, "libelle", QString());
    s.color = json::maybe<QString>(json, "color");
    s.idx = json::optional<qint64>(json, "idx", 0);
    s.icon = json::maybe<QString>(json, "icon");
    return s;
}

StatusPadlock StatusPadlock::fromJson(const ValueMap &json)
{
    StatusPadlock p;
    p.from = json::maybe<QString>(json, "from");
    p.userId = json::maybe<qint64>(json, "userId");
    p.createAt = json::maybe<QString>(json, "createAt");
    p.inputStatus = json::maybe<qint64>(json, "inputStatus");
    p.outputStatus = json::maybe<qint64>(json, "outputStatus");
    p.currentStatus = json::maybe<qint64>(json, "currentStatus");
    return p;
}

ValueMap StatusPadlock::toJson() const
{
    return ValueMap{{"from", nullable(from)},
                    {"userId", nullable(userId)},
                    {"createAt", nullable(createAt)},
                    {"inputStatus", nullable(inputStatus)},
                    {"outputStatus", nullable(outputStatus)},
                    {"currentStatus", nullable(currentStatus)}};
}

CurrentStatusPadlock CurrentStatusPadlock::fromJson(const ValueMap &json)
{
    CurrentStatusPadlock c;
    c.logs = json.value("logs").isList() ? json::required<QList<StatusPadlock>>(json, "logs")
                                         : QList<StatusPadlock>();
    c.count = json::maybe<qint64>(json, "count");
    return c;
}

ValueMap CurrentStatusPadlock::toJson() const
{
    Value logList;
    if (logs) {
        ValueList l;
        for (const StatusPadlock &p : *logs)
            l.append(p.toJson());
        logList = Value(std::move(l));
    }
    return ValueMap{{"logs", logList}, {"count", nullable(count)}};
}

void StatusAdapter::writeFields(BinaryWriter &out, const Status &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, e.id);
    w.field(1, e.libelle);
    w.field(2, e.color);
    w.field(3, e.idx);
    w.field(4, e.config);
    w.field(5, e.icon);
}

Status StatusAdapter::readFields(const RecordReader &f) const
{
    Status s;
    s.id = stored::required<qint64>(f, 0);
    s.libelle = stored::required<QString>(f, 1);
    s.color = stored::optional<QString>(f, 2);
    s.idx = stored::optional<qint64>(f, 3);
    s.config = stored::optional<ValueMap>(f, 4);
    s.icon = stored::optional<QString>(f, 5);
    return s;
}

void StatusPadlockAdapter::writeFields(BinaryWriter &out, const StatusPadlock &e,
                                       const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 6);
    w.field(0, e.from);
    w.field(1, e.userId);
    w.field(2, e.createAt);
    w.field(3, e.inputStatus);
    w.field(4, e.outputStatus);
    w.field(5, e.currentStatus);
}

StatusPadlock StatusPadlockAdapter::readFields(const RecordReader &f) const
{
    StatusPadlock p;
    p.from = stored::optional<QString>(f, 0);
    p.userId = stored::optional<qint64>(f, 1);
    p.createAt = stored::optional<QString>(f, 2);
    p.inputStatus = stored::optional<qint64>(f, 3);
    p.outputStatus = stored::optional<qint64>(f, 4);
    p.currentStatus = stored::optional<qint64>(f, 5);
    return p;
}

void CurrentStatusPadlockAdapter::writeFields(BinaryWriter &out, const CurrentStatusPadlock &e,
                                              const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 2);
    w.field(0, e.logs);
    w.field(1, e.count);
}

CurrentStatusPadlock CurrentStatusPadlockAdapter::readFields(const RecordReader &f) const
{
    CurrentStatusPadlock c;
    c.logs = stored::optional<QList<StatusPadlock>>(f, 0);
    c.count = stored::optional<qint64>(f, 1);
    return c;
}

} // namespace tarvik
