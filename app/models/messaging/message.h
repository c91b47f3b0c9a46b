#pragma once

#include "core/value.h"
#include "models/people/user.h"
#include "models/process/fichier.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A conversation channel of a process.
struct Channel
{
    qint64 id = 0;
    std::optional<QString> name = {};
    qint64 processId = 0;
    QString createdAt = {};
    QString updatedAt = {};

    static Channel fromJson(const ValueMap &json);

    friend bool operator==(const Channel &, const Channel &) = default;
};

// The text of one conversation message with its sender, channel and dates. `date` and `time`
// are the local "dd/MM/yy" and "HH:mm" of `createdAt`, which keeps the text as received.
struct MessageItem
{
    qint64 id = 0;
    User sender;
    QString content = {};
    std::optional<Channel> channel = {};
    QString createdAt = {};
    QString updatedAt = {};
    bool isOwner = false;
    bool separator = false;
    QString date = {};
    QString time = {};
    bool isShowAvt = false;
    QList<qint64> usersSeen = {};

    static MessageItem fromJson(const ValueMap &json);
    MessageItem copyWith(std::optional<bool> isOwner = std::nullopt,
                         std::optional<bool> separator = std::nullopt,
                         std::optional<bool> isShowAvt = std::nullopt) const;

    friend bool operator==(const MessageItem &, const MessageItem &) = default;
};

struct MessageAttachment
{
    qint64 id = 0;
    qint64 conversationId = 0;
    std::optional<QString> type = {};
    QString createdAt = {};
    QString updatedAt = {};
    Fichier attachment;

    static MessageAttachment fromJson(const ValueMap &json);

    friend bool operator==(const MessageAttachment &, const MessageAttachment &) = default;
};

// One message of a process conversation: its text, the users tagged in it and its attachments.
struct Message
{
    MessageItem messageItem;
    QList<User> taggedUsers = {};
    QList<MessageAttachment> attachments = {};

    static Message fromJson(const ValueMap &json);
    Message copyWith(MessageItem messageItem,
                     std::optional<QList<User>> taggedUsers = std::nullopt) const;

    friend bool operator==(const Message &, const Message &) = default;
};

// A notification of a message in a channel.
struct MessageNotification
{
    qint64 id = 0;
    qint64 channel = 0;
    std::optional<qint64> process = {};
    User user;
    std::optional<MessageItem> conversation = {};
    QString createdAt = {};
    QString name = {};
    std::optional<QString> content = {};
    std::optional<bool> opened = {};
    std::optional<bool> unread = {};
    std::optional<QString> color = {};
    std::optional<QString> fullName = {};

    static MessageNotification fromJson(const ValueMap &json);

    friend bool operator==(const MessageNotification &, const MessageNotification &) = default;
};

} // namespace tarvik
