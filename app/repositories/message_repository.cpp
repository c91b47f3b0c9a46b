/*
 * Reads a process's conversation, posts new messages and marks messages as seen. Each method
 * treats a success status other than 200 in its own way: no messages, no message, or a
 * BareFailure. Ownership is worked out here from the user id before the messages are parsed.
 */
#include "repositories/message_repository.h"

#include "config/api_client.h"
#include "core/json_reader.h"
#include "repositories/answer_shapes.h"

#include <utility>

namespace tarvik {

QCoro::Task<QList<Message>> MessageRepository::getMessageByProcess(qint64 processId, qint64 userId)
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/v2/conversation?processId=")
                                              + QString::number(processId));
    const ApiResponse response = co_await call;
    if (response.status != 200)
        co_return QList<Message>();
    // Wrapped once, so that the sender ids can be compared with it as generic values.
    const Value owner(userId);
    QList<Message> out;
    for (const Value &item : answer::list(response.data)) {
        // Message and conversation are copies, because the answer is constant and both get
        // changed.
        ValueMap message = answer::object(item);
        ValueMap conversation = json::required<ValueMap>(message, "conversation");
        // The mark must be in place before Message::fromJson runs, as nothing sets it afterwards.
        // With user 5, a sender id of 5 gives true and 8 gives false.
        conversation.insert("isOwner", conversation.value("sender")["id"] == owner);
        message.insert("conversation", std::move(conversation));
        out.append(Message::fromJson(message));
    }
    co_return out;
}

QCoro::Task<std::optional<Message>> MessageRepository::createMessage(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/v2/conversation"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    if (response.status != 200)
        co_return std::nullopt;
    // The stored message is nested under "content" in the answer.
    co_return Message::fromJson(
            answer::object(answer::wrapped(response.data, QStringLiteral("content"))));
}

QCoro::Task<void> MessageRepository::seenMessages(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.put(QStringLiteral("/api/v2/conversation/seen"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    // There is no result to return, so the exception is the only sign that the mark was not
    // confirmed.
    if (response.status != 200)
        throw BareFailure();
}

} // namespace tarvik
