#pragma once

// Recorded operational messages between an emitter and a receiver, the message profiles, and the
// signed-in user's collation data.

#include "core/value.h"
#include "models/messaging/message_collation.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <optional>

namespace tarvik {

class ApiClient;

// What the server answers to a created or saved message: the message as stored, and the
// earlier message it duplicates, if any.
struct SavedMessageCollation
{
    std::optional<MessageCollation> duplicate;
    MessageCollation msg;

    friend bool operator==(const SavedMessageCollation &, const SavedMessageCollation &) = default;
};

class MessageCollationRepository
{
public:
    explicit MessageCollationRepository(ApiClient &api) : m_api(api) { }
    QCoro::Task<QList<MessageCollation>> fetchMessageCollation();
    // Both fail when the answer has no "msg" object.
    QCoro::Task<SavedMessageCollation> createMessageCollation(ValueMap payload);
    QCoro::Task<SavedMessageCollation> saveMessageCollation(ValueMap payload);
    // The answer object; its "numero" is the emitter's next message number.
    QCoro::Task<ValueMap> getMessageCollationInfo();
    QCoro::Task<QList<MessageProfil>> fetchMessageProfil();

private:
    ApiClient &m_api;
};

} // namespace tarvik
