/*
 * Sends the chat requests and turns their answers into Chat values. Each method moves its input
 * into a POST, awaits the response and passes its data to readChats for a list or to contentChat
 * for a single entry. Only getChatMessages goes further, reordering the list through groupByDay.
 * Nothing is kept between calls, so they need no set order, but the client must outlive a request
 * still running.
 */
#include "repositories/chat_repository.h"

#include "config/api_client.h"
#include "repositories/answer_shapes.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tarvik {

namespace {

QList<Chat> readChats(const Value &body)
{
    return answer::readList<Chat>(body, &Chat::fromJson);
}

Chat contentChat(const Value &body)
{
    return Chat::fromJson(answer::object(answer::wrapped(body, QStringLiteral("content"))));
}

QList<Chat> groupByDay(const QList<Chat> &entries)
{
    // Entries without a day form one group of their own, like any day.
    QList<std::pair<std::optional<QString>, QList<Chat>>> groups;
    for (const Chat &entry : entries) {
        // Searches all groups, not just the last, so days that are not adjacent still merge:
        // entries dated A, B, A come out as A, A, B with separators true, false, true.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto &g) { return g.first == entry.date; });
        if (group == groups.end()) {
            groups.append({entry.date, {entry.copyWith({.separator = true})}});
        } else {
            // Set to false explicitly, so a separator mark the entry already carried cannot
            // survive inside a group.
            group->second.append(entry.copyWith({.separator = false}));
        }
    }
    QList<Chat> out;
    out.reserve(entries.size());
    // Entries keep their incoming order within a group; an empty input gives an empty list.
    for (const auto &group : std::as_const(groups))
        out.append(group.second);
    return out;
}

} // namespace

QCoro::Task<QList<Chat>> ChatRepository::getChats(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/v3/chat/get"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    co_return readChats(response.data);
}

QCoro::Task<QList<Chat>> ChatRepository::getChatMessages(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/v3/chat/get_messages"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    co_return groupByDay(readChats(response.data));
}

QCoro::Task<Chat> ChatRepository::createChat(ValueMap body)
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/v3/chat/create"), Value(std::move(body)));
    const ApiResponse response = co_await call;
    co_return contentChat(response.data);
}

QCoro::Task<Chat> ChatRepository::uploadImage(QString filePath, qint64 processId)
{
    MultipartForm form;
    form.addField(QStringLiteral("processId"), processId);
    // The client names the part after the path's last segment and types it by its extension.
    form.addFile({QStringLiteral("file"), std::move(filePath), QString(), QString()});
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/v3/chat/upload"), std::move(form));
    const ApiResponse response = co_await call;
    co_return contentChat(response.data);
}

} // namespace tarvik
