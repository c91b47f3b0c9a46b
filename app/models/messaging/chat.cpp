#include "models/messaging/chat.h"

#include "core/json_reader.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

const QString kDefaultChatColor = QStringLiteral("#046197");

template<class T>
void take(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

template<class T>
void take(std::optional<T> &field, const std::optional<T> &change)
{
    if (change)
        field = change;
}

} // namespace

Chat Chat::fromJson(const ValueMap &json)
{
    Chat c;
    c.id = json::required<qint64>(json, "id");
    c.name = json::maybe<QString>(json, "name");
    c.message = json::maybe<QString>(json, "commentaire");
    c.createdAt = json::required<QString>(json, "createdTime");
    c.processId = json::maybe<qint64>(json, "processId");
    c.workflowId = json::maybe<qint64>(json, "processModeleId");
    c.user = json::required<User>(json, "utilisateur");
    c.isSender = json::required<bool>(json, "isSender");
    c.count = json::maybe<qint64>(json, "count");
    c.images = json::maybe<QList<Picture>>(json, "assets");
    c.color = c.user->color.value_or(kDefaultChatColor);
    const std::optional<QDateTime> created = parseDate(c.createdAt);
    c.date = formatDate(created);
    c.time = formatDate(created, QStringLiteral("Hm"));
    return c;
}

ValueMap Chat::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("message", stored::put(message));
    m.appendUnique("processId", stored::put(processId));
    return m;
}

std::optional<QString> Chat::dayLabel(const PreciseDateTime &now) const
{
    return getDateTime(createdAt, now);
}

std::optional<QString> Chat::dayLabel() const
{
    return getDateTime(createdAt);
}

Chat Chat::copyWith(const Changes &c) const
{
    Chat n = *this;
    take(n.id, c.id);
    take(n.name, c.name);
    take(n.color, c.color);
    take(n.message, c.message);
    take(n.processId, c.processId);
    take(n.workflowId, c.workflowId);
    take(n.user, c.user);
    take(n.images, c.images);
    take(n.isSender, c.isSender);
    take(n.createdAt, c.createdAt);
    take(n.date, c.date);
    take(n.time, c.time);
    take(n.count, c.count);
    take(n.separator, c.separator);
    take(n.seen, c.seen);
    return n;
}

bool operator==(const Chat &a, const Chat &b)
{
    return a.id == b.id && a.name == b.name && a.message == b.message && a.createdAt == b.createdAt
            && a.processId == b.processId && a.workflowId == b.workflowId && a.images == b.images
            && a.user == b.user && a.date == b.date && a.time == b.time && a.count == b.count
            && a.seen == b.seen && a.isSender == b.isSender;
}

void ChatAdapter::writeFields(BinaryWriter &out, const Chat &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 15);
    w.field(0, e.id);
    w.field(1, e.name);
    w.field(2, e.message);
    w.field(3, e.createdAt);
    w.field(4, e.processId);
    w.field(5, e.workflowId);
    w.field(6, e.user);
    w.field(7, e.isSender);
    w.field(8, e.count);
    w.field(9, e.images);
    w.field(10, e.color);
    w.field(11, e.date);
    w.field(12, e.time);
    w.field(13, e.separator);
    w.field(14, e.seen);
}

Chat ChatAdapter::readFields(const RecordReader &f) const
{
    using stored::optional;
    Chat c;
    c.id = stored::required<qint64>(f, 0);
    c.name = optional<QString>(f, 1);
    c.message = optional<QString>(f, 2);
    c.createdAt = optional<QString>(f, 3);
    c.processId = optional<qint64>(f, 4);
    c.workflowId = optional<qint64>(f, 5);
    c.user = optional<User>(f, 6);
    c.isSender = stored::required<bool>(f, 7);
    c.count = optional<qint64>(f, 8);
    c.images = optional<QList<Picture>>(f, 9);
    c.color = optional<QString>(f, 10);
    c.date = optional<QString>(f, 11);
    c.time = optional<QString>(f, 12);
    c.separator = stored::required<bool>(f, 13);
    c.seen = stored::required<bool>(f, 14);
    return c;
}

} // namespace tarvik
