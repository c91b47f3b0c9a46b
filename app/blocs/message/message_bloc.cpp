/*
 * Answers one event by fetching the messages of a process and publishing the ids the user has not
 * read. The state goes to loading first, then to success or error; a failure leaves the earlier
 * ids and process id in place.
 */
#include "blocs/message/message_bloc.h"

#include "core/log.h"
#include "repositories/fichier_repository.h"
#include "repositories/message_repository.h"

namespace tarvik {

MessageBloc::MessageBloc(MessageRepository &messages, FichierRepository &files)
    : m_messages(messages), m_files(files)
{
    on(&MessageBloc::onSaveUnreadMessage);
}

// For user 7, an untagged message seen by 3 and 5 counts; one seen by 7 does not.
QList<qint64> unreadMessageIds(const QList<Message> &messages, qint64 userId)
{
    QList<qint64> out;
    for (const Message &m : messages) {
        // A message that tags people is theirs to answer: it never counts.
        if (m.taggedUsers.isEmpty() && !m.messageItem.usersSeen.contains(userId))
            out.append(m.messageItem.id);
    }
    return out;
}

QCoro::Task<void> MessageBloc::onSaveUnreadMessage(const MessageUnreadGetEvent &event)
{
    MessageState loading = state();
    loading.status = StatusEnum::loading;
    emitState(std::move(loading));
    QList<Message> messages;
    try {
        messages = co_await m_messages.getMessageByProcess(event.processId, event.userId);
    } catch (const std::exception &e) {
        qCWarning(lcData) << "Unread messages of process" << event.processId
                          << "not read:" << e.what();
        MessageState failed = state();
        failed.status = StatusEnum::error;
        emitState(std::move(failed));
        co_return;
    }
    // Read again after the wait, so that fields changed meanwhile are not overwritten by the older
    // copy.
    MessageState s = state();
    s.status = StatusEnum::success;
    s.idsUnread = unreadMessageIds(messages, event.userId);
    s.processId = event.processId;
    emitState(std::move(s));
}

} // namespace tarvik
