/*
 * Reads company-defined states and padlock logs from JSON, writes the padlock side back, and lays
 * out the stored fields of all three types. A padlock situation holds a list of logged events and
 * converts each through the event's own toJson. Most fields are lenient: apart from a state's id,
 * an absent entry gives an unset member or a default.
 */
#include "models/process/status.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace { } // namespace

Status Status::fromJson(const ValueMap &json)
{
    Status s;
    // A list under "config" is passed over and leaves the member unset, since only a map can be
    // held there.
    if (!json.value("config").isList())
        s.config = json::maybe<ValueMap>(json, "config");
    s.id = json::required<qint64>(json, "id");
    s.libelle = json::optional<QString>(json, "libelle", QString());
    s.color = json::maybe<QString>(json, "color");
    // An absent idx becomes 0, so after this reader the optional is set even when the server gave
    // no index.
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

// Writes the same six keys that fromJson reads, so an event can go out and come back; unset
// members keep their key.
ValueMap StatusPadlock::toJson() const
{
    return ValueMap{{"from", orNull(from)},
                    {"userId", orNull(userId)},
                    {"createAt", orNull(createAt)},
                    {"inputStatus", orNull(inputStatus)},
                    {"outputStatus", orNull(outputStatus)},
                    {"currentStatus", orNull(currentStatus)}};
}

CurrentStatusPadlock CurrentStatusPadlock::fromJson(const ValueMap &json)
{
    CurrentStatusPadlock c;
    // Anything but a list, including an absent entry, gives an empty list, so logs is set after
    // reading. count is taken as sent and not checked against the length of the list.
    c.logs = json.value("logs").isList() ? json::required<QList<StatusPadlock>>(json, "logs")
                                         : QList<StatusPadlock>();
    c.count = json::maybe<qint64>(json, "count");
    return c;
}

ValueMap CurrentStatusPadlock::toJson() const
{
    // Starts as null and stays so when logs is unset, while an empty log is written as an empty
    // list. JSON without "logs" therefore comes back out with "logs": [] after passing through
    // fromJson.
    Value logList;
    if (logs) {
        ValueList l;
        for (const StatusPadlock &p : *logs)
            l.append(p.toJson());
        logList = Value(std::move(l));
    }
    return ValueMap{{"logs", logList}, {"count", orNull(count)}};
}

// The numbers are the places of the members in the stored record and have to stay fixed for
// records already written.
template<>
struct stored::Declared<Status>
{
    static constexpr Fields fields{
            field(0, &Status::id),  field(1, &Status::libelle), field(2, &Status::color),
            field(3, &Status::idx), field(4, &Status::config),  field(5, &Status::icon),
    };
};
template class DeclaredAdapter<Status>;

template<>
struct stored::Declared<StatusPadlock>
{
    static constexpr Fields fields{
            field(0, &StatusPadlock::from),         field(1, &StatusPadlock::userId),
            field(2, &StatusPadlock::createAt),     field(3, &StatusPadlock::inputStatus),
            field(4, &StatusPadlock::outputStatus), field(5, &StatusPadlock::currentStatus),
    };
};
template class DeclaredAdapter<StatusPadlock>;

template<>
struct stored::Declared<CurrentStatusPadlock>
{
    static constexpr Fields fields{
            field(0, &CurrentStatusPadlock::logs),
            field(1, &CurrentStatusPadlock::count),
    };
};
template class DeclaredAdapter<CurrentStatusPadlock>;

} // namespace tarvik
