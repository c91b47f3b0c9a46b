#pragma once

// Box classes of chats, e-mail suggestions and collated messages.

#include "models/messaging/chat.h"
#include "models/messaging/message_collation.h"
#include "storages/abstract_box.h"

namespace tarvik {

class ChatBox final : public AbstractBox<ChatBox, Chat>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "chat";
    using AbstractBox::add;
    using AbstractBox::addAll;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

class ChatMessageBox final : public AbstractBox<ChatMessageBox, Chat>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "chatMessage";
    using AbstractBox::add;
    using AbstractBox::addAll;
    using AbstractBox::getAll;
};

// Addresses typed before, under automatic keys.
class EmailSuggestionBox final : public AbstractBox<EmailSuggestionBox, QString>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "emailSuggestions";
    using AbstractBox::add;
    using AbstractBox::getAll;
    using AbstractBox::remove;
};

// The stored copy of the collated message list. Every message lies under its key in decimal
// text: its id, or its trackId while it is known only locally (id -1).
class MessageCollationBox final : public AbstractBox<MessageCollationBox, MessageCollation>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "messageCollation";
    using AbstractBox::put;
    using AbstractBox::remove;

    // Replaces the content with `messages`. Completes once the box is cleared and the messages
    // are in it; never fails (a failure goes to the store's write reports).
    QCoro::Task<void> addAll(QList<MessageCollation> messages);
    // Highest key first; empty when a message has no key or anything fails.
    QList<MessageCollation> getValues() const;
    QCoro::Task<void> removeAll();

    // The message's id, or its trackId when the id is -1; none when it has neither.
    static std::optional<qint64> keyOf(const MessageCollation &message);
};

// The queue of collated messages waiting to be sent, under their trackId in decimal text.
class MessageCollationDataBox final : public AbstractBox<MessageCollationDataBox, MessageCollation>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "messageCollationData";
    using AbstractBox::getValues;
    using AbstractBox::putAwaited;
    using AbstractBox::remove;
    // Its callers go on whatever happens: a failure is reported, not raised.
    void put(MapKey key, MessageCollation message)
    {
        putOrReport(std::move(key), std::move(message));
    }
};

class MessageProfilBox final : public AbstractBox<MessageProfilBox, MessageProfil>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "messageProfil";
    using AbstractBox::addAll;
    using AbstractBox::getValues;
    using AbstractBox::remove;
};

} // namespace tarvik
