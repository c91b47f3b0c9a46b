// The unread messages of a process: those the user has not seen and that tag nobody.

#include "blocs/message/message_bloc.h"
#include "core/async.h"
#include "repositories/fichier_repository.h"
#include "repositories/message_repository.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Both repositories come on top of the inherited server, client and store, and share that one
// client, so a single change of its base URL cuts off both.
class MessageBlocTest : public StoreAndServerSetup
{
public:
    MessageRepository messages{client};
    FichierRepository files{client};
};

// The seen and tagged parts are pasted in as raw JSON, so each must be a complete array such as
// "[5]". The id fills %1 first, then the two-argument arg() fills %2 and %3 in one pass.
QByteArray conversationItem(qint64 id, const char *seenBy, const char *tagged)
{
    return QStringLiteral(R"({"conversation": {"id": %1, "content": "Vanne 3 ?",
        "sender": {"id": 7, "nom": "Roy", "prenom": "Anne"},
        "createdAt": "2026-12-16T10:05:00+00:00", "updatedAt": "2026-12-16T10:05:00+00:00",
        "usersSeen": %2}, "taggedUsers": %3})")
            .arg(id)
            .arg(QLatin1String(seenBy), QLatin1String(tagged))
            .toUtf8();
}

} // namespace

TEST_F(MessageBlocTest, TheUnreadIdsAreTheMessagesNotSeenThatTagNobody)
{
    const QByteArray tagged = R"([{"taggedUser": {"id": 5, "nom": "Dumas", "prenom": "Léa"}}])";
    // The reader is user 5. Message 1 is seen by 5, 2 only by 7, 3 by nobody but it tags someone,
    // and 4 by nobody without a tag. That leaves 2 and 4.
    server.route("GET", "/api/v2/conversation",
                 FakeAnswer::json("[" + conversationItem(1, "[5]", "[]") + ","
                                  + conversationItem(2, "[7]", "[]") + ","
                                  + conversationItem(3, "[]", tagged) + ","
                                  + conversationItem(4, "[]", "[]") + "]"));
    MessageBloc bloc(messages, files);
    bloc.add(MessageUnreadGetEvent{9101, 5});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::success);
    EXPECT_EQ(bloc.state().idsUnread, (QList<qint64>{2, 4}));
    EXPECT_EQ(bloc.state().processId, 9101);
    // Asking for unread messages fills only the ids; the message list of the state stays empty.
    EXPECT_TRUE(bloc.state().messages.isEmpty());
    ASSERT_EQ(server.requestsTo("/api/v2/conversation").size(), 1);
    EXPECT_EQ(server.requestsTo("/api/v2/conversation").first().queryValues("processId"),
              QStringList{QStringLiteral("9101")});

    // Offline, or an answer that cannot be read: an error, the ids held stay.
    client.setBaseUrl(unreachableBaseUrl());
    // The same event as before, so an error that cleared the ids would show as a missing 2 and 4.
    bloc.add(MessageUnreadGetEvent{9101, 5});
    runSync(bloc.idle());
    EXPECT_EQ(bloc.state().status, StatusEnum::error);
    EXPECT_EQ(bloc.state().idsUnread, (QList<qint64>{2, 4}));
}
