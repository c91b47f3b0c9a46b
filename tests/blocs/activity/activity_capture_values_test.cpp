// The pure rules of the capture: each reading type's value as the update sends it, the device's
// conformity rule, the follow-up readings of a choice, display conditions and the selectors the
// capture views read.

#include "blocs/activity/activity_capture_selector.h"
#include "blocs/activity/activity_capture_values.h"
#include "core/json.h"
#include "core/time_of_day.h"
#include "services/offline/activity_capture_queue.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// A reading built without a value holds a null Value, which the tests keep apart from an empty
// text: a null is sent as null, an empty text as an empty text.
Survey valuesReading(qint64 id, qint64 type, Value value = Value())
{
    Survey s;
    s.id = id;
    s.name = QStringLiteral("R%1").arg(id);
    s.type = type;
    s.value = std::move(value);
    return s;
}

// The last argument marks the option as non-conform; it alone decides whether choosing the option
// makes the reading fail or calls for follow-ups.
Option valuesOption(qint64 number, const char *label, bool nc)
{
    return Option{number, QString::fromUtf8(label), nc};
}

// A choice reading 1 whose non-conform option calls for readings 3 and 4.
QList<Survey> choiceWithFollowUps(qint64 type = 3)
{
    // The type is a parameter so that the same list serves single choices (3) and multiple ones
    // (4).
    Survey choice = valuesReading(1, type);
    choice.choices
            = TypedList<Option>({valuesOption(1, "OK", false), valuesOption(2, "NOK", true)});
    // The follow-ups are named by reading id, not by position in the list.
    choice.optionReleves = TypedList<Value>::fromValues({Value(qint64(3)), Value(qint64(4))});
    // Reading 2 stands between the choice and its follow-ups, so moving them up shows in the
    // order: 1, 2, 3, 4, 5 becomes 1, 3, 4, 2, 5. Readings 3 and 4 start with values, "old" and
    // "7", so that clearing them shows too.
    return {choice, valuesReading(2, 1, "5"), valuesReading(3, 2, "old"), valuesReading(4, 1, "7"),
            valuesReading(5, 2)};
}

// Keeps the order of the list, so comparing the result checks where each reading stands as well as
// which ones are there.
QList<qint64> valuesIdsOf(const QList<Survey> &readings)
{
    QList<qint64> out;
    for (const Survey &s : readings)
        out.append(s.id);
    return out;
}

// The source is the reading whose value is compared with the text. The target is what the
// condition shows or hides: a reading for kSurveyCondition, an equipment for kElementCondition.
ActivityCondition valuesCondition(qint64 source, qint64 target, const char *text, const char *type,
                                  bool hidden = false)
{
    ActivityCondition c;
    // The id joins source and target, so each pair gets its own: 1 and 10 give "c1-10".
    c.id = QStringLiteral("c%1-%2").arg(source).arg(target);
    c.survey = source;
    c.target = target;
    c.condition = QString::fromUtf8(text);
    c.type = QString::fromLatin1(type);
    c.hidden = hidden;
    return c;
}

} // namespace

TEST(ActivityCaptureValues, EachReadingTypeSendsItsValueInItsOwnForm)
{
    struct Case
    {
        const char *what;
        qint64 type;
        // The value as the device holds it; several types accept both a typed value and its text,
        // such as a date and "2024-03-01T00:00:00".
        Value held;
        // A Value rather than a string, since a reading without a value must give null and not an
        // empty text.
        Value sent;
    };
    // Types 2, 5 and 6 go out as JSON strings with their quotes, types 4, 7, 8 and 11 as JSON
    // arrays or objects written as text, and the others as bare text. So abc under type 2 becomes
    // five characters, quotes included, while a label under type 3 gets none. Numbers become text
    // too: the counter 42 is sent as "42".
    const QList<Case> cases = {
            {"value as decimal text", 1, "12.5", "12.5"},
            {"value left empty", 1, "", ""},
            {"value given as a number", 1, 12.5, "12.5"},
            {"text quoted", 2, "abc", "\"abc\""},
            {"text with a quote", 2, "a\"b", "\"a\\\"b\""},
            {"single choice as its label", 3, "Bon état", "Bon état"},
            {"multiple choice as a JSON array", 4, ValueList{"A", "B"}, "[\"A\",\"B\"]"},
            {"multiple choice with none", 4, ValueList{}, "[]"},
            {"date", 5, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "\"2024-03-01\""},
            {"date held as text", 5, "2024-03-01T00:00:00", "\"2024-03-01\""},
            {"time without leading zeros", 6, Value::fromRecord(TimeOfDay{7, 5}), "\"7:5\""},
            {"time held as text", 6, "09:05", "\"9:5\""},
            {"spreadsheet row", 7, ValueMap{{"name", "L1"}}, "{\"name\":\"L1\"}"},
            {"position", 8, ValueMap{{"lat", 1.5}, {"lng", 2.0}}, "{\"lat\":1.5,\"lng\":2.0}"},
            {"NFC as held", 9, "", ""},
            {"NFC tag", 9, "04A2", "04A2"},
            {"bar code as text", 10, qint64(3700123), "3700123"},
            {"signature object", 11, ValueMap{{"signatureId", qint64(5)}, {"photoId", qint64(6)}},
             "{\"signatureId\":5,\"photoId\":6}"},
            {"counter", 12, qint64(42), "42"},
            {"audio asset id", 13, qint64(901), "901"},
            {"photo id", 14, qint64(77), "77"},
            {"label", 15, "Lire la plaque", "Lire la plaque"},
            {"hour counter", 16, "1200", "1200"},
            {"periodic counter", 17, qint64(3), "3"},
            {"equipment state", 18, qint64(2), "2"},
            {"a type below 1", 0, "x", "x"},
            {"no value at all", 2, Value(), Value()},
            {"no value, signature", 11, Value(), Value()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The id plays no part in the expected form; only the type and the held value vary between
        // rows.
        EXPECT_EQ(encodeSurveyValue(valuesReading(1, c.type, c.held)), c.sent);
    }
}

TEST(ActivityCaptureValues, ConformityFollowsBoundsAndNonConformOptions)
{
    // Each bound is optional on its own, so a missing bound differs from a bound of 0: with a
    // lower bound of 0 and no upper one, -1 is refused.
    const auto bounded
            = [](qint64 type, Value v, std::optional<double> low, std::optional<double> high) {
                  Survey s = valuesReading(1, type, std::move(v));
                  s.borneInferieure = low;
                  s.borneSuperieure = high;
                  return s;
              };
    // Option B is the only non-conform one, and the value names options by label, not by number.
    const auto choice = [](qint64 type, Value v) {
        Survey s = valuesReading(1, type, std::move(v));
        s.choices = TypedList<Option>({valuesOption(1, "A", false), valuesOption(2, "B", true)});
        return s;
    };
    struct Case
    {
        const char *what;
        Survey reading;
        bool conform;
    };
    // Bounds are inclusive: 10 and 20 pass between 10 and 20, while 9.99 and 20.01 fail. They
    // count for types 1 and 12, and not for text, where "99" passes. What cannot be judged
    // conforms: an empty or missing value, "n/a", an unknown label, or a choice without options.
    // In a multiple choice one non-conform option is enough to fail.
    const QList<Case> cases = {
            {"at the lower bound", bounded(1, "10", 10, 20), true},
            {"at the upper bound", bounded(1, "20", 10, 20), true},
            {"just below", bounded(1, "9.99", 10, 20), false},
            {"just above", bounded(1, "20.01", 10, 20), false},
            {"above an upper bound alone", bounded(1, "6", std::nullopt, 5), false},
            {"below a lower bound alone", bounded(1, qint64(-1), 0, std::nullopt), false},
            {"no bounds", bounded(1, "1000", std::nullopt, std::nullopt), true},
            {"empty value", bounded(1, "", 10, 20), true},
            {"no value", bounded(1, Value(), 10, 20), true},
            {"not a number", bounded(1, "n/a", 10, 20), true},
            {"counter above", bounded(12, qint64(21), 10, 20), false},
            {"text ignores bounds", bounded(2, "99", 10, 20), true},
            {"single, non-conform option", choice(3, "B"), false},
            {"single, conform option", choice(3, "A"), true},
            {"single, unknown label", choice(3, "Z"), true},
            {"multiple, one non-conform", choice(4, ValueList{"A", "B"}), false},
            {"multiple, conform only", choice(4, ValueList{"A"}), true},
            {"multiple, none chosen", choice(4, ValueList{}), true},
            {"multiple, no options", valuesReading(1, 4, ValueList{"A"}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isSurveyConform(c.reading), c.conform);
    }
}

TEST(ActivityCaptureValues, ANonConformChoiceShowsItsFollowUpsUnderItEmptyAndAConformOneHidesThem)
{
    // The new value is passed beside the list because showSurveys decides from it, not from the
    // value the choice already holds; reading 1 holds none here.
    QList<Survey> shown = showSurveys(choiceWithFollowUps(), 1, "NOK");
    // The follow-ups move from the third and fourth places to just under the choice, keep their
    // own order, and push reading 2 down.
    EXPECT_EQ(valuesIdsOf(shown), (QList<qint64>{1, 3, 4, 2, 5}));
    // Positions in the new order: 1 and 2 now hold readings 3 and 4.
    for (const qsizetype i : {1, 2}) {
        EXPECT_FALSE(shown[i].hidden);
        EXPECT_EQ(shown[i].parentId, 1);
        EXPECT_TRUE(shown[i].value.isNull()) << "a follow-up starts empty";
    }
    // Position 3 is reading 2, which was second before the move.
    EXPECT_EQ(shown[3].value, Value("5")) << "other readings keep their values";

    // Gives reading 3 a value again, so that the next call has something to clear.
    shown[1].value = "typed";
    // Works on the list already rearranged, as when a user changes an answer: the rule must hold
    // for follow-ups that have moved and have a parent.
    const QList<Survey> hidden = showSurveys(shown, 1, "OK");
    // Position 1 still holds a follow-up: hiding does not send it back below reading 2.
    EXPECT_TRUE(hidden[1].hidden);
    EXPECT_TRUE(hidden[1].value.isNull()) << "a change of the choice clears the follow-ups";
    EXPECT_FALSE(hidden[1].parentId);

    // Readings without follow-ups never move the list.
    EXPECT_EQ(showSurveys(choiceWithFollowUps(), 2, "NOK"), choiceWithFollowUps());
    // Reading 99 is not in the list at all; an unknown id is no error and leaves everything,
    // values included, as it was.
    EXPECT_EQ(showSurveys(choiceWithFollowUps(), 99, "NOK"), choiceWithFollowUps());
}

TEST(ActivityCaptureValues, AMultipleChoiceDecidesByItsFirstChosenOptionInOptionOrder)
{
    // OK comes first among the options: conform, whatever order the value lists them in.
    const QList<Survey> conform = showSurveys(choiceWithFollowUps(4), 1, ValueList{"NOK", "OK"});
    // Position 2 is a follow-up in either order, reading 3 if the list stayed as it was or reading
    // 4 if they moved up, so the check fails if NOK had decided.
    EXPECT_TRUE(conform[2].hidden);
    const QList<Survey> nonConform = showSurveys(choiceWithFollowUps(4), 1, ValueList{"NOK"});
    // With NOK alone, the first chosen option is the non-conform one, and the list changes just as
    // for a single choice.
    EXPECT_EQ(valuesIdsOf(nonConform), (QList<qint64>{1, 3, 4, 2, 5}));
}

TEST(ActivityCaptureValues, ConditionsCompareTheReadingsTextAndHideWhatTheyCannotFind)
{
    // Reading 1 holds the number 12, not the text, and reading 2 holds nothing; both must be
    // turned into text before they are compared.
    const QList<Survey> readings = {valuesReading(1, 1, qint64(12)), valuesReading(2, 2)};
    const TypedList<ActivityCondition> judged = judgeConditions(
            TypedList<ActivityCondition>({valuesCondition(1, 10, "12", kSurveyCondition),
                                          valuesCondition(1, 11, "13", kSurveyCondition),
                                          valuesCondition(2, 12, "null", kSurveyCondition),
                                          valuesCondition(9, 13, "null", kElementCondition)}),
            readings);
    QList<bool> hidden;
    // The hidden flag is optional; one left unset counts as shown.
    for (const ActivityCondition &c : judged.toList())
        hidden.append(c.hidden.value_or(false));
    // In order: 12 matches "12" and is shown; 12 is not "13" and is hidden; the empty reading 2
    // reads as "null" and matches; source 9 is not among the readings, so its target is hidden
    // although the text is "null".
    EXPECT_EQ(hidden, (QList<bool>{false, true, false, true}));
}

TEST(ActivityCaptureValues, TheListFormAndTheTreeShowWhatTheConditionsLeave)
{
    ActivityCaptureState s;
    s.surveys = {valuesReading(1, 3, "Oui"), valuesReading(2, 2), valuesReading(3, 2),
                 valuesReading(4, 2)};
    // Position 3 is reading 4.
    s.surveys[3].hidden = true; // a follow-up not called for
    Equipment pump;
    pump.id = 61;
    Equipment valve;
    valve.id = 62;
    ActivityCapture capture;
    capture.equipments = TypedList<Equipment>({pump, valve});
    s.data = capture;
    // Without conditions only a reading's own hidden flag removes it, and the whole equipment tree
    // shows.
    EXPECT_EQ(valuesIdsOf(selectSurveysByConditions(s)), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(selectEquipmentsByConditions(s).size(), 2);

    // The reading conditions come in unjudged, with hidden false, so the selectors have to compare
    // them with the current values themselves.
    s.data->activityConditions = TypedList<ActivityCondition>(
            {valuesCondition(1, 2, "Oui", kSurveyCondition),
             valuesCondition(1, 3, "Non", kSurveyCondition),
             // Its source is hidden: the missing value never matches.
             valuesCondition(4, 1, "null", kSurveyCondition),
             valuesCondition(1, 62, "Non", kElementCondition, true)});
    // Reading 2 stays because reading 1 holds "Oui". Reading 3 wanted "Non", reading 1 depends on
    // the hidden reading 4, and reading 4 is hidden itself.
    EXPECT_EQ(valuesIdsOf(selectSurveysByConditions(s)), (QList<qint64>{2}));
    const QList<Equipment> tree = selectEquipmentsByConditions(s);
    // Stops the test here if the tree is empty, since first() needs an element.
    ASSERT_EQ(tree.size(), 1);
    EXPECT_EQ(tree.first().id, 61);
    // Selecting by type returns the one equipment condition of the four, even though it is marked
    // hidden.
    EXPECT_EQ(selectConditions(s, QString::fromLatin1(kElementCondition)).size(), 1);
}

TEST(ActivityCaptureValues, KeptValuesAndThePlanAreReadSafelyWhenAbsent)
{
    ActivityCaptureState s;
    // Two levels of keys: 815 picks the kept map, and the integer 5 picks a value within it.
    s.surveyValues.insert(815, ValueMap{{MapKey(qint64(5)), "12"}});
    EXPECT_EQ(selectSurveyValues(s, 815), (ValueMap{{MapKey(qint64(5)), "12"}}));
    // A key nothing was kept under gives an empty map, so callers need no check before reading it.
    EXPECT_TRUE(selectSurveyValues(s, 816).isEmpty());
    // With no plan set, the answers are "not graphical" and no image, rather than a failure.
    EXPECT_FALSE(isGraphical(s));
    EXPECT_FALSE(selectGraphicalImage(s));
    Graphical page;
    page.enabled = true;
    page.image = QByteArray("png");
    s.graphical = page;
    EXPECT_TRUE(isGraphical(s));
    EXPECT_EQ(selectGraphicalImage(s), QByteArray("png"));
}

TEST(ActivityCaptureValues, AnswersGiveHistoriesObservationIdsAndTheNonConformReadingsSent)
{
    Survey pressure = valuesReading(5, 1, "25");
    // The observation has a description but no id yet; the id comes with the server's answer.
    pressure.observation = Observation{std::nullopt, QStringLiteral("fuite"), std::nullopt};
    const QList<Survey> readings = {pressure, valuesReading(6, 2, "ok")};
    // Reading 7 appears in the answer but is not among the readings sent, so neither step may pick
    // it up.
    const ValueMap answer = parseJson(R"({
        "surveys": [{"id": 5, "observation": {"id": 900}}, {"id": 6}, {"id": 7}],
        "objectActiviteValues": [
            {"object_propriete_id": 5, "histories": [{"id": 1, "ov_id": 31, "valeur": "25"}],
             "objectValueId": 31, "name": "Pression", "value": "25", "equipement_id": 2204,
             "isReleveConform": false},
            {"object_propriete_id": 6, "objectValueId": 32, "name": "Etat", "value": "ok",
             "valeur": "OK", "isReleveConform": true},
            {"object_propriete_id": 7, "objectValueId": 33, "name": "Autre", "value": "1",
             "isReleveConform": false},
            {"object_propriete_id": 6, "objectValueId": 34, "name": "Vide", "value": "",
             "isReleveConform": false}
        ]})")
                                    .toMap();
    const QList<Survey> merged = mergeUpdateAnswer(readings, answer);
    // Stops before the optional is read if no histories were merged.
    ASSERT_TRUE(merged[0].histories);
    EXPECT_EQ(merged[0].histories->size(), 1);
    // Only the id is taken from the answer: the observation there has no description, and merging
    // must not wipe the one typed on the device.
    EXPECT_EQ(merged[0].observation->id, 900);
    EXPECT_EQ(merged[0].observation->description, QStringLiteral("fuite"));
    EXPECT_EQ(merged[0].value, Value("25")) << "values stay";

    // Only the non-conform value of a reading sent, with a value.
    const QList<ValueMap> objects = mapObjectValues(answer.value("objectActiviteValues"), readings);
    ASSERT_EQ(objects.size(), 1);
    // Some entries are repeated under a second key: the name also as "releve", the value also as
    // "valeur", and objectValueId also as "id". The equipment moves from "equipement_id" to
    // "refer_equipement_id".
    EXPECT_EQ(objects.first(),
              (ValueMap{{"id", qint64(31)},
                        {"name", "Pression"},
                        {"releve", "Pression"},
                        {"value", "25"},
                        {"valeur", "25"},
                        {"objectValueId", qint64(31)},
                        {"refer_equipement_id", qint64(2204)},
                        {"isReleveConform", false}}));

    // 30 is above the upper bound of 20, so this reading is non-conform without any server to say
    // so.
    Survey high = valuesReading(8, 1, "30");
    high.borneSuperieure = 20;
    // Reading 9 has no bounds and conforms, so it is left out; the high reading is given twice to
    // show that each occurrence gets an entry. The last argument is the first id to hand out.
    const QList<ValueMap> offline
            = createObjectValues({high, valuesReading(9, 2, "x"), high}, 2204, 1000);
    ASSERT_EQ(offline.size(), 2);
    EXPECT_EQ(offline[0].value("id"), Value(qint64(1000)));
    EXPECT_EQ(offline[1].value("id"), Value(qint64(1001))) << "ids never repeat";
    EXPECT_EQ(offline[0].value("refer_equipement_id"), Value(qint64(2204)));
    // The key joins both ids with a dash; a missing first id is written as "null", so it cannot be
    // mistaken for a number.
    EXPECT_EQ(offline::captureCacheKey(815, 2204), QStringLiteral("815-2204"));
    EXPECT_EQ(offline::captureCacheKey(std::nullopt, 2204), QStringLiteral("null-2204"));
}
