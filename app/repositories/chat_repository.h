#pragma once

// The chat of a process: its entries (grouped by day for the conversation view), new entries and
// picture uploads, and chats looked up by id.

#include "core/value.h"
#include "models/messaging/chat.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

namespace tarvik {

class ApiClient;

class ChatRepository
{
public:
    explicit ChatRepository(ApiClient &api) : m_api(api) { }
    // `body`: {"chatIds"}.
    QCoro::Task<QList<Chat>> getChats(ValueMap body);
    // `body`: {"processId", "workflowId"}. The entries grouped by day, the groups in the order
    // their day first appears; the first entry of each group is marked as a day separator.
    QCoro::Task<QList<Chat>> getChatMessages(ValueMap body);
    // `body`: {"processId", "workflowId", "message"}.
    QCoro::Task<Chat> createChat(ValueMap body);
    QCoro::Task<Chat> uploadImage(QString filePath, qint64 processId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
