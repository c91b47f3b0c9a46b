/*
 * Checks the functions that read and change routine values kept in nested maps, where the outer
 * key is an element id, the next is the model id as text, and the rows, pointing maps and active
 * routine lie below it. Most tests build such a map from JSON text, let a function edit it in
 * place, then read entries back with routineEntry. The element list passed along decides which
 * entries a write can reach and which phase each one has. Tests share no state, since each builds
 * its own map and list.
 */
#include "models/routine/gamme_value.h"

#include "models/routine/routine_fixtures.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::gamme;
using namespace tarvik::testing;

namespace {

// Model 7 in phases 1, 2 and 3, then an element without a phase; element 50 is of model 8.
QList<Metric> fourPhases()
{
    // Element 50 has the same phase as element 20, so a selection by phase alone would wrongly let
    // it in. Element 40 leaves the phase unset, which is not the same as phase 1.
    return {routineElement(10, 7, QStringLiteral("phase_1")),
            routineElement(20, 7, QStringLiteral("phase_2")),
            routineElement(30, 7, QStringLiteral("phase_3")), routineElement(40, 7),
            routineElement(50, 8, QStringLiteral("phase_2"))};
}

// Leaves out element 50 and keeps 10, 20, 30 and 40 in list order. The model id is passed as text
// because it is also a key in the value maps.
QList<Metric> routine7()
{
    return routineElements(fourPhases(), QStringLiteral("7"));
}

TEST(RoutineElements, AreThoseOfTheModelInOrderWithTheirPhaseNumbers)
{
    const QList<Metric> routine = routine7();
    ASSERT_EQ(routine.size(), 4);
    // Element 40 has no phase and counts as 4. In "12-30" the part after the dash finds element
    // 30, hence 3, and "99" matches no element and falls back to 1.
    struct Case
    {
        const char *key;
        qint64 phase;
    } cases[] = {{"10", 1}, {"20", 2}, {"30", 3}, {"40", 4}, {"12-30", 3}, {"99", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(phaseNumber(routine, QString::fromLatin1(c.key)), c.phase) << c.key;

    // The text phase_4 does not read as number 4: phaseNumber gives 1 for it, while 4 came from
    // the element without a phase. Code that needs to know about a phase_4 element has to ask
    // isStepGamme.
    const QList<Metric> withPhase4{routineElement(1, 7, QStringLiteral("phase_4"))};
    EXPECT_EQ(phaseNumber(withPhase4, QStringLiteral("1")), 1);
    EXPECT_EQ(requiredRoutineElements(withPhase4).size(), 1) << "phase 4 is always required";
    EXPECT_TRUE(isStepGamme(withPhase4));
    EXPECT_FALSE(isStepGamme(routine));
}

TEST(RoutineElements, PhaseKeysAndStopPoints)
{
    EXPECT_EQ(phaseKey(2), u"phase_2");
    EXPECT_EQ(phaseKey(4), u"phase_4");
    // Numbers that name no phase, here -1, 0 and 5, fall back to phase_1, so the caller still gets
    // a usable key.
    for (qint64 n : {-1, 0, 1, 5})
        EXPECT_EQ(phaseKey(n), u"phase_1") << n;

    // The last argument of routineElement sets pointerOrdre. On the phase_2 element it lifts the
    // stop points, on a phase_1 element it changes nothing, and without it they are enforced.
    EXPECT_TRUE(stopPointsEnforced(routine7()));
    EXPECT_FALSE(stopPointsEnforced({routineElement(20, 7, QStringLiteral("phase_2"), true)}));
    EXPECT_TRUE(stopPointsEnforced({routineElement(10, 7, QStringLiteral("phase_1"), true)}));
}

TEST(RoutineElements, Phase3ReadsThePhase2Pointing)
{
    const ValueMap raw = jsMap(R"({"20": {"7": {"pointedManoeuvres": {"1": "05/03/24 14:07"}}}})");
    // The last argument is the phase that asks. Phase 2 gets no value although the pointing is its
    // own; phase 3 gets the map stored under element 20.
    EXPECT_FALSE(phase2Pointing(routine7(), raw, QStringLiteral("7"), 2));
    const std::optional<ValueMap> read = phase2Pointing(routine7(), raw, QStringLiteral("7"), 3);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value("1"), Value("05/03/24 14:07"));

    // The map may also be stored as an empty JSON list. That reads as an empty map inside a filled
    // optional, which differs from the missing value that phase 2 gets.
    const ValueMap asList = jsMap(R"({"20": {"7": {"pointedManoeuvres": []}}})");
    EXPECT_EQ(phase2Pointing(routine7(), asList, QStringLiteral("7"), 3), ValueMap());
}

TEST(RoutineRows, AreReadOncePerIdAndWrittenToEveryElement)
{
    ValueMap raw = jsMap(R"({
        "10": {"7": {"manoeuvres": [{"id": 1, "a": "first"}, {"id": 2}]}},
        "20": {"7": {"manoeuvres": [{"id": 1, "a": "second"}, {"id": 3}]}}})");
    // Id 1 occurs under both elements, so four stored rows give three. The element that comes
    // first in the list wins, which is why the text is "first".
    const ValueList rows = collectRows(raw, routine7(), QStringLiteral("7"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0)["a"], Value("first"));

    // Limited to phase 2, only element 20 is read, giving ids 1 and 3. Its own version of row 1 is
    // no longer hidden by that of element 10.
    const ValueList phase2
            = collectRows(raw, routine7(), QStringLiteral("7"), {QStringLiteral("phase_2")});
    EXPECT_EQ(phase2.size(), 2);

    // Elements 30 and 40 had no entry before, so the write has to create theirs. Each element gets
    // the rows twice, as manoeuvres and as the rawData of its active routine, and the two must
    // agree.
    writeRows(raw, routine7(), QStringLiteral("7"), rows, {}, true);
    for (const char *element : {"10", "20", "30", "40"}) {
        const ValueMap entry
                = routineEntry(raw, QString::fromLatin1(element).toLongLong(), QStringLiteral("7"));
        EXPECT_EQ(entry.value("manoeuvres"), Value(rows)) << element;
        EXPECT_EQ(entry.value("gammeActive")["rawData"], Value(rows)) << element;
        // This key sits on the element itself, beside the model key, so routineEntry would not
        // show it.
        EXPECT_TRUE(raw.value(MapKey(QString::fromLatin1(element))).contains("gammeImported"));
    }
    EXPECT_FALSE(raw.contains("50"));
}

TEST(RoutineRows, Phase4WritesItsOwnCopyOnly)
{
    const QList<Metric> routine{routineElement(10, 7, QStringLiteral("phase_1")),
                                routineElement(60, 7, QStringLiteral("phase_4"))};
    // Element 60 holds its row only in the active routine, not under manoeuvres, so the read must
    // look there to find id 9.
    ValueMap raw = jsMap(R"({"10": {"7": {"manoeuvres": [{"id": 1}]}},
                              "60": {"7": {"gammeActive": {"rawData": [{"id": 9}]}}}})");
    // No phase filter is set and element 60 is named as the owner of the copy. The same scope goes
    // to the read and the write; the empty scope in the test above writes to every element
    // instead.
    const RowScope scope{std::nullopt, true, 60};
    ValueList own = collectRows(raw, routine, QStringLiteral("7"), scope);
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own.at(0)["id"], Value(9));
    own.append(js(R"({"id": 10})"));
    writeRows(raw, routine, QStringLiteral("7"), own, scope);
    // Element 10 still has its single row, so the two rows of the copy did not spread to it.
    EXPECT_EQ(routineEntry(raw, 10, QStringLiteral("7")).value("manoeuvres").toList().size(), 1);
    const ValueMap phase4 = routineEntry(raw, 60, QStringLiteral("7"));
    EXPECT_EQ(phase4.value("gammeActive")["isCopied"], Value(true));
    EXPECT_EQ(phase4.value("manoeuvres").toList().size(), 2);
}

TEST(RoutineIds, TwoEntriesAddedWithinOneSecondDiffer)
{
    const qint64 now = 1'700'000'000;
    ValueList rows;
    // The id is not reserved by asking for it. The caller must append the new row before asking
    // again, or the same clock value would give the same id twice.
    const qint64 first = newEntryId(rows, now);
    rows.append(Value(ValueMap{{"id", first}}));
    const qint64 second = newEntryId(rows, now);
    EXPECT_EQ(first, now);
    EXPECT_NE(second, first);
    rows.append(Value(ValueMap{{"id", second}}));
    // Two ids were already given out at this clock value, so the third is 1'700'000'002.
    EXPECT_EQ(newEntryId(rows, now), now + 2);
    // Older ids leave the clock's value alone.
    EXPECT_EQ(newEntryId(js(R"([{"id": 5}, {"id": "x"}])").toList(), now), now);
}

TEST(RoutinePointing, Phase3MovesTheTimeOutOfPhase2AndKeepsItsSignatory)
{
    ValueMap raw = jsMap(R"({"20": {"7": {"pointedManoeuvres": {"1": "01/01/24 08:00"},
                                            "pointedSignataire": {"1": 4}}}})");
    // Row 1 was pointed in phase 2 by signatory 4 and is now pointed in phase 3 by signatory 5.
    // The time leaves element 20, but signatory 4 stays there, so both signatures remain readable.
    pointRow(raw, routine7(), QStringLiteral("7"), QStringLiteral("1"), phaseKey(3),
             QStringLiteral("02/01/24 09:00"), 5);
    const ValueMap phase2 = routineEntry(raw, 20, QStringLiteral("7"));
    EXPECT_EQ(pointedTimes(phase2), ValueMap());
    EXPECT_EQ(pointedSigners(phase2).value("1"), Value(4));
    const ValueMap phase3 = routineEntry(raw, 30, QStringLiteral("7"));
    EXPECT_EQ(pointedTimes(phase3).value("1"), Value("02/01/24 09:00"));
    EXPECT_EQ(pointedSigners(phase3).value("1"), Value(5));
    EXPECT_TRUE(pointedTimes(routineEntry(raw, 40, QStringLiteral("7"))).isEmpty())
            << "an element without a phase never receives pointing";

    // Unpointing takes no phase: it clears times and signatories in all four elements, including
    // signatory 4, which the move to phase 3 had left behind.
    unpointRow(raw, routine7(), QStringLiteral("7"), QStringLiteral("1"));
    for (qint64 id : {10, 20, 30, 40}) {
        EXPECT_TRUE(pointedTimes(routineEntry(raw, id, QStringLiteral("7"))).isEmpty()) << id;
        EXPECT_TRUE(pointedSigners(routineEntry(raw, id, QStringLiteral("7"))).isEmpty()) << id;
    }
}

TEST(RoutinePointing, FirstPointingGivesEmptyMapsToElementsWithoutValue)
{
    ValueMap raw = jsMap(R"({"10": {"7": {"manoeuvres": [{"id": 1}]}}})");
    initPointedMaps(raw, routine7(), QStringLiteral("7"));
    EXPECT_EQ(routineEntry(raw, 10, QStringLiteral("7")).value("manoeuvres").toList().size(), 1);
    // The whole element is compared, so this also proves that no rows or other keys are added
    // along with the two empty maps.
    EXPECT_EQ(raw.value("20"), js(R"({"7": {"pointedManoeuvres": {}, "pointedSignataire": {}}})"));

    ValueList rows = js(R"([{"id": 1}, {"id": 2}])").toList();
    // The result is the position of the changed row, not its id: id 2 is at index 1. The text "2"
    // matches the numeric id, and -1 means that no row matched.
    EXPECT_EQ(markUnpointed(rows, QStringLiteral("2"), true), 1);
    EXPECT_EQ(rows.at(1)["isUnpointed"], Value(true));
    EXPECT_EQ(markUnpointed(rows, QStringLiteral("9"), true), -1);
}

TEST(RoutineRowsAdded, NumberFollowsTheLastRow)
{
    // An empty list starts at 1, and a last row numbered 7 gives 8. If the last row has no number
    // there is no result, even though an earlier row has one.
    EXPECT_EQ(nextRowNumber({}, QStringLiteral("3")), 1);
    EXPECT_EQ(nextRowNumber(js(R"([{"3": 1}, {"3": 7}])").toList(), QStringLiteral("3")), 8);
    EXPECT_FALSE(nextRowNumber(js(R"([{"3": 1}, {"id": 2}])").toList(), QStringLiteral("3")));
}

TEST(RoutineImport, PreparesIdsNumbersAndClearedCells)
{
    const QList<GammeModeleMetrique> model{column(1, "date_time_field"), column(2, "number_field"),
                                           column(3, "file_uploader"), column(4, "short_text")};
    const ValueList source = js(R"([{"1": "t", "2": 9, "3": 41, "4": "a"},
                                      {"1": "t", "2": 9, "3": null, "4": "b"}])")
                                     .toList();
    // Cells of column 3 are gathered into imageIds, column 2 receives the new row numbers, 12
    // becomes each row's gammeId, and 1000 is the first id, with the second row getting 1001.
    const ImportedRows out = prepareImportedRows(source, model, false, {QStringLiteral("3")},
                                                 QStringLiteral("2"), Value(12), 1000);
    ASSERT_EQ(out.rows.size(), 2);
    // The date cell is cleared and the imported number 9 gives way to 1, while the file and text
    // cells come through unchanged.
    EXPECT_EQ(out.rows.at(0), js(R"({"1": null, "2": 1, "3": 41, "4": "a", "id": 1000,
                                      "gammeId": 12})"));
    EXPECT_EQ(out.rows.at(1)["id"], Value(1001));
    EXPECT_EQ(out.rows.at(1)["2"], Value(2));
    // The second row's file cell is null and adds nothing to the list.
    EXPECT_EQ(out.imageIds, ValueList{Value(41)});

    // With the article flag on, the article cell is kept, but the out_of_stock and reservation
    // cells are cleared. The row also gains an index, and gammeId is present as null because no
    // value was given.
    const QList<GammeModeleMetrique> articles{column(5, "article", true),
                                              column(6, "out_of_stock", true),
                                              column(7, "reservation", true)};
    const ImportedRows stock = prepareImportedRows(js(R"([{"5": 3, "6": "x", "7": "y"}])").toList(),
                                                   articles, true, {}, {}, Value(), 50);
    EXPECT_EQ(stock.rows.at(0), js(R"({"5": 3, "6": null, "7": null, "id": 50, "index": 1,
                                        "gammeId": null})"));
}

TEST(RoutineImport, Phase3TakesTheDuplicateAndARealisedRoutineKeepsTheImportedType)
{
    ValueMap raw = jsMap(R"({"10": {"gammeImported": 4, "7": {"pointedManoeuvres": {"1": "x"}}}})");
    const ValueList rows = js(R"([{"id": 1}])").toList();
    const ValueList comments{Value(importComment(99, QStringLiteral("Consigner"), {}, {}))};
    // The fourth argument goes to the elements outside phase 3 and the fifth, empty here, to phase
    // 3. The null at the end means no new type, so element 10 keeps its gammeImported of 4.
    writeImport(raw, routine7(), QStringLiteral("7"), rows, {}, comments, {}, Value());
    EXPECT_EQ(raw.value("10")["gammeImported"], Value(4));
    EXPECT_EQ(routineEntry(raw, 30, QStringLiteral("7")).value("manoeuvres"), Value(ValueList()));
    const ValueMap first = routineEntry(raw, 10, QStringLiteral("7"));
    EXPECT_EQ(first.value("manoeuvres"), Value(rows));
    EXPECT_EQ(first.value("gammeActive")["comment"], Value("Consigner"));
    // The id given to importComment becomes the id of the active routine.
    EXPECT_EQ(first.value("gammeActive")["id"], Value(99));
    EXPECT_TRUE(first.value("gammeActive")["fichierId"].isNull());
    EXPECT_EQ(pointedTimes(first).value("1"), Value("x")) << "an import keeps the pointing";

    // Now the duplicate rows and a type are given, so element 30 receives both.
    writeImport(raw, routine7(), QStringLiteral("7"), rows, rows, {}, {}, Value(12));
    EXPECT_EQ(raw.value("30")["gammeImported"], Value(12));
    EXPECT_EQ(routineEntry(raw, 30, QStringLiteral("7")).value("manoeuvres"), Value(rows));
}

TEST(RoutineActive, OpeningKeepsHeldRowsElseTakesTheRoutinesRows)
{
    const ValueList all = js(R"([{"id": 1}, {"id": 2}])").toList();
    ValueMap held = jsMap(R"({"60": {"7": {"gammeActive": {"rawData": [{"id": 9}]}}}})");
    // Rows already held win over the list passed in, so row 9 survives. Fields that were absent
    // are filled with empty defaults.
    openActive(held, 60, QStringLiteral("7"), all);
    const Value active = routineEntry(held, 60, QStringLiteral("7")).value("gammeActive");
    EXPECT_EQ(active["rawData"], js(R"([{"id": 9}])"));
    EXPECT_EQ(active["libelle"], Value(QString()));
    EXPECT_EQ(active["equipmentConcern"], Value(ValueList()));

    // An element may be stored as an empty JSON list instead of a map. It then counts as holding
    // nothing, is turned into a map and takes all the rows.
    ValueMap empty = jsMap(R"({"60": []})");
    openActive(empty, 60, QStringLiteral("7"), all);
    EXPECT_EQ(routineEntry(empty, 60, QStringLiteral("7")).value("gammeActive")["rawData"],
              Value(all));
}

TEST(RoutineActive, ACommentGoesEverywhereALabelStays)
{
    ValueMap raw;
    // The comment is set through element 10 yet reaches all four elements, each of which gets its
    // entry created. The label, set with phase_4, stays in element 30, whose own phase in the list
    // is 3.
    setActiveField(raw, routine7(), 10, QStringLiteral("7"), QStringLiteral("comment"),
                   QStringLiteral("vanne"), QStringLiteral("phase_1"));
    setActiveField(raw, routine7(), 30, QStringLiteral("7"), QStringLiteral("libelle"),
                   QStringLiteral("Gamme B"), QStringLiteral("phase_4"));
    for (qint64 id : {10, 20, 30, 40})
        EXPECT_EQ(routineEntry(raw, id, QStringLiteral("7")).value("gammeActive")["comment"],
                  Value("vanne"))
                << id;
    EXPECT_EQ(routineEntry(raw, 30, QStringLiteral("7")).value("gammeActive")["libelle"],
              Value("Gamme B"));
    EXPECT_TRUE(
            routineEntry(raw, 20, QStringLiteral("7")).value("gammeActive")["libelle"].isNull());
}

TEST(RoutineActive, ConcernedEquipmentRows)
{
    ValueList concern;
    // Both entries are added at clock value 100, so the second must move on to id 101.
    addConcern(concern, jsMap(R"({"equipment_picker": 3, "etat_picker": 1})"), 100);
    addConcern(concern, jsMap(R"({"equipment_picker": 4, "etat_picker": 1})"), 100);
    ASSERT_EQ(concern.size(), 2);
    EXPECT_NE(concern.at(0)["id"], concern.at(1)["id"]) << "two entries within one second";

    updateConcern(concern, jsMap(R"({"equipment_picker": 5, "etat_picker": 2})"), 100, 100);
    EXPECT_EQ(concern.at(0), js(R"({"equipment_picker": 5, "etat_picker": 2, "id": 100})"));
    // The third argument is the id to change and the fourth the clock. No entry has id 555, so the
    // values are appended as a new one; 100 and 101 are taken, which leaves 102.
    updateConcern(concern, jsMap(R"({"equipment_picker": 6, "etat_picker": 2})"), 555, 100);
    ASSERT_EQ(concern.size(), 3);
    EXPECT_EQ(concern.at(2)["id"], Value(102));

    EXPECT_TRUE(deleteConcern(concern, 100));
    EXPECT_EQ(concern.size(), 2);
    ValueList none;
    EXPECT_FALSE(deleteConcern(none, 1));
}

TEST(RoutineAttachment, OneAttachmentAtATimeWhereThePhaseSays)
{
    ValueMap raw;
    setAttachment(raw, routine7(), 10, QStringLiteral("7"), true, QStringLiteral("fichier"),
                  jsMap(R"({"id": 8, "typeMIME": "pdf"})"));
    // Setting the image drops the file set just before. With the flag on, a change made through
    // element 10 is also seen in element 20.
    setAttachment(raw, routine7(), 10, QStringLiteral("7"), true, QStringLiteral("image"),
                  jsMap(R"({"id": 9})"));
    const Value first = routineEntry(raw, 20, QStringLiteral("7")).value("gammeActive");
    EXPECT_TRUE(first["fichier"].isNull());
    EXPECT_EQ(first["imageId"], Value(9));

    // With the flag off only element 30 is cleared, and element 20 keeps its image.
    clearAttachment(raw, routine7(), 30, QStringLiteral("7"), false, QStringLiteral("image"));
    EXPECT_TRUE(routineEntry(raw, 30, QStringLiteral("7")).value("gammeActive")["image"].isNull());
    EXPECT_EQ(routineEntry(raw, 20, QStringLiteral("7")).value("gammeActive")["imageId"], Value(9));
}

TEST(RoutineEquipmentStates, ItemsPerPointedRow)
{
    const QList<GammeModeleMetrique> columns{column(1, "equipment_picker"),
                                             column(2, "etat_picker")};
    // Only the first row yields an item; a row whose equipment is null gives none.
    const ValueList rows
            = js(R"([{"1": 30, "2": 4}, {"1": 31, "2": ""}, {"1": null, "2": 4}])").toList();
    // The reset member is the expected result, not an input. It is false in phase 2, true in
    // phases 3 and 4, and true when forced with -1, which is no phase.
    struct Case
    {
        qint64 phase;
        bool force;
        bool reset;
    } cases[] = {{2, false, false}, {3, false, true}, {4, false, true}, {-1, true, true}};
    for (const Case &c : cases) {
        const ValueList items = equipmentStateItems(columns, rows, c.phase, 77, c.force);
        ASSERT_EQ(items.size(), 1) << c.phase;
        EXPECT_EQ(items.at(0),
                  Value(ValueMap{{"equipementId", 30},
                                 {"mcEtatManoeuvreId", 4},
                                 {"isResetGammeStatus", c.reset},
                                 {"processId", 77}}))
                << c.phase;
    }
    // Without an etat_picker column there is no state to send, although the rows still hold a cell
    // "2".
    EXPECT_TRUE(equipmentStateItems({column(1, "equipment_picker")}, rows, 2, 77, false).isEmpty());
}

} // namespace
