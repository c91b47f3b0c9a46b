/*
 * Checks the chat, message, notification, message collation and Mercure repositories against a
 * fake server. Small builders assemble JSON answers from a few varying values, and helpers reduce
 * the returned lists to ids or flags that can be compared in one line. Each test passes a table to
 * runCases, where a row gives the route, the answer, a lambda with the call and its checks, and
 * the expected request. Besides the plain mappings, the rows pin down the grouping and marking
 * done on the client and the way each operation treats a success status other than 200.
 */
#include "repositories/chat_repository.h"
#include "repositories/mercure_repository.h"
#include "repositories/message_collation_repository.h"
#include "repositories/message_notification_repository.h"
#include "repositories/message_repository.h"

#include "core/json_reader.h"
#include "server_request_cases.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The user built into the chat entries and the inbox answer. The message builder doesn't use it
// and takes its sender id as a parameter.
const QByteArray kUser = R"({"id":7,"nom":"Doe","prenom":"Ann"})";

// The time is inserted as given, without any check, so tests can also pass text that is no date,
// such as "never".
QByteArray chat(int id, const char *createdTime)
{
    return QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"createdTime":")" + createdTime
            + R"(","utilisateur":)" + kUser + R"(,"isSender":false})";
}

// A conversation message sent by `senderId`; `isOwner` is what the server claims.
QByteArray message(int id, int senderId, bool isOwner = false)
{
    // Everything sits inside a conversation object, the part that a message cannot be read
    // without. The sender's id and the isOwner claim are set separately so that they can
    // contradict each other.
    return QByteArray(R"({"conversation":{"id":)") + QByteArray::number(id) + R"(,"sender":{"id":)"
            + QByteArray::number(senderId)
            + R"(,"nom":"N","prenom":"P"},"content":"hi","createdAt":"2026-01-05T10:00:00",)"
            + R"("updatedAt":"2026-01-05T10:00:00","usersSeen":[],"isOwner":)"
            + (isOwner ? "true" : "false") + "}}";
}

// The notification's own id is 1 in each one, since the grouping under test works with the channel
// and the conversation id.
QByteArray unread(int channel, int conversationId)
{
    return QByteArray(R"({"id":1,"channel":)") + QByteArray::number(channel)
            + R"(,"conversation":{"id":)" + QByteArray::number(conversationId) + "}}";
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// content.
QList<qint64> ids(const QList<Chat> &chats)
{
    QList<qint64> out;
    for (const Chat &c : chats)
        out.append(c.id);
    return out;
}

// Gives one flag per entry in the same order as ids(), so the two lists can be read side by side.
QList<bool> separators(const QList<Chat> &chats)
{
    QList<bool> out;
    for (const Chat &c : chats)
        out.append(c.separator);
    return out;
}

// Leaves out messages that are not the user's own. A wrong flag in either direction therefore
// changes the list, by a missing id or by an extra one.
QList<qint64> owned(const QList<Message> &messages)
{
    QList<qint64> out;
    for (const Message &m : messages) {
        if (m.messageItem.isOwner)
            out.append(m.messageItem.id);
    }
    return out;
}

using MessagingRepositoriesTest = ServerTest;

// Covers fetching, grouping, creating and uploading chat entries. Created and uploaded entries are
// both read from the content key of the answer.
TEST_F(MessagingRepositoriesTest, ChatRepository)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    {
        // The block ends before the table is run, which closes the file and flushes the three
        // bytes the upload row expects.
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    }

    runCases({
            {"chats by id", "POST", "/api/v3/chat/get",
             jsonAnswer("[" + chat(1, "2026-01-05 10:00") + "]"),
             [this] {
                 // Two ids are asked for but one chat is answered, so the result follows the
                 // answer and nothing is filled in for the missing one.
                 ValueMap body{{"chatIds", ValueList{1, 2}}};
                 EXPECT_EQ(ids(runSync(ChatRepository(client).getChats(body))), QList<qint64>{1});
             },
             "/api/v3/chat/get", R"({"chatIds":[1,2]})"},
            {"entries grouped by day in order of first appearance, first of each marked", "POST",
             "/api/v3/chat/get_messages",
             jsonAnswer("[" + chat(1, "2026-01-05 10:00") + "," + chat(2, "2026-01-04 09:00") + ","
                        + chat(3, "2026-01-05 11:00") + "," + chat(4, "not a date") + ","
                        + chat(5, "2026-01-04 18:00") + "," + chat(6, "2026-01-05 12:00") + ","
                        + chat(7, "never") + "]"),
             [this] {
                 const QList<Chat> entries = runSync(ChatRepository(client).getChatMessages(
                         {{"processId", 5}, {"workflowId", 9}}));
                 // Entries 1, 3 and 6 share the first day seen, then 2 and 5 share the earlier
                 // date, which appeared second. Entries 4 and 7 have unreadable times and form one
                 // last group. The days are thus not sorted by date, and the order inside a group
                 // is that of the answer.
                 EXPECT_EQ(ids(entries), (QList<qint64>{1, 3, 6, 2, 5, 4, 7}));
                 // True falls at positions 0, 3 and 5, which are entries 1, 2 and 4, the first of
                 // each group. The entries with unreadable times get a mark like any other day.
                 EXPECT_EQ(separators(entries),
                           (QList<bool>{true, false, false, true, false, true, false}));
             },
             "/api/v3/chat/get_messages", R"({"processId":5,"workflowId":9})"},
            {"new entry", "POST", "/api/v3/chat/create",
             jsonAnswer(R"({"content":)" + chat(8, "2026-01-05 10:00") + "}"),
             [this] {
                 const Chat created = runSync(ChatRepository(client).createChat(
                         {{"processId", 5}, {"workflowId", 9}, {"message", "hello"}}));
                 // The id 8 is found inside content; the top level of the answer has no id.
                 EXPECT_EQ(created.id, 8);
             },
             "/api/v3/chat/create", R"({"processId":5,"workflowId":9,"message":"hello"})"},
            {"picture upload", "POST", "/api/v3/chat/upload",
             jsonAnswer(R"({"content":)" + chat(9, "2026-01-05 10:00") + "}"),
             [&] {
                 EXPECT_EQ(runSync(ChatRepository(client).uploadImage(photo, 5)).id, 9);
                 // The row gives no expected body, so the form is checked here: the process id as
                 // plain text first, then the file.
                 const QList<RecordedPart> parts = server.lastRequest().parts;
                 ASSERT_EQ(parts.size(), 2);
                 EXPECT_EQ(parts[0].name, "processId");
                 EXPECT_EQ(parts[0].data, "5");
                 // An empty file name is what tells a plain field from a file part.
                 EXPECT_TRUE(parts[0].fileName.isEmpty());
                 EXPECT_EQ(parts[1].name, "file");
                 EXPECT_EQ(parts[1].fileName, "photo.png");
                 EXPECT_EQ(parts[1].contentType, "image/png");
                 EXPECT_EQ(parts[1].data, "png");
             },
             "/api/v3/chat/upload"},
            {"an entry needs its content", "POST", "/api/v3/chat/create", jsonAnswer("{}"),
             [this] {
                 // A successful status is not enough: an answer without content raises
                 // AnswerShapeError instead of returning an empty Chat.
                 EXPECT_THROW(runSync(ChatRepository(client).createChat({})), AnswerShapeError);
             },
             "/api/v3/chat/create"},
    });
}

// Covers the conversation calls, which differ in how they take a success other than 200: reading
// gives an empty list, creating gives no message and the read mark throws.
TEST_F(MessagingRepositoriesTest, MessageRepository)
{
    runCases({
            {"owner flag from the sender, whatever the server claimed", "GET",
             "/api/v2/conversation",
             jsonAnswer("[" + message(1, 7) + "," + message(2, 8, true) + "," + message(3, 7)
                        + "]"),
             [this] {
                 // Here 5 is the process and 7 the current user. The user id stays on the client,
                 // as the expected query holds processId alone, and is compared with each sender.
                 const QList<Message> messages
                         = runSync(MessageRepository(client).getMessageByProcess(5, 7));
                 ASSERT_EQ(messages.size(), 3);
                 // Messages 1 and 3 come from user 7 although the server says false, and message 2
                 // comes from user 8 although it says true. Both claims are overridden.
                 EXPECT_EQ(owned(messages), (QList<qint64>{1, 3}));
             },
             "/api/v2/conversation?processId=5"},
            {"a success other than 200 gives no messages", "GET", "/api/v2/conversation",
             FakeAnswer::empty(204),
             [this] {
                 // An empty list can therefore mean a 204 as well as a process without messages;
                 // the caller can't tell them apart.
                 EXPECT_TRUE(
                         runSync(MessageRepository(client).getMessageByProcess(5, 7)).isEmpty());
             },
             "/api/v2/conversation?processId=5"},
            {"a message without its conversation fails", "GET", "/api/v2/conversation",
             jsonAnswer(R"([{"attachments":[]}])"),
             [this] {
                 // One message without a conversation makes the whole call fail; it is not
                 // skipped.
                 EXPECT_THROW(runSync(MessageRepository(client).getMessageByProcess(5, 7)),
                              JsonTypeError);
             },
             "/api/v2/conversation?processId=5"},
            {"new message", "POST", "/api/v2/conversation",
             jsonAnswer(R"({"content":)" + message(4, 7) + "}"),
             [this] {
                 // The keys are sent as the caller wrote them, in the same order, including the
                 // empty lists and the false flag.
                 const std::optional<Message> created = runSync(
                         MessageRepository(client).createMessage({{"process_id", 5},
                                                                  {"content", "hi"},
                                                                  {"taggedUsers", ValueList()},
                                                                  {"attachments", ValueList()},
                                                                  {"allUsers", false}}));
                 // The result is an optional because a success status can still yield no message.
                 // The fatal assertion keeps the next line from reading an empty one.
                 ASSERT_TRUE(created);
                 EXPECT_EQ(created->messageItem.id, 4);
             },
             "/api/v2/conversation",
             R"({"process_id":5,"content":"hi","taggedUsers":[],"attachments":[],"allUsers":false})"},
            {"a new message answered with 201 gives none", "POST", "/api/v2/conversation",
             jsonAnswer(R"({"content":)" + message(4, 7) + "}", 201),
             [this] { EXPECT_FALSE(runSync(MessageRepository(client).createMessage({}))); },
             "/api/v2/conversation"},
            {"read mark", "PUT", "/api/v2/conversation/seen", jsonAnswer("{}"),
             [this] {
                 runSync(MessageRepository(client).seenMessages({{"processId", 5}}));
             },
             "/api/v2/conversation/seen", R"({"processId":5})"},
            {"a read mark answered with 204 fails", "PUT", "/api/v2/conversation/seen",
             FakeAnswer::empty(204),
             [this] {
                 // The read mark has no result that could carry a failure, so anything but the
                 // expected status has to surface as an exception.
                 EXPECT_THROW(runSync(MessageRepository(client).seenMessages({})), BareFailure);
             },
             "/api/v2/conversation/seen"},
    });
}

// Covers the inbox, the unread summary and the read mark, which all use the same path and differ
// by method and query.
TEST_F(MessagingRepositoriesTest, MessageNotificationRepository)
{
    using Unread = QList<ChannelUnread>;
    runCases({
            {"inbox", "GET", "/api/notifications",
             jsonAnswer(R"([{"id":1,"channel":5,"user":)" + kUser
                        + R"(,"createdAt":"2026-01-05T10:00:00","name":"Chat"}])"),
             [this] {
                 const auto inbox
                         = runSync(MessageNotificationRepository(client).getMessageNotification());
                 // The size check is fatal because the next line indexes the first element.
                 ASSERT_EQ(inbox.size(), 1);
                 EXPECT_EQ(inbox[0].channel, 5);
             },
             "/api/notifications"},
            {"an inbox answered with 204 fails", "GET", "/api/notifications",
             FakeAnswer::empty(204),
             [this] {
                 // Unlike the conversation list, a 204 is not read as an empty inbox here but
                 // raises BareFailure.
                 EXPECT_THROW(
                         runSync(MessageNotificationRepository(client).getMessageNotification()),
                         BareFailure);
             },
             "/api/notifications"},
            {"unread conversations grouped by channel in order of first appearance", "GET",
             "/api/notifications",
             jsonAnswer("[" + unread(5, 10) + "," + unread(6, 20) + "," + unread(5, 11) + "]"),
             [this] {
                 // The three notifications carry channels 5, 6 and 5. Channel 5 was seen first, so
                 // it leads and collects conversations 10 and 11, while 6 follows with 20.
                 EXPECT_EQ(runSync(MessageNotificationRepository(client).getMessagesUnread()),
                           (Unread{{5, {10, 11}}, {6, {20}}}));
             },
             "/api/notifications?unread=true"},
            {"nothing unread", "GET", "/api/notifications", jsonAnswer("[]"),
             [this] {
                 // Having nothing unread is a normal result and needs a 200 with an empty list;
                 // the next row shows that a 204 is an error instead.
                 EXPECT_TRUE(runSync(MessageNotificationRepository(client).getMessagesUnread())
                                     .isEmpty());
             },
             "/api/notifications?unread=true"},
            {"unread answered with 204 fails", "GET", "/api/notifications", FakeAnswer::empty(204),
             [this] {
                 EXPECT_THROW(runSync(MessageNotificationRepository(client).getMessagesUnread()),
                              BareFailure);
             },
             "/api/notifications?unread=true"},
            {"an unread notification needs an integer channel", "GET", "/api/notifications",
             jsonAnswer(R"([{"channel":"5","conversation":{"id":10}}])"),
             [this] {
                 // The text "5" is not converted to the number 5, so a wrongly typed channel stops
                 // the whole summary.
                 EXPECT_THROW(runSync(MessageNotificationRepository(client).getMessagesUnread()),
                              JsonTypeError);
             },
             "/api/notifications?unread=true"},
            {"channel read", "PUT", "/api/notifications", jsonAnswer("{}"),
             [this] {
                 // The channel goes into the query, while the body carries the new state, unread
                 // set to false.
                 EXPECT_TRUE(runSync(MessageNotificationRepository(client).markAsReadByChannel(5)));
             },
             "/api/notifications?channel=5", R"({"unread":false})"},
            {"channel read answered with 204 is false", "PUT", "/api/notifications",
             FakeAnswer::empty(204),
             [this] {
                 // Here a 204 is reported through the return value, in contrast to the two reads
                 // above, which throw. Callers have to check the result.
                 EXPECT_FALSE(
                         runSync(MessageNotificationRepository(client).markAsReadByChannel(5)));
             },
             "/api/notifications?channel=5"},
    });
}

// Covers listing, creating and saving collation messages, plus the data of the signed-in user and
// the profiles. Create and save share one result type, in which msg is required and duplicate is
// optional.
TEST_F(MessagingRepositoriesTest, MessageCollationRepository)
{
    runCases({
            {"messages under data, asked without a body", "POST",
             "/api/message_collationne/search_by_paging",
             jsonAnswer(R"({"data":[{"id":3,"message":"m"},{"id":4}]})"),
             [&] {
                 // The list is taken from the data key of the answer, not from its top level.
                 const auto messages
                         = runSync(MessageCollationRepository(client).fetchMessageCollation());
                 ASSERT_EQ(messages.size(), 2);
                 EXPECT_EQ(messages[0].message, "m");
                 // The row states no expected body, so the absence of one is asserted here
                 // explicitly.
                 EXPECT_TRUE(server.lastRequest().body.isEmpty());
             },
             "/api/message_collationne/search_by_paging"},
            {"created without duplicate", "POST", "/api/message_collationne/create",
             jsonAnswer(R"({"msg":{"id":4}})"),
             [this] {
                 const SavedMessageCollation saved
                         = runSync(MessageCollationRepository(client).createMessageCollation(
                                 {{"message", "x"}}));
                 // The answer has no duplicate key at all, which reads as an empty optional and
                 // not as an error.
                 EXPECT_FALSE(saved.duplicate);
                 EXPECT_EQ(saved.msg.id, 4);
             },
             "/api/message_collationne/create", R"({"message":"x"})"},
            {"saved with a duplicate", "POST", "/api/message_collationne/save",
             jsonAnswer(R"({"duplicate":{"id":2},"msg":{"id":4}})"),
             [this] {
                 // When the server reports a duplicate, both messages are returned and must not be
                 // swapped: 2 is the duplicate, 4 the saved one.
                 const SavedMessageCollation saved = runSync(
                         MessageCollationRepository(client).saveMessageCollation({{"id", 4}}));
                 ASSERT_TRUE(saved.duplicate);
                 EXPECT_EQ(saved.duplicate->id, 2);
                 EXPECT_EQ(saved.msg.id, 4);
             },
             "/api/message_collationne/save", R"({"id":4})"},
            {"a save without msg fails", "POST", "/api/message_collationne/save",
             jsonAnswer(R"({"duplicate":null})"),
             [this] {
                 // The answer holds a null duplicate and no msg, so the required part is missing
                 // and no result can be built.
                 EXPECT_THROW(runSync(MessageCollationRepository(client).saveMessageCollation({})),
                              JsonTypeError);
             },
             "/api/message_collationne/save"},
            {"collation data of the signed-in user", "GET",
             "/api/utilisateur/get_connected_user/messsage_collationne",
             jsonAnswer(R"({"numero":12})"),
             [this] {
                 // The answer is returned as a plain map, so the number stays available under the
                 // server's own key.
                 EXPECT_EQ(runSync(MessageCollationRepository(client).getMessageCollationInfo()),
                           (ValueMap{{"numero", 12}}));
             },
             "/api/utilisateur/get_connected_user/messsage_collationne"},
            {"profiles", "GET", "/api/message_profil/get",
             jsonAnswer(R"([{"id":1,"libelle":"Agent"},{"id":2,"libelle":"Correspondant"}])"),
             [this] {
                 // Compares whole profiles, so the id, the label and the order of the list are all
                 // covered.
                 EXPECT_EQ(runSync(MessageCollationRepository(client).fetchMessageProfil()),
                           (QList<MessageProfil>{{1, "Agent"}, {2, "Correspondant"}}));
             },
             "/api/message_profil/get"},
    });
}

// The start time is optional. Leaving it out has to drop the query altogether, not send an empty
// lastUpdated.
TEST_F(MessagingRepositoriesTest, MercureRepository)
{
    runCases({
            {"replay without a time has no query", "GET", "/api/mercure/dispatch",
             jsonAnswer(R"({"ok":true})"),
             [this] {
                 // The body is handed back as a Value without being mapped to a type.
                 EXPECT_EQ(runSync(MercureRepository(client).startMercure()),
                           Value(ValueMap{{"ok", true}}));
             },
             "/api/mercure/dispatch"},
            {"replay since a time in milliseconds", "GET", "/api/mercure/dispatch",
             FakeAnswer::empty(200),
             [this] {
                 // The time is far beyond the range of 32 bits, so it has to pass through as a
                 // 64-bit integer and be written in full digits, with the closing 123 milliseconds
                 // kept. The empty 200 answer yields a null Value instead of an error.
                 EXPECT_TRUE(
                         runSync(MercureRepository(client).startMercure(1767607200123)).isNull());
             },
             "/api/mercure/dispatch?lastUpdated=1767607200123"},
    });
}

} // namespace
