/*
 * Reads the notification inbox, groups unread conversations by channel and marks a channel as
 * read. Both reading methods throw a BareFailure on a success status other than 200, so an empty
 * list does mean that nothing was listed; marking reports the same case as false.
 */
#include "repositories/message_notification_repository.h"

#include "config/api_client.h"
#include "core/json_reader.h"
#include "repositories/answer_shapes.h"

#include <algorithm>

namespace tarvik {

QCoro::Task<QList<MessageNotification>> MessageNotificationRepository::getMessageNotification()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/notifications"));
    const ApiResponse response = co_await call;
    if (response.status != 200)
        throw BareFailure();
    co_return answer::readList<MessageNotification>(response.data, &MessageNotification::fromJson);
}

QCoro::Task<QList<ChannelUnread>> MessageNotificationRepository::getMessagesUnread()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/notifications?unread=true"));
    const ApiResponse response = co_await call;
    if (response.status != 200)
        throw BareFailure();
    QList<ChannelUnread> out;
    for (const Value &item : answer::list(response.data)) {
        const ValueMap &notification = answer::object(item);
        const qint64 channel = json::required<qint64>(notification, "channel");
        // The conversation is a nested object of which only the id is used. A notification lacking
        // it, or its channel, fails the whole call.
        const qint64 conversationId = json::required<qint64>(
                json::required<ValueMap>(notification, "conversation"), "id");
        // Searched afresh for each notification, since an append may move the entries and
        // invalidate earlier iterators.
        auto entry = std::find_if(out.begin(), out.end(),
                                  [&](const ChannelUnread &e) { return e.channel == channel; });
        // Channel and conversation pairs (4, 10), (7, 11), (4, 12) give channel 4 with 10 and 12,
        // then channel 7 with 11. A conversation notified twice is listed twice.
        if (entry == out.end())
            out.append(ChannelUnread{channel, {conversationId}});
        else
            entry->conversationIds.append(conversationId);
    }
    co_return out;
}

QCoro::Task<bool> MessageNotificationRepository::markAsReadByChannel(qint64 channelId)
{
    QCoro::Task<ApiResponse> call
            = m_api.put(QStringLiteral("/api/notifications?channel=") + QString::number(channelId),
                        Value(ValueMap{{"unread", false}}));
    const ApiResponse response = co_await call;
    // False covers other success statuses only; a failed request throws.
    co_return response.status == 200;
}

} // namespace tarvik
