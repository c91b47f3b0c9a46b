// What the routine element of a process form decides before drawing: its columns on this kind
// of screen, the imported type, the lines of the table in each phase with their numbers, a
// deletion under a search, the new-row button, an import choice and the concerned equipment.

#include "modules/gamme/gamme_element_rules.h"

#include "modules/gamme/gamme_cell_editors.h"

#include "models/routine/routine_fixtures.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Builds the column with column() and overwrites its two screen flags. It relies on column()
// filling both metrique and propertyValues, which are dereferenced without a test.
GammeModeleMetrique shownOn(qint64 id, const char *dataType, bool mobile, bool tablet)
{
    GammeModeleMetrique link = column(id, dataType);
    link.metrique->propertyValues->mobile = mobile;
    link.metrique->propertyValues->tablette = tablet;
    return link;
}

// Rows 1 to 3 of model 7 in the first element 10; row 1 pointed in phase 2.
gamme::TableInputs phaseInputs(const Metric &element, qint64 phase)
{
    gamme::TableInputs in;
    in.columns = {column(1, "short_text"), column(4, "date_time_field"), column(5, "number_field")};
    // The model key is text, and both maps below nest their data under the same "7". With another
    // key neither the rows nor the pointings would be found.
    in.modelKey = QStringLiteral("7");
    in.element = element;
    in.rowSource = js(R"({"7": {"manoeuvres": [
        {"id": 1, "1": "Ouvrir", "5": 1}, {"id": 2, "1": "Fermer", "5": 2},
        {"id": 3, "1": "Ouvrir encore", "5": 3}]}})");
    // Pointings are kept apart from the rows, in maps keyed by row id: row 1 has a time and signer
    // 12. Rows 2 and 3 are unpointed simply by being absent.
    in.elementValue = jsMap(R"({"7": {"pointedManoeuvres": {"1": "01/02/26 10:00"},
        "pointedSignataire": {"1": 12}}})");
    // The pointings above are supplied whatever the phase, so a phase-1 table showing none of them
    // is a decision of tableRows() and not a lack of data.
    in.phase = phase;
    return in;
}

// Reads the number drawn beside each line, which is worked out for the display and can differ from
// the row's id.
QList<qint64> numbersOf(const gamme::TableRows &rows)
{
    QList<qint64> out;
    for (const gamme::TableLine &l : rows.lines)
        out.append(l.number);
    return out;
}

QList<qint64> idsOf(const ValueList &rows)
{
    QList<qint64> out;
    for (const Value &r : rows)
        out.append(r["id"].toInt());
    return out;
}

} // namespace

TEST(GammeElementRules, ColumnsFollowTheSelectionAndTheKindOfScreen)
{
    Metric element = routineElement(10, 7);
    // Column 1 is for both screens, 2 for tablets alone and 3 for mobiles alone, so each kind of
    // screen gives a different pair.
    const QList<GammeModeleMetrique> stored{shownOn(1, "short_text", true, true),
                                            shownOn(2, "short_text", false, true),
                                            shownOn(3, "short_text", true, false)};
    GammeModeleMetrique noConfig = column(4, "short_text");
    // With no propertyValues at all, column 4 counts as shown on neither screen: it is missing
    // from both results below.
    noConfig.metrique->propertyValues.reset();
    QList<GammeModeleMetrique> all = stored;
    all.append(noConfig);

    // Compares by the metric's id, not the link's, because the element's metriqueSelection names
    // metrics.
    const auto ids = [](const QList<GammeModeleMetrique> &links) {
        QList<qint64> out;
        for (const GammeModeleMetrique &l : links)
            out.append(l.metrique->id);
        return out;
    };
    EXPECT_EQ(ids(gamme::shownColumns(all, element, true)), (QList<qint64>{1, 3}));
    EXPECT_EQ(ids(gamme::shownColumns(all, element, false)), (QList<qint64>{1, 2}));
    element.config->metriqueSelection = QList<qint64>{2, 3};
    // The selection narrows what the screen allows and cannot widen it: {2, 3} against the
    // tablet's {1, 2} leaves column 2.
    EXPECT_EQ(ids(gamme::shownColumns(all, element, false)), (QList<qint64>{2}));
    // A selection naming no column shown here leaves none: the element keeps waiting.
    element.config->metriqueSelection = QList<qint64>{4};
    EXPECT_TRUE(gamme::shownColumns(all, element, true).isEmpty());
}

TEST(GammeElementRules, ImportedTypeIdsAndTheirUnlockingFlag)
{
    // A whole number and its text form give the same id. A word or a fraction gives no id, so 1.5
    // is not rounded to 1 or 2.
    EXPECT_EQ(gamme::gammeTypeIdOf(Value(qint64(12))), 12);
    EXPECT_EQ(gamme::gammeTypeIdOf(Value(QStringLiteral("12"))), 12);
    EXPECT_EQ(gamme::gammeTypeIdOf(Value(QStringLiteral("douze"))), std::nullopt);
    EXPECT_EQ(gamme::gammeTypeIdOf(Value(1.5)), std::nullopt);

    GammeState state;
    GammeType unlocking;
    unlocking.id = 12;
    unlocking.isDeconsignation = true;
    state.gammeTypes = QMap<QString, QList<GammeType>>{{QStringLiteral("7"), {unlocking}}};
    // The stored text "12" is turned into an id and looked up among the types listed under model
    // key "7". The two negative cases fail differently: "x" is no id at all, while 13 is an id
    // that the list does not contain.
    EXPECT_TRUE(gamme::importedTypeUnlocks(state, QStringLiteral("7"),
                                           js(R"({"gammeImported": "12"})")));
    EXPECT_FALSE(gamme::importedTypeUnlocks(state, QStringLiteral("7"),
                                            js(R"({"gammeImported": "x"})")));
    EXPECT_FALSE(
            gamme::importedTypeUnlocks(state, QStringLiteral("7"), js(R"({"gammeImported": 13})")));
}

TEST(GammeElementRules, LinesOfEachPhase)
{
    const Metric plain = routineElement(10, 7);
    struct Case
    {
        const char *name;
        Metric element;
        qint64 phase;
        QList<qint64> ids;
        QList<qint64> numbers;
    };
    const QList<Case> cases{
            {"phase 1 in order", plain, 1, {1, 2, 3}, {1, 2, 3}},
            {"phase 2 in order", plain, 2, {1, 2, 3}, {1, 2, 3}},
            // The phase-1 rows bottom-up, numbered from the count down.
            {"phase 3 of an element without phase_3", plain, 3, {3, 2, 1}, {3, 2, 1}},
            {"a fourth element shows nothing", plain, 4, {}, {}},
    };
    // The ids come from rows.all and the numbers from rows.lines. With no search given, the two
    // have the same length, so each case can state them side by side.
    for (const Case &c : cases) {
        const gamme::TableRows rows
                = gamme::tableRows(phaseInputs(c.element, c.phase), {}, {}, {}, {});
        EXPECT_EQ(idsOf(rows.all), c.ids) << c.name;
        EXPECT_EQ(numbersOf(rows), c.numbers) << c.name;
    }
    // Phase 1 shows no pointing; phase 2 shows the time and marks the others unpointed.
    const gamme::TableRows phase1 = gamme::tableRows(phaseInputs(plain, 1), {}, {}, {}, {});
    // Column 4 is the date-time column, where phase 2 puts the time of the pointing. In phase 1 it
    // stays null even though row 1 has been pointed.
    EXPECT_TRUE(phase1.lines.at(0).row.value("4").isNull());
    const gamme::TableRows phase2 = gamme::tableRows(phaseInputs(plain, 2), {}, {}, {}, {});
    EXPECT_EQ(phase2.lines.at(0).row.value("4").toText(), u"01/02/26 10:00");
    EXPECT_FALSE(phase2.lines.at(0).unpointed);
    EXPECT_TRUE(phase2.lines.at(1).unpointed);
    // The stored rows are never written by the display.
    EXPECT_FALSE(phase2.stored.at(0).toMap().contains("4"));
}

TEST(GammeElementRules, PhaseThreeSearchNumbersByPositionAndOnlyPhaseTwoRowsArePointable)
{
    gamme::TableInputs in = phaseInputs(routineElement(10, 7), 3);
    // The pointings of phase 2 decide what phase 3 may point. Row 1 alone is in this map, so row 3
    // is shown but cannot be pointed.
    in.phase2 = jsMap(R"({"1": "01/02/26 10:00"})");
    gamme::SearchState search;
    // The search is typed in lower case and still matches "Ouvrir" and "Ouvrir encore", so case
    // does not count.
    search.insert(1, {QStringLiteral("short_text"), QStringLiteral("ouvrir")});
    const gamme::TableRows rows = gamme::tableRows(in, search, {}, {}, {});
    // Reversed, the rows are 3, 2, 1. The search drops row 2, which leaves rows 3 and 1 at
    // positions 0 and 2, hence the numbers 1 and 3. Without a search the same phase counts down
    // from 3.
    EXPECT_EQ(idsOf(ValueList{rows.lines.at(0).row, rows.lines.at(1).row}), (QList<qint64>{3, 1}));
    // Positions in the reversed list plus 1.
    EXPECT_EQ(numbersOf(rows), (QList<qint64>{1, 3}));
    EXPECT_FALSE(rows.lines.at(0).pointable);
    EXPECT_TRUE(rows.lines.at(1).pointable);
}

TEST(GammeElementRules, EditableLinesAndTheRowsUnderEdit)
{
    Metric element = routineElement(10, 7);
    element.config->gammeRowEditable = true;
    // Row 2 is under edit, row 3 has a key without a value, and row 1 has no key, which covers the
    // three states an edit entry can have.
    const ValueMap edit = jsMap(R"({"2": {"id": 2}, "3": null})");
    gamme::TableRows rows = gamme::tableRows(phaseInputs(element, 1), {}, {}, {}, edit);
    EXPECT_TRUE(rows.lines.at(0).editable);
    EXPECT_FALSE(rows.lines.at(0).editing);
    EXPECT_TRUE(rows.lines.at(1).editing);
    // A cleared edit keeps its key with no value: the row shows again.
    EXPECT_FALSE(rows.lines.at(2).editing);
    // The element's gammeRowEditable flag is still set, yet phase 2 gives no editable line: the
    // flag counts in phase 1.
    rows = gamme::tableRows(phaseInputs(element, 2), {}, {}, {}, edit);
    EXPECT_FALSE(rows.lines.at(0).editable);
    gamme::TableInputs readOnly = phaseInputs(element, 1);
    // Read-only wins over the element's flag in the very phase where lines are otherwise editable.
    readOnly.readOnly = true;
    EXPECT_FALSE(gamme::tableRows(readOnly, {}, {}, {}, {}).lines.at(0).editable);
}

TEST(GammeElementRules, DeletingKeepsTheRowsASearchHidesAndRenumbers)
{
    const QList<GammeModeleMetrique> columns{column(1, "short_text"), column(5, "number_field")};
    const ValueList stored
            = js(R"([{"id": 1, "5": 1}, {"id": 2, "5": 2}, {"id": 3, "5": 3}])").toList();
    // deleteRow() works on the full stored list and not on the lines a search leaves visible, so
    // hidden rows are kept. Removing id 2 at index 1 moves the order in column 5 of row 3 from 3
    // to 2, while its id stays 3.
    const gamme::DeletedRows left = gamme::deleteRow(stored, Value(qint64(2)), columns);
    EXPECT_EQ(left.removedIndex, 1);
    EXPECT_EQ(Value(left.rows), js(R"([{"id": 1, "5": 1}, {"id": 3, "5": 2}])"));
    // An id that is in no row gives no index, which lets a caller tell "nothing removed" from
    // "first row removed", index 0.
    EXPECT_EQ(gamme::deleteRow(stored, Value(qint64(9)), columns).removedIndex, std::nullopt);
}

TEST(GammeElementRules, NewRowButton)
{
    // Two date columns, 3 and 4, stand for the start and end of a reservation, and column 5 for
    // the quantity.
    const QList<GammeModeleMetrique> reservation{
            column(1, "article", true), column(2, "reservation", true), column(3, "date", true),
            column(4, "date", true), column(5, "quantity", true)};
    struct Case
    {
        const char *name;
        QList<GammeModeleMetrique> columns;
        bool article;
        const char *values;
        bool valid;
    };
    // An ordinary row needs a typed cell. For the reservation, one date of the two is incomplete
    // and blocks the button, both together pass, and a quantity with no date at all passes as
    // well.
    const QList<Case> cases{
            {"nothing typed", {column(1, "short_text")}, false, "{}", false},
            {"a cell typed", {column(1, "short_text")}, false, R"({"1": "x"})", true},
            {"first date only", reservation, true, R"({"3": "2024-03-10"})", false},
            {"both dates", reservation, true, R"({"3": "2024-03-10", "4": "2024-03-20"})", true},
            {"no date but a quantity", reservation, true, R"({"5": 2})", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gamme::isBtnAddValid(c.columns, jsMap(c.values), c.article), c.valid) << c.name;
}

TEST(GammeElementRules, AnImportChoiceNamesAnItemOfTheLists)
{
    GammeType type;
    type.id = 5;
    type.libelle = QStringLiteral("Consignation");
    type.rawData = {jsMap(R"({"id": 1, "1": "Ouvrir"})")};
    GammeRelease done;
    done.id = QStringLiteral("r-1");
    done.libelle = QStringLiteral("Faite");

    // The choice holds enough to find the item again, not its rows. resolveImport() takes the rows
    // from the lists given to it, so the lists and the choice must both be at hand.
    const std::optional<gamme::ImportSource> chosen
            = gamme::resolveImport({type}, {done}, gamme::importChoice(type));
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isGammeType);
    EXPECT_EQ(chosen->rows.size(), 1);
    EXPECT_EQ(chosen->label, u"Consignation");
    ASSERT_TRUE(gamme::resolveImport({type}, {done}, gamme::importChoice(done)));
    // Gone from the lists: no match, so the choice is kept.
    EXPECT_FALSE(gamme::resolveImport({}, {done}, gamme::importChoice(type)));
    // Another kind of choice names no rows.
    const std::optional<gamme::ImportSource> other
            = gamme::resolveImport({type}, {}, jsMap(R"({"type": "Autre", "value": "5"})"));
    // Two empty outcomes are kept apart: an item gone from the lists gives no value, while a
    // choice of an unknown kind gives a value with no rows.
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->rows.isEmpty());
    EXPECT_TRUE(gamme::isChosen(gamme::importChoice(type), gamme::importChoice(type)));
    // An empty choice matches nothing, so no item appears chosen before the user has picked one.
    EXPECT_FALSE(gamme::isChosen({}, gamme::importChoice(type)));
}

TEST(GammeElementRules, ConcernedLinesNameEquipmentArticlesAndStates)
{
    Equipment pump;
    pump.id = 30;
    pump.name = QStringLiteral("Pompe P1");
    Equipment bolt;
    bolt.id = 70;
    bolt.name = QStringLiteral("Boulon");
    bolt.type = QStringLiteral("article");
    Status locked;
    locked.id = 4;
    locked.libelle = QStringLiteral("Consigné");

    // Even with nothing stored there is one line, the blank one for a new entry. That is why three
    // stored rows give four lines below.
    EXPECT_EQ(gamme::concernLines({}, {pump}, {bolt}, {locked}).size(), 1);
    // Item 30 is found among the equipment and 70 among the articles. Item 99 is in neither and
    // "x" is no state id, so the third line has empty texts but still counts as saved.
    const QList<gamme::ConcernLine> lines
            = gamme::concernLines(js(R"([{"id": 1, "equipment_picker": 30, "etat_picker": 4},
                   {"id": 2, "equipment_picker": 70, "etat_picker": 4},
                   {"id": 3, "equipment_picker": 99, "etat_picker": "x"}])")
                                          .toList(),
                                  {pump}, {bolt}, {locked});
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0).itemText, u"Pompe P1");
    EXPECT_EQ(lines.at(0).stateText, u"Consigné");
    EXPECT_EQ(lines.at(1).itemText, u"Boulon");
    EXPECT_TRUE(lines.at(2).itemText.isEmpty());
    EXPECT_TRUE(lines.at(2).stateText.isEmpty());
    EXPECT_TRUE(lines.at(2).saved);
    EXPECT_FALSE(lines.at(3).saved);
    // The entry carries the two picked ids and leaves out the row's own id.
    EXPECT_EQ(gamme::concernEntry(lines.at(1)),
              jsMap(R"({"equipment_picker": 70, "etat_picker": 4})"));
}

TEST(GammeElementRules, CompletenessOfARequiredRoutine)
{
    Metric element = routineElement(20, 7, QStringLiteral("phase_2"));
    const ValueList rows = js(R"([{"id": 1}, {"id": 2}])").toList();
    const ValueMap one = jsMap(R"({"1": "t"})");
    const ValueMap both = jsMap(R"({"1": "t", "2": "t"})");
    // Keyed by element id: an entry for 20 stands for a failed validation already recorded for
    // this element.
    const ValueMap recorded = jsMap(R"({"20": "x"})");
    // One row of two is pointed, but the element is not required yet, so the gap does not matter.
    EXPECT_TRUE(gamme::isGammeValid(element, false, 2, rows, one, recorded, false));
    element.config->required = true;
    // Once the element is required and a failure is recorded, the rows decide. Row 2 is unpointed,
    // so the result is false although the last argument is true; with both rows pointed it is true
    // although that argument is false.
    EXPECT_FALSE(gamme::isGammeValid(element, false, 2, rows, one, recorded, true));
    EXPECT_TRUE(gamme::isGammeValid(element, false, 2, rows, both, recorded, false));
    // Without a recorded failed validation the element's own flag decides.
    EXPECT_TRUE(gamme::isGammeValid(element, false, 2, rows, one, {}, true));
    // With the second argument true the result is valid even with no row pointed.
    EXPECT_TRUE(gamme::isGammeValid(element, true, 2, rows, {}, recorded, false));
}

TEST(GammeCellEditors, AnArticleQuantityTakesNoSign)
{
    GammeMetric article;
    article.id = 1;
    article.dataType = QStringLiteral("article");
    GammeMetric quantity;
    quantity.id = 5;
    quantity.dataType = QStringLiteral("quantity");
    gamme::CellEditorArgs args;
    args.mode = gamme::CellEditorMode::article;
    args.column = quantity;
    args.columns = {article, quantity};
    // Declared before the editor, so it is destroyed after it and the callback's reference stays
    // good for the editor's whole life.
    QList<Value> handed;
    args.onChange = [&handed](const Value &v) {
        handed.append(v);
    };
    const std::unique_ptr<QWidget> editor(gamme::makeCellEditor(args, gamme::CellLookups{}));
    // The editor itself is the line edit, not a container around one, so a cast is enough and no
    // search among children is needed.
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    ASSERT_NE(line, nullptr);
    // A reservation of -5 would count as complete and be sent.
    QTest::keyClicks(line, QStringLiteral("-5"));
    EXPECT_EQ(line->text(), QStringLiteral("5"));
    ASSERT_FALSE(handed.isEmpty());
    // The callback receives an integer, not the text of the field.
    EXPECT_EQ(handed.last(), Value(qint64(5)));
}
