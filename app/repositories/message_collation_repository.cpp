/*
 * Reads and stores recorded messages. Creating and saving differ only in their path, so both hand
 * over to one helper that posts the payload and splits the answer into the stored message and a
 * possible duplicate. The remaining methods fetch the messages, the profiles and the signed-in
 * user's data.
 */
#include "repositories/message_collation_repository.h"

#include "config/api_client.h"
#include "core/json_reader.h"
#include "repositories/answer_shapes.h"

#include <utility>

namespace tarvik {

namespace {

// Path and payload are taken by value so the coroutine owns them while suspended; the client is
// only referenced and must outlive the call.
QCoro::Task<SavedMessageCollation> save(ApiClient &api, QString path, ValueMap payload)
{
    QCoro::Task<ApiResponse> call = api.post(path, Value(std::move(payload)));
    const ApiResponse response = co_await call;
    const ValueMap &body = answer::object(response.data);
    SavedMessageCollation saved;
    // The duplicate is optional, whereas a missing "msg" fails the whole call, even if a duplicate
    // was sent.
    saved.duplicate = json::maybe<MessageCollation>(body, "duplicate");
    saved.msg = json::required<MessageCollation>(body, "msg");
    co_return saved;
}

MessageProfil readProfil(const ValueMap &json)
{
    return MessageProfil{json::required<qint64>(json, "id"),
                         json::required<QString>(json, "libelle")};
}

} // namespace

QCoro::Task<QList<MessageCollation>> MessageCollationRepository::fetchMessageCollation()
{
    QCoro::Task<ApiResponse> call
            = m_api.post(QStringLiteral("/api/message_collationne/search_by_paging"), Value());
    const ApiResponse response = co_await call;
    // The rows sit under "data", not at the top of the answer.
    co_return answer::readList<MessageCollation>(
            answer::wrapped(response.data, QStringLiteral("data")), &MessageCollation::fromJson);
}

QCoro::Task<SavedMessageCollation>
MessageCollationRepository::createMessageCollation(ValueMap payload)
{
    // Not a coroutine itself: it returns the task of save, which already owns the moved payload.
    return save(m_api, QStringLiteral("/api/message_collationne/create"), std::move(payload));
}

QCoro::Task<SavedMessageCollation>
MessageCollationRepository::saveMessageCollation(ValueMap payload)
{
    return save(m_api, QStringLiteral("/api/message_collationne/save"), std::move(payload));
}

QCoro::Task<ValueMap> MessageCollationRepository::getMessageCollationInfo()
{
    QCoro::Task<ApiResponse> call
            = m_api.get(QStringLiteral("/api/utilisateur/get_connected_user/messsage_collationne"));
    const ApiResponse response = co_await call;
    co_return answer::object(response.data);
}

QCoro::Task<QList<MessageProfil>> MessageCollationRepository::fetchMessageProfil()
{
    QCoro::Task<ApiResponse> call = m_api.get(QStringLiteral("/api/message_profil/get"));
    const ApiResponse response = co_await call;
    co_return answer::readList<MessageProfil>(response.data, &readProfil);
}

} // namespace tarvik
