/*
 * Pins down how a message entry is read from JSON, compared, copied and stored as a record. The
 * JSON tests build entries with fromJson and check defaults, ignored keys and type errors. The
 * record test sends such an entry through a codec and back, then walks the written bytes to check
 * the field layout.
 */
#include "core/json_reader.h"
#include "models/messaging/message_collation.h"
#include "models/people/people_model_adapters.h"
#include "models/people/people_test_helpers.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

TEST(MessageCollationJson, EmptyObjectGivesTheDefaults)
{
    const MessageCollation m = MessageCollation::fromJson(ValueMap());
    for (qint64 v : {m.id, m.processId, m.processModeleId, m.sourceMessageId, m.numEmetteur,
                     m.numRecepteur, m.emetteurId, m.emetteurEntrepriseId, m.emetteurProfilId,
                     m.recepteurId, m.recepteurEntrepriseId, m.recepteurProfilId})
        EXPECT_EQ(v, -1);
    // The tracking id follows id when read from JSON, so a missing id makes it -1 rather than
    // none; in the next test id 42 makes it 42.
    EXPECT_EQ(m.trackId, -1);
    EXPECT_TRUE(m.message.isEmpty() && m.timeEmis.isEmpty() && m.emetteurEntrepriseName.isEmpty());
    EXPECT_EQ(m.recepteurEntrepriseName, QString());
    EXPECT_FALSE(m.isEmetteurRole || m.isValid || m.isDuplicate || m.isCreate
                 || m.isDuplicateValid);
    EXPECT_TRUE(m.emetteurServiceConfig.isNull() && m.recepteurServiceConfig.isNull());

    // The default entry differs only in the emitter flag and the tracking id.
    MessageCollation d = MessageCollation::defaultMessage();
    EXPECT_TRUE(d.isEmetteurRole);
    EXPECT_EQ(d.trackId, std::nullopt);
    // With these two fields aligned, equality shows that the other compared fields match as well.
    d.isEmetteurRole = false;
    d.trackId = -1;
    EXPECT_EQ(d, m);
}

TEST(MessageCollationJson, ServerValuesAndIgnoredLocalKeys)
{
    const MessageCollation m = MessageCollation::fromJson(jsonObject(R"({"id": 42, "message": "Go",
        "numEmetteur": 3, "isValid": true, "emetteurServiceConfig": {"a": [1]},
        "emetteurEntrepriseName": "X", "recepteurEntrepriseName": "Y", "isDuplicate": true,
        "isCreate": true, "isDuplicateValid": true, "emetteurEntrepriseSecretCode": "s"})"));
    EXPECT_EQ(m.id, 42);
    EXPECT_EQ(m.trackId, 42);
    EXPECT_EQ(m.message, "Go");
    EXPECT_EQ(m.numEmetteur, 3);
    EXPECT_TRUE(m.isValid);
    EXPECT_EQ(m.emetteurServiceConfig, Value(ValueMap{{"a", ValueList{1}}}));
    // The JSON sends X and Y for these names, yet reading leaves both empty. The three flags below
    // are also sent as true and stay false.
    EXPECT_EQ(m.emetteurEntrepriseName, "");
    EXPECT_EQ(m.recepteurEntrepriseName, "");
    EXPECT_FALSE(m.isDuplicate || m.isCreate || m.isDuplicateValid);

    // Nothing is converted: a quoted number, a number in place of a text, a quoted boolean and a
    // fractional id each throw.
    for (const char *text : {R"({"numEmetteur": "3"})", R"({"message": 5})",
                             R"({"isValid": "true"})", R"({"id": 1.5})"})
        EXPECT_THROW(MessageCollation::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(MessageCollationModel, EqualityAndCopy)
{
    const MessageCollation base = MessageCollation::defaultMessage();
    MessageCollation other = base;
    // Equality skips emetteurEntrepriseName but counts recepteurEntrepriseName, so the same change
    // leaves the entries equal here and makes them differ below.
    other.emetteurEntrepriseName = "Acme";
    EXPECT_EQ(other, base);
    other = base;
    other.recepteurEntrepriseName = "Acme";
    EXPECT_NE(other, base);

    // The base already holds -1 for recepteurId, so passing -1 changes nothing and the copy
    // differs by the 5 alone.
    const MessageCollation c = base.copyWith({.recepteurId = -1, .recepteurEntrepriseId = 5});
    MessageCollation expected = base;
    expected.recepteurEntrepriseId = 5;
    EXPECT_EQ(c, expected);
    EXPECT_EQ(c.copyWith({.trackId = 7}).trackId, 7);
    EXPECT_EQ(c.copyWith({.trackId = 7}).copyWith({}).trackId, 7);
}

TEST(MessageCollationRecords, RoundTripAndRequiredFields)
{
    TypeCodec codec;
    registerPeopleModelAdapters(codec);
    MessageCollation m = MessageCollation::fromJson(jsonObject(R"({"id": 42, "message": "Go",
        "recepteurServiceConfig": [1, "a"], "timeEmis": "10:00", "status": "sent"})"));
    m.emetteurEntrepriseName = "Acme"; // left out of equality, so compared on its own
    const MessageCollation back = roundTrip(codec, m);
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.emetteurEntrepriseName, "Acme");

    int count = 0;
    // The count byte and the walked list must agree on 36, running from index 0 to 35. Adding a
    // stored field changes these numbers.
    const QList<int> indexes = writtenIndexes(codec, encode(codec, Value::fromRecord(m)), &count);
    EXPECT_EQ(count, 36);
    EXPECT_EQ(indexes.size(), 36);
    EXPECT_EQ(indexes.first(), 0);
    EXPECT_EQ(indexes.last(), 35);

    const MessageProfil p{3, "Chef de quart"};
    EXPECT_EQ(roundTrip(codec, p), p);
    // Index 0 alone is not enough: the label at the next index is required too.
    EXPECT_THROW(decode(codec, handRecord(codec, MessageProfilAdapter::kTypeId, {{0, 3}})),
                 StoreDecodeError);
}

} // namespace
