// The table element: how each column kind maps a cell on the way in, out and on screen, which
// rows count for a mandatory table, and both layouts over the real form engine, rows found by
// their key after the stored list changed under them.

#include "blocs/organisation/provider_bloc.h"
#include "blocs/user/user_bloc.h"
#include "components/sheets/action_sheet.h"
#include "modules/process_form/people_pickers.h"
#include "repositories/organisation_repositories.h"
#include "repositories/user_repository.h"
#include "support/form_fixture.h"
#include "support/settable.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/layout/responsive.h"
#include "components/shared/buttons.h"
#include "modules/process_form/choice_views.h"
#include "modules/process_form/element_views.h"
#include "modules/process_form/picker_views.h"
#include "modules/process_form/process_form_view.h"
#include "modules/process_form/table_element.h"
#include "modules/process_form/table_element_rules.h"
#include "storages/access_boxes.h"
#include "storages/organisation_boxes.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The name goes through fromUtf8 so that accented literals in these tests keep their characters.
Provider tableProvider(qint64 id, const char *name)
{
    Provider p;
    p.id = id;
    p.libelle = QString::fromUtf8(name);
    return p;
}

// Builds a column through TableauConfig::fromJson instead of filling fields by hand, so each
// column in these tests also depends on the JSON keys that parser reads.
TableauConfig tableColumnOf(const char *json)
{
    return TableauConfig::fromJson(parseJson(QByteArray(json)).toMap());
}

Value tableJson(const char *json)
{
    return parseJson(QByteArray(json));
}

} // namespace

// Checks the conversions between single values and lists, then the texts made from ids. Stored
// cells hold either shape, so both directions are pinned here.
TEST(TableElementRules, ValueShapes)
{
    // With the flag false a list is cut to its first entry, so [3, 4] gives 3 and an empty list
    // gives a null value; with true a lone 3 becomes [3]. A value that already has the asked
    // shape, such as "x", passes through.
    EXPECT_EQ(getVal(Value(ValueList{3, 4}), false), Value(3));
    EXPECT_EQ(getVal(Value(ValueList{}), false), Value());
    EXPECT_EQ(getVal(Value(3), true), Value(ValueList{3}));
    EXPECT_EQ(getVal(Value("x"), false), Value("x"));

    // The toggle flips each entry of the map: a list of one becomes its element and a single value
    // becomes a list of one. Applying it to its own result gives the first map back, which lets
    // the same function serve both reading and storing a person cell.
    const ValueMap stored = tableJson(R"({"companyId": [3], "userId": [7]})").toMap();
    const ValueMap picked = tableJson(R"({"companyId": 3, "userId": 7})").toMap();
    EXPECT_EQ(toggleToValueList(stored), picked);
    EXPECT_EQ(toggleToValueList(picked), stored);
    // Lists of two or of none stay as they are, because turning [1, 2] into a single value would
    // lose an id and an empty list has no element to take.
    EXPECT_EQ(toggleToValueList(tableJson(R"({"a": [1, 2], "b": []})").toMap()),
              tableJson(R"({"a": [1, 2], "b": []})").toMap());
    EXPECT_EQ(toggleToValueList(std::nullopt), std::nullopt);

    const QList<Provider> providers{tableProvider(1, "Acme"), tableProvider(2, "Bati")};
    // The names come out in the order of the provider list, not of the ids: [2, 1] still reads
    // "Acme, Bati". An id without a provider gives no value at all, which a caller can tell apart
    // from an empty name.
    EXPECT_EQ(getValueProvider(providers, Value(ValueList{2, 1}), true), "Acme, Bati");
    EXPECT_EQ(getValueProvider(providers, Value(2), false), "Bati");
    EXPECT_EQ(getValueProvider(providers, Value(9), false), std::nullopt);
    QList<Service> services(2);
    services[0].id = 5;
    services[0].libelle = "Maintenance";
    services[1].id = 6;
    services[1].libelle = "Qualité";
    // Services are referred to by maps with an "id", in a list for a multiple choice and alone for
    // a single one. The order is again that of the lookup list: ids 6 then 5 show service 5 first.
    EXPECT_EQ(getValueService(services, tableJson(R"([{"id": 6}, {"id": 5}])"), true),
              "Maintenance, Qualité");
    EXPECT_EQ(getValueService(services, tableJson(R"({"id": 6})"), false), "Qualité");
}

// One line per column kind: the view its cell gets, what that view starts from, what the row
// keeps of the view's report, and what a stored cell shows.
TEST(TableElementRules, CellMappingByColumnKind)
{
    Equipment pump;
    pump.id = 12;
    pump.name = "Pompe";
    // The lookups stand for the data a cell's ids are resolved against. The ids here must match
    // those in the cases below, for example equipment 12, status 4 and company 3.
    TableLookups lookups;
    Status active;
    active.id = 4;
    active.libelle = "Actif";
    lookups.statuses = {active};
    lookups.equipment = {pump};
    User ana;
    ana.id = 9;
    ana.fullName = "Roux Ana";
    User leo;
    leo.id = 4;
    leo.fullName = "Morel Léo";
    // Léo is listed before Ana so that the stored [9, 4] can be seen to show in list order, as
    // "Morel Léo, Roux Ana".
    lookups.clientUsers = {leo, ana};
    lookups.providers = {tableProvider(3, "Acme")};
    Service maintenance;
    maintenance.id = 8;
    maintenance.libelle = "Maintenance";
    lookups.services = {maintenance};
    User paul;
    paul.id = 7;
    paul.fullName = "Blanc Paul";
    // Users of other companies are grouped by company id, so a person cell needs both ids: company
    // 3 to find the group, then user 7 inside it.
    lookups.companyUsers.insert(3, {paul});

    struct Case
    {
        const char *code;
        const char *props;
        QStringView view;
        const char *cell; // as stored
        const char *input; // what the view starts from
        const char *reported; // what the view reports; null: the row keeps it as is
        const char *kept;
        QString shown;
    };
    // The less obvious lines: an equipment view reports {"id": 12} but the row keeps 12, and an
    // empty list reported by it is kept as null. A person cell is stored with lists and handed to
    // its view with single ids. Company pickers take plain ids, so [{"id": 3}] starts them from
    // null, while a service picker accepts that shape. A label column starts from its labelText
    // whatever the cell holds, yet its display text stays empty.
    const QList<Case> cases{
            {"short_text", "{}", kShortTextView, R"("Vanne \"A\"")", R"("Vanne \"A\"")", nullptr,
             nullptr, "Vanne A"},
            {"numeric_value", "{}", kShortTextView, "12", R"("12")", nullptr, nullptr, "12"},
            {"date_field", "{}", kProcessDatePickerView, R"("14/11/23")", R"("14/11/23")", nullptr,
             nullptr, "14/11/23"},
            {"hour_field", "{}", kTimeView, R"("08:30")", R"("08:30")", nullptr, nullptr, "08:30"},
            {"etat_picker", "{}", kStatusPickerView, "4", "4", nullptr, nullptr, "Actif"},
            {"select_field", R"({"options": ["Bon", "Usé"]})", kDropdownView, R"("Usé")",
             R"("Usé")", nullptr, nullptr, "Usé"},
            {"select_field", R"({"options": ["Bon", "Usé"], "multipleSelection": true})",
             kDropdownView, R"(["Bon", "Usé"])", R"(["Bon", "Usé"])", nullptr, nullptr, "Bon, Usé"},
            {"equipment_picker", "{}", kEquipmentView, "12", "12", R"({"id": 12})", "12", "Pompe"},
            {"equipment_picker", "{}", kEquipmentView, "12", "12", "[]", "null", "Pompe"},
            {"my_company_employee_simple_picker", "{}", kSingleUserView, "9", "9", nullptr, nullptr,
             "Roux Ana"},
            {"my_company_employee_simple_picker", R"({"multipleSelection": true})",
             kMultipleUserView, "[9, 4]", "[9, 4]", nullptr, nullptr, "Morel Léo, Roux Ana"},
            {"company_employee_simple_picker", "{}", kProviderUserView,
             R"({"companyId": [3], "userId": [7]})", R"({"companyId": 3, "userId": 7})",
             R"({"companyId": 3, "userId": 7})", R"({"companyId": [3], "userId": [7]})", ""},
            {"prestataire_simple_picker", R"({"entreprises": true, "services": true})",
             kPrestataireServiceView, R"({"companyId": [3], "serviceId": [{"id": 8}]})",
             R"({"companyId": [3], "serviceId": [{"id": 8}]})", nullptr, nullptr,
             "MaintenanceAcme"},
            {"prestataire_simple_picker", R"({"entreprises": true})", kSingleProviderView, "3", "3",
             nullptr, nullptr, "Acme"},
            {"prestataire_simple_picker", R"({"entreprises": true})", kSingleProviderView,
             R"([{"id": 3}])", "null", nullptr, nullptr, ""},
            {"prestataire_simple_picker", R"({"entreprises": true, "multipleSelection": true})",
             kMultipleProviderView, "[3]", "[3]", nullptr, nullptr, "Acme"},
            {"prestataire_simple_picker", R"({"entreprises": true, "multipleSelection": true})",
             kMultipleProviderView, R"([{"id": 3}])", "null", nullptr, nullptr, ""},
            {"prestataire_simple_picker", "{}", kSingleServiceView, R"([{"id": 8}])",
             R"([{"id": 8}])", nullptr, nullptr, "Maintenance"},
            {"prestataire_simple_picker", R"({"multipleSelection": true})", kMultipleServiceView,
             "8", "null", nullptr, nullptr, ""},
            {"libelle", R"({"labelText": "Relever"})", kShortTextView, "null", R"("Relever")",
             nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        // Both placeholders are filled by one arg call, which replaces them in a single pass, so a
        // percent sign inside the properties could not be taken for a placeholder. The properties
        // are read as UTF-8 because some options have accents.
        const QByteArray column
                = QStringLiteral(R"({"id": 5, "nom": "Colonne", "taille": {"id": 1}, "champ": {
                "id": "x", "ui_control_code": "%1", "value": "", "propertyValues": %2}})")
                          .arg(QString::fromLatin1(c.code), QString::fromUtf8(c.props))
                          .toUtf8();
        const TableauConfig config = tableColumnOf(column.constData());
        const Value cell = tableJson(c.cell);
        // Several cases share a control code, so the trace also carries the properties and the
        // cell to tell which line failed.
        SCOPED_TRACE(std::string(c.code) + " " + c.props + " " + c.cell);
        EXPECT_EQ(cellViewCode(config), c.view.toString());
        EXPECT_EQ(cellInputValue(config, cell), tableJson(c.input));
        // A null report skips this check, so cellStoredValue is exercised here by the equipment
        // and company employee lines.
        if (c.reported) {
            EXPECT_EQ(cellStoredValue(config, tableJson(c.reported)), tableJson(c.kept));
        }
        // The display is worked out from the raw stored cell, not from the value prepared for the
        // input view. It needs the control code and properties because the same id can mean a
        // status, a user or a company.
        const CellDisplay shown = mapMetricValue(lookups, config.champ.uiControlCode, cell,
                                                 config.champ.propertyValues);
        // For the company employee the expected text is empty: such a cell fills separate name and
        // company fields, which the next test checks.
        EXPECT_EQ(shown.text, c.shown);
    }
}

// Follows a person cell from the moment its company's users are unknown to the moment they are
// there. The display carries the request for the missing data itself, so the caller knows which
// company to load.
TEST(TableElementRules, PersonCellAndItsMissingUsers)
{
    TableLookups lookups;
    lookups.providers = {tableProvider(3, "Acme")};
    // The cell is passed as JSON text, not as a parsed map, so the mapping has to parse it. The
    // company name shows at once, since provider 3 is known, while the person's name stays empty
    // until the users arrive.
    const CellDisplay waiting = mapMetricValue(lookups, "company_employee_simple_picker",
                                               Value(R"({"companyId": [3], "userId": [7]})"), {});
    EXPECT_TRUE(waiting.person);
    EXPECT_EQ(waiting.company, "Acme");
    EXPECT_EQ(waiting.name, "");
    EXPECT_EQ(waiting.loadUsersOf, 3) << "the company's people are asked for";
    User paul;
    paul.id = 7;
    paul.fullName = "Blanc Paul";
    lookups.companyUsers.insert(3, {paul});
    // The same cell in another stored shape: a list around the map, with a single companyId and a
    // listed userId. It must resolve to the same person, and with the users present no load is
    // asked for.
    const CellDisplay shown = mapMetricValue(lookups, "company_employee_simple_picker",
                                             tableJson(R"([{"companyId": 3, "userId": [7]}])"), {});
    EXPECT_EQ(shown.name, "Blanc Paul");
    EXPECT_EQ(shown.loadUsersOf, std::nullopt);
    // A company without a user is not a person, so the pair is absent instead of half filled.
    EXPECT_EQ(personCellIds(tableJson(R"({"companyId": [3]})")), std::nullopt);
}

TEST(TableElementRules, CellElementOfEachLayout)
{
    // The column has a name of its own, "Qui", and a translation, so that the two layouts can be
    // told apart by what they take over from it.
    const TableauConfig person
            = tableColumnOf(R"({"id": 5, "nom": "Qui", "taille": {"id": 1}, "champ": {"id": "x",
        "ui_control_code": "company_employee_simple_picker", "value": "", "propertyValues": {}},
        "config": {"language": {"ar": "من"}}})");
    // The cell's id and key come from the index passed in, 2, and not from the column's id 5 or
    // the field's "x". The name and language stay empty in the grid, where headers() holds the
    // column names.
    const Metric grid = cellMetric(person, 2, false);
    EXPECT_EQ(grid.id, 2);
    EXPECT_EQ(grid.key, "2");
    EXPECT_EQ(grid.name, "");
    EXPECT_FALSE(grid.config->required.value_or(false)) << "no cell is mandatory";
    EXPECT_EQ(grid.config->language, ValueMap());
    const Metric card = cellMetric(person, 2, true);
    // A card has no header row, so its cell carries a name and the column's translations. For this
    // control the name is "Personnel" and not the column's "Qui".
    EXPECT_EQ(card.name, "Personnel");
    EXPECT_EQ(card.config->language, tableJson(R"({"ar": "من"})").toMap());
    // The flag set to true accepts even a null value; with false the outcome depends on the
    // content, where an empty text fails and "x" passes.
    EXPECT_TRUE(isCellValid(true, Value()));
    EXPECT_FALSE(isCellValid(false, Value("")));
    EXPECT_TRUE(isCellValid(false, Value("x")));
}

// A mandatory table is judged by whether one of its rows holds a value, not by the number of rows.
// requiredTableValue reduces the stored table to something the ordinary required validator can
// judge.
TEST(TableElementRules, OnlyRealRowsSatisfyAMandatoryTable)
{
    struct Case
    {
        const char *stored;
        bool passes;
    };
    const std::optional<FieldValidator> required = requiredValidator(true);
    ASSERT_TRUE(required);
    // A key alone does not make a row real, and neither do empty texts, nulls or an entry that is
    // not a map. One filled row among blank ones is enough, and 0 counts as a value: a measured
    // zero is an answer.
    for (const Case &c : QList<Case>{
                 {"null", false},
                 {R"({"tableau": []})", false},
                 {R"({"tableau": [{}, []]})", false},
                 {R"({"tableau": [{"_uuid": "u1", "5": "", "6": null}]})", false},
                 {R"({"tableau": [{}, {"5": "x"}]})", true},
                 {R"({"tableau": [{"5": 0}]})", true},
         }) {
        SCOPED_TRACE(c.stored);
        // The validator returns an error or nothing, so a missing error means the table passes.
        EXPECT_EQ(!(*required)(requiredTableValue(tableJson(c.stored))).has_value(), c.passes);
    }
}

// Positions change whenever the stored list does, so a row is addressed by a key that is turned
// back into a position at the moment of use. Rows with a "_uuid" use it; rows without one still
// need a key that tells equal copies apart.
TEST(TableElementRules, RowsAreFoundByTheirKeyWhereverTheyMoved)
{
    const ValueList before = tableJson(R"([{"_uuid": "a", "1": "A"}, {"1": "old"},
                                           {"1": "old"}, {"_uuid": "b", "1": "B"}])")
                                     .toList();
    const QList<KeyedRow> keyed = keyedRows(before);
    ASSERT_EQ(keyed.size(), 4);
    EXPECT_EQ(keyed.at(0).key, "a");
    EXPECT_NE(keyed.at(1).key, keyed.at(2).key) << "equal rows keep keys of their own";
    const ValueList after = tableJson(R"([{"_uuid": "b", "1": "B"}, {"1": "old"},
                                          {"_uuid": "a", "1": "A"}])")
                                    .toList();
    // Row b moved from 3 to 0 and row a from 0 to 2. Of the two equal rows one is left, and it
    // answers to the first copy's key; the second copy's key finds nothing instead of pointing at
    // its twin.
    EXPECT_EQ(rowPosition(after, "b"), 0);
    EXPECT_EQ(rowPosition(after, "a"), 2);
    EXPECT_EQ(rowPosition(after, keyed.at(1).key), 1);
    EXPECT_EQ(rowPosition(after, keyed.at(2).key), std::nullopt) << "the second copy is gone";
    EXPECT_EQ(rowPosition(after, "zz"), std::nullopt);

    const ValueMap fresh = withRowUuid(ValueMap{{"1", "x"}});
    // 36 characters is the hyphenated text of a UUID without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(fresh.value("_uuid").toText().size(), 36);
    EXPECT_EQ(withRowUuid(fresh), fresh) << "a row keeps its key";
    // Blank means no content apart from the key. False is content, as 0 is for the mandatory
    // check, so an unticked answer is not dropped as an empty row.
    EXPECT_TRUE(isBlankRow(ValueMap{{"_uuid", "u"}, {"1", ""}}));
    EXPECT_FALSE(isBlankRow(ValueMap{{"1", false}}));
}

// Turning a phone on its side does not bring the grid: 844 by 390 keeps the cards although it is
// wider than tall. The last case shows that a small height alone does not force cards either.
TEST(TableElementRules, LayoutBySize)
{
    EXPECT_EQ(tableLayout({QSizeF(390, 844), {}}), TableLayout::Cards);
    EXPECT_EQ(tableLayout({QSizeF(844, 390), {}}), TableLayout::Cards);
    EXPECT_EQ(tableLayout({QSizeF(1024, 768), {}}), TableLayout::Grid);
    EXPECT_EQ(tableLayout({QSizeF(1440, 500), {}}), TableLayout::Grid) << "a desktop width wins";
}

namespace {

// Columns: a text, a choice, a fixed label. Two stored rows, a mandatory table.
ProcessJson tableProcess()
{
    // Table data sits in rawData under the element's id, "30", and each row keys its cells by
    // column id, "101" to "103". Row-b has no "102", so the tests also meet a cell that was not
    // filled.
    ProcessJson process(46001, "Mesures");
    process.with("version", 1)
            .with("nomProcess", 46001)
            .withJson("status", R"({"desc": "En cours"})")
            .model(3, "Mesures")
            .authority(5, 40)
            .rawData(R"({"30": {"tableau": [{"_uuid": "row-a", "101": "A", "102": "Bon"},
                                            {"_uuid": "row-b", "101": "B"}]}})");
    // The label column's text lives in the configuration and in no row, which is why the layouts
    // differ on it. Element 31 is a table with no columns at all, for the test at the end that
    // expects nothing to be shown.
    process.step(40, "Relevés")
            .element(30, "Mesures", "tableau", R"({"obligatoire": true, "tableau": [
                {"id": 101, "nom": "Point", "taille": {"id": 1}, "champ": {"id": "a", "value": "",
                 "ui_control_code": "short_text",
                 "propertyValues": {}}},
                {"id": 102, "nom": "État", "taille": {"id": 1}, "champ": {"id": "b", "value": "",
                 "ui_control_code": "select_field",
                 "propertyValues": {"options": ["Bon", "Usé"]}}},
                {"id": 103, "nom": "Consigne", "taille": {"id": 1}, "champ": {"id": "c", "value": "",
                 "ui_control_code": "libelle",
                 "propertyValues": {"labelText": "Relever"}}}]})")
            .element(31, "Vide", "tableau", "{}");
    return process;
}

// Runs the table inside the real form and process bloc, against a fake server. Tests read results
// from the bloc's state as well as from the widgets, so a view that looks right but wrote the
// wrong row still fails.
class TableElementTest : public FormFixture
{
protected:
    // The routes must be in place before load(), which fetches the process through them. The
    // process is loaded but no form is open yet, so a test can change the stored rows first and
    // then open the view on the result.
    void SetUp() override
    {
        FormFixture::SetUp();
        const ProcessJson process = tableProcess();
        process.serve(server);
        // The server answers a save with the rows in reverse order, as a server that sorts
        // them its own way would.
        server.route(
                "PUT", "/api/v3/process/update",
                [this, stored = process.value()](const RecordedRequest &r) {
                    // The handler runs after SetUp has returned, so it keeps its own copy of the
                    // process. Each save starts again from that copy and takes its rawData from
                    // the request, so the answer carries the rows just sent.
                    ValueMap process = stored;
                    ValueMap raw = parseJson(r.body).toMap().value("rawData").toMap();
                    sentRows.append(raw.value("30")["tableau"]);
                    if (reverseOnSave) {
                        // The reversed list replaces the whole value of "30". Reversing the rows
                        // as sent means that each further save flips the order again, which the
                        // reorder test relies on.
                        ValueList rows = raw.value("30")["tableau"].toList();
                        std::reverse(rows.begin(), rows.end());
                        raw.insert("30", Value(ValueMap{{"tableau", Value(rows)}}));
                    }
                    process.insert("rawData", Value(raw));
                    return FakeAnswer::json(toJson(Value(ValueMap{{"content", Value(process)}})));
                });
        Authentication a;
        // The user id matches the 5 given to authority() in tableProcess; the two have to change
        // together.
        a.idUser = 5;
        signIn(a);
        load(46001);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // process that did not load.
        ASSERT_TRUE(state().process);
    }

    // Hides the base class's open, hence the qualified call inside. It hands the form the
    // fixture's own bloc for composed rows and its own notifier, so a test can inspect the
    // unfinished row and answer the delete question.
    TableElementView &open(QSize size)
    {
        ProcessFormServices services = formServices();
        services.tableau = &rows;
        services.notify = notify;
        FormFixture::open(services, size).show();
        turn();
        auto *view = qobject_cast<TableElementView *>(form->viewFor(QStringLiteral("30")));
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // Reads the bloc's current state on each call and returns a copy, so a list taken before an
    // action does not change with it.
    ValueList storedTableRows() const { return storedRows(state().rawData.value("30")); }
    // Column 101 identifies the rows in the expectations, in stored order: the fixture starts as
    // A, B.
    QStringList storedTexts() const
    {
        QStringList out;
        for (const Value &row : storedTableRows())
            out.append(row["101"].toText());
        return out;
    }

    // Sends real key presses to the editor, so the text is added to what the cell already holds:
    // "2" typed into a cell filled with "B" gives "B2". A failed assertion here leaves this
    // helper, not the calling test.
    void type(ElementView *cell, const QString &text)
    {
        auto *input = qobject_cast<ShortTextView *>(cell);
        ASSERT_NE(input, nullptr);
        QTest::keyClicks(input->input()->editor(), text);
    }

    // Holds the row being composed for each table, keyed by the table's id and then by the column
    // id as text. It is separate from the stored rows, which live in the process bloc.
    TableauBloc rows;
    QList<Value> sentRows;
    // Off by default, so a save is answered with the rows in the order they were sent.
    bool reverseOnSave = false;
};

// The width of 390 selects the cards and 1024 by 768 the grid, in line with LayoutBySize above.
const QSize kTablePhone(390, 1600);
const QSize kTableTablet(1024, 768);

} // namespace

TEST_F(TableElementTest, TheGridShowsStoredRowsAndAddsTypedOnes)
{
    TableElementView &view = open(kTableTablet);
    ASSERT_EQ(view.shownLayout(), TableLayout::Grid);
    TableauLandscape *grid = view.grid();
    EXPECT_EQ(grid->rowKeys(), (QStringList{"row-a", "row-b"}));
    // The label column is empty in the grid's rows, since nothing is stored for it; the cards show
    // its text instead.
    EXPECT_EQ(grid->rowTexts("row-a"), (QStringList{"A", "Bon", ""}));
    // Three columns give four headers. "État" is at index 1, right after the first column, so the
    // extra header stands behind the columns.
    ASSERT_EQ(grid->headers().size(), 4);
    EXPECT_EQ(grid->headers().at(1)->text(), "État");
    // Kept only to compare addresses later: the same pointer after the add shows that the row's
    // layout was reused.
    const TableGridRow *firstRow = grid->rowLayout("row-a");

    // There is one input cell per column, the label included, so a cell's index equals its
    // column's index.
    ASSERT_EQ(grid->inputCells().size(), 3);
    type(grid->inputCells().at(0), QStringLiteral("C"));
    qobject_cast<DropdownView *>(grid->inputCells().at(1))->select(Value("Usé"));
    grid->pressAdd();
    turn();

    EXPECT_EQ(storedTexts(), (QStringList{"A", "B", "C"}));
    const ValueMap added = storedTableRows().last().toMap();
    EXPECT_EQ(added.value("102"), Value("Usé"));
    EXPECT_EQ(added.value("_uuid").toText().size(), 36) << "a new row carries its key";
    EXPECT_EQ(rows.state().row.value(30), TableauRow()) << "the input row starts over";
    // The add must update the existing grid. A rebuilt one would leave the pointers taken earlier
    // in this test dangling.
    ASSERT_EQ(view.grid(), grid);
    EXPECT_EQ(grid->rowKeys().size(), 3);
    EXPECT_EQ(grid->rowLayout("row-a"), firstRow) << "a kept row is not laid out again";
    // The bloc's row being empty is not enough: the editor has to lose its text as well, or the
    // next press would appear to add "C" again.
    EXPECT_EQ(
            qobject_cast<ShortTextView *>(grid->inputCells().at(0))->input()->controller()->text(),
            "");
}

TEST_F(TableElementTest, ABlankRowIsNeitherAddedNorCountedAsMandatoryValue)
{
    // The stored rows hold nothing: the mandatory table is empty.
    bloc->add(ProcessUpdateRowToTableauEvent{"30", 0, ValueMap{{"_uuid", "row-a"}, {"101", ""}}});
    // After these two events one row is left, holding its key and an empty text. It exists in
    // storage but has no content.
    bloc->add(ProcessRemoveRowFromTableauEvent{"30", 1});
    settle();
    TableElementView &view = open(kTableTablet);
    view.grid()->pressAdd();
    turn();
    EXPECT_EQ(storedTableRows().size(), 1) << "a press on an empty input row adds nothing";
    // One stored row is not enough to pass, because requiredTableValue skips blank rows; the error
    // is filed under the element's key.
    EXPECT_TRUE(form->saveAndValidate().errors.contains("30"));

    type(view.grid()->inputCells().at(0), QStringLiteral("P1"));
    view.grid()->pressAdd();
    turn();
    // The blank row is still stored next to the new one, and the table passes all the same, as one
    // real row suffices.
    EXPECT_EQ(storedTableRows().size(), 2);
    EXPECT_FALSE(form->saveAndValidate().errors.contains("30"));
}

// Changes come through the bloc here, as they would from another part of the form, and the grid
// has to pick them up without losing the layouts of untouched rows.
TEST_F(TableElementTest, TheGridFollowsEditsAndDeletesMadeElsewhere)
{
    TableElementView &view = open(kTableTablet);
    const TableGridRow *kept = view.grid()->rowLayout("row-b");
    // These events address rows by position, and 0 is row-a at this point. The map replaces the
    // row, so it has to repeat the "_uuid" for the row to keep its identity.
    bloc->add(ProcessUpdateRowToTableauEvent{
            "30", 0, ValueMap{{"_uuid", "row-a"}, {"101", "A2"}, {"102", "Usé"}}});
    settle();
    turn();
    EXPECT_EQ(view.grid()->rowTexts("row-a"), (QStringList{"A2", "Usé", ""}));
    EXPECT_EQ(view.grid()->rowLayout("row-b"), kept);
    bloc->add(ProcessRemoveRowFromTableauEvent{"30", 0});
    settle();
    turn();
    EXPECT_EQ(view.grid()->rowKeys(), QStringList{"row-b"});
    // Row-b moved from position 1 to 0 and kept its layout, so layouts are matched by key and not
    // by position.
    EXPECT_EQ(view.grid()->rowLayout("row-b"), kept);
}

TEST_F(TableElementTest, TheGridsOwnRowControlsEditAndDeleteStoredRows)
{
    TableElementView &view = open(kTableTablet);
    TableauLandscape *grid = view.grid();
    ASSERT_NE(grid, nullptr);
    // The row controls are areas of the grid's body and not widgets of their own, so a tap is a
    // click at a point, in the coordinates of the widget passed in.
    const auto tap = [](QWidget *widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    };
    // The controls lead each row, a full target each, before any sideways scroll; so does add.
    for (const bool remove : {false, true}) {
        const QRect control = grid->rowAction("row-b", remove);
        EXPECT_GE(control.width(), 48);
        EXPECT_GE(control.height(), 48);
        // Edit and delete are 48 wide each and must fit side by side at the left edge.
        // QRect::right() is left plus width minus one, so two exact targets starting at 0 end at
        // 95, within the bound of 97.
        EXPECT_LT(control.right(), 2 * 48 + 1);
    }
    // mapTo gives the position within the whole grid, so the check covers where the user sees the
    // control before scrolling sideways.
    EXPECT_LT(grid->addControl()->mapTo(grid, QPoint(0, 0)).x(), 2 * 48);
    EXPECT_GE(grid->addControl()->width(), 48);

    // Edit: the row's values fill the input row; its save writes that row only.
    tap(grid->body(), grid->rowAction("row-b", false).center());
    turn();
    ASSERT_EQ(grid->editedKey(), std::optional<QString>("row-b"));
    auto *point = qobject_cast<ShortTextView *>(grid->inputCells().at(0));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->input()->controller()->text(), "B");
    // isVisibleTo asks whether the control would show if the grid does, so the answer does not
    // depend on the state of the window around it.
    EXPECT_TRUE(grid->cancelControl()->isVisibleTo(grid));
    type(grid->inputCells().at(0), QStringLiteral("2"));
    // During an edit the add control saves: it writes back to the edited row instead of appending,
    // which the two stored texts confirm.
    tap(grid->addControl(), grid->addControl()->rect().center());
    turn();
    EXPECT_EQ(storedTexts(), (QStringList{"A", "B2"}));
    // The edit keeps the row's key, without which later edits and deletes could not find it.
    EXPECT_EQ(storedTableRows().at(1)["_uuid"], Value("row-b"));
    EXPECT_EQ(grid->editedKey(), std::nullopt);

    // Cancel writes nothing.
    tap(grid->body(), grid->rowAction("row-a", false).center());
    turn();
    type(grid->inputCells().at(0), QStringLiteral("zzz"));
    // The typed text went into the input row only, so leaving the edit has nothing to undo in
    // storage.
    tap(grid->cancelControl(), grid->cancelControl()->rect().center());
    turn();
    EXPECT_EQ(storedTexts(), (QStringList{"A", "B2"}));
    EXPECT_EQ(grid->editedKey(), std::nullopt);

    // Delete, after the confirmation.
    tap(grid->body(), grid->rowAction("row-a", true).center());
    EXPECT_EQ(storedTableRows().size(), 2) << "nothing goes before the user confirms";
    ASSERT_TRUE(notify.confirm());
    turn();
    EXPECT_EQ(storedTexts(), QStringList{"B2"});
    EXPECT_EQ(grid->rowKeys(), QStringList{"row-b"});
}

TEST_F(TableElementTest, ALongGridShowsEveryRowForThePageToScroll)
{
    // 40 rows on top of the two stored ones give the 42 expected below. They are added before the
    // form opens, so the grid has to take its full height from the first layout.
    for (int i = 0; i < 40; ++i)
        bloc->add(ProcessAddRowToTableauEvent{"30",
                                              ValueMap{{"_uuid", QStringLiteral("long-%1").arg(i)},
                                                       {"101", QStringLiteral("P%1").arg(i)}}});
    settle();
    TableElementView &view = open(kTableTablet);
    turn();
    ASSERT_EQ(view.grid()->rowKeys().size(), 42);
    auto *area = view.grid()->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    // A maximum of 0 means that the inner area has nothing left to scroll, so its whole content is
    // on show and the surrounding page does the scrolling.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0)
            << "rows hidden below the grid's edge, with no bar to reach them";
    // A lower bound of one text line per row, so an area that merely collapsed could not pass with
    // its bar at 0.
    EXPECT_GE(area->height(), 42 * QFontMetrics(view.font()).height());
}

TEST_F(TableElementTest, CardsAddEditAndDelete)
{
    TableElementView &view = open(kTablePhone);
    ASSERT_EQ(view.shownLayout(), TableLayout::Cards);
    TableauPortrait *cards = view.cards();
    EXPECT_EQ(cards->cardKeys(), (QStringList{"row-a", "row-b"}));
    // Each line joins the column's name and the shown value. The label column shows its configured
    // text here, where the grid leaves it empty.
    EXPECT_EQ(cards->cardLines("row-a"),
              (QStringList{"Point : A", "État : Bon", "Consigne : Relever"}));
    EXPECT_FALSE(cards->addFormShown()) << "with rows the form waits for the button";
    // Tapped as a user does: a button that takes no tap would leave the layout dead.
    const auto tap = [](QWidget *button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    };

    // Add: the first press opens the form, an empty form adds nothing, the next press adds.
    tap(cards->addButton());
    ASSERT_TRUE(cards->addFormShown());
    // The form is open now, so this press tries to add; with all cells blank the count must stay
    // at 2.
    tap(cards->addButton());
    EXPECT_EQ(storedTableRows().size(), 2);
    type(cards->addCells().at(0), QStringLiteral("C"));
    tap(cards->addButton());
    turn();
    EXPECT_EQ(storedTexts(), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(cards->addFormShown());
    EXPECT_EQ(cards->cardKeys().size(), 3);

    // Edit the second card.
    cards->openEdit("row-b");
    // The edit form has a cell for each column, the label included, as the grid's input row does.
    ASSERT_EQ(cards->editCells().size(), 3);
    // While a card is being edited its own edit action and the add button are hidden, so a second
    // form cannot be opened from them.
    EXPECT_FALSE(cards->editAction("row-b")->isVisibleTo(cards));
    EXPECT_FALSE(cards->addButton()->isVisibleTo(cards));
    type(cards->editCells().at(0), QStringLiteral("2"));
    tap(cards->editSave());
    turn();
    EXPECT_EQ(storedTexts(), (QStringList{"A", "B2", "C"}));
    EXPECT_EQ(storedTableRows().at(1)["_uuid"], Value("row-b"));
    EXPECT_EQ(cards->editedKey(), std::nullopt);

    // Delete the first, after the confirmation.
    cards->askDelete("row-a");
    EXPECT_EQ(storedTableRows().size(), 3) << "nothing goes before the user confirms";
    ASSERT_TRUE(notify.confirm());
    turn();
    EXPECT_EQ(storedTexts(), (QStringList{"B2", "C"}));
    EXPECT_EQ(cards->cardKeys().size(), 2);
}

// Guards the reason for row keys: a save can be answered with a different order while a form or a
// question is open, and the later write must still reach the row the user chose.
TEST_F(TableElementTest, AnEditSavedAfterTheServerReorderedTheRowsWritesItsOwnRow)
{
    TableElementView &view = open(kTablePhone);
    TableauPortrait *cards = view.cards();
    cards->openEdit("row-b");
    type(cards->editCells().at(0), QStringLiteral("!"));
    qobject_cast<DropdownView *>(cards->editCells().at(1))->select(Value("Usé"));

    // A save answered while the edit form is open puts B first.
    reverseOnSave = true;
    // The save goes through the PUT route, which now returns the rows reversed. settle() comes
    // before the checks so that the answer has reached the state: A, B becomes B, A.
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    settle();
    turn();
    ASSERT_EQ(storedTexts(), (QStringList{"B", "A"}));
    EXPECT_EQ(cards->cardKeys(), (QStringList{"row-b", "row-a"}));
    EXPECT_EQ(cards->editedKey(), "row-b") << "the edit form follows its row";

    // Row-b was at position 1 when its form opened and is at 0 now. A remembered position would
    // have written "B!" over A.
    cards->saveEdit();
    turn();
    EXPECT_EQ(storedTexts(), (QStringList{"B!", "A"}));
    EXPECT_EQ(storedTableRows().at(0)["102"], Value("Usé"));
    EXPECT_EQ(storedTableRows().at(1)["102"], Value("Bon")) << "A is left as it was";

    // A delete after another reorder also removes the row it was asked for.
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    settle();
    turn();
    ASSERT_EQ(storedTexts(), (QStringList{"A", "B!"}));
    // The question is asked while B! is at position 1, and the next save moves it to 0 before the
    // answer. The key must be resolved when the user confirms, or A would be removed.
    cards->askDelete("row-b");
    bloc->add(ProcessUpdateEvent{true, std::nullopt});
    settle();
    ASSERT_EQ(storedTexts(), (QStringList{"B!", "A"}));
    ASSERT_TRUE(notify.confirm());
    turn();
    EXPECT_EQ(storedTexts(), QStringList{"A"});
}

TEST_F(TableElementTest, AnEditOfARowDeletedElsewhereClosesAndWritesNothing)
{
    TableElementView &view = open(kTablePhone);
    TableauPortrait *cards = view.cards();
    cards->openEdit("row-a");
    type(cards->editCells().at(0), QStringLiteral("x"));
    // Position 0 is row-a, the row whose form is open, so the edit loses its target while text is
    // already typed.
    bloc->add(ProcessRemoveRowFromTableauEvent{"30", 0});
    settle();
    turn();
    EXPECT_EQ(cards->editedKey(), std::nullopt);
    // The key no longer resolves, so the update reports false. Row B now stands at position 0,
    // where row-a was, and must stay untouched.
    EXPECT_EQ(view.updateRow("row-a", ValueMap{{"101", "x"}}), false);
    EXPECT_EQ(storedTexts(), QStringList{"B"});
}

TEST_F(TableElementTest, DeletingTheLastCardReopensTheAddForm)
{
    // Removes row-b first, so that a single card is left to delete.
    bloc->add(ProcessRemoveRowFromTableauEvent{"30", 1});
    settle();
    TableElementView &view = open(kTablePhone);
    view.cards()->askDelete("row-a");
    ASSERT_TRUE(notify.confirm());
    turn();
    EXPECT_TRUE(storedTableRows().isEmpty());
    EXPECT_TRUE(view.cards()->addFormShown());
    // No rows: the add form is open and the button adds at once.
    type(view.cards()->addCells().at(0), QStringLiteral("N"));
    // One press is enough here, unlike in the test with stored rows, where the first press only
    // opened the form.
    view.cards()->pressAdd();
    turn();
    EXPECT_EQ(storedTexts(), QStringList{"N"});
}

TEST_F(TableElementTest, ADisabledTableShowsItsRowsOnly)
{
    TableElementView &view = open(kTablePhone);
    // The lock is set after the view is built, so the cards already on screen must drop their
    // controls and still show the rows.
    form->setLock(true);
    turn();
    TableauPortrait *cards = view.cards();
    EXPECT_EQ(cards->cardKeys().size(), 2);
    EXPECT_FALSE(cards->addFormShown());
    EXPECT_FALSE(cards->addButton()->isVisibleTo(cards));
    EXPECT_FALSE(cards->editAction("row-a")->isVisibleTo(cards));
}

TEST_F(TableElementTest, AResizeSwitchesTheLayoutAndEmptiesTheNewRow)
{
    TableElementView &view = open(kTablePhone);
    // The value is written under the table's id 30 and the column id as text, "101", which is how
    // the composed row is read back below.
    view.setNewCell(101, Value("typed"));
    EXPECT_EQ(rows.state().row.value(30).value("101"), Value("typed"));
    // Crossing into the grid's size swaps the layout and discards the half-typed row, so the new
    // input cells and the composed row both start empty.
    form->resize(kTableTablet);
    turn();
    EXPECT_EQ(view.shownLayout(), TableLayout::Grid);
    EXPECT_EQ(rows.state().row.value(30), TableauRow());
}

TEST_F(TableElementTest, ATableWithoutColumnsShowsNothing)
{
    open(kTableTablet);
    // The element still gets its view, so the form can treat it like the others; having no layout
    // is how the view says that there is nothing to show.
    auto *empty = qobject_cast<TableElementView *>(form->viewFor(QStringLiteral("31")));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->shownLayout(), std::nullopt);
}

// A people or company column of several ids gets its picker in both layouts: it starts from
// the stored list (a company list of {"id"} maps is not the companies' shape: it starts empty)
// and the row keeps the ticked ids in the order they were ticked.
TEST_F(TableElementTest, PeopleAndCompanyCellsPickSeveralIds)
{
    UserRepository userRepository{client};
    // Settable lets the test put a state straight into the bloc with emitState, so the pickers
    // have their people and companies without a request.
    Settable<UserBloc> users{userRepository, UserBox::instance()};
    ProviderRepository providerRepository{client};
    Settable<ProviderBloc> providers{providerRepository, ProviderBox::instance()};
    AuthenticationState signedIn = auth.state();
    // The "my company" column lists the users of the signed-in user's company, so this id has to
    // equal the key 2 used for companyUsers below.
    signedIn.authentication->idCompany = 2;
    auth.emitState(signedIn);
    const auto person = [](qint64 id, const char *nom, const char *prenom) {
        User u;
        u.id = id;
        u.nom = QString::fromUtf8(nom);
        u.prenom = QString::fromUtf8(prenom);
        u.fullName = u.nom + u' ' + u.prenom;
        return u;
    };
    UserState people;
    people.companyUsers.insert(2, {person(4, "Morel", "Léo"), person(9, "Roux", "Ana")});
    users.emitState(people);
    ProviderState companies;
    // Bati is listed first, yet the p2 case expects "Acme, Bati": the picker's text does not
    // follow the order of this list.
    companies.data = {tableProvider(8, "Bati"), tableProvider(3, "Acme")};
    providers.emitState(companies);

    const Metric element = Metric::fromJson(tableJson(R"({
      "id": 46501, "nom": "Intervenants", "dataType": "tableau", "idx": 0,
      "propertyValues": {"tableau": [
        {"id": 201, "nom": "Équipe", "taille": {"id": 1}, "champ": {"id": "p", "value": "",
         "ui_control_code": "my_company_employee_simple_picker",
         "propertyValues": {"multipleSelection": true}}},
        {"id": 202, "nom": "Entreprises", "taille": {"id": 1},
         "champ": {"id": "e", "value": "",
         "ui_control_code": "prestataire_simple_picker",
         "propertyValues": {"entreprises": true, "multipleSelection": true}}}]}})")
                                                    .toMap());
    // The two rows store companies in different shapes: p1 as {"id"} maps, which the company
    // picker does not accept, and p2 as plain ids.
    const Value stored = tableJson(R"({"tableau": [
        {"_uuid": "p1", "201": [9, 4], "202": [{"id": 3}]},
        {"_uuid": "p2", "201": [4], "202": [3, 8]}]})");

    struct Case
    {
        bool cards;
        const char *editKey; // the cards' edit form of that row, else the row being composed
        int column;
        const char *starts;
        QList<qint64> taps;
        const char *kept; // in the row being composed
    };
    // A new row starts empty and keeps ids in tick order, so 8 then 3 is stored as [8, 3]. The
    // edit cases tap nothing and only check the starting text: people [9, 4] read "Morel Léo, Roux
    // Ana", and p1's companies start empty. The composed row lives in a bloc shared by the cases,
    // so the [9, 4] left by the first must not leak into the third, which keeps [4].
    const QList<Case> cases{
            {false, nullptr, 0, "", {9, 4}, "[9, 4]"},
            {false, nullptr, 1, "", {3}, "[3]"},
            {true, nullptr, 0, "", {4}, "[4]"},
            {true, nullptr, 1, "", {8, 3}, "[8, 3]"},
            {true, "p1", 0, "Morel Léo, Roux Ana", {}, nullptr},
            {true, "p1", 1, "", {}, nullptr},
            {true, "p2", 1, "Acme, Bati", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cards ? "cards " : "grid ") + (c.editKey ? c.editKey : "new")
                     + " column " + std::to_string(c.column));
        ProcessFormServices services{*bloc, auth, nullptr};
        services.tableau = &rows;
        services.users = &users;
        services.providers = &providers;
        // The step form is declared before the window because locals are destroyed in reverse
        // order: the view, a child of the window, is deleted while the form still exists.
        StepForm stepForm;
        QWidget window;
        window.resize(c.cards ? kTablePhone : kTableTablet);
        auto *view = new TableElementView(stepForm, &window);
        window.show();
        ElementInputs in;
        in.metric = element;
        in.key = QStringLiteral("46501");
        in.value = stored;
        in.hasProcess = true;
        const FormParts parts = formPartsOf(services);
        in.parts = &parts;
        view->setInputs(in);
        view->show();
        turn();
        ASSERT_EQ(view->shownLayout(), c.cards ? TableLayout::Cards : TableLayout::Grid);

        QList<ElementView *> cells;
        if (!c.cards) {
            cells = view->grid()->inputCells();
        } else if (c.editKey) {
            view->cards()->openEdit(QString::fromLatin1(c.editKey));
            cells = view->cards()->editCells();
        } else {
            // The table has stored rows, so this press opens the add form and adds nothing; its
            // cells can be read only after that.
            view->cards()->pressAdd();
            cells = view->cards()->addCells();
        }
        ASSERT_EQ(cells.size(), 2);
        // Both columns must give a picker of several ids. The base type is enough for tapping, and
        // the check below makes sure that column 0 got the user picker and column 1 did not.
        auto *picker = qobject_cast<MultipleIdPickerView *>(cells.at(c.column));
        ASSERT_NE(picker, nullptr) << "a placeholder where the picker belongs";
        EXPECT_EQ(c.column == 0, qobject_cast<MultipleUserView *>(picker) != nullptr);
        EXPECT_EQ(picker->sheet()->controller()->text(), QString::fromUtf8(c.starts));
        for (qint64 id : c.taps)
            picker->tap(id);
        // Null in the edit cases, whose values belong to the edit form and not to the row being
        // composed.
        if (c.kept) {
            // The cell's key is the column id as text: index 0 is "201" and index 1 is "202".
            EXPECT_EQ(rows.state().row.value(46501).value(QString::number(201 + c.column)),
                      tableJson(c.kept));
        }
    }
}
