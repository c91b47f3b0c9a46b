/*
 * Builds chat messages from JSON, writes the short form with id, text and process, and makes
 * changed copies. Decoding derives the colour from the user and the day and time texts from the
 * creation time, and these are then held as ordinary members. The day label is instead worked out
 * from createdAt on each call.
 */
#include "models/messaging/chat.h"

#include "core/json_reader.h"
#include "database/declared_fields.h"

namespace tarvik {

namespace {

const QString kDefaultChatColor = QStringLiteral("#046197");

// The two overloads never compete: a plain field fits only this one and an optional field only the
// next, since T must be deduced alike from both arguments. In both, an unset change keeps the
// field, so an optional member cannot be cleared this way.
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

// Several keys differ from the member names: commentaire fills message, processModeleId fills
// workflowId, utilisateur fills user and assets fills images. The flags separator and seen are not
// read and start as false.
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
    // Needs the user read above, and uses the default colour only if that user has none.
    c.color = c.user->color.value_or(kDefaultChatColor);
    const std::optional<QDateTime> created = parseDate(c.createdAt);
    c.date = formatDate(created);
    c.time = formatDate(created, QStringLiteral("Hm"));
    return c;
}

// The text goes out as "message" although fromJson reads it from "commentaire", so the output is
// not input for fromJson.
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

// Nothing is derived again: a caller that changes createdAt or user must also pass the matching
// date, time or color.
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

// Written out by hand because two members are left out, so a new member counts only once it is
// added here. A copy that differs only in color equals its source.
bool operator==(const Chat &a, const Chat &b)
{
    return a.id == b.id && a.name == b.name && a.message == b.message && a.createdAt == b.createdAt
            && a.processId == b.processId && a.workflowId == b.workflowId && a.images == b.images
            && a.user == b.user && a.date == b.date && a.time == b.time && a.count == b.count
            && a.seen == b.seen && a.isSender == b.isSender;
}

template<>
struct stored::Declared<Chat>
{
    // The members color and separator are listed here although equality ignores them.
    static constexpr Fields fields{
            field(0, &Chat::id),        field(1, &Chat::name),       field(2, &Chat::message),
            field(3, &Chat::createdAt), field(4, &Chat::processId),  field(5, &Chat::workflowId),
            field(6, &Chat::user),      field(7, &Chat::isSender),   field(8, &Chat::count),
            field(9, &Chat::images),    field(10, &Chat::color),     field(11, &Chat::date),
            field(12, &Chat::time),     field(13, &Chat::separator), field(14, &Chat::seen),
    };
};
template class DeclaredAdapter<Chat>;

} // namespace tarvik
