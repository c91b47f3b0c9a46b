#pragma once

// The conversation of a process: its messages, a new message and the read mark.

#include "core/value.h"
#include "models/messaging/message.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <optional>

namespace tarvik {

class ApiClient;

class MessageRepository
{
public:
    explicit MessageRepository(ApiClient &api) : m_api(api) { }
    // Each message is marked as owned when its sender is `userId`. A success other than 200
    // gives no messages.
    QCoro::Task<QList<Message>> getMessageByProcess(qint64 processId, qint64 userId);
    // `body`: {"process_id", "content", "taggedUsers", "attachments", "allUsers"}. None for a
    // success other than 200.
    QCoro::Task<std::optional<Message>> createMessage(ValueMap body);
    // `body`: {"processId"}. A success other than 200 fails with a BareFailure.
    QCoro::Task<void> seenMessages(ValueMap body);

private:
    ApiClient &m_api;
};

} // namespace tarvik
