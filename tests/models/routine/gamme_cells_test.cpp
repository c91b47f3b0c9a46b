/*
 * Checks how the rows of a routine become the texts of its table, and what is then built on those
 * texts: search, column filters, the row log, pointing columns, widths, the row menu and custom
 * texts. The lookups come from site(), which holds a small tree, users, a contractor and states;
 * customSite() extends it with custom texts, an article and a service. Most tests walk a local
 * table of cases with EXPECT_EQ, so one wrong case does not hide the next. Rows are maps keyed by
 * the column id written as text, and "id" holds the id of the row itself.
 */
#include "models/routine/gamme_cells.h"

#include "models/routine/gamme_value.h"
#include "models/routine/routine_fixtures.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::gamme;
using namespace tarvik::testing;

namespace {

// Without a parent the item is a root of the tree. The name is read as UTF-8, so literals with
// accents are usable here.
Equipment item(qint64 id, const char *name, std::optional<qint64> parent = {})
{
    Equipment e;
    e.id = id;
    e.name = QString::fromUtf8(name);
    e.parentId = parent;
    return e;
}

// The label is read as UTF-8 because "Consigné" has an accent; reading it as Latin-1 would break
// the comparisons.
Status state(qint64 id, const char *label)
{
    Status s;
    s.id = id;
    s.libelle = QString::fromUtf8(label);
    return s;
}

// Saint-Priest > Atelier > Pompe P1; users 1 and 2; contractor 5; states 1 and 2.
CellLookups site()
{
    CellLookups l;
    // The order of this list matters: later tests and customSite() reach Pompe P1 as equipment[2].
    // Add new items at the end.
    l.equipment = {item(1, "Saint-Priest"), item(2, "Atelier", 1), item(3, "Pompe P1", 2)};
    User a;
    a.id = 1;
    a.fullName = QStringLiteral("Benali Karim");
    User b;
    b.id = 2;
    b.fullName = QStringLiteral("Lemaire Sophie");
    l.users = {a, b};
    Provider p;
    p.id = 5;
    p.libelle = QStringLiteral("Techniserv Sud");
    l.providers = {p};
    Status open = state(1, "Ouvert");
    // Only state 1 has an Arabic name, stored under config, "language", "ar". State 2 has no
    // config at all.
    open.config = ValueMap{{"language", Value(ValueMap{{"ar", Value("مفتوح")}})}};
    l.statuses = {open, state(2, "Consigné")};
    return l;
}

// Each column type has its own source for the text: the lookups, the row's position or the lists
// in the context. An id that is not found gives an empty text, and in a multiple picker it is left
// out: [5, 6] shows only contractor 5.
TEST(RoutineCellText, ByColumnKind)
{
    const CellLookups l = site();
    CellContext withImages;
    withImages.gammeImages = js(R"([{"id": 41, "path": "/img/41.png"}])").toList();
    // The signer column is resolved from this list and not from the site's users. Id 2 is in it
    // and gets a name, id 3 is not and shows nothing.
    withImages.usersPointedGamme = js(R"([{"id": 2, "name": "Lemaire Sophie"}])").toList();
    CellContext row3;
    // With a position in the context, a number column shows that position and not its stored
    // value: 7 in row 3 shows "3". With no position the stored 7 is shown.
    row3.index = 3;
    CellContext view;
    // In this view a date and time loses its year, so "05/03/24 14:07" becomes "05/03 14:07".
    view.viewForm = true;
    struct Case
    {
        const char *type;
        // JSON text, so the type of the value counts: equipment 3 is found by the number 3 but not
        // by the string "3". The picker value [2, 1] shows user 1 before user 2, in the order of
        // the user list and not of the ids.
        const char *value;
        CellContext context;
        const char *shown;
    } cases[] = {
            {"select_field", R"(["A", "B"])", {}, "A, B"},
            {"select_field", R"("A")", {}, "A"},
            {"select_field", "null", {}, ""},
            {"number_field", "7", row3, "3"},
            {"number_field", "7", {}, "7"},
            {"equipment_picker", "3", {}, "Saint-Priest/Atelier/Pompe P1"},
            {"equipment_picker", R"("3")", {}, ""},
            {"equipment_picker", "99", {}, ""},
            {"my_company_employee_simple_picker", "2", {}, "Lemaire Sophie"},
            {"my_company_employee_multiple_picker", "[2, 1]", {}, "Benali Karim, Lemaire Sophie"},
            {"prestataire_simple_picker", "5", {}, "Techniserv Sud"},
            {"prestataire_multiple_picker", "[5, 6]", {}, "Techniserv Sud"},
            {"short_text", R"("joint")", {}, "joint"},
            {"date_time_field", R"("05/03/24 14:07")", view, "05/03 14:07"},
            {"date_time_field", R"("05/03/24 14:07")", {}, "05/03/24 14:07"},
            {"file_uploader", "41", withImages, "/img/41.png"},
            {"signataire", "2", withImages, "Lemaire Sophie"},
            {"signataire", "3", withImages, ""},
            {"etat_picker", "2", {}, "Consigné"},
            {"text2", R"({"name": "n", "type": "text", "value": "brut"})", {}, "brut"},
            {"unknown_kind", R"("x")", {}, ""},
    };
    // Types are plain ASCII and can be read as Latin-1, while the expected texts carry accents and
    // need UTF-8.
    for (const Case &c : cases)
        EXPECT_EQ(cellText(l, QString::fromLatin1(c.type), js(c.value), c.context),
                  QString::fromUtf8(c.shown))
                << c.type << " " << c.value;

    // The language is set on a copy, so the lookups used by the cases above keep their default
    // language. State 1 then shows its Arabic name in place of "Ouvert".
    CellLookups arabic = l;
    arabic.language = QStringLiteral("ar");
    EXPECT_EQ(cellText(arabic, QStringLiteral("etat_picker"), Value(1)), u"مفتوح");
}

// The third argument drops names from the root end and the fourth limits how many are kept at the
// leaf end. For Pompe P1, dropping 1 leaves "Atelier/Pompe P1", while a limit of 1 leaves "Pompe
// P1". The text "Tout" sets no limit, and a null id gives an empty path.
TEST(RoutineCellText, TreePathSettings)
{
    const QList<Equipment> tree = site().equipment;
    EXPECT_EQ(treePath(tree, Value(3), Value(1)), u"Atelier/Pompe P1");
    EXPECT_EQ(treePath(tree, Value(3), Value(5)), u"Pompe P1") << "the last name stays";
    EXPECT_EQ(treePath(tree, Value(3), Value(), Value(1)), u"Pompe P1");
    EXPECT_EQ(treePath(tree, Value(3), Value(), Value("Tout")), u"Saint-Priest/Atelier/Pompe P1");
    EXPECT_EQ(treePath(tree, Value()), QString());
}

// State 2 is asked for on equipment 3, whose initial state is 1. In phase 3, three padlocks add a
// 2 to the label, two add nothing, and no padlock record brings back the initial "Ouvert". Phase 2
// ignores the padlocks, and so does unlocking, which shows "Consigné" even without a record.
TEST(RoutineCellText, Phase3StateFollowsThePadlocks)
{
    CellLookups l = site();
    General general;
    general.initStatus = state(1, "Ouvert");
    // This must be set before the loop, which dereferences general to place or remove the padlock
    // record.
    l.equipment[2].general = general;
    struct Case
    {
        std::optional<qint64> padlocks;
        const char *phase;
        std::optional<bool> unlocking;
        const char *shown;
    } cases[] = {
            {3, "phase_3", false, "Consigné2"}, {2, "phase_3", false, "Consigné"},
            {{}, "phase_3", false, "Ouvert"},   {3, "phase_2", false, "Consigné"},
            {{}, "phase_3", true, "Consigné"},
    };
    for (const Case &c : cases) {
        if (c.padlocks) {
            CurrentStatusPadlock padlock;
            padlock.count = c.padlocks;
            l.equipment[2].general->currentStatusPadlock = padlock;
        } else {
            // The same lookups serve every case. Without this reset the last case would still see
            // the three padlocks of the one before it.
            l.equipment[2].general->currentStatusPadlock.reset();
        }
        EXPECT_EQ(stateLabel(l, Value(2), QString::fromLatin1(c.phase), Value(3), c.unlocking),
                  QString::fromUtf8(c.shown))
                << c.phase << " " << c.padlocks.value_or(0);
    }
    // State 99 is not in the lookups, so the label is empty.
    EXPECT_EQ(stateLabel(l, Value(99), QStringLiteral("phase_2"), Value(3), false), QString());
}

// The cost is free text: "1 250,50 €" is read as 1250.5 despite the space, the comma and the
// currency sign, and times 2 gives 2501. A cost of 0 shows "0", but an unreadable cost or a
// missing quantity shows an empty text, so zero and unknown stay apart. Whole results have no
// decimals: 12.5 times 8 is "100".
TEST(RoutineArticleCells, TotalCost)
{
    struct Case
    {
        const char *cost;
        Value quantity;
        const char *total;
    } cases[] = {{"2.5", Value(5), "12.5"},   {"3", Value(4), "12"},
                 {"0", Value(5), "0"},        {"12.5", Value(8), "100"},
                 {"3.35", Value(3), "10.05"}, {"1 250,50 €", Value("2"), "2501"},
                 {"abc", Value(2), ""},       {"3", Value(), ""}};
    for (const Case &c : cases)
        EXPECT_EQ(totalCostArticle(QString::fromUtf8(c.cost), c.quantity),
                  QString::fromLatin1(c.total))
                << c.cost;
}

TEST(RoutineArticleCells, ReadFromTheArticleAndTheRow)
{
    CellLookups l;
    Equipment joint = item(3, "Joint 40");
    General g;
    g.serial = QStringLiteral("J-40");
    g.unitCost = QStringLiteral("2.5");
    g.quantityInStock = Value(12);
    joint.general = g;
    l.articles = {item(1, "Magasin"), joint};
    // Placing the article under Magasin makes its cell show the path "Magasin/Joint 40" and not
    // the bare name.
    l.articles[1].parentId = 1;
    const QList<GammeMetric> columns = columnsOf(
            {column(1, "article", true), column(2, "quantity", true), column(3, "total_cost", true),
             column(4, "code_article", true), column(5, "out_of_stock", true),
             column(6, "date", true), column(7, "quantity_in_stock", true)});
    // There are no entries for columns 3, 4 and 7, so their texts cannot come from the row's own
    // cell.
    const Value row = js(R"({"1": 3, "2": 4, "5": "05/03/24 14:07", "6": "2024-03-10"})");
    struct Case
    {
        const char *type;
        const char *key;
        // Optional because two kinds of nothing exist: no value when the article is not found, and
        // an empty text when the table has no article column. Both are checked after the loop.
        std::optional<QString> shown;
    } cases[] = {{"article", "1", QStringLiteral("Magasin/Joint 40")},
                 {"quantity", "2", QStringLiteral("4")},
                 {"total_cost", "3", QStringLiteral("10")},
                 {"code_article", "4", QStringLiteral("J-40")},
                 {"out_of_stock", "5", QStringLiteral("05/03 14:07")},
                 {"date", "6", QStringLiteral("10/03")},
                 {"quantity_in_stock", "7", QStringLiteral("12")}};
    for (const Case &c : cases)
        EXPECT_EQ(articleCellText(l, QString::fromLatin1(c.type), columns, row,
                                  row[MapKey(QString::fromLatin1(c.key))]),
                  c.shown)
                << c.type;

    // Article 99 is not loaded, which must give no value at all and not an empty text.
    const Value unknown = js(R"({"1": 99})");
    EXPECT_EQ(articleCellText(l, QStringLiteral("code_article"), columns, unknown, Value()),
              std::nullopt);
    EXPECT_EQ(articleCellText(l, QStringLiteral("quantity"), columnsOf({column(2, "quantity")}),
                              row, Value(4)),
              QString())
            << "no article column: nothing";
}

TEST(RoutineRowLog, ShowsTheTimeOfWritingAndLeavesPicturesOut)
{
    const QList<GammeModeleMetrique> columns{column(1, "number_field"), column(2, "short_text"),
                                             column(3, "file_uploader"),
                                             column(4, "date_time_field")};
    // The stored "old" must not appear: the date column takes the time passed in. The picture's
    // place stays empty between its separators, so the logged parts still match the columns by
    // position.
    const Value row = js(R"({"1": 7, "2": "joint", "3": 41, "4": "old"})");
    EXPECT_EQ(logGammeType(site(), columns, row, {}, QStringLiteral("06/03/24 10:00")),
              u"7/ joint/ / 06/03/24 10:00");
}

// The search looks at what a cell displays, not at what it stores. "atelier" finds row 10 only
// through the path of equipment 3, and "05/02/24" finds nothing because the year is not displayed.
TEST(RoutineSearch, ComparesShownTexts)
{
    const CellLookups l = site();
    const QList<GammeMetric> columns
            = columnsOf({column(1, "number_field"), column(2, "short_text"),
                         column(3, "equipment_picker"), column(4, "date_time_field")});
    const ValueList rows = js(R"([{"id": 10, "1": 5, "2": "vanne ouverte", "3": 3},
                                 {"id": 11, "1": 9, "2": "joint", "4": "05/02/24 14:07"},
                                 {"id": 12, "1": 1, "2": "pompe"}])")
                                   .toList();
    // Joins the ids of the rows found, so one comparison checks which rows match, how many, and in
    // what order.
    auto ids = [](const ValueList &found) {
        QStringList out;
        for (const Value &r : found)
            out.append(r["id"].textForm());
        return out.join(u',');
    };
    EXPECT_EQ(ids(filterRawData(l, false, columns, rows, QStringLiteral("3"))), u"12")
            << "a number column is searched by position";
    EXPECT_EQ(ids(filterRawData(l, false, columns, rows, QStringLiteral("vanne ouverte"))), u"10");
    // Row 10 has "vanne" in its text cell and "Pompe" in its equipment path, so this would match
    // if the words were looked for across the whole row.
    EXPECT_EQ(ids(filterRawData(l, false, columns, rows, QStringLiteral("vanne pompe"))), u"")
            << "both words must be in one cell";
    EXPECT_EQ(ids(filterRawData(l, false, columns, rows, QStringLiteral("atelier"))), u"10");
    EXPECT_EQ(ids(filterRawData(l, false, columns, rows, QStringLiteral("05/02 14"))), u"11");
    EXPECT_EQ(ids(filterRawData(l, false, columns, rows, QStringLiteral("05/02/24"))), u"");
}

TEST(RoutineSearch, ColumnFiltersOfTheTable)
{
    const QList<GammeModeleMetrique> links{column(2, "short_text"), column(3, "file_uploader"),
                                           column(5, "signataire")};
    SearchState search;
    // withColumnSearch hands back the new state, which has to be assigned. For a picture column
    // the state comes back still empty.
    search = withColumnSearch(search, *links.at(1).metrique, QStringLiteral("x"));
    EXPECT_TRUE(search.isEmpty()) << "a picture column is never searched";
    // The capitals and the accent are deliberate: "JOÏNT" must still find "joint".
    search = withColumnSearch(search, *links.at(0).metrique, QStringLiteral("JOÏNT"));
    const ValueList rows = js(R"([{"id": 1, "2": "joint", "5": 2}, {"id": 2, "5": 2},
                                 {"id": 3, "2": "vanne"}])")
                                   .toList();
    const ValueList signers = js(R"([{"id": 2, "name": "Lemaire Sophie"}])").toList();
    ValueList found = filterRows(site(), search, false, links, rows, signers);
    // An assertion and not an expectation, because the next check reads the first row found.
    ASSERT_EQ(found.size(), 1) << "an empty cell drops its row";
    EXPECT_EQ(found.at(0)["id"], Value(1));

    // Filters of several columns must all match. Row 2 also has signer 2 but has no text in column
    // 2, so only row 1 remains.
    search = withColumnSearch(search, *links.at(2).metrique, QStringLiteral("lemaire"));
    EXPECT_EQ(filterRows(site(), search, false, links, rows, signers).size(), 1);
    // An empty search text removes that column's filter. Only the signer filter is left, and rows
    // 1 and 2 both pass it.
    search = withColumnSearch(search, *links.at(0).metrique, QString());
    EXPECT_EQ(filterRows(site(), search, false, links, rows, signers).size(), 2);
}

// valueGamme fills the date and signer columns from two maps, according to the phase. Phase 1
// gives null cells even for a row that has a time, phase 2 takes time and signer from the maps,
// and phase 4 yields no rows.
TEST(RoutineShownRows, PointingColumnsAreFilledOnCopies)
{
    const QList<GammeModeleMetrique> columns{column(1, "date_time_field"), column(2, "signataire")};
    const Value stored = js(R"([{"id": 1}, {"id": 2}, {"id": 3}])");
    // Both maps are keyed by row id, while the cells they fill are keyed by column id. The "1"
    // here is row 1, and its time lands in column 1 only because that is the date column.
    const ValueMap times = js(R"({"1": "05/03/24 14:07"})").toMap();
    const ValueMap signers = js(R"({"1": 4})").toMap();

    const ValueList phase2 = valueGamme(2, stored, times, signers, columns, false, false);
    EXPECT_EQ(phase2.at(0), js(R"({"id": 1, "1": "05/03/24 14:07", "2": 4})"));
    EXPECT_EQ(phase2.at(1), js(R"({"id": 2, "1": null, "2": null})"));
    EXPECT_EQ(stored, js(R"([{"id": 1}, {"id": 2}, {"id": 3}])")) << "the stored rows stay";

    EXPECT_EQ(valueGamme(1, stored, times, signers, columns, false, false).at(0),
              js(R"({"id": 1, "1": null, "2": null})"));
    // With both maps empty the cells become empty texts. With filled maps, a row that is missing
    // from them gets null, as row 2 does above.
    EXPECT_EQ(valueGamme(2, stored, {}, {}, columns, false, false).at(0),
              js(R"({"id": 1, "1": "", "2": ""})"));
    const ValueList phase3 = valueGamme(3, stored, {}, {}, columns, false, false);
    EXPECT_EQ(phase3.at(0)["id"], Value(3)) << "phase 3 shows the rows bottom-up";
    // The last flag keeps phase 3 in the stored order, so row 1 comes first again.
    EXPECT_EQ(valueGamme(3, stored, {}, {}, columns, false, true).at(0)["id"], Value(1));
    EXPECT_TRUE(valueGamme(4, stored, {}, {}, columns, false, false).isEmpty());
    // With the sixth argument true the rows come back exactly as stored, without any pointing
    // cells added.
    EXPECT_EQ(valueGamme(2, stored, times, signers, columns, true, false), stored.toList());

    // The number follows the display order. For index 0 of 5 rows, the bottom-up phase 3 shows 5,
    // while phase 3 with the flag off and phase 2 both show 1.
    EXPECT_EQ(shownRowNumber(3, true, 5, 0), 5);
    EXPECT_EQ(shownRowNumber(3, false, 5, 0), 1);
    EXPECT_EQ(shownRowNumber(2, true, 5, 0), 1);

    ValueList renumbered = js(R"([{"id": 1, "9": 1}, {"id": 3, "9": 3}])").toList();
    // Renumbers column 9 in the given list itself: the 1 and 3 left by a removed row become 1 and
    // 2.
    reIdxGamme(QStringLiteral("9"), renumbered);
    EXPECT_EQ(renumbered.at(1)["9"], Value(2));
}

// The extra width is what remains of the available width once the fixed parts and the columns are
// counted. It does not go below 0: the setup that leaves 210 at 1000 gives 0 at 500.
TEST(RoutineColumns, ExtraWidth)
{
    ColumnWidthInputs in;
    in.columnCount = 2;
    in.availableWidth = 1000;
    in.columnSizes = {30, 20, 5};
    EXPECT_EQ(computeAddMoreSize(in), 210);
    in.availableWidth = 500;
    EXPECT_EQ(computeAddMoreSize(in), 0);

    ColumnWidthInputs edition;
    edition.columnCount = 1;
    edition.availableWidth = 1000;
    edition.isEdition = true;
    edition.columns = columnsOf({column(1, "short_text", false, false, 50)});
    // 20 + 130 + 350 (a size of 50 counts as 350).
    EXPECT_EQ(computeAddMoreSize(edition), 500);
    // On a phone the 130 counts as 100, so 20 + 100 + 350 leaves 530.
    edition.phone = true;
    EXPECT_EQ(computeAddMoreSize(edition), 530);
    // The columns must be emptied first, so that the width is counted from the links alone.
    edition.columns.clear();
    edition.links = {column(1, "short_text")};
    // 20 + 100 + 100 (no size counts as 10).
    EXPECT_EQ(computeAddMoreSize(edition), 780);
    EXPECT_EQ(computeAddMoreSize(ColumnWidthInputs{}), 0) << "no column";

    // A size of 50 at 10 each plus 40 extra makes 540. With neither given, the default size of 10
    // makes 100.
    EXPECT_EQ(columnWidth(40, 50), 540);
    EXPECT_EQ(columnWidth({}, {}), 100);
}

// The order of the entries is fixed by the function and not by the map, which names "delete" first
// here. The flag removes "point-arret" even when the map allows it, and entries set to false are
// left out.
TEST(RoutineRowMenu, EntriesInTheirOrder)
{
    const ValueMap all{
            {"delete", true}, {"duplicate", true}, {"point-arret", true}, {"edit", true}};
    EXPECT_EQ(rowMenuEntries(all, false),
              (QStringList{"edit", "point-arret", "duplicate", "delete"}));
    EXPECT_EQ(rowMenuEntries(all, true), (QStringList{"edit", "duplicate", "delete"}));
    const ValueMap table{
            {"edit", true}, {"duplicate", false}, {"delete", true}, {"point-arret", false}};
    EXPECT_EQ(rowMenuEntries(table, false), (QStringList{"edit", "delete"}));
}

} // namespace

namespace {

// The first field stays empty because the tests look only at the type and the value, which is
// given as JSON text.
EquipmentCustomText customText(const char *type, const char *value)
{
    return EquipmentCustomText{QString(), QString::fromLatin1(type), js(value)};
}

// Pompe P1 (3) carries its own four texts; Vanne V2 (4) is linked to article 10 and keeps only
// its second text; the company types the four texts.
CellLookups customSite()
{
    CellLookups l = site();
    General pump;
    pump.customText1 = customText("select", R"(["A", "B"])");
    pump.customText2 = customText("select", R"("x")");
    pump.customText3 = customText("personal", "[2, 1]");
    // Companies are given here as plain ids and services as objects with an id. Both forms must
    // resolve, to "Techniserv Sud, Maintenance".
    pump.customText4
            = customText("company_service", R"({"companyId": [5], "serviceId": [{"id": 8}]})");
    l.equipment[2].general = pump;
    Equipment valve = item(4, "Vanne V2", 2);
    General v;
    v.articleId = 10;
    // Names the texts that the linked equipment keeps for itself. The first is not listed, so the
    // valve's own ["A"] is passed over for the article's ["B"].
    v.linkConfig = js(R"({"customText2": true})");
    v.customText1 = customText("select", R"(["A"])");
    v.customText2 = customText("date", R"("2024-03-10")");
    valve.general = v;
    l.equipment.append(valve);
    Equipment article = item(10, "Joint 40");
    General a;
    a.customText1 = customText("select", R"(["B"])");
    // Differs from the valve's date on purpose, so a test can tell which of the two was shown.
    a.customText2 = customText("date", R"("1999-01-01")");
    article.general = a;
    l.articles = {article};
    Service maintenance;
    maintenance.id = 8;
    maintenance.libelle = QStringLiteral("Maintenance");
    l.services = {maintenance};
    EquipmentCustomNameSetting names;
    // The translated options match the plain ones by position: "A" is the first in both lists, "B"
    // the second.
    names.typeText1 = TypeTextConfig{QStringLiteral("select"), js(R"({"options": ["A", "B"],
        "optionsByLanguage": {"ar": ["ألف", "باء"]}})")};
    names.typeText2 = TypeTextConfig{QStringLiteral("date"), Value()};
    names.typeText3 = TypeTextConfig{QStringLiteral("personal"), Value()};
    names.typeText4 = TypeTextConfig{QStringLiteral("company_service"), Value()};
    l.customNames = names;
    return l;
}

// The configured type decides, and a text stored under another type shows nothing. An empty text
// means the equipment was found but has nothing to show; no value means the row leads to no
// equipment.
TEST(RoutineCustomTextCells, ShowTheTextOfTheRowsEquipmentByItsConfiguredType)
{
    CellLookups l = customSite();
    const QList<GammeMetric> columns = columnsOf({column(2, "equipment_picker")});
    struct Case
    {
        const char *row;
        const char *type;
        std::optional<QString> shown;
    } cases[] = {
            {R"({"2": 3})", "text1", QStringLiteral("A, B")},
            {R"({"2": 3})", "text2", QString()}, // stored as a choice, configured as a date
            {R"({"2": 3})", "text3", QStringLiteral("Benali Karim, Lemaire Sophie")},
            {R"({"2": 3})", "text4", QStringLiteral("Techniserv Sud, Maintenance")},
            {R"({"2": 4})", "text1", QStringLiteral("B")}, // the linked article's
            {R"({"2": 4})", "text2", QStringLiteral("2024-03-10")}, // kept by its link
            {R"({"2": 99})", "text1", std::nullopt},
            {R"({"2": null})", "text1", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mapGammeCustomText(l, QString::fromLatin1(c.type), false, columns, js(c.row)),
                  c.shown)
                << c.row << " " << c.type;
    EXPECT_EQ(mapGammeCustomText(l, QStringLiteral("text1"), false,
                                 columnsOf({column(1, "short_text")}), js(R"({"2": 3})")),
              std::nullopt)
            << "no equipment column";

    // The stored choices stay "A" and "B"; only their display changes, through the Arabic options
    // at the same positions.
    l.language = QStringLiteral("ar");
    EXPECT_EQ(mapGammeCustomText(l, QStringLiteral("text1"), false, columns, js(R"({"2": 3})")),
              QStringLiteral("ألف, باء"));

    // The valve itself is still found, so the result is an empty text and not a missing value.
    l.articles.clear();
    EXPECT_EQ(mapGammeCustomText(l, QStringLiteral("text1"), false, columns, js(R"({"2": 4})")),
              QString())
            << "a linked article not loaded shows nothing";
}

// With the third argument true the row's article is read instead of its equipment. The type of its
// text comes from the article's family first, then from the company's naming if the family has
// none.
TEST(RoutineCustomTextCells, ArticlesTakeTheirFamilysNamingAndNeedItLoaded)
{
    CellLookups l = customSite();
    l.articles[0].general->articleFamilyId = Value(20);
    // Stored with type "text" to match the family's naming set below. Under the company's naming,
    // where the second text is a date, the same value is not shown.
    l.articles[0].general->customText2 = customText("text", R"("bleu")");
    const QList<GammeMetric> columns = columnsOf({column(1, "article", true)});
    const Value row = js(R"({"1": 10})");
    EXPECT_EQ(mapGammeCustomText(l, QStringLiteral("text2"), true, columns, row), std::nullopt)
            << "family not loaded";
    ArticleFamily family;
    family.id = 20;
    EquipmentCustomNameSetting own;
    own.typeText2 = TypeTextConfig{QStringLiteral("text"), Value()};
    family.config = ArticleFamilyConfig{own};
    l.articleFamilies = {family};
    EXPECT_EQ(mapGammeCustomText(l, QStringLiteral("text2"), true, columns, row),
              QStringLiteral("bleu"));
    // The family is loaded but has no naming of its own. The company's date type applies again,
    // and the stored "text" no longer fits it.
    l.articleFamilies[0].config = ArticleFamilyConfig{};
    EXPECT_EQ(mapGammeCustomText(l, QStringLiteral("text2"), true, columns, row), QString())
            << "the company's naming: a date";
}

TEST(RoutineCustomTextCells, TypesAndElementsOfCustomTexts)
{
    const CellLookups l = customSite();
    // An ordinary column type counts as "text" even without any naming, while "text1" has no type
    // until a naming is given.
    EXPECT_EQ(dataTypeCustomText(QStringLiteral("number_field"), std::nullopt)->dataType,
              QStringLiteral("text"));
    EXPECT_FALSE(dataTypeCustomText(QStringLiteral("text1"), std::nullopt));
    EXPECT_EQ(dataTypeCustomText(QStringLiteral("text3"), l.customNames)->dataType,
              QStringLiteral("personal"));

    Metric element;
    element.dataType = QStringLiteral("text1");
    element.config = MetricConfig{};
    // Without a naming the element comes back unchanged, still with the type "text1".
    EXPECT_EQ(mappingMetricCustomText(element, std::nullopt), element);
    const Metric mapped = mappingMetricCustomText(element, l.customNames);
    EXPECT_EQ(mapped.dataType, QStringLiteral("select"));
    EXPECT_EQ(mapped.config->options, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(mapped.config->optionsByLanguage->value("ar").toList().size(), 2);
    element.dataType = QStringLiteral("text2");
    EXPECT_EQ(mappingMetricCustomText(element, l.customNames).config->options, QStringList{})
            << "a type without a configuration map has no options";
}

} // namespace
