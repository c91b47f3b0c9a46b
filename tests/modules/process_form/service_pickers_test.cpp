// The department pickers' stored values, read back as a choice and written from one, and the
// text they show.

#include "modules/process_form/service_pickers.h"

#include "core/json.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::service_picker;

namespace {

Value json(const char *text)
{
    return parseJson(QByteArray(text));
}

// A department without a parent is the top of its path; the others name their parent by id.
Service servicePickerDepartment(qint64 id, const char *label, std::optional<qint64> parent)
{
    Service s;
    s.id = id;
    s.libelle = QString::fromUtf8(label);
    s.parentId = parent;
    return s;
}

// Each row goes through both directions: the stored value is read into a choice, and that same
// choice is written back. What is dropped on reading is therefore gone from the stored value after
// closing the sheet, even if the user changed nothing.
TEST(ServicePickers, CompaniesAndDepartmentsReadAndWriteTheStoredShape)
{
    struct Case
    {
        const char *stored;
        bool multiple;
        const char *selection; // the tree's choice, as JSON
        const char *written; // what closing the sheet on that choice stores
    };
    // Keys carry their kind as a prefix, companies first and stored order kept: companyId [4, 2]
    // with serviceId 9 gives prestataire_4, prestataire_2, service_9. In the single choice row
    // with departments 9 and 8, the company list is empty, so service_9 is the first key and 8 is
    // lost on writing.
    const Case cases[] = {
            {"null", true, "null", "null"},
            {R"("")", false, "null", "null"},
            {R"({"companyId": [4, 2], "serviceId": [{"id": 9}]})", true,
             R"(["prestataire_4", "prestataire_2", "service_9"])",
             R"({"companyId": [4, 2], "serviceId": [{"id": 9}]})"},
            // Single choice: the first key only.
            {R"({"companyId": [], "serviceId": [{"id": 9}, {"id": 8}]})", false, R"("service_9")",
             R"({"companyId": [], "serviceId": [{"id": 9}]})"},
            {R"({"companyId": [4]})", false, R"("prestataire_4")",
             R"({"companyId": [4], "serviceId": []})"},
            // A missing list reads as empty; another shape is no choice.
            {R"({"serviceId": [{"id": 3}]})", true, R"(["service_3"])",
             R"({"companyId": [], "serviceId": [{"id": 3}]})"},
            {"[1, 2]", true, "[]", "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // A single choice is a bare string and a multiple one is a list, so reading and writing
        // have to be given the same flag.
        const Value selection = companyServiceSelection(json(c.stored), c.multiple);
        EXPECT_EQ(selection, json(c.selection));
        EXPECT_EQ(companyServiceValue(selection, c.multiple), json(c.written));
    }
}

TEST(ServicePickers, DepartmentsReadAndWriteTheStoredShape)
{
    struct Case
    {
        const char *stored;
        const char *selection;
        const char *written;
    };
    // These keys are plain ids as text, without a prefix, and keep the stored order: 5 then 2
    // gives "5", "2". An empty list reads as null here, and so does a list of bare numbers,
    // because an entry has to be an object with an id.
    const Case cases[] = {
            {"null", "null", "null"},
            {"[]", "null", "null"},
            {R"([{"id": 5}, {"id": 2}])", R"(["5", "2"])", R"([{"id": 5}, {"id": 2}])"},
            // Left from another element type: no choice.
            {R"({"companyId": [1]})", "null", "null"},
            {"[5]", "null", "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const Value selection = departmentSelection(json(c.stored));
        EXPECT_EQ(selection, json(c.selection));
        EXPECT_EQ(departmentValue(selection), json(c.written));
    }
}

TEST(ServicePickers, TheTextListsSortedCompaniesThenSortedDepartmentPaths)
{
    Provider beta{.id = 1, .libelle = QStringLiteral("Beta")};
    Provider alpha{.id = 2, .libelle = QStringLiteral("Alpha")};
    const QList<Service> departments{servicePickerDepartment(10, "Usine", std::nullopt),
                                     servicePickerDepartment(11, "Atelier", 10)};
    // The choice and the provider list both put Beta before Alpha, and the department comes first
    // in the choice. The expected text therefore shows the sorting as well as companies going
    // ahead of departments. Atelier is written with its parent 10 in front, as Usine/Atelier.
    EXPECT_EQ(companyServiceText(json(R"(["service_11", "prestataire_1", "prestataire_2"])"),
                                 {beta, alpha}, departments),
              QStringLiteral("Alpha, Beta, Usine/Atelier"));
    EXPECT_EQ(companyServiceText(Value(), {beta}, departments), QString());
    // Here the order of the choice is kept: sorting would have put Usine before Usine/Atelier.
    EXPECT_EQ(departmentText(json(R"(["11", "10"])"), departments),
              QStringLiteral("Usine/Atelier, Usine"));
    // A parent cycle ends the path instead of looping.
    const QList<Service> cycle{servicePickerDepartment(1, "A", 2),
                               servicePickerDepartment(2, "B", 1)};
    // From 1 the path climbs to its parent 2, whose parent is 1 again, already visited, so it
    // stops at B/A.
    EXPECT_EQ(departmentPath(cycle, 1), QStringLiteral("B/A"));
    // Each of the two has the other as parent, so neither is a root from which the tree could
    // start.
    EXPECT_TRUE(departmentNodes(cycle, QString()).isEmpty());
}

} // namespace
