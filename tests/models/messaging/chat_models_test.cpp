/*
 * Checks chat messages, conversation messages, channels and notifications as they are read from
 * JSON, and the stored form of a chat. Chat::fromJson derives a colour, a day and a time from the
 * answer, and the tests fix what happens when the source of these is missing or unreadable. The
 * codec is built inside the record test, which has to register the adapters before it encodes
 * anything. The conversation tests start from one complete item and remove or replace a key at a
 * time.
 */
#include "core/json_reader.h"
#include "models/equipment/asset_model_adapters.h"
#include "models/messaging/chat.h"
#include "models/messaging/message.h"
#include "models/people/people_model_adapters.h"
#include "models/people/people_test_helpers.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// extra is placed straight before the closing brace, so a non-empty one must begin with its own
// comma.
ValueMap chatJson(const char *extra = "")
{
    const QByteArray text = QByteArray(R"({"id": 1, "commentaire": "Bonjour", "processId": 4,
        "processModeleId": 8, "isSender": false, "createdTime": "2024-03-05T14:07:00Z",
        "utilisateur": {"id": 2, "nom": "N", "prenom": "P"})")
            + extra + "}";
    return jsonObject(text.constData());
}

TEST(ChatJson, ComputedFieldsAndTheServerForm)
{
    const Chat c = Chat::fromJson(chatJson());
    // The user in this answer has no colour, so a fixed one is used. The second chat below shows
    // that the user's own colour wins.
    EXPECT_EQ(c.color, QStringLiteral("#046197"));
    EXPECT_FALSE(c.separator);
    EXPECT_FALSE(c.seen);
    // Read from processModeleId, not from processId, which is 4 here.
    EXPECT_EQ(c.workflowId, 8);
    EXPECT_EQ(c.createdAt, QStringLiteral("2024-03-05T14:07:00Z"));
    EXPECT_EQ(c.date, QStringLiteral("05/03/24"));
    EXPECT_EQ(c.time, QStringLiteral("14:07"));
    EXPECT_EQ(c.images, std::nullopt);
    // The form sent back is smaller than the one received, and the text read from commentaire is
    // written as message.
    EXPECT_EQ(c.toJson(), (ValueMap{{"id", 1}, {"message", "Bonjour"}, {"processId", 4}}));

    const Chat coloured
            = Chat::fromJson(jsonObject(R"({"id": 1, "isSender": true, "createdTime": "x",
        "assets": [], "utilisateur": {"id": 2, "nom": "N", "prenom": "P", "color": "#ff0000"}})"));
    EXPECT_EQ(coloured.color, QStringLiteral("#ff0000"));
    // An empty assets list gives an empty list, while the missing key above gives nullopt.
    EXPECT_EQ(coloured.images, QList<Picture>());
    // A time that does not parse keeps its text and gives neither day nor time.
    EXPECT_EQ(coloured.createdAt, QStringLiteral("x"));
    EXPECT_EQ(coloured.date, std::nullopt);
    EXPECT_EQ(coloured.time, std::nullopt);
    EXPECT_EQ(coloured.dayLabel(), std::nullopt);
}

TEST(ChatJson, DayLabelIsComputedWhenShown)
{
    // dayLabel takes the present moment as an argument, so the result does not depend on when the
    // test runs. The same chat must get another label a week later, which is why the label cannot
    // be stored with it.
    const Chat c = Chat::fromJson(chatJson());
    const QDateTime sameDay(QDate(2024, 3, 5), QTime(18, 0), Qt::UTC);
    const QDateTime weekLater(QDate(2024, 3, 12), QTime(18, 0), Qt::UTC);
    EXPECT_EQ(c.dayLabel(PreciseDateTime{sameDay, 0}), getDateTime(c.createdAt, {sameDay, 0}));
    EXPECT_NE(c.dayLabel(PreciseDateTime{sameDay, 0}), c.dayLabel(PreciseDateTime{weekLater, 0}));
}

TEST(ChatJson, MalformedAnswersFail)
{
    // createdTime may be unreadable, as seen above, but it may not be missing. The same goes for
    // the user and isSender. A count given as the text "2" is refused too.
    ValueMap noUser = chatJson();
    noUser.remove("utilisateur");
    ValueMap noTime = chatJson();
    noTime.remove("createdTime");
    ValueMap noSender = chatJson();
    noSender.remove("isSender");
    for (const ValueMap &m : {noUser, noTime, noSender, chatJson(R"(, "assets": [1])"),
                              chatJson(R"(, "assets": {})"), chatJson(R"(, "count": "2")")})
        EXPECT_THROW(Chat::fromJson(m), JsonTypeError);
}

TEST(ChatModel, EqualityAndCopy)
{
    const Chat c = Chat::fromJson(chatJson());
    // Colour and separator do not take part in equality, but seen does.
    EXPECT_EQ(c.copyWith({.color = "#000", .separator = true}), c);
    EXPECT_NE(c.copyWith({.seen = true}), c);
    // Zero is a value like others here, so count becomes 0 and is not taken for "unchanged".
    const Chat read = c.copyWith({.name = "N P", .isSender = true, .count = 0, .seen = true});
    EXPECT_EQ(read.name, QStringLiteral("N P"));
    EXPECT_TRUE(read.isSender && read.seen);
    EXPECT_EQ(read.count, 0);
    EXPECT_EQ(read.message, c.message);
}

TEST(ChatRecords, RoundTripWithUserAndPictures)
{
    // The chat contains a user and pictures, and writing them needs the adapters for both groups.
    // They must be registered before the first round trip.
    TypeCodec codec;
    registerAssetModelAdapters(codec);
    registerPeopleModelAdapters(codec);
    const Chat c = Chat::fromJson(chatJson(R"(, "assets": [{"id": 5, "nom": "a.png",
        "pathname": "/img/a.png"}], "count": 3)"))
                           .copyWith({.separator = true});
    const Chat back = roundTrip(codec, c);
    EXPECT_EQ(back, c);
    // Compared by themselves because equality skips both fields, so a record that lost them would
    // still pass the check above.
    EXPECT_EQ(back.color, c.color);
    EXPECT_TRUE(back.separator);

    int count = 0;
    const QList<int> indexes = writtenIndexes(codec, encode(codec, Value::fromRecord(c)), &count);
    EXPECT_EQ(count, 15);
    EXPECT_EQ(indexes.size(), 15);
    // Each pass leaves out one of the four mandatory fields and writes the rest by hand. For 7 the
    // record holds 0, 13 and 14 and announces three fields.
    for (int required : {0, 7, 13, 14}) {
        QList<std::pair<int, Value>> fields{{0, 1}, {7, false}, {13, false}, {14, false}};
        fields.removeIf([&](const auto &f) { return f.first == required; });
        QByteArray bytes;
        BinaryWriter out(bytes);
        out.u8(32 + ChatAdapter::kTypeId);
        // Taken after the removal, so the announced count matches the fields that follow and the
        // failure comes from the missing one.
        out.u8(quint8(fields.size()));
        for (const auto &[i, v] : fields) {
            out.u8(quint8(i));
            codec.writeValue(out, v);
        }
        EXPECT_THROW(decode(codec, bytes), StoreDecodeError) << required;
    }
}

// A complete conversation item. Its times carry no offset, and their day and clock time are shown
// as written.
const char *kItem = R"({"id": 3, "content": "Salut", "createdAt": "2024-03-05T14:07:00",
    "updatedAt": "2024-03-05T14:08:00", "usersSeen": [],
    "sender": {"id": 2, "nom": "N", "prenom": "P"}})";

TEST(ConversationJson, MessageItemDatesAndDefaults)
{
    const MessageItem item = MessageItem::fromJson(jsonObject(kItem));
    EXPECT_FALSE(item.isOwner);
    EXPECT_TRUE(item.usersSeen.isEmpty());
    EXPECT_EQ(item.date, QStringLiteral("05/03/24"));
    EXPECT_EQ(item.time, QStringLiteral("14:07"));
    EXPECT_EQ(item.channel, std::nullopt);
    // The first two arguments set isOwner and separator; the content is carried over.
    const MessageItem shown = item.copyWith(true, true, false);
    EXPECT_TRUE(shown.isOwner && shown.separator);
    EXPECT_EQ(shown.content, item.content);

    ValueMap bad = jsonObject(kItem);
    // Stricter than Chat: a creation time that cannot be parsed fails the item instead of leaving
    // day and time empty.
    bad.insert("createdAt", "yesterday");
    EXPECT_THROW(MessageItem::fromJson(bad), JsonTypeError);
    bad = jsonObject(kItem);
    // The ids are checked while reading, so one text among the numbers is enough to fail.
    bad.insert("usersSeen", ValueList{1, "2"});
    EXPECT_THROW(MessageItem::fromJson(bad), JsonTypeError);
    for (const char *key : {"id", "sender", "content", "createdAt", "updatedAt", "usersSeen"}) {
        // Starts from the full item in each pass, so exactly one key is missing.
        ValueMap missing = jsonObject(kItem);
        missing.remove(key);
        EXPECT_THROW(MessageItem::fromJson(missing), JsonTypeError) << key;
    }
}

TEST(ConversationJson, MessagesChannelsAndNotifications)
{
    // The item sits under conversation. Users and attachments may be missing and then give empty
    // lists.
    ValueMap message{{"conversation", jsonObject(kItem)}};
    const Message m = Message::fromJson(message);
    EXPECT_TRUE(m.taggedUsers.isEmpty() && m.attachments.isEmpty());

    // Each entry wraps its user in a taggedUser object, and reading unwraps it.
    message.insert("taggedUsers",
                   parseJson(R"([{"taggedUser": {"id": 7, "nom": "A", "prenom": "B"}}])"));
    message.insert("attachments", parseJson(R"([{"id": 1, "conversationId": 3, "type": "image",
        "createdAt": "c", "updatedAt": "u", "attachment": {"id": 9, "nom": "f.png"}}])"));
    const Message full = Message::fromJson(message);
    ASSERT_EQ(full.taggedUsers.size(), 1);
    EXPECT_EQ(full.taggedUsers.first().id, 7);
    ASSERT_EQ(full.attachments.size(), 1);
    EXPECT_EQ(full.attachments.first().attachment.id, 9);
    // An empty list given to copyWith replaces the tagged users, while the attachments that are
    // not passed stay.
    const Message retagged = full.copyWith(full.messageItem.copyWith(true), QList<User>());
    EXPECT_TRUE(retagged.taggedUsers.isEmpty());
    EXPECT_EQ(retagged.attachments, full.attachments);
    EXPECT_THROW(Message::fromJson(ValueMap()), JsonTypeError);
    // Replaces the valid list from above. An entry without taggedUser is an error and is not
    // skipped.
    message.insert("taggedUsers", parseJson(R"([{"user": {}}])"));
    EXPECT_THROW(Message::fromJson(message), JsonTypeError);

    const Channel ch = Channel::fromJson(jsonObject(R"({"id": 1, "name": "Général",
        "process": {"id": 4}, "createdAt": "c", "updatedAt": "u"})"));
    // Taken from the id of the nested process.
    EXPECT_EQ(ch.processId, 4);
    EXPECT_THROW(Channel::fromJson(jsonObject(R"({"id": 1, "createdAt": "c", "updatedAt": "u"})")),
                 JsonTypeError);

    const MessageNotification n
            = MessageNotification::fromJson(jsonObject(R"({"id": 1, "channel": 2,
        "name": "Général", "createdAt": "c", "user": {"id": 2, "nom": "N", "prenom": "P"}})"));
    // Without an actor the full name is empty. The second notification takes it from the actor,
    // not from the user.
    EXPECT_EQ(n.fullName, QString());
    EXPECT_EQ(n.conversation, std::nullopt);
    const MessageNotification withActor = MessageNotification::fromJson(jsonObject(R"({"id": 1,
        "channel": 2, "name": "G", "createdAt": "c", "actor": {"fullName": "N P"},
        "user": {"id": 2, "nom": "N", "prenom": "P"}})"));
    EXPECT_EQ(withActor.fullName, QStringLiteral("N P"));
    // Only name is missing compared with the first notification, so this shows that it is
    // mandatory.
    EXPECT_THROW(
            MessageNotification::fromJson(jsonObject(R"({"id": 1, "channel": 2, "createdAt": "c",
        "user": {"id": 2, "nom": "N", "prenom": "P"}})")),
            JsonTypeError);
}

} // namespace
