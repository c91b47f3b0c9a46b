/*
 * Builds the messaging structs from JSON maps and makes changed copies of them. The readers nest:
 * a message reads its item, which reads its sender and, where given, its channel, while a
 * notification can carry an item of its own. Copies start from the whole source object, so members
 * with no matching parameter carry over.
 */
#include "models/messaging/message.h"

#include "core/json_reader.h"
#include "core/utils/date_utils.h"

namespace tarvik {

Channel Channel::fromJson(const ValueMap &json)
{
    Channel c;
    c.id = json::required<qint64>(json, "id");
    c.name = json::maybe<QString>(json, "name");
    // The process arrives as a nested map and only its id is kept: {"process": {"id": 7}} gives 7.
    c.processId = json::required<qint64>(json::required<ValueMap>(json, "process"), "id");
    c.createdAt = json::required<QString>(json, "createdAt");
    c.updatedAt = json::required<QString>(json, "updatedAt");
    return c;
}

// `separator` and `isShowAvt` are not read here and stay false until copyWith sets them.
MessageItem MessageItem::fromJson(const ValueMap &json)
{
    MessageItem m;
    m.id = json::required<qint64>(json, "id");
    m.sender = json::required<User>(json, "sender");
    m.content = json::required<QString>(json, "content");
    m.channel = json::maybe<Channel>(json, "channel");
    m.createdAt = json::required<QString>(json, "createdAt");
    m.updatedAt = json::required<QString>(json, "updatedAt");
    m.isOwner = json::optional<bool>(json, "isOwner", false);
    // The format puts one space between day and time, so "05/03/24 14:07" splits into "05/03/24"
    // and "14:07".
    const QStringList parts = formatISODate(m.createdAt, QStringLiteral("dd/MM/yy HH:mm"))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Fewer than two parts would make the indexing below run past the list, as with an empty text,
    // which gives none.
    if (parts.size() < 2)
        throw JsonTypeError(QStringLiteral("createdAt"), QStringLiteral("ISO 8601 date-time"),
                            m.createdAt);
    m.date = parts[0];
    m.time = parts[1];
    m.usersSeen = json::required<QList<qint64>>(json, "usersSeen");
    return m;
}

MessageItem MessageItem::copyWith(std::optional<bool> newIsOwner, std::optional<bool> newSeparator,
                                  std::optional<bool> newIsShowAvt) const
{
    // An argument left out keeps the current flag, while an explicit false clears it.
    MessageItem m = *this;
    m.isOwner = newIsOwner.value_or(m.isOwner);
    m.separator = newSeparator.value_or(m.separator);
    m.isShowAvt = newIsShowAvt.value_or(m.isShowAvt);
    return m;
}

MessageAttachment MessageAttachment::fromJson(const ValueMap &json)
{
    MessageAttachment a;
    a.id = json::required<qint64>(json, "id");
    a.conversationId = json::required<qint64>(json, "conversationId");
    a.type = json::maybe<QString>(json, "type");
    a.createdAt = json::required<QString>(json, "createdAt");
    a.updatedAt = json::required<QString>(json, "updatedAt");
    a.attachment = json::required<Fichier>(json, "attachment");
    return a;
}

Message Message::fromJson(const ValueMap &json)
{
    Message m;
    // Each entry wraps its user in a map under "taggedUser", so it is unwrapped before the user is
    // read.
    for (const Value &tag : json::optional<ValueList>(json, "taggedUsers")) {
        const ValueMap entry = json::convert<ValueMap>(tag, "taggedUsers");
        m.taggedUsers.append(json::required<User>(entry, "taggedUser"));
    }
    m.attachments = json::optional<QList<MessageAttachment>>(json, "attachments");
    m.messageItem = json::required<MessageItem>(json, "conversation");
    return m;
}

Message Message::copyWith(MessageItem newItem, std::optional<QList<User>> newTaggedUsers) const
{
    Message m = *this;
    m.messageItem = std::move(newItem);
    // No list keeps the current tags, whereas an empty list removes them all.
    if (newTaggedUsers)
        m.taggedUsers = std::move(*newTaggedUsers);
    return m;
}

MessageNotification MessageNotification::fromJson(const ValueMap &json)
{
    MessageNotification n;
    n.id = json::required<qint64>(json, "id");
    n.channel = json::required<qint64>(json, "channel");
    n.process = json::maybe<qint64>(json, "process");
    n.user = json::required<User>(json, "user");
    n.conversation = json::maybe<MessageItem>(json, "conversation");
    n.createdAt = json::required<QString>(json, "createdAt");
    n.name = json::required<QString>(json, "name");
    n.content = json::maybe<QString>(json, "content");
    n.opened = json::maybe<bool>(json, "opened");
    n.unread = json::maybe<bool>(json, "unread");
    n.color = json::maybe<QString>(json, "color");
    const std::optional<ValueMap> actor = json::maybe<ValueMap>(json, "actor");
    // Without an actor this stores a null string, so the optional holds a value either way.
    n.fullName = actor ? json::optional<QString>(*actor, "fullName") : QString();
    return n;
}

} // namespace tarvik
