/*
 * Checks how survey readings, their histories and their observations are read, shown, copied and
 * stored. The helper reading() adds a JSON fragment to a minimal survey, so each case states only
 * the keys it is about. Much of the work concerns the value: its source key and its conversion
 * both depend on the survey's type. The later tests cover what copying and storing drop, and lists
 * whose elements are checked only when they are used.
 */
#include "asset_test_support.h"

#include "core/time_of_day.h"

#include "models/activity/survey.h"
#include <QTimeZone>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// extra is a run of key and value pairs without a leading comma. The comma is added only when
// extra is not empty, since a dangling one would make the JSON invalid. extra must not be null
// because its first character is read.
Survey reading(const char *extra)
{
    const QByteArray json = QByteArray(R"({"object_propriete_id":1,"name":"T")")
            + (extra[0] ? QByteArray(",") + extra : QByteArray()) + "}";
    return Survey::fromJson(jsonObject(json.constData()), kServer);
}

} // namespace

TEST(Survey, MinimalReading)
{
    const Survey s = reading("");
    // A survey without a type gets -1, not 0. The lists are present but empty, so they can be
    // dereferenced without a test.
    EXPECT_EQ(s.type, -1);
    EXPECT_TRUE(s.value.isNull());
    EXPECT_EQ(s.precision, 0);
    EXPECT_EQ(s.labelText, "");
    EXPECT_EQ(s.excelName, "");
    EXPECT_TRUE(s.choices->isEmpty() && s.excelList->isEmpty() && s.histories->isEmpty()
                && s.statusSelections->isEmpty());
    EXPECT_FALSE(*s.obligatoire || s.showOptions || s.hidden || s.isConfirm);
    EXPECT_TRUE(s.imageConfig.isNull() && s.previousValue.isNull());
}

TEST(Survey, ValueRule)
{
    // Fixes the time zone before anything is read, so date texts without an offset give the same
    // result on each machine. The setting outlives this test within the process.
    setenv("TZ", "UTC", 1);
    // valeur has priority over value even when it is empty; value counts only if valeur is
    // missing. One pair of enclosing quotes is removed, but a lone quote stays. Type 3 looks up
    // the choice whose choix equals the value, so 2 gives "2", and no match gives null. Type 4
    // takes a list or its JSON text, type 5 a date and type 6 a time, where "8:5" means 08:05 and
    // "abc" gives null.
    const struct
    {
        const char *extra;
        Value value;
    } cases[] = {
            {R"("valeur":"null")", Value()},
            {R"("valeur":"","value":12)", Value()},
            {R"("value":12)", 12},
            {R"("valeur":"\"abc\"")", "abc"},
            {R"("valeur":"\"")", "\""},
            {R"("type":3,"valeur":2,"choices":[{"choix":1,"choi":"1"},{"choix":2,"choi":"2"}])",
             "2"},
            {R"("type":3,"valeur":2,"choices":[null,{"choix":null},{"choix":1,"choi":"a"}])",
             Value()},
            {R"("type":4,"valeur":"[\"a\",\"b\"]")", ValueList{"a", "b"}},
            {R"("type":4,"valeur":["a"])", ValueList{"a"}},
            {R"("type":6,"valeur":"8:5")", Value::fromRecord(TimeOfDay{8, 5})},
            {R"("type":6,"valeur":"abc")", Value()},
            {R"("type":5,"valeur":"\"2024-01-02T10:00:00Z\"")",
             QDateTime(QDate(2024, 1, 2), QTime(10, 0), Qt::UTC)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reading(c.extra).value, c.value) << c.extra;

    // A date without a time means midnight. Comparing day and time separately avoids naming a
    // zone.
    const QDateTime midnight = reading(R"("type":5,"valeur":"2024-01-02")").value.toDateTime();
    EXPECT_EQ(midnight.date(), QDate(2024, 1, 2));
    EXPECT_EQ(midnight.time(), QTime(0, 0));

    // For type 11 the shown value is the file path joined to the server's address, not the "x" in
    // valeur. Still, valeur has to be present: the file alone gives null, as the next check shows.
    EXPECT_EQ(reading(R"("type":11,"valeur":"x","file":"files/sign.png")").value,
              Value("https://h/files/sign.png"));
    EXPECT_TRUE(reading(R"("type":11,"file":"files/sign.png")").value.isNull());

    // Type 14 uses the two keys differently: valeur goes unparsed into imageConfig, and the
    // picture's path comes from value.
    const Survey photo = reading(R"("type":14,"valeur":"{\"w\":1}","value":"photos/p.png")");
    EXPECT_EQ(photo.imageConfig, Value("{\"w\":1}"));
    EXPECT_EQ(photo.value, Value("photos/p.png"));
    EXPECT_TRUE(reading(R"("type":2,"valeur":"x")").imageConfig.isNull());
}

TEST(Survey, PreviousValueObligatoireAndLazyLists)
{
    // The previous value comes from a history entry that is marked as not conforming, and only for
    // some types: type 1 yields 12 here, while type 2 yields nothing.
    EXPECT_EQ(reading(R"("type":1,"histories":[{"id":1,"isReleveConform":false,"valeur":12}])")
                      .previousValue,
              Value(12));
    EXPECT_TRUE(reading(R"("type":1,"histories":[{"id":1,"isReleveConform":true,"valeur":12}])")
                        .previousValue.isNull());
    EXPECT_TRUE(reading(R"("type":2,"histories":[{"id":1,"valeur":12}])").previousValue.isNull());
    // obligatoire is true for the text "1" but not for the number 1, which gives false without an
    // error.
    EXPECT_TRUE(*reading(R"("obligatoire":"1")").obligatoire);
    EXPECT_FALSE(*reading(R"("obligatoire":1)").obligatoire);

    // The two lists treat odd elements differently. statusSelections keeps "x" and counts it, and
    // fails only when that element is fetched. excelList drops the null, so three entries become
    // two.
    const Survey s
            = reading(R"("statusSelections":[1,"x"],"excels":{"list":[1,null,2],"name":"X"})");
    EXPECT_EQ(s.statusSelections->size(), 2);
    EXPECT_EQ(s.statusSelections->at(0), 1);
    EXPECT_THROW(s.statusSelections->at(1), JsonTypeError);
    EXPECT_EQ(s.excelList->values(), (ValueList{1, 2}));
    EXPECT_EQ(s.excelName, "X");
}

TEST(Survey, FailuresOfKindAndFormat)
{
    // Values of the wrong JSON kind. precision has to be a text, so the number 2 is refused,
    // whereas "2" is accepted further down.
    for (const char *bad :
         {R"("type":"1")", R"("precision":2)", R"("tagNFC":1)", R"("showOptions":"x")",
          R"("choices":{})", R"("histories":[1])", R"("choices":[{"choix":"1"}])",
          R"("type":5,"valeur":3)", R"("type":6,"valeur":3)", R"("excels":{"list":[],"name":1})"})
        EXPECT_THROW(reading(bad), JsonTypeError) << bad;
    // Here the kind is right but the content cannot be converted: no number, no whole number, and
    // a JSON list that is not closed. The exception type is left open.
    for (const char *bad :
         {R"("borneInferieure":"low")", R"("precision":"2.5")", R"("type":4,"valeur":"[1")"})
        EXPECT_ANY_THROW(reading(bad)) << bad;
    // Unlike an unreadable time, which gives null, an unreadable date is an error, with or without
    // the extra quotes.
    EXPECT_THROW(reading(R"("type":5,"valeur":"not a date")"), JsonParseError);
    EXPECT_THROW(reading(R"("type":5,"valeur":"\"nope\"")"), JsonParseError);
    // The bounds may be texts or numbers, and both end up as decimals.
    EXPECT_EQ(reading(R"("borneInferieure":"1.5","borneSuperieure":3,"precision":"2")")
                      .borneSuperieure,
              3.0);
    EXPECT_THROW(Survey::fromJson(jsonObject(R"({"object_propriete_id":"1","name":"T"})"), kServer),
                 JsonTypeError);
}

TEST(Survey, CopyWithAndExistValue)
{
    // copyWith does not carry everything over: value and parentId are empty in the copy unless
    // they are named, while equipmentType and excelName are kept. Whoever copies a reading must
    // pass its value again.
    Survey s = reading(R"("value":5,"equipementType":2,"excels":{"list":[1],"name":"X"})");
    s.parentId = 4;
    const Survey hidden = s.copyWith({.hidden = true});
    EXPECT_TRUE(hidden.value.isNull());
    EXPECT_FALSE(hidden.parentId);
    EXPECT_TRUE(hidden.hidden);
    EXPECT_EQ(hidden.equipmentType, 2);
    EXPECT_EQ(hidden.excelName, "X");
    EXPECT_EQ(s.copyWith({.value = 5, .parentId = 4}).copyWith({.value = 6}).hidden, false);

    // Only null, an empty text and an empty list count as no value. Zero, a blank and a list
    // holding one empty text do count.
    const struct
    {
        Value value;
        bool exists;
    } cases[] = {{ValueList(), false},  {"", false}, {Value(), false},
                 {ValueList{""}, true}, {" ", true}, {0, true}};
    for (const auto &c : cases) {
        Survey v = s;
        v.value = c.value;
        EXPECT_EQ(v.existValue(), c.exists) << c.value.textForm().toStdString();
    }
    // Only the id and the value are sent back.
    EXPECT_EQ(s.toJson().keys(), (QList<MapKey>{"id", "value"}));
}

TEST(SurveyHistory, ShownValueAndTimestamp)
{
    // value is the text to show, so a list is joined with a comma and a number becomes "3.5",
    // while rawValue keeps the original. A missing value gives an empty text, not null.
    const auto list = SurveyHistory::fromJson(jsonObject(R"({"id":1,"valeur":["a","b"]})"));
    EXPECT_EQ(list.value, Value("a, b"));
    const auto number = SurveyHistory::fromJson(jsonObject(R"({"id":1,"value":3.5})"));
    EXPECT_EQ(number.value, Value("3.5"));
    EXPECT_EQ(number.rawValue, Value(3.5));
    EXPECT_EQ(SurveyHistory::fromJson(jsonObject(R"({"id":1})")).value, Value(""));
    EXPECT_EQ(SurveyHistory::fromJson(jsonObject(R"({"id":1})")).timestamp, "");

    // A time without an offset is shown as it stands, like one in UTC. One with an offset is
    // converted to UTC first, so 14:07+01:00 is shown as 13:07. Month names are French, shortened
    // with a point where needed.
    EXPECT_EQ(SurveyHistory::formatDateTime("2024-03-05T14:07:00"),
              QString::fromUtf8("5 mars 2024 \u2022 14:07"));
    EXPECT_EQ(SurveyHistory::formatDateTime("2024-03-05T14:07:00Z"),
              QString::fromUtf8("5 mars 2024 \u2022 14:07"));
    EXPECT_EQ(SurveyHistory::formatDateTime("2024-03-05T14:07:00+01:00"),
              QString::fromUtf8("5 mars 2024 \u2022 13:07"));
    EXPECT_EQ(SurveyHistory::formatDateTime("2024-02-10T09:00:00"),
              QString::fromUtf8("10 févr. 2024 \u2022 09:00"));
    // Text that is no date is returned unchanged.
    EXPECT_EQ(SurveyHistory::formatDateTime("yesterday"), "yesterday");
    for (const char *bad : {R"({"id":"1"})", R"({"id":1,"ov_id":"2"})", R"({"id":1,"par":3})",
                            R"({"id":1,"isReleveConform":1})"})
        EXPECT_THROW(SurveyHistory::fromJson(jsonObject(bad)), JsonTypeError) << bad;
}

TEST(Survey, RecordRoundTripResetsTransientFields)
{
    Survey s = reading(
            R"("type":3,"valeur":"a","choices":[{"choix":1,"choi":"a","nc":true}],"histories":[{"id":2,"valeur":"x"}],"statusSelections":[3],"optionReleves":[5],"borneInferieure":"0.5")");
    s.observation = Observation::fromJson(jsonObject(
            R"({"id":3,"description":"d","files":[{"id":1,"nom":"p","pathname":"/p"}]})"));
    s.imageConfig = ValueMap{{"w", 1}};
    const Survey back = roundTrip(s);
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.imageConfig, s.imageConfig);

    // These three fields are not restored from a record, so a stored survey comes back visible,
    // with its options closed and without a parent.
    Survey transient = s;
    transient.hidden = true;
    transient.showOptions = true;
    transient.parentId = 9;
    const Survey reset = roundTrip(transient);
    EXPECT_FALSE(reset.hidden || reset.showOptions || reset.parentId);

    // The value can itself be a record, so the time of day has to be written and read inside the
    // survey's own.
    Survey timed = s;
    timed.value = Value::fromRecord(TimeOfDay{7, 30});
    EXPECT_EQ(roundTrip(timed).value, timed.value);

    const QByteArray bytes = recordBytes(s);
    // The type id is 22, so the first byte is 54. The 29 fields end at index 28, which leaves no
    // index free in between.
    EXPECT_EQ(quint8(bytes[0]), 32 + 22);
    EXPECT_EQ(quint8(bytes[1]), 29);
    EXPECT_EQ(indexesOf(bytes).size(), 29);
    EXPECT_EQ(indexesOf(bytes).last(), 28);
    // Fields 0 to 2 alone do not make a complete survey.
    EXPECT_THROW(decode(handRecord(22, {{0, 1}, {1, "T"}, {2, -1}})), StoreDecodeError);
    EXPECT_THROW(decode(handRecord(22, {{0, 1}, {1, "T"}, {2, -1}, {6, 0}, {4, 1}})),
                 StoreDecodeError); // a stored integer is no decimal
}

TEST(Observation, FilesCopyAndRecords)
{
    const auto o = Observation::fromJson(jsonObject(
            R"({"id":3,"files":[{"id":1,"nom":"a","pathname":"/a"},{"id":2,"nom":"b"}]})"));
    // Stops the test if the size is wrong, because the elements 0 and 1 are used next.
    ASSERT_EQ(o.pictures->size(), 2);
    EXPECT_EQ(o.pictures->at(0).path, "/a");
    EXPECT_FALSE(o.pictures->at(1).path);
    EXPECT_FALSE(o.description);
    // Missing files in JSON give an empty list. The empty record further down leaves pictures
    // unset instead, so both states can occur.
    EXPECT_TRUE(Observation::fromJson(jsonObject(R"({"id":3})")).pictures->isEmpty());
    // nullopt for the id keeps it, and only the description changes.
    const auto edited = o.copyWith(std::nullopt, QString("remark"));
    EXPECT_EQ(edited.id, 3);
    EXPECT_EQ(edited.pictures, o.pictures);
    EXPECT_EQ(o.copyWith(), o);
    EXPECT_EQ(roundTrip(o), o);
    const Observation empty = *decode(handRecord(25, {})).record<Observation>();
    EXPECT_FALSE(empty.id || empty.description || empty.pictures);
    // Type 24 has mandatory fields and refuses the empty record that type 25 accepts.
    EXPECT_THROW(decode(handRecord(24, {})), StoreDecodeError);
    for (const char *bad : {"{}", R"({"id":1,"files":{}})", R"({"id":1,"files":[{"id":1}]})",
                            R"({"id":1,"description":2})"})
        EXPECT_THROW(Observation::fromJson(jsonObject(bad)), JsonTypeError) << bad;
}

TEST(TypedList, ElementOfAnotherKindFailsOnlyWhereUsed)
{
    // A stored picture list with a text among the pictures reads; using that element fails.
    const Value list = ValueList{Value::fromRecord(Picture{1, "a", {}}), "stray"};
    // Field 2 holds the pictures. The size counts the stray text as well, and the valid first
    // element stays usable.
    const Observation o = *decode(handRecord(25, {{2, list}})).record<Observation>();
    EXPECT_EQ(o.pictures->size(), 2);
    EXPECT_EQ(o.pictures->at(0).nom, "a");
    EXPECT_THROW(o.pictures->at(1), JsonTypeError);
}
