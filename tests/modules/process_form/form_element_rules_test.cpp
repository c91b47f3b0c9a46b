/*
 * Checks the rules that turn an element's type code and JSON configuration into a view, a place in
 * the layout, an edit state and the texts, numbers and dates it shows. Small JSON texts are parsed
 * into Metric values and the rule functions are called on them directly, without a server or a
 * running process. The table kViewRows serves two tests: one compares it with the registry of all
 * features, the other uses it to see that the demo workflow covers the views. Both share one
 * registry, built at its first use. The date rules take today's date as an argument, so their
 * results do not depend on the clock.
 */
#include "components/form/element_view_registry.h"
#include "core/json.h"
#include "modules/app/feature_views.h"
#include "modules/process_form/form_element_rules.h"
#include "modules/process_form/process_form_registration.h"
#include "support/test_paths.h"

#include <QFile>
#include <QFont>
#include <QSet>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

Metric element(const char *json)
{
    return Metric::fromJson(parseJson(QByteArray(json)).toMap());
}

// The configuration is pasted in as it is, so it must be a complete JSON object. The id is 1 for
// every element made here, which is why the value maps below use the key "1".
Metric ofType(const QString &type, const char *config = "{}")
{
    // Both places are filled by one arg() call, so a percent sign in the configuration is not
    // taken for a place to fill. The temporary bytes last until the call to element() returns.
    return element(QStringLiteral(R"({"id": 1, "nom": "E", "dataType": "%1", "idx": 0,
                                     "propertyValues": %2})")
                           .arg(type, QString::fromUtf8(config))
                           .toUtf8()
                           .constData());
}

// Every view code a type code can select, and whether a step draws it (else the placeholder).
struct ViewRow
{
    const char *type;
    // Part of the key along with the type: the same type code can lead to different views.
    const char *config;
    const char *view;
    bool drawn;
};

// Configuration decides within a type. For prestataire_simple_picker, `entreprises` alone gives a
// provider view, `entreprises` with `services` the combined one, and neither a service view.
// `personnelAssocier` counts just when its id is there too; without it the result is single_user.
// Codes are matched exactly, so "Short_Text" ends as an empty space like any unknown code.
const ViewRow kViewRows[] = {
        {"family_article", "{}", "family_article", false},
        {"short_text", "{}", "short_text", true},
        {"long_text", "{}", "long_text", true},
        {"date_field", "{}", "process_date_picker", true},
        {"hour_field", "{}", "time", true},
        {"select_field", "{}", "dropdown", true},
        {"radio_field", "{}", "single_choice", true},
        {"checkbox_field", R"({"multipleSelection": true})", "multiple_choice", true},
        {"checkbox_field", "{}", "single_choice", true},
        {"equipment_picker", "{}", "equipment", true},
        {"article_picker", "{}", "article", false},
        {"my_company_employee_simple_picker",
         R"({"personnelAssocier": true, "personnelAssocierId": 4})", "personnel_link", false},
        {"my_company_employee_simple_picker", R"({"personnelAssocier": true})", "single_user",
         false},
        {"my_company_employee_simple_picker", R"({"multipleSelection": true})", "multiple_user",
         false},
        {"prestataire_simple_picker", R"({"entreprises": true, "services": true})",
         "prestataire_service", false},
        {"prestataire_simple_picker", R"({"entreprises": true})", "single_provider", false},
        {"prestataire_simple_picker", R"({"entreprises": true, "multipleSelection": true})",
         "multiple_provider", false},
        {"prestataire_simple_picker", R"({"multipleSelection": true})", "multiple_service", false},
        {"prestataire_simple_picker", "{}", "single_service", false},
        {"company_employee_simple_picker", "{}", "provider_user", false},
        {"file_uploader", "{}", "file_upload", true},
        {"gamme_de_releves", "{}", "survey", false},
        {"etape_gamme_releves", "{}", "survey_instance", false},
        {"libelle", "{}", "label", true},
        {"child_information", "{}", "label", true},
        {"validate_by", "{}", "validate_by", true},
        {"step_pdf", "{}", "step_pdf", true},
        {"service_picker", R"({"multipleSelection": true})", "multiple_service", false},
        {"service_picker", "{}", "single_service", false},
        {"void_field", "{}", "void_space", true},
        {"gamme_type_picker", "{}", "nothing", true},
        {"gamme_type_picker", R"({"gammeModeleId": 5})", "gamme_type_picker", true},
        {"signature_field", "{}", "signature_picker", true},
        {"provision", "{}", "provision", false},
        {"etat_picker", "{}", "status_picker", true},
        {"releves_picker", "{}", "short_text", true},
        {"checkbox_with_options", "{}", "group", true},
        {"service_entreprise_picker", "{}", "provider_service", false},
        {"tableau", "{}", "tableau", true},
        {"signatory", "{}", "signatory", true},
        {"mode_operatoire_selection", "{}", "mode_operator", false},
        {"fournisseur_picker", "{}", "supplier_picker", true},
        {"affectation_workflow", "{}", "assign_workflow", true},
        {"risk", "{}", "risk_picker", false},
        {"coche", "{}", "coche", true},
        {"workflow_number", "{}", "workflow_number", true},
        {"workflow_created", "{}", "workflow_created", true},
        {"number_of_workflow", "{}", "number_workflow", true},
        {"habilitation_picker", "{}", "habilitation_workflow_picker", false},
        {"button_workflow_creator", "{}", "button_create_workflow", true},
        {"button_sequencing", "{}", "button_sequencing", true},
        {"details_installations", "{}", "equipment_record", true},
        {"numeric_value", "{}", "numeric_value", true},
        {"risque_interference", "{}", "risk_interference_picker", false},
        {"Short_Text", "{}", "empty_space", true},
        {"made_up", "{}", "empty_space", true},
};

// The program's registry, of every feature.
const ElementViewRegistry &everyFeaturesViews()
{
    // Registered once and then read-only, so the tests can share it without affecting each other.
    static const ElementViewRegistry views = [] {
        ElementViewRegistry made;
        registerFeatureElementViews(made);
        return made;
    }();
    return views;
}

} // namespace

TEST(FormElementDispatch, EveryCodeGoesToItsView)
{
    const ElementViewRegistry &views = everyFeaturesViews();
    QSet<QString> codes;
    for (const ViewRow &c : kViewRows) {
        SCOPED_TRACE(std::string(c.type) + " " + c.config);
        const QString code = views.viewCode(ofType(QString::fromLatin1(c.type), c.config));
        EXPECT_EQ(code, QString::fromLatin1(c.view));
        // A code can be known and still not be drawn on a step: offers() answers for the place,
        // not for the code in general.
        EXPECT_EQ(views.offers(code, ElementPlace::Step), c.drawn);
        codes.insert(code);
    }
    // The table has 56 rows and six views appear twice (short_text, single_choice,
    // multiple_service, single_service, label and empty_space), which leaves 50. A new row with a
    // new view has to raise this number.
    EXPECT_EQ(codes.size(), 50);
    // With false as second argument the same type gives an empty space instead of
    // equipment_record.
    EXPECT_EQ(views.viewCode(ofType(QStringLiteral("details_installations")), false),
              QStringLiteral("empty_space"));
    Metric none = ofType(QStringLiteral("x"));
    // An element with no type at all is treated like one with an unknown type.
    none.dataType.reset();
    EXPECT_EQ(views.viewCode(none), QStringLiteral("empty_space"));
}

TEST(FormElementDispatch, SpacesTakeRoomOnlyInLandscape)
{
    const ElementViewRegistry &views = everyFeaturesViews();
    const FormParts parts(views);
    StepForm form;
    // The heights expected after setLandscape(true). "nothing" is a space of height 0 in both
    // orientations, so it differs from the other two in its landscape height.
    const std::pair<QStringView, int> spaces[]
            = {{u"void_space", 70}, {u"empty_space", 68}, {u"nothing", 0}};
    for (const auto &[code, height] : spaces) {
        // make() hands over a bare pointer without a parent, so the test owns the view. The form
        // is declared outside the loop and outlives each view built on it.
        std::unique_ptr<ElementView> view(views.make(code, ElementPlace::Step, form, parts));
        auto *space = qobject_cast<SpaceView *>(view.get());
        ASSERT_NE(space, nullptr) << code.toString().toStdString();
        EXPECT_EQ(space->height(), 0);
        space->setLandscape(true);
        EXPECT_EQ(space->height(), height) << code.toString().toStdString();
    }
}

TEST(FormElementLayout, ShownElementsAndTabKeys)
{
    // One element for each reason to be shown or left out: 1 is ordinary, 2 has a negative idx, 3
    // has no idx, and 4 is a space.
    const QList<Metric> elements{
            element(R"({"id": 1, "nom": "A", "dataType": "short_text", "idx": 0})"),
            element(R"({"id": 2, "nom": "B", "dataType": "short_text", "idx": -1})"),
            element(R"({"id": 3, "nom": "C", "dataType": "short_text"})"),
            element(R"({"id": 4, "nom": "D", "dataType": "void_field", "idx": 3})"),
    };
    const auto ids = [](const QList<Metric> &list) {
        QList<qint64> out;
        for (const Metric &m : list)
            out.append(m.id);
        return out;
    };
    // Elements 2 and 3 are left out in both calls. The space, 4, is left out when the second
    // argument is true and stays when it is false.
    EXPECT_EQ(ids(shownElements(elements, true, std::nullopt)), (QList<qint64>{1}));
    EXPECT_EQ(ids(shownElements(elements, false, std::nullopt)), (QList<qint64>{1, 4}));
    const QList<Metric> tab = shownElements(elements, false, QStringLiteral("t7"));
    // Inside a tab the key becomes the tab's key, a dash and the element's own key: "t7" and "1"
    // give "t7-1".
    EXPECT_EQ(tab.first().key, QStringLiteral("t7-1"));
    Metric keyless = elements.first();
    keyless.key.reset();
    // The prefix is built from the key and does not fall back to the id: without a key the result
    // is the text "t7-null", even though the id is still 1.
    EXPECT_EQ(shownElements({keyless}, false, QStringLiteral("t7")).first().key,
              QStringLiteral("t7-null"));
}

TEST(FormElementLayout, LandscapeSpans)
{
    // long_text takes the full three columns whatever the configuration asks for; here it asks for
    // 1.
    EXPECT_EQ(landscapeSpan(ofType(QStringLiteral("long_text"), R"({"chooseGrid": 1})")), 3);
    EXPECT_EQ(landscapeSpan(ofType(QStringLiteral("short_text"), R"({"chooseGrid": 2})")), 2);
    EXPECT_EQ(landscapeSpan(ofType(QStringLiteral("short_text"))), 1);
    // A span beyond the grid is cut to its three columns, so 9 gives 3. No choice, or no
    // configuration at all, gives 1.
    EXPECT_EQ(landscapeSpan(ofType(QStringLiteral("short_text"), R"({"chooseGrid": 9})")), 3);
    Metric bare = ofType(QStringLiteral("short_text"));
    bare.config.reset();
    EXPECT_EQ(landscapeSpan(bare), 1);
}

TEST(FormElementValues, KeyValueAndLabel)
{
    Metric m = ofType(QStringLiteral("short_text"), R"({"obligatoire": true,
                     "language": {"fr": "Titre", "ar": "عنوان"}})");
    m.key = QStringLiteral("t-1");
    // The value is stored under the id, "1", while the element's key is "t-1", so the lookup has
    // to fall back to the id. Once both entries exist, the one under the key wins.
    const ValueMap values{{"1", Value(QStringLiteral("by id"))}};
    EXPECT_EQ(storedValue(values, m, elementKey(m)).toText(), QStringLiteral("by id"));
    ValueMap both = values;
    both.insert(MapKey(QStringLiteral("t-1")), Value(QStringLiteral("by key")));
    EXPECT_EQ(storedValue(both, m, elementKey(m)).toText(), QStringLiteral("by key"));
    m.key.reset();
    EXPECT_EQ(elementKey(m), QStringLiteral("1"));
    // With no translations passed in, the label is the French text from `language`, and the star
    // is added because the element is mandatory.
    EXPECT_EQ(elementLabel(nullptr, m), QStringLiteral("Titre *"));
}

TEST(FormElementValues, MandatoryCheckAfterAFailedValidation)
{
    const Metric mandatory = ofType(QStringLiteral("short_text"), R"({"obligatoire": true})");
    const Metric optional = ofType(QStringLiteral("short_text"));
    // In `failed`, the last validation saw element 1 empty; in `filled`, it saw a value. The
    // verdict needs both sides: a mandatory element is marked when it was empty at that validation
    // and is still empty now.
    const ValueMap failed{{"1", Value(QString())}, {"9", Value(QStringLiteral("x"))}};
    const ValueMap filled{{"1", Value(QStringLiteral("x"))}};
    struct Case
    {
        // Held by reference, so the elements must be declared before the table and outlive it.
        const Metric &element;
        Value value;
        ValueMap validator;
        bool valid;
    };
    const Case cases[] = {
            {mandatory, Value(QString()), {}, true}, // no validation yet
            {mandatory, Value(QString()), failed, false},
            {mandatory, Value(), failed, false},
            {mandatory, Value(QStringLiteral("a")), failed, true},
            {mandatory, Value(ValueList{}), failed, true}, // an empty list is a value
            {mandatory, Value(QString()), filled, true},
            {optional, Value(QString()), failed, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isElementValid(c.value, c.element, c.validator), c.valid)
                << qPrintable(c.value.textForm());
    // Without a key the element finds no entry in the validator, not even the one under its id,
    // and no entry counts as empty. So it is invalid although `filled` holds a value for "1".
    Metric keyless = mandatory;
    keyless.key.reset();
    EXPECT_FALSE(isElementValid(Value(), keyless, filled));
}

TEST(FormElementEdit, LocksAndPermissions)
{
    // Three elements that differ in one setting each: nothing special, fixed by its configuration,
    // and re-opened through `enable`.
    const Metric open = ofType(QStringLiteral("date_field"));
    const Metric fixed = ofType(QStringLiteral("date_field"), R"({"isEditable": false})");
    Metric reopened = open;
    reopened.enable = true;
    struct Case
    {
        const char *what;
        const Metric &element;
        ElementEditInputs in;
        bool disabled;
        bool busy;
    };
    // The five flags are positional; the named cases show what each does. A validated step closes
    // its elements unless the element is re-opened and the first flag is true. The last flag makes
    // an open step busy without disabling it, yet leaves the re-opened element free.
    const Case cases[] = {
            {"open step, may fill", open, {false, true, false, false, false}, false, false},
            {"open step, loading", open, {false, true, false, false, true}, false, true},
            {"not editable", fixed, {false, true, false, false, false}, true, true},
            {"validated step", open, {true, true, false, true, false}, true, true},
            {"validated, re-opened, may edit",
             reopened,
             {true, true, false, true, true},
             false,
             false},
            {"validated, re-opened, may not edit",
             reopened,
             {false, true, false, true, false},
             true,
             true},
            {"locked form", open, {false, true, true, false, false}, true, true},
            // Not named by the step's edit rules: nothing is editable on an open step either.
            {"open step, may not fill", open, {false, false, false, false, false}, true, true},
    };
    // readOnly follows disabled in every case. busy is wider: it is true for each disabled element
    // and also for the open step that is loading.
    for (const Case &c : cases) {
        const ElementEditState s = elementEditState(c.element, c.in);
        EXPECT_EQ(s.disabled, c.disabled) << c.what;
        EXPECT_EQ(s.busy, c.busy) << c.what;
        EXPECT_EQ(s.readOnly, c.disabled) << c.what;
    }
}

TEST(FormNumbers, PrecisionIsANonNegativeWholeNumber)
{
    struct Case
    {
        std::optional<QString> text;
        std::optional<int> places;
    };
    // Blanks around the digits are accepted, but any other character refuses the whole text: "2a"
    // is not read as 2. "9999" is a whole number and is still refused, so there is an upper limit
    // as well. Absent and empty text both mean no precision.
    const Case cases[] = {
            {QStringLiteral("2"), 2},
            {QStringLiteral("0"), 0},
            {QStringLiteral(" 3 "), 3},
            {std::nullopt, std::nullopt},
            {QString(), std::nullopt},
            {QStringLiteral("-1"), std::nullopt},
            {QStringLiteral("2a"), std::nullopt},
            {QStringLiteral("1.5"), std::nullopt},
            {QStringLiteral("}|.*"), std::nullopt},
            {QStringLiteral("9999"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parsePrecision(c.text), c.places)
                << qPrintable(c.text.value_or(QStringLiteral("<none>")));
}

TEST(FormNumbers, FilterNormaliseAndFormat)
{
    struct Filter
    {
        const char *typed;
        std::optional<int> precision;
        const char *kept;
    };
    // A dot is turned into a comma, and reading stops at a second separator: "3.4.5" keeps "3,4".
    // Digits past the precision are dropped, so "3,456" with 2 keeps "3,45". Precision 0 still
    // leaves the typed comma in "12,", whereas no precision at all removes the comma and joins the
    // digits, "3,4" to "34". A minus sign first leaves nothing.
    const Filter filters[] = {
            {"3,456", 2, "3,45"},
            {"3.4", 2, "3,4"},
            {"3.4.5", 2, "3,4"},
            {"3,4.5", 2, "3,4"},
            {"12,5", 2, "12,5"},
            {"1,2,3", 2, "1,2"},
            {"-5", 2, ""},
            {"12,", 0, "12,"},
            {"007", std::nullopt, "007"},
            {"3,4", std::nullopt, "34"},
            {",5", 2, ",5"},
    };
    for (const Filter &f : filters)
        EXPECT_EQ(filterNumber(QString::fromUtf8(f.typed), f.precision), QString::fromUtf8(f.kept))
                << f.typed;
    // Normalising brings the decimals to exactly the precision: "12,5" is padded to "12,50",
    // "1,2345" shortened to "1,23", and with 0 the bare comma goes. Empty text stays empty and
    // does not become a zero.
    EXPECT_EQ(normalizeNumber(QStringLiteral("12,5"), 2), QStringLiteral("12,50"));
    EXPECT_EQ(normalizeNumber(QStringLiteral(",5"), 2), QStringLiteral(",50"));
    EXPECT_EQ(normalizeNumber(QStringLiteral("12,"), 0), QStringLiteral("12"));
    EXPECT_EQ(normalizeNumber(QStringLiteral("1,2345"), 2), QStringLiteral("1,23"));
    EXPECT_EQ(normalizeNumber(QString(), 2), QString());
    // Just the separator changes, from comma to dot; a trailing one is kept, so "12," becomes
    // "12." and still is not a finished number.
    EXPECT_EQ(formattedNumber(QStringLiteral("12,50")), QStringLiteral("12.50"));
    EXPECT_EQ(formattedNumber(QStringLiteral("12,")), QStringLiteral("12."));
    // The stored form has a dot and the shown form a comma. Only text is shown: the integer 12
    // gives an empty string.
    EXPECT_EQ(shownNumber(Value(QStringLiteral("12.75"))), QStringLiteral("12,75"));
    EXPECT_EQ(shownNumber(Value(qint64(12))), QString());
}

TEST(FormDates, ReadAndWrite)
{
    // A fixed day, because the meaning of a two-digit year depends on the current one.
    const QDate today(2026, 12, 16);
    EXPECT_EQ(readStoredDate(Value(QStringLiteral("2024-01-05T10:00:00")), today),
              QDate(2024, 1, 5));
    EXPECT_EQ(readStoredDate(Value(QStringLiteral("05/01/24")), today), QDate(2024, 1, 5));
    // Two-digit years: 80 years back to 20 ahead.
    EXPECT_EQ(readStoredDate(Value(QStringLiteral("05/01/50")), today), QDate(1950, 1, 5));
    // Seen from 2026 the window reaches to 2046, so 46 is read as 2046, while 50 would be 2050,
    // too far ahead, and is read as 1950.
    EXPECT_EQ(readStoredDate(Value(QStringLiteral("05/01/46")), today), QDate(2046, 1, 5));
    // A day that does not exist is refused and not carried over into March. Other text, empty text
    // and a value that is no text give no date either.
    EXPECT_EQ(readStoredDate(Value(QStringLiteral("31/02/24")), today), std::nullopt);
    EXPECT_EQ(readStoredDate(Value(QStringLiteral("demain")), today), std::nullopt);
    EXPECT_EQ(readStoredDate(Value(QString()), today), std::nullopt);
    EXPECT_EQ(readStoredDate(Value(qint64(5)), today), std::nullopt);
    // Writing keeps two digits of the year, so a date outside the window would come back in
    // another century when read again.
    EXPECT_EQ(writeStoredDate(QDate(2024, 1, 5)), QStringLiteral("05/01/24"));
}

TEST(FormDates, StartAndEndLimitEachOther)
{
    const QDate today(2026, 12, 16);
    // A pair is recognised by `dateEvent` together with `debut` or `fin`. The third element has
    // `fin` without `dateEvent`, so it must neither be limited nor limit the others.
    const Metric start = element(R"({"id": 1, "nom": "Début", "dataType": "date_field", "idx": 0,
        "propertyValues": {"dateEvent": true, "debut": true}})");
    const Metric end = element(R"({"id": 2, "nom": "Fin", "dataType": "date_field", "idx": 1,
        "propertyValues": {"dateEvent": true, "fin": true}})");
    const Metric plain = element(R"({"id": 3, "nom": "Autre", "dataType": "date_field",
        "idx": 2, "propertyValues": {"fin": true}})");
    const QList<Metric> step{start, end, plain};
    // With no dates filled in, the start has no limits at all, not even today as its earliest day.
    EXPECT_EQ(dateLimits(start, step, {}, today), DateLimits{});
    const ValueMap values{{"1", Value(QStringLiteral("10/01/27"))},
                          {"2", Value(QStringLiteral("20/01/27"))}};
    // Once the end is 20/01/27, the start may lie from today, 16/12/26, to that day. The end may
    // lie from the start, 10/01/27, onwards, with no latest day.
    EXPECT_EQ(dateLimits(start, step, values, today), (DateLimits{today, QDate(2027, 1, 20)}));
    EXPECT_EQ(dateLimits(end, step, values, today), (DateLimits{QDate(2027, 1, 10), {}}));
    EXPECT_EQ(dateLimits(plain, step, values, today), DateLimits{});
}

TEST(FormLabels, FontSizeAndPredefinedLine)
{
    struct Case
    {
        const char *config;
        int size;
    };
    // The size is the configured number less 2, and at least 12: "16px" gives 14 and "20.0" gives
    // 18, while "13" would give 11 and is raised to 12. Text without a number, or no setting, also
    // gives 12.
    const Case cases[] = {{"{}", 12},
                          {R"({"textSize": "16px"})", 14},
                          {R"({"textSize": "13"})", 12},
                          {R"({"textSize": "grand"})", 12},
                          {R"({"textSize": "20.0"})", 18}};
    for (const Case &c : cases)
        EXPECT_EQ(labelFontSize(ofType(QStringLiteral("libelle"), c.config)), c.size) << c.config;

    const Metric number = ofType(QStringLiteral("child_information"),
                                 R"({"predefini": true, "predefiniSelected": "workflowNumber"})");
    // The last argument decides whether the number is added: with false the line keeps the sign
    // and its space even though 42 is known. The invisible U+200E after the sign is part of the
    // expected text.
    EXPECT_EQ(predefinedLine(number, std::nullopt, QStringLiteral("42"), false),
              QStringLiteral("N°\u200E "));
    EXPECT_EQ(predefinedLine(number, std::nullopt, QStringLiteral("42"), true),
              QStringLiteral("N°\u200E 42"));
    const Metric status = ofType(QStringLiteral("libelle"),
                                 R"({"predefini": true, "predefiniSelected": "workflowStatus"})");
    // The status line is the status alone, with no sign or caption before it.
    EXPECT_EQ(predefinedLine(status, QStringLiteral("En cours"), std::nullopt, true),
              QStringLiteral("En cours"));
    // Without `predefini` in the configuration the line is empty, even when a status is passed in.
    EXPECT_EQ(predefinedLine(ofType(QStringLiteral("libelle")), QStringLiteral("x"), {}, true),
              QString());
    EXPECT_EQ(libelleText(nullptr,
                          ofType(QStringLiteral("libelle"), R"({"text": {"name": "Consignes"}})")),
              QStringLiteral("Consignes"));
}

// The demo's form-elements workflow lets every view of the form be tried: each kind but the
// routine picker without its model appears on one of its steps.
TEST(FormElementDispatch, TheDemoWorkflowHoldsEveryKind)
{
    QFile file(tarvik::testing::sourcePath(u"tools/fake-server/demo/form_elements.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Value demo = parseJson(file.readAll());
    const ElementViewRegistry &views = everyFeaturesViews();
    // Collects view codes, not type codes, so where two types share a view it is enough that the
    // demo uses one of them.
    QSet<QString> seen;
    for (const Value &w : demo["workflows"].toList()) {
        for (const auto &[key, step] : w["etapes"].toMap()) {
            for (const Value &m : step["metriques"].toList())
                seen.insert(views.viewCode(Metric::fromJson(m.toMap())));
        }
    }
    for (const ViewRow &c : kViewRows) {
        const QString view = QString::fromLatin1(c.view);
        // These two codes draw nothing to try out, so the demo need not contain them.
        if (view == u"nothing" || view == u"empty_space")
            continue;
        EXPECT_TRUE(seen.contains(view)) << c.view;
    }
}

// Laid out right to left, as in an Arabic form, the sign stays after its letter: "N°", not "°N"
// (the line of a process without its number yet, or a number the line ends with).
TEST(FormLabels, TheNumberSignReadsTheSameRightToLeft)
{
    // The empty number is the harder case: no digit follows the sign, just the mark and a space.
    for (const QString &number : {QString(), QStringLiteral("1042")}) {
        SCOPED_TRACE(number.toStdString());
        // The degree sign has no strong direction of its own. Between the letter and the
        // left-to-right mark it takes their direction; without the mark, a right-to-left line
        // could move it to the other side of the letter.
        QTextLayout layout(processNumberText(number), QFont());
        QTextOption option;
        // The direction is forced because the text starts with a Latin letter and could otherwise
        // be laid out left to right, which would prove nothing.
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to hold the whole text on one line, since just the first line is created and
        // measured.
        line.setLineWidth(1000);
        layout.endLayout();
        // The letter's leading edge is left of the sign's.
        EXPECT_LT(line.cursorToX(0), line.cursorToX(1));
        // Position 0 is before the letter, 1 before the sign and 2 after it. Growing x values mean
        // that both characters run left to right, the letter first.
        EXPECT_LT(line.cursorToX(1), line.cursorToX(2));
    }
}
