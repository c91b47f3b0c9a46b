/*
 * Checks how the status, padlock, board, filter, tree and stored-file models read server JSON, and
 * how the status, padlock and sort-order models pass through the binary record store. The JSON
 * tests parse a literal with `jsonObject`, hand the map to a model's `fromJson` and compare
 * fields, or expect `JsonTypeError` when a kind is wrong. The record tests go through a codec from
 * `statusCodec()`, either as a round trip or against bytes laid out by hand with `RecordBytes`,
 * and expect `StoreDecodeError` for a bad record. The tests share no state, so they can run in any
 * order.
 */
#include "models/process/fichier.h"
#include "models/process/record_test_util.h"
#include "models/process/status.h"
#include "models/process/tableau.h"

#include "core/json.h"
#include "core/json_reader.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Registers an adapter for the four record types that this file encodes or decodes. Each call
// builds a new codec, so a test can't be affected by what another one registered.
TypeCodec statusCodec()
{
    TypeCodec codec;
    codec.registerAdapter<StatusAdapter>();
    codec.registerAdapter<StatusPadlockAdapter>();
    codec.registerAdapter<CurrentStatusPadlockAdapter>();
    codec.registerAdapter<TableauOrderConfigAdapter>();
    return codec;
}

} // namespace

// ---- Statuses and padlocks ----

TEST(StatusTest, ServerAnswers)
{
    // An empty array in place of the `config` object reads as "no configuration" instead of
    // failing. The missing `libelle` and `idx` take the defaults "" and 0.
    const Status s = Status::fromJson(jsonObject(R"({"id": 3, "config": []})"));
    EXPECT_FALSE(s.config.has_value());
    EXPECT_EQ(s.libelle, "");
    EXPECT_EQ(s.idx, 0);
    // A null `idx`, a missing one and an explicit 0 all read as 0, so the last two states compare
    // equal. This default belongs to the JSON reader; the record reader leaves a null `idx`
    // absent.
    EXPECT_EQ(Status::fromJson(jsonObject(R"({"id": 3, "idx": null})")).idx, 0);
    EXPECT_EQ(Status::fromJson(jsonObject(R"({"id": 3, "idx": 0})")),
              Status::fromJson(jsonObject(R"({"id": 3})")));
    const Status full = Status::fromJson(jsonObject(
            R"({"id": 4, "libelle": "En service", "color": "#00FF00", "idx": 2,
                "config": {"a": 1}, "icon": "check"})"));
    EXPECT_EQ(full.config, (ValueMap{{"a", 1}}));
    EXPECT_EQ(full.icon, "check");
}

TEST(StatusTest, WrongKindsFail)
{
    // The cases are, in order: `id` missing, `id` as text, `libelle` as a number, `idx` as text,
    // `config` as text. Numeric text is not converted, and the leniency for an empty array in
    // `config` does not extend to other kinds.
    for (const char *text : {R"({})", R"({"id": "3"})", R"({"id": 3, "libelle": 1})",
                             R"({"id": 3, "idx": "2"})", R"({"id": 3, "config": "x"})"})
        EXPECT_THROW(Status::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(StatusTest, PadlockSituations)
{
    // `logs` of a wrong kind, here an object and then a text, gives an empty list that is present,
    // not an absent one. A real list is read strictly: the item 3 in `[3]` further down throws
    // because it is not an object.
    EXPECT_EQ(CurrentStatusPadlock::fromJson(jsonObject(R"({"logs": {"a": 1}})")).logs,
              QList<StatusPadlock>());
    EXPECT_EQ(CurrentStatusPadlock::fromJson(jsonObject(R"({"logs": "x"})")).logs,
              QList<StatusPadlock>());
    EXPECT_FALSE(CurrentStatusPadlock::fromJson({}).count.has_value());

    const CurrentStatusPadlock read = CurrentStatusPadlock::fromJson(
            jsonObject(R"({"logs": [{"from": "app", "userId": 2, "createAt": "2024-03-05",
                                  "inputStatus": 1, "outputStatus": 2, "currentStatus": 2}],
                        "count": 1})"));
    ASSERT_EQ(read.logs->size(), 1);
    EXPECT_EQ(read.logs->first().userId, 2);
    // The comparison is on text, so it fixes the key order as well as the values. Adjacent raw
    // literals are joined into one string.
    EXPECT_EQ(toJson(Value(read.toJson())),
              R"({"logs":[{"from":"app","userId":2,"createAt":"2024-03-05","inputStatus":1,)"
              R"("outputStatus":2,"currentStatus":2}],"count":1})");
    // An absent list is written as null, which keeps it distinct from an empty list.
    EXPECT_EQ(toJson(Value(CurrentStatusPadlock{}.toJson())), R"({"logs":null,"count":null})");

    // No field of a padlock entry is required: an empty object reads as a default entry, and each
    // absent field is still written, as null.
    const StatusPadlock empty = StatusPadlock::fromJson({});
    EXPECT_EQ(empty, StatusPadlock{});
    EXPECT_EQ(toJson(Value(empty.toJson())),
              R"({"from":null,"userId":null,"createAt":null,"inputStatus":null,)"
              R"("outputStatus":null,"currentStatus":null})");
    EXPECT_THROW(CurrentStatusPadlock::fromJson(jsonObject(R"({"logs": [3]})")), JsonTypeError);
    EXPECT_THROW(StatusPadlock::fromJson(jsonObject(R"({"userId": "2"})")), JsonTypeError);
}

TEST(StatusTest, RecordRoundTrips)
{
    const TypeCodec codec = statusCodec();
    // The list inside `config` makes the round trip cover values nested in a map, not just flat
    // fields.
    const Status s
            = Status::fromJson(jsonObject(R"({"id": 4, "libelle": "L", "config": {"a": [1]}})"));
    EXPECT_EQ(roundTrip(codec, s), s);
    // The two entries fill different fields, so absent and present values must both survive inside
    // the list.
    const CurrentStatusPadlock c = CurrentStatusPadlock::fromJson(
            jsonObject(R"({"logs": [{"userId": 2}, {"from": "web"}], "count": 2})"));
    EXPECT_EQ(roundTrip(codec, c), c);
    EXPECT_EQ(roundTrip(codec, CurrentStatusPadlock{}), CurrentStatusPadlock{});
}

TEST(StatusTest, RecordReadingRules)
{
    const TypeCodec codec = statusCodec();
    // An empty padlock record is an entry with every field absent.
    EXPECT_EQ(*decode(codec, RecordBytes(89, 0).bytes()).record<StatusPadlock>(), StatusPadlock{});

    // An unknown index is consumed and ignored.
    RecordBytes withExtra(34, 7);
    // The header announces seven fields: the six known indexes 0 to 5, plus index 9. The count has
    // to include the unknown field, because the reader relies on it to know how many index and
    // value pairs follow.
    withExtra.index(0).integer(4).index(1).text("L");
    for (int i = 2; i <= 5; ++i)
        withExtra.index(i).null();
    withExtra.index(9).text("ignored");
    const Status s = *decode(codec, withExtra.bytes()).record<Status>();
    EXPECT_EQ(s.id, 4);
    EXPECT_FALSE(s.idx.has_value()); // no default applied on read

    // A repeated index keeps the second value.
    const QByteArray twice = RecordBytes(34, 3)
                                     .index(0)
                                     .integer(4)
                                     .index(1)
                                     .text("first")
                                     .index(1)
                                     .text("second")
                                     .bytes();
    // Both values of index 1 count towards the three announced fields, so the repeat is not an
    // error and "second" replaces "first".
    EXPECT_EQ(decode(codec, twice).record<Status>()->libelle, "second");

    // Announcing six fields and ending after the third value fails.
    const QByteArray cut
            = RecordBytes(89, 6).index(0).text("a").index(1).integer(1).index(2).text("b").bytes();
    EXPECT_THROW(decode(codec, cut), StoreDecodeError);
    // A state without its id fails.
    EXPECT_THROW(decode(codec, RecordBytes(34, 1).index(1).text("L").bytes()), StoreDecodeError);
}

TEST(StatusTest, RecordBytesOfAState)
{
    // Only `id`, `libelle` and `idx` are set, yet the expected record announces six fields: the
    // absent ones at indexes 2, 4 and 5 are written as explicit nulls. Leaving them out or
    // reordering them would change the stored bytes.
    Status s;
    s.id = 2;
    s.libelle = QStringLiteral("OK");
    s.idx = 1;
    const QByteArray expected = RecordBytes(34, 6)
                                        .index(0)
                                        .integer(2)
                                        .index(1)
                                        .text("OK")
                                        .index(2)
                                        .null()
                                        .index(3)
                                        .integer(1)
                                        .index(4)
                                        .null()
                                        .index(5)
                                        .null()
                                        .bytes();
    // Both sides are turned into hex so that a mismatch prints readable bytes.
    EXPECT_EQ(encode(statusCodec(), Value::fromRecord(s)).toHex(), expected.toHex());
}

// ---- Boards and filters ----

TEST(TableauTest, BoardConfiguration)
{
    // The sort order's numeric id 12 is stored as the text "12", which lets it share a field with
    // column names such as "lastModifyAt". A `config` without `language` gets an empty map.
    const Tableau t = Tableau::fromJson(jsonObject(R"({"id": 1, "nom": "T",
        "config": {"order": {"id": 12, "type": "order_desc"}}})"));
    ASSERT_TRUE(t.config.has_value());
    EXPECT_EQ(t.config->order, (TableauOrderConfig{"12", "order_desc"}));
    EXPECT_EQ(t.config->language, ValueMap());
    EXPECT_FALSE(Tableau::fromJson(jsonObject(R"({"id": 1, "nom": "T"})")).config.has_value());
    // A missing id goes through the same conversion to text and becomes the four letters "null",
    // not an empty string. Code that looks for "no id" has to compare with that text.
    EXPECT_EQ(TableauOrderConfig::fromJson({}).id, "null");
    EXPECT_EQ((TableauOrderConfig{"a", std::nullopt}).copyWith(QStringLiteral("order_asc")),
              (TableauOrderConfig{"a", "order_asc"}));
    // A missing `nom`, an array as `config` and a text as `order` all throw. Unlike `Status`, a
    // board does not accept an empty array as its configuration.
    for (const char *text : {R"({"id": 1})", R"({"id": 1, "nom": "T", "config": []})",
                             R"({"id": 1, "nom": "T", "config": {"order": "x"}})"})
        EXPECT_THROW(Tableau::fromJson(jsonObject(text)), JsonTypeError) << text;
}

TEST(TableauTest, SortOrderRecordRoundTrip)
{
    const TableauOrderConfig o{"lastModifyAt", "order_desc"};
    EXPECT_EQ(roundTrip(statusCodec(), o), o);
}

TEST(ProcessFilterTest, GroupsAndNestedConditions)
{
    const char *text = R"({"id": "tout", "libelle": "Tous", "control": {"id": "bad"},
        "value": [{"id": 1, "key": "date_field", "name": "Date", "workflowId": 4,
                   "tableauColumn": 2, "metrique": 8,
                   "subCondition": [{"id": 2, "name": "Sub", "workflowId": 4,
                                     "subCondition": [{"id": 3, "name": "Deep",
                                                       "workflowId": 4}]}]}]})";
    // The control element must read, so an element with a text id fails.
    EXPECT_THROW(ProcessFilterGroup::fromJson(jsonObject(text)), JsonTypeError);

    // Parses the same text again and overwrites `control` with a readable element. The unknown key
    // `extra` matters later: a control rebuilt from just its id and name would lose it, and the
    // comparison with the received map would fail.
    ValueMap json = jsonObject(text);
    json.insert("control", ValueMap{{"id", 6}, {"nom", "C"}, {"extra", 1}});
    const ProcessFilterGroup g = ProcessFilterGroup::fromJson(json);
    // The text id "tout" is what sets `isAll`; the numeric id 5 at the end of the test leaves it
    // false. With no `tableau` or `type` key, the group gets -1 and "".
    EXPECT_TRUE(g.isAll);
    EXPECT_EQ(g.tableau, -1);
    EXPECT_EQ(g.type, "");
    ASSERT_TRUE(g.control.has_value());
    EXPECT_EQ(g.control->id, 6);
    ASSERT_EQ(g.value->size(), 1);
    // Follows conditions 1, 2 and 3 down through two `subCondition` lists, which shows that the
    // reading is recursive.
    EXPECT_EQ(g.value->first().subCondition->first().subCondition->first().name, "Deep");

    // Written back in the same shape, "control" exactly as received.
    const ValueMap out = g.toJson();
    EXPECT_EQ(out.keys(), (QList<MapKey>{"id", "libelle", "value", "tableau", "type", "control"}));
    EXPECT_EQ(out.value("control"), json.value("control"));
    EXPECT_EQ(ProcessFilterGroup::fromJson(out), g);
    EXPECT_FALSE(ProcessFilterGroup::fromJson(jsonObject(R"({"id": 5, "libelle": "L"})")).isAll);
}

TEST(ProcessFilterTest, ConditionRules)
{
    const ProcessFilter f = ProcessFilter::fromJson(jsonObject(
            R"({"id": 1, "name": "W", "workflowId": 4, "tableauColumn": 2, "metrique": 8,
                "type": "Workflow"})"));
    // `copyWith` replaces `workflowValue` and carries the rest over. Column, metric and workflow
    // are checked one by one because at least the column and the workflow are invisible to `==`.
    const ProcessFilter chosen = f.copyWith(Value(ValueList{1, 2}));
    EXPECT_EQ(chosen.workflowValue, Value(ValueList{1, 2}));
    EXPECT_EQ(chosen.tableauColumn, 2);
    EXPECT_EQ(chosen.metrique, 8);
    EXPECT_EQ(chosen.workflowId, 4);
    EXPECT_EQ(f.toJson().keys(),
              (QList<MapKey>{"id", "key", "name", "subCondition", "type", "value", "workflowValue",
                             "tableauColumn", "metrique", "workflowId"}));

    // `tableauColumn` goes from 2 to 9 and `workflowId` from 4 to 5, and the conditions still
    // compare equal. An equality test alone can't detect a change in these two fields.
    ProcessFilter other = f;
    other.tableauColumn = 9;
    other.workflowId = 5;
    EXPECT_EQ(other, f);

    for (const char *text : {R"({"id": 1, "name": "W"})", R"({"id": 1, "workflowId": 4})",
                             R"({"id": 1, "name": "W", "workflowId": 4, "subCondition": {}})"})
        EXPECT_THROW(ProcessFilter::fromJson(jsonObject(text)), JsonTypeError) << text;
    EXPECT_THROW(ProcessFilterGroup::fromJson(jsonObject(R"({"libelle": "L", "value": 3})")),
                 JsonTypeError);
}

TEST(TreeItemTest, CopyKeepsTheEntry)
{
    const TreeItem t = TreeItem::serializer(5, "Service A", true, 3, 0, 1, "service_");
    // Only the level changes; the label, prefix, index, parent and expanded state must follow the
    // entry to its new depth.
    const TreeItem deeper = t.copyWith(2);
    EXPECT_EQ(deeper.level, 2);
    EXPECT_EQ(deeper.prefix, "service_");
    EXPECT_EQ(deeper.label, "Service A");
    EXPECT_EQ(deeper.idx, 3);
    EXPECT_EQ(deeper.parentId, 1);
    EXPECT_EQ(deeper.expanded, true);
}

// ---- Stored files ----

TEST(FichierTest, StrokesFromBothKeys)
{
    // Strokes from `tracks` come first, followed by those decoded from the JSON text in
    // `imageDrawingTrack`: 1 + 2 = 3, so position 2 holds the stroke with `s` equal to 2. Text
    // that isn't JSON adds none, and a real list is accepted in place of text.
    const Fichier f = Fichier::fromJson(jsonObject(
            R"({"id": 1, "tracks": [{"s": 0}],
                "imageDrawingTrack": "[{\"s\": 1}, {\"s\": 2}]"})"));
    ASSERT_EQ(f.tracks.size(), 3);
    EXPECT_EQ(f.tracks[0].value("s"), Value(0));
    EXPECT_EQ(f.tracks[2].value("s"), Value(2));
    EXPECT_TRUE(Fichier::fromJson(jsonObject(R"({"id": 1, "imageDrawingTrack": "not json"})"))
                        .tracks.isEmpty());
    EXPECT_EQ(Fichier::fromJson(jsonObject(R"({"id": 1, "imageDrawingTrack": [{"s": 1}]})"))
                      .tracks.size(),
              1);
}

TEST(FichierTest, KeyFormsAndDefaults)
{
    // `type` wins when both keys are present; `typeMIME` is used when `type` is missing.
    EXPECT_EQ(Fichier::fromJson(jsonObject(R"({"id": 1, "type": "a", "typeMIME": "b"})")).type,
              "a");
    EXPECT_EQ(Fichier::fromJson(jsonObject(R"({"id": 1, "typeMIME": "b"})")).type, "b");
    const Fichier bare = Fichier::fromJson(jsonObject(R"({"id": 1})"));
    EXPECT_EQ(bare.timestamp, "");
    EXPECT_EQ(bare.pathname, "");
    EXPECT_EQ(bare.shortPath, "");
    EXPECT_FALSE(bare.nom.has_value());
    // This form keeps two kinds of "nothing" apart: `nom`, `path` and `typeMIME` are null, while
    // the other text fields are empty strings.
    EXPECT_EQ(toJson(Value(bare.toJsonForGamme())),
              R"({"id":1,"miniature":false,"nom":null,"path":null,"pathname":"",)"
              R"("short_path":"","fileHash":"","description":"","timestamp":"","typeMIME":null})");

    // `type` and `timestamp` take no part in equality, so two files that differ only there count
    // as the same.
    Fichier other = bare;
    other.type = QStringLiteral("image/png");
    other.timestamp = QStringLiteral("t");
    EXPECT_EQ(other, bare);
}

TEST(FichierTest, MalformedFilesFail)
{
    // The short JSON form carries its strokes as text, which the reader refuses.
    Fichier f;
    f.id = 2;
    f.tracks = {ValueMap{{"s", 1}}};
    EXPECT_EQ(f.toJson().value("tracks"), Value(R"([{"s":1}])"));
    EXPECT_THROW(Fichier::fromJson(f.toJson()), JsonTypeError);

    // The fourth case is valid JSON text that holds an object instead of a list, and it throws,
    // whereas text that can't be parsed at all is ignored. The others are a missing id, a stroke
    // that isn't an object, a number as drawing and a flag given as text.
    for (const char *text :
         {R"({})", R"({"id": 1, "tracks": [1]})", R"({"id": 1, "imageDrawingTrack": 5})",
          R"({"id": 1, "imageDrawingTrack": "{\"a\": 1}"})",
          R"({"id": 1, "isDocumentStore": "no"})"})
        EXPECT_THROW(Fichier::fromJson(jsonObject(text)), JsonTypeError) << text;
}
