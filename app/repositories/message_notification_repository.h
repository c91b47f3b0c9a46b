#pragma once

// The notification inbox and the unread conversations per channel.

#include "models/messaging/message.h"

#include <QCoro/QCoroTask>

#include <QList>

namespace tarvik {

class ApiClient;

// The unread conversation ids of one channel, in answer order.
struct ChannelUnread
{
    qint64 channel = 0;
    QList<qint64> conversationIds;

    friend bool operator==(const ChannelUnread &, const ChannelUnread &) = default;
};

class MessageNotificationRepository
{
public:
    explicit MessageNotificationRepository(ApiClient &api) : m_api(api) { }
    // A success other than 200 fails with a BareFailure.
    QCoro::Task<QList<MessageNotification>> getMessageNotification();
    // One entry per channel, in the order the channels first appear; empty when nothing is
    // unread. A success other than 200 fails with a BareFailure.
    QCoro::Task<QList<ChannelUnread>> getMessagesUnread();
    // True only for status 200.
    QCoro::Task<bool> markAsReadByChannel(qint64 channelId);

private:
    ApiClient &m_api;
};

} // namespace tarvik
