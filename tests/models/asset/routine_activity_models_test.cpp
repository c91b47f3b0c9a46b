/*
 * Checks how routine and activity models are read from server JSON, copied, compared and kept as
 * binary records. A typical test turns a JSON literal into a model with fromJson, checks the
 * fields, sends the model through roundTrip, and looks at the written field indexes with
 * indexesOf(recordBytes(...)). Failures come in two kinds: JsonTypeError when JSON has the wrong
 * shape, and StoreDecodeError when a record built with handRecord cannot be decoded. Several tests
 * pin which bad input is tolerated and which is refused, since that differs from field to field.
 */
#include "asset_test_support.h"

#include "models/activity/activity.h"
#include "models/routine/gamme.h"

#include <QTimeZone>

using namespace tarvik;
using namespace tarvik::test;

namespace {
// The value is not read again. Initialising a namespace-scope constant runs the call once, before
// the test bodies, so no test has to make it.
const bool routineActivityAdaptersRegistered = registerStatusAdapters();

// Base answer that reads without error. The id and isArticle inside gammeModele end up as
// gammeModeleId and isArticle on the type itself.
const char *kType = R"({"id":1,"libelle":"L","gammeModele":{"id":7,"isArticle":true},
    "rawData":[{"a":1}]})";

// Lays the top-level keys of extra over kType. A key that is already there is replaced whole, with
// no merging of nested maps, so {"rawData":null} swaps the row list for null.
ValueMap typeWith(const char *extra)
{
    ValueMap json = jsonObject(kType);
    for (const auto &[k, v] : jsonObject(extra))
        json.insert(k, v);
    return json;
}
} // namespace

TEST(GammeType, ReadsRowsDuplicateAndFiles)
{
    const auto t = GammeType::fromJson(jsonObject(kType));
    EXPECT_EQ(t.gammeModeleId, 7);
    EXPECT_TRUE(t.isArticle);
    // Without gammeDuplicate the rows are an empty list and both comments are empty texts, while
    // the two files are absent. Callers have to test the files but not the comments.
    EXPECT_TRUE(t.deconsignationRawData.isEmpty());
    EXPECT_EQ(t.commentDeCons, "");
    EXPECT_FALSE(t.fichierDeCons || t.fichierCons);
    EXPECT_EQ(t.commentCons, "");
    // The comment 3 is no text, yet the rows beside it are still read. The next check shows that
    // such a comment becomes an empty text instead of failing the type.
    EXPECT_EQ(
            GammeType::fromJson(typeWith(R"({"gammeDuplicate":{"comment":3,"rawData":[{"b":2}]}})"))
                    .deconsignationRawData.size(),
            1);
    EXPECT_EQ(GammeType::fromJson(typeWith(R"({"gammeDuplicate":{"comment":3}})")).commentDeCons,
              "");
    // A fichier that is no map counts as no file.
    EXPECT_FALSE(GammeType::fromJson(typeWith(R"({"fichier":3,"image":"x"})")).fichierCons);
    // Null is accepted for equipmentConcern and gives an empty list. The same null for rawData or
    // gammeModele is an error in the loop below.
    EXPECT_TRUE(GammeType::fromJson(typeWith(R"({"equipmentConcern":null})"))
                        .equipmentConcern.isEmpty());
    const auto withFile = GammeType::fromJson(typeWith(R"({"fichier":{"id":4,"nom":"f"}})"));
    EXPECT_EQ(withFile.fichierCons->id, 4);
    // Shapes that must fail the whole reading: a list in place of a map, a null model, a row that
    // is a number, null rows, a map in place of a list, and a concern without its
    // equipment_picker.
    for (const char *extra :
         {R"({"gammeDuplicate":[1]})", R"({"gammeModele":null})", R"({"rawData":[1]})",
          R"({"rawData":null})", R"({"arrImage":{}})", R"({"equipmentConcern":[{"id":1}]})"})
        EXPECT_THROW(GammeType::fromJson(typeWith(extra)), JsonTypeError) << extra;
    // The third argument of copyWith is isValid. The call without arguments then shows that the
    // rows carry over.
    EXPECT_EQ(t.copyWith(std::nullopt, std::nullopt, true).isValid, true);
    EXPECT_EQ(t.copyWith().rawData, t.rawData);
}

TEST(GammeType, StoredWithConcernsAndFiles)
{
    const auto t = GammeType::fromJson(typeWith(
            R"({"equipmentConcern":[{"id":1,"equipment_picker":5}],"fichier":{"id":4,"tracks":[{"p":1}]},
                "gammeDuplicate":{"rawData":[{"b":2}],"image":{"id":6}},"arrImage":[{"id":1,"path":"p"}]})"));
    const GammeType back = roundTrip(t);
    EXPECT_TRUE(back.deconsignationRawData.isEmpty());
    // The record does not carry deconsignationRawData, so the row {"b":2} is gone after the round
    // trip. It has to be cleared from the expected value before the two can be compared.
    GammeType expected = t;
    expected.deconsignationRawData.clear();
    EXPECT_EQ(back, expected);
    const QList<int> indexes = indexesOf(recordBytes(t));
    // Fifteen fields numbered from 1 to 15. Index 0 is not used by this record, unlike the
    // Activity record below.
    EXPECT_EQ(indexes.size(), 15);
    EXPECT_EQ(indexes.first(), 1);
    EXPECT_EQ(indexes.last(), 15);
    // Record type 57 with a number among the rows at index 5. The failure comes from decode
    // itself, so rows are checked at once and not when they are first used.
    EXPECT_THROW(decode(handRecord(57,
                                   {{1, 1},
                                    {2, "L"},
                                    {3, 7},
                                    {4, false},
                                    {5, ValueList{1}},
                                    {6, ValueList()},
                                    {7, false},
                                    {8, ValueList()}})),
                 StoreDecodeError); // a row that is no map
}

TEST(EquipmentConcern, AbsentStateCountsAsZero)
{
    // A missing etat_picker and an explicit 0 give equal objects, so comparing cannot tell the two
    // apart. A missing equipment_picker has no such default and throws.
    const auto a = EquipmentConcern::fromJson(jsonObject(R"({"id":1,"equipment_picker":2})"));
    const auto b = EquipmentConcern::fromJson(
            jsonObject(R"({"id":1,"equipment_picker":2,"etat_picker":0})"));
    EXPECT_EQ(a, b);
    EXPECT_THROW(EquipmentConcern::fromJson(jsonObject(R"({"id":1})")), JsonTypeError);
}

TEST(GammeModele, ClientAndTypes)
{
    // The answer carries both a client object and a clientId. The nested id 7 wins over the flat
    // 9, and the flat one is used only when there is no client. With neither, reading throws, as
    // it does without isArticle.
    const auto m = GammeModele::fromJson(jsonObject(
            R"({"id":1,"client":{"id":7},"clientId":9,"name":"M","isArticle":false,"gammeMetrics":[)"
            R"({"id":1,"libelle":"L","gammeModele":{"id":1},"rawData":[]}]})"));
    EXPECT_EQ(m.clientId, 7);
    EXPECT_EQ(m.gammeMetrics->size(), 1);
    EXPECT_EQ(GammeModele::fromJson(
                      jsonObject(R"({"id":1,"clientId":9,"name":"M","isArticle":true})"))
                      .clientId,
              9);
    EXPECT_THROW(GammeModele::fromJson(jsonObject(R"({"id":1,"name":"M","isArticle":true})")),
                 JsonTypeError);
    EXPECT_THROW(GammeModele::fromJson(jsonObject(R"({"id":1,"clientId":9,"name":"M"})")),
                 JsonTypeError);
    EXPECT_EQ(roundTrip(m), m);
    EXPECT_EQ(indexesOf(recordBytes(m)), (QList<int>{1, 2, 3, 4, 5}));
}

TEST(GammeMetric, ConfigurationKeysAndText)
{
    // property_values is a text that itself holds JSON, so it is parsed a second time into the
    // configuration.
    const auto c = GammeMetric::fromJson(jsonObject(
            R"({"id":1,"data_type":"text","property_values":"{\"options\":[\"a\"],\"mobile\":true,\"taille\":3}"})"));
    EXPECT_EQ(c.dataType, "text");
    EXPECT_EQ(c.propertyValues->options, QStringList{"a"});
    EXPECT_TRUE(c.propertyValues->mobile);
    EXPECT_EQ(roundTrip(c), c);
    // The camel-case spelling of the key is read too. Its text "[1]" is valid JSON but gives a
    // list where a map is needed.
    EXPECT_THROW(GammeMetric::fromJson(jsonObject(R"({"id":1,"propertyValues":"[1]"})")),
                 JsonTypeError);
    // The elements of options are checked during the reading, so two numbers fail at once. Leaving
    // options out gives an empty list, not an absent one.
    EXPECT_THROW(GammeMetricConfig::fromJson(jsonObject(R"({"options":[1,2]})")), JsonTypeError);
    EXPECT_TRUE(GammeMetricConfig::fromJson(jsonObject("{}")).options->isEmpty());
    // An empty gammeModele map is accepted and leaves gammeModeleId unset, and that unset state
    // survives storage.
    const auto link = GammeModeleMetrique::fromJson(
            jsonObject(R"({"id":1,"gammeModele":{},"metrique":{"id":2,"nom":"C"}})"));
    EXPECT_FALSE(link.gammeModeleId);
    EXPECT_EQ(roundTrip(link), link);
    EXPECT_THROW(GammeModeleMetrique::fromJson(jsonObject(R"({"id":1})")), JsonTypeError);
    EXPECT_THROW(GammeRelease::fromJson(jsonObject(R"({"id":1})")), JsonTypeError);
}

TEST(Activity, ReadsWritesAndStores)
{
    const auto a = Activity::fromJson(jsonObject(
            R"({"id":1,"libelle":"A","propriete":[1],"dueDate":"2024-05-01T08:00:00Z"})"));
    // propriete is a list here instead of a map and is read as an empty map, without an error.
    EXPECT_EQ(a.property, ValueMap());
    EXPECT_FALSE(a.isValid);
    EXPECT_TRUE(a.surveys.isEmpty() && a.equipmentIds->isEmpty());
    // Converted to UTC first, so the expected 8:00 does not depend on the zone in which the date
    // is held.
    EXPECT_EQ(a.dueDate->toUTC().time(), QTime(8, 0));
    // A date text that cannot be parsed leaves dueDate unset and the rest of the activity
    // readable.
    EXPECT_FALSE(Activity::fromJson(jsonObject(R"({"id":1,"dueDate":"soon"})")).dueDate);
    // The label is read from libelle but written as name. Readings and equipment ids are not
    // written, and the comparison also fixes the order of the keys.
    EXPECT_EQ(a.toJson().keys(), (QList<MapKey>{"id", "name", "dueDate", "propriete", "isValid"}));
    // The map still holds a date-time value, so turning it into text is left to whoever serialises
    // the map.
    EXPECT_TRUE(a.toJson().value("dueDate").isDateTime());
    const auto withReadings = a.copyWith(TypedList<Survey>(
            {Survey::fromJson(jsonObject(R"({"object_propriete_id":2,"name":"S"})"), kServer)}));
    EXPECT_EQ(withReadings.surveys.size(), 1);
    // Passing nullopt for the readings removes them. It does not mean "keep the present ones".
    EXPECT_TRUE(withReadings.copyWith(std::nullopt).surveys.isEmpty());
    EXPECT_EQ(roundTrip(withReadings), withReadings);
    // Index 3 is not written for this activity, which has no readings. The numbers of the other
    // fields must stay as they are for the record to match.
    EXPECT_EQ(indexesOf(recordBytes(a)), (QList<int>{0, 1, 2, 4, 5, 6, 7}));
}

TEST(ActivityInstance, TrackIdTextsAndCopies)
{
    // number and progression arrive as JSON numbers and are kept as texts: 12 becomes "12" and
    // 45.5 becomes "45.5". The unreadable modification date leaves updatedDate unset.
    const auto i = ActivityInstance::fromJson(jsonObject(
            R"({"id":5,"activite_id":1,"number":12,"progression":45.5,"last_modification_date":"x"})"));
    // Without a trackId in the answer the instance's own id, 5, takes its place. The later check
    // with trackId 7 shows that a given one wins.
    EXPECT_EQ(i.trackId, 5);
    EXPECT_EQ(i.number, "12");
    EXPECT_EQ(i.progression, "45.5");
    EXPECT_FALSE(i.updatedDate);
    EXPECT_EQ(ActivityInstance::fromJson(jsonObject(R"({"id":5,"activite_id":1,"trackId":7})"))
                      .trackId,
              7);
    EXPECT_FALSE(ActivityInstance::fromJson(jsonObject(R"({"id":5,"activite_id":1})")).number);
    EXPECT_THROW(ActivityInstance::fromJson(jsonObject(R"({"id":5})")), JsonTypeError);
    const ValueMap json = i.toJson();
    EXPECT_EQ(json.size(), 11);
    // status can be set and copied, but it is left out of the map that toJson returns.
    EXPECT_FALSE(json.contains("status"));
    // Fields not named in the braces keep their value, so number is still "12" in the copy.
    const auto done = i.copyWith({.status = QString::fromUtf8("Terminé")});
    EXPECT_EQ(done.status, QString::fromUtf8("Terminé"));
    EXPECT_EQ(done.number, i.number);

    // The map is keyed by integers and mixes kinds of values. The checks below need key 3 to come
    // back as an integer, because a key turned into the text "3" would fail isInt.
    ValueMap values;
    values.insert(MapKey(qint64(3)), 12);
    values.insert(MapKey(qint64(4)), "x");
    const auto captured = i.copyWith({.surveyValues = values});
    const auto back = roundTrip(captured);
    EXPECT_EQ(back, captured);
    // Stops the test here if the map is absent, because the next lines dereference the optional.
    ASSERT_TRUE(back.surveyValues);
    EXPECT_EQ(back.surveyValues->value(MapKey(qint64(3))), Value(12));
    EXPECT_TRUE(back.surveyValues->keys().first().isInt());
}

TEST(ActivityCapture, ConditionsAndStorage)
{
    // An empty answer is valid: both lists are empty and the state is unset.
    const auto empty = ActivityCapture::fromJson(ValueMap(), kServer);
    EXPECT_TRUE(empty.equipments.isEmpty() && empty.activityConditions->isEmpty());
    EXPECT_FALSE(empty.activityState);
    EXPECT_EQ(roundTrip(empty), empty);

    const auto c = ActivityCapture::fromJson(
            jsonObject(
                    R"({"activiteEquipements":[{"id":1,"nom":"P"}],"activiteState":{"id":2,"libelle":"S"},
                "conditions":[{"id":"c1","survey":3,"condition":"yes"}]})"),
            kServer);
    // The condition in the answer has no hidden key, which reads as false, and a copy without
    // changes keeps it so.
    EXPECT_EQ(c.activityConditions->at(0).hidden, false);
    EXPECT_FALSE(c.activityConditions->at(0).copyWith().hidden);
    EXPECT_EQ(roundTrip(c), c); // conditions are stored with their own adapter
    EXPECT_THROW(ActivityCapture::fromJson(jsonObject(R"({"conditions":[{"survey":1}]})"), kServer),
                 JsonTypeError);
    // An equipment needs an id, the container must be a list, and its elements must be maps. The
    // checks down to the number element break one of these each.
    EXPECT_THROW(ActivityCapture::fromJson(jsonObject(R"({"activiteEquipements":[{"nom":"x"}]})"),
                                           kServer),
                 JsonTypeError);
    EXPECT_THROW(
            ActivityCapture::fromJson(jsonObject(R"({"activiteEquipements":{"id":1}})"), kServer),
            JsonTypeError);
    EXPECT_THROW(ActivityCapture::fromJson(jsonObject(R"({"activiteEquipements":[1]})"), kServer),
                 JsonTypeError);
    // The equipments' pictures are on the server the capture came from.
    const auto pictured = ActivityCapture::fromJson(
            jsonObject(
                    R"({"activiteEquipements":[{"id":1,"nom":"P","general":{"id":4,"imageContent":"i.png"}}]})"),
            ReadContext{QStringLiteral("https://other:8443")});
    // The relative imageContent is joined to the base address of the ReadContext with one slash
    // between them.
    EXPECT_EQ(pictured.equipments.at(0).general->imageUrl, "https://other:8443/i.png");
    // A record of type 47 without fields decodes, so its fields are all optional.
    const ActivityState state = *decode(handRecord(47, {})).record<ActivityState>();
    EXPECT_FALSE(state.id || state.name || state.activiteId);
}

TEST(ActivityEquipment, DefaultsEqualityAndRecord)
{
    // nom is a field apart from name: the answer gives "N" for name only, and nom stays an empty
    // text.
    const auto e = ActivityEquipment::fromJson(jsonObject(
            R"({"id":1,"name":"N","activiteId":2,"equipementId":3,"objectActiviteId":4})"));
    EXPECT_EQ(e.idx, 0);
    EXPECT_EQ(e.nom, "");
    EXPECT_EQ(e.level, 0);
    EXPECT_FALSE(e.expanded || e.path);
    EXPECT_THROW(ActivityEquipment::fromJson(jsonObject(R"({"id":1,"name":"N","activiteId":2})")),
                 JsonTypeError);
    // Equality ignores level and nom. For that reason the round trip below is checked through nom
    // itself, since comparing whole objects would not notice a lost value.
    ActivityEquipment other = e;
    other.level = 2;
    other.nom = "x";
    EXPECT_EQ(other, e);
    EXPECT_EQ(roundTrip(other).nom, "x");
    EXPECT_EQ(indexesOf(recordBytes(e)),
              (QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(e.toJson().size(), 11);
}
