/*
 * Runs single form elements through ProcessMappingService::mappingDetails() and compares the
 * display values they produce. SetUp() fills the boxes first, because pickers store ids and the
 * mapping takes the labels from those boxes. holding() then wraps the elements in a one-step
 * process, and elementKeys() maps it and removes the process-level keys, so a test sees just what
 * the elements added. Most type codes are covered by one table; failures, missing validators and
 * pointers have their own tests.
 */
#include "services/process/mapping/control_context.h"
#include "services/process/mapping/control_mapper.h"
#include "services/process/mapping/process_mapping_service.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "support/log_capture.h"

#include "services/process/process_fixture.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// These keys are present whatever the elements hold. A new process-level key has to be added here
// as well, or it shows up as an unexpected value in the comparisons below.
const QStringList kProcessKeys{"color",        "status",       "preparateur",   "nomProcess",
                               "workflowName", "lastModifyBy", "lastValidateBy"};

// Works for types whose label is in libelle; equipment, article families and gammes keep theirs in
// name and are filled by hand in SetUp().
template<class T>
T named(qint64 id, const char *label)
{
    T t = withId<T>(id);
    t.libelle = QString::fromUtf8(label);
    return t;
}

class ElementMappers : public StoreFixture
{
protected:
    // The base class prepares the store, so it runs before the boxes are filled. Ids 13 and 404
    // are left out of these boxes on purpose: the table uses them as unknown references. Equipment
    // 12 and provider 12 both exist, so the type code has to pick the right box.
    void SetUp() override
    {
        StoreFixture::SetUp();
        Equipment e = withId<Equipment>(12);
        e.name = QStringLiteral("Pompe");
        EquipmentBox::instance().add(e);
        ArticleFamily f = withId<ArticleFamily>(2);
        f.name = QStringLiteral("Vannes");
        ArticleFamilyBox::instance().addAll({f});
        UserBox::instance().addAll({user(7, "Durand", "Marie"), user(8, "Martin", "Paul")});
        ProviderBox::instance().addAll(
                {named<Provider>(3, "Entreprise 3"), named<Provider>(12, "Entreprise 12")});
        ServiceBox::instance().addAll(
                {named<Service>(9, "Service 9"), named<Service>(4, "Service 4")});
        SupplierBox::instance().addAll({named<Supplier>(5, "Fournisseur 5")});
        StatusBox::instance().addAll({named<Status>(4, "En service")});
        GammeModele g5 = withId<GammeModele>(5);
        g5.name = QStringLiteral("Gamme 5");
        GammeModele g9 = withId<GammeModele>(9);
        g9.name = QStringLiteral("Gamme 9");
        GammeModeleBox::instance().addAll({g5, g9});
    }

    // A process whose step 1 holds the elements; the step was validated by user 8.
    static Process holding(QList<Metric> elements, const char *raw)
    {
        Process p = process(77, {step(1, 1, std::move(elements))}, jsonObject(raw));
        // Source of the workflow_number and workflow_created rows, which have no raw value: day
        // 05, month 03, year 24 becomes 20240305000000.
        p.startDate = QStringLiteral("05/03/24");
        ProcessDetail d;
        d.isValid = true;
        d.etape = step(1, 1, {});
        d.utilisateur = user(8, "Martin", "Paul");
        // The validate_by row takes its name, "Martin Paul", from this record.
        p.processDetails = {d};
        return p;
    }

    // The display values the elements added, without the process-level ones.
    static Value elementKeys(const Process &p)
    {
        // Holds the values already present in rawDataDetail too, so a test that sets those gets
        // them back here.
        ValueMap r = ProcessMappingService::mappingDetails(p);
        for (const QString &k : kProcessKeys)
            r.remove(MapKey(k));
        return Value(r);
    }
};

TEST_F(ElementMappers, EveryElementTypeCode)
{
    // One row is one element with id 1, its configuration, the raw data of the process and the
    // full set of keys expected back. The comparison covers the whole map, so a surplus key fails
    // as much as a missing one.
    struct Case
    {
        const char *type;
        const char *config;
        const char *raw;
        // "{}" means that no key is written, which differs from a key with empty text. Unknown
        // equipment 13 writes nothing, while a contractor picker with neither companies nor
        // services enabled writes an empty text under "1".
        const char *expected;
    };
    // The lists are matched by position: "Oui" is first in French, so English shows "Yes", and
    // languages without a list use the French one. For the picks Non, Oui the main text keeps the
    // picking order, but the language texts follow the option order and give "Oui, Non". A text
    // that is not an option stays in the main value and leaves the language texts empty.
    const char *ouiNon = R"({"optionsByLanguage": {"fr": ["Oui", "Non"], "en": ["Yes", "No"]}})";
    // Keys with a suffix or prefix carry machine-readable values next to the text. A date_field
    // "05/03/24" also gives "1_date" with 20240305000000, whereas "2024-03-05" is not accepted
    // there and gives nothing. In the contractor row with both lists, serviceId holds a plain 3
    // and an object with id 4, and only the object's id reaches "service_1". For gammes, the
    // repeated 5 is shown once and the unknown 404 is dropped, which leaves "Gamme 5, Gamme 9".
    const Case cases[] = {
            {"short_text", "{}", R"({"1": "abc"})", R"({"1": "abc"})"},
            {"long_text", "{}", R"({})", R"({})"},
            {"number_field", "{}", R"({"1": 5})", R"({"1": "5"})"},
            {"number_field", "{}", R"({"1": 2.5})", R"({"1": "2.5"})"},
            {"coche", "{}", R"({"1": true})", R"({"1": "true"})"},
            {"date_field", "{}", R"({"1": "05/03/24"})",
             R"({"1": "05/03/24", "1_date": ["20240305000000"]})"},
            {"date_field", "{}", R"({"1": "2024-03-05"})", R"({})"},
            {"hour_field", "{}", R"({"1": "07:05"})", R"({"1": "07:05", "1_time": ["070500"]})"},
            {"equipment_picker", "{}", R"({"1": 12})", R"({"1": "Pompe"})"},
            {"equipment_picker", "{}", R"({"1": 13})", R"({})"},
            {"article_picker", "{}", R"({"1": 12})", R"({"1": "Pompe"})"},
            {"family_article", "{}", R"({"1": [2, 404]})", R"({"1": "Vannes"})"},
            {"select_field", ouiNon, R"({"1": "Oui"})",
             R"({"1": "Oui", "1-language": {"fr": "Oui", "en": "Yes", "ar": "Oui", "es": "Oui",
                 "de": "Oui", "vi": "Oui"}})"},
            {"checkbox_field", ouiNon, R"({"1": ["Non", "Oui"]})",
             R"({"1": "Non, Oui", "1-language": {"fr": "Oui, Non", "en": "Yes, No",
                 "ar": "Oui, Non", "es": "Oui, Non", "de": "Oui, Non", "vi": "Oui, Non"}})"},
            {"radio_field", ouiNon, R"({"1": "Peut-être"})",
             R"({"1": "Peut-être", "1-language": {"fr": "", "en": "", "ar": "", "es": "",
                 "de": "", "vi": ""}})"},
            {"checkbox_field", ouiNon, R"({"1": [1]})", R"({})"},
            {"my_company_employee_simple_picker", "{}", R"({"1": 7})", R"({"1": "Durand Marie"})"},
            {"my_company_employee_multiple_picker", "{}", R"({"1": [8, 404, 7]})",
             R"({"1": "Martin Paul, Durand Marie"})"},
            {"prestataire_simple_picker", R"({"entreprises": true})", R"({"1": 12})",
             R"({"company_1": [12], "1": "Entreprise 12"})"},
            {"prestataire_multiple_picker", R"({"entreprises": true})", R"({"1": [13, "x"]})",
             R"({"company_1": [13], "1": ""})"},
            {"prestataire_simple_picker", R"({"entreprises": true, "services": true})",
             R"({"1": {"companyId": [3], "serviceId": [3, {"id": 4}]}})",
             R"({"company_1": [3], "service_1": [4], "1": "Entreprise 3, Service 4"})"},
            {"prestataire_simple_picker", R"({"services": true})", R"({"1": {"id": "x"}})",
             R"({})"},
            {"prestataire_simple_picker", "{}", R"({"1": 3})", R"({"1": ""})"},
            {"etape_gamme_releves", "{}", R"({"1": {"a": 1}})", R"({})"},
            {"provision", "{}", R"({"1": {"MD": true}})", R"({})"},
            {"provision", "{}", R"({"1": {"at": "2024-03-05T10:00:00Z"}})",
             R"({"1": "2024-03-05T10:00:00.000Z", "1_datetime": ["20240305100000"]})"},
            {"provision", "{}", R"({"1": {"at": "2024-03-05 10:00:00"}})",
             R"({"1": "2024-03-05T10:00:00.000", "1_datetime": ["20240305100000"]})"},
            {"provision", "{}", R"({})", R"({})"},
            {"gamme_type_picker", R"({"gammeModeleId": 5})",
             R"({"1": {"5": {"manoeuvres": [{"gammeId": 5}, {"gammeId": 5}, {"gammeId": 9},
                 {}, {"gammeId": 404}]}}})",
             R"({"1": "Gamme 5, Gamme 9"})"},
            {"gamme_type_picker", "{}", R"({"1": {"5": {"manoeuvres": [{"gammeId": 5}]}}})",
             R"({"1": ""})"},
            {"etat_picker", "{}", R"({"1": 4})", R"({"1": "En service"})"},
            {"company_employee_simple_picker", "{}", R"({"1": {"companyId": 3, "userId": 7}})",
             R"({"1": "Entreprise 3"})"},
            {"company_employee_simple_picker", "{}", R"({})", R"({"1": ""})"},
            {"service_entreprise_picker", "{}",
             R"({"1": {"entreprises": [{"id": 3}, {"id": 404}], "serviceModeles": [{"id": 9}]}})",
             R"({"1": "Entreprise 3, Service 9"})"},
            {"habilitation_picker", "{}",
             R"({"1": {"habilitation": [{"habilitationModeleLibelle": "H0"},
                 {"habilitationModeleLibelle": "B1V"}]}})",
             R"({"1": "H0, B1V"})"},
            {"habilitation_picker", "{}", R"({"1": {"habilitation": null}})", R"({})"},
            {"habilitation_picker", "{}", R"({"1": "H0"})", R"({})"},
            {"fournisseur_picker", "{}", R"({"1": [5, 404]})", R"({"1": "Fournisseur 5, "})"},
            {"number_of_workflow", "{}", R"({"1": "anything"})", R"({"1": "77"})"},
            {"number_of_workflow", "{}", R"({})", R"({})"},
            {"workflow_number", "{}", R"({})",
             R"({"1": "24-03-05 00:00:00", "1_datetime": ["20240305000000"]})"},
            {"workflow_created", "{}", R"({})",
             R"({"1": "24-03-05 00:00:00", "1_datetime": ["20240305000000"]})"},
            {"code_budgetaire", "{}", R"({"1": "B-12"})", R"({})"},
            {"validate_by", "{}", R"({})", R"({"1": "Martin Paul"})"},
            {"validate_at", "{}", R"({})", R"({"1": "Martin Paul"})"},
            {"details_installations", "{}", R"({})", R"({"1": ""})"},
            {"pointer_field", R"({"targetId": 404})", R"({"1": "x"})", R"({})"},
            {"no_such_type", "{}", R"({"1": "x"})", R"({})"},
            {nullptr, "{}", R"({"1": "x"})", R"({})"},
    };
    // Rows with unreadable values may log a message; it is captured here for the length of the
    // loop.
    LogCapture quiet;
    for (const Case &c : cases) {
        // A new process for each row keeps one row's values out of the next.
        const Process p = holding({control(1, c.type, config(c.config))}, c.raw);
        // The last row has a null type code, hence the "(none)" in the message. The failure text
        // shows the mapped result as JSON, since the row number is not printed.
        EXPECT_EQ(elementKeys(p), jv(c.expected))
                << (c.type ? c.type : "(none)") << " " << c.raw << "\n  got "
                << toJson(elementKeys(p)).toStdString();
    }
}

TEST_F(ElementMappers, FailingElementKeepsItsServerValuesAndOthersAreMapped)
{
    // "5 mars" is not a date the mapper can read, so element 1 fails while element 2 has to go
    // through untouched.
    Process p = holding({control(1, "date_field"), control(2, "short_text")},
                        R"({"1": "5 mars", "2": "b"})");
    // Values already delivered for element 1. They have to survive its failure as a pair, the text
    // and the "1_date" list, instead of being cleared or half replaced.
    p.rawDataDetail = jsonObject(R"({"1": "server", "1_date": ["server"]})");
    LogCapture log;
    EXPECT_EQ(elementKeys(p), jv(R"({"1": "server", "1_date": ["server"], "2": "b"})"));
    const QStringList lines = log.messages("tarvik.data");
    // Stops the test here if the count is wrong, because first() needs a non-empty list. The
    // single line also shows that the working element logs nothing.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("element 1 (date_field)")) << lines.first().toStdString();
}

TEST_F(ElementMappers, ValidatedByNeedsAValidRecordWithAUser)
{
    Process p = holding({control(1, "validate_by")}, "{}");
    // The record is still valid but has no user, so there is no name to show and no key is
    // written, not even an empty one.
    p.processDetails.first().utilisateur.reset();
    EXPECT_EQ(elementKeys(p), jv("{}"));
    p.processDetails.first().isValid = false;
    EXPECT_EQ(elementKeys(p), jv("{}"));
}

TEST_F(ElementMappers, PointerShowsTargetsLabelsWithItsOwnOptions)
{
    // Options of the pointer itself. Their English label, "Yes", differs from the target's "Target
    // yes", which makes it visible whose options were used.
    Metric pointer = control(1, "pointer_field",
                             config(R"({"targetId": 50, "optionsByLanguage": {"fr": ["Oui", "Non"],
                                                              "en": ["Yes", "No"]}})"));
    // The pointer reads the value stored for its target 50, so the text stored under its own id is
    // passed over.
    Process p = holding({pointer}, R"({"50": ["Oui"], "1": "ignored"})");
    // The target is in the references and not in a step. That is enough for the pointer to find
    // it, but the target writes no key of its own.
    p.references = QList<Metric>{
            control(50, "select_field",
                    config(R"({"optionsByLanguage": {"fr": ["Oui"], "en": ["Target yes"]}})"))};

    const Value r = elementKeys(p);
    EXPECT_EQ(r["1"], Value("Oui"));
    EXPECT_EQ(r["1-language"]["en"], Value("Yes"));
    EXPECT_FALSE(r.contains("50"));

    // A date pointer shows its own stored date rather than the target's.
    Process dates = holding({control(1, "pointer_field", config(R"({"targetId": 50})"))},
                            R"({"50": "01/01/24", "1": "02/02/24"})");
    dates.references = QList<Metric>{control(50, "date_field")};
    EXPECT_EQ(elementKeys(dates)["1"], Value("02/02/24"));
}

} // namespace
