#pragma once

// `MessageBloc`: the conversation of one process, held for the whole application. The process
// screen asks it for the ids of the messages of its process the user has not read yet.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/messaging/message.h"
#include "models/process/fichier.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

class FichierRepository;
class MessageRepository;

struct MessageState
{
    StatusEnum status = StatusEnum::unknown;
    // Newest first.
    QList<Message> messages;
    // "id", "display", "full_name", "color".
    QList<QMap<QString, QString>> mentions;
    // Attachments waiting for the next message.
    QList<Fichier> fileSenders;
    std::optional<qint64> processId;
    std::optional<qint64> channelId;
    QList<qint64> idsUnread;

    friend bool operator==(const MessageState &, const MessageState &) = default;
};

struct MessageUnreadGetEvent
{
    qint64 processId = 0;
    qint64 userId = 0;
};

class MessageBloc : public StateHolder<MessageState>
{
public:
    // Both must outlive the holder.
    MessageBloc(MessageRepository &messages, FichierRepository &files);

private:
    QCoro::Task<void> onSaveUnreadMessage(const MessageUnreadGetEvent &event);

    MessageRepository &m_messages;
    FichierRepository &m_files;
};

// The messages the user has not seen and that tag nobody, in the server's order.
QList<qint64> unreadMessageIds(const QList<Message> &messages, qint64 userId);

} // namespace tarvik
