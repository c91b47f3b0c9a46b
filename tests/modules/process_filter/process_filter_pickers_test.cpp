/*
 * Checks the plain functions behind the filter sheet and the process picker, with no widget, store
 * or server involved. Controls and groups are written as JSON and parsed through the models' own
 * fromJson, and several results are compared as JSON text, so the shape and order of the output
 * count as well as the values. The filter tests go from a control element to its picker, from tree
 * keys to the reported value, and from rights and a stored choice to the listed groups. The
 * process picker tests cover the field text, the search and the taps, where a later tap is fed the
 * selection an earlier one returned.
 */
#include "blocs/process_filter/filter_query.h"
#include "blocs/process_filter/filter_values.h"
#include "core/json.h"
#include "modules/process_filter/process_action_sheet.h"
#include "support/record_test_helpers.h"

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

// Returns an optional because filterValuePickerOf also accepts the absence of a control, which the
// test passes as nullopt.
std::optional<Metric> control(const char *json)
{
    return Metric::fromJson(jsonObject(json));
}

// The name stays optional so that a process without one can be built; such a process must give an
// empty text and match no typed search.
Process process(qint64 id, std::optional<QString> name)
{
    Process p;
    p.id = id;
    p.name = std::move(name);
    return p;
}

} // namespace

TEST(FilterValuePickers, TheControlElementChoosesThePicker)
{
    using P = FilterValuePicker;
    struct Case
    {
        const char *json;
        P picker;
    };
    // For the prestataire types the two config flags decide, not simple or multiple: both flags
    // give providerService, one gives provider or service, and an empty config gives none. The
    // other types here are settled by the type alone, with or without options.
    const Case cases[] = {
            {R"({"id":1,"type":"prestataire_simple_picker",
                 "config":{"entreprises":true,"services":true}})",
             P::providerService},
            {R"({"id":1,"type":"prestataire_multiple_picker","config":{"entreprises":true}})",
             P::provider},
            {R"({"id":1,"type":"prestataire_simple_picker","config":{"services":true}})",
             P::service},
            {R"({"id":1,"type":"prestataire_simple_picker","config":{}})", P::none},
            {R"({"id":1,"type":"my_company_employee_multiple_picker"})", P::user},
            {R"({"id":1,"type":"service_picker"})", P::service},
            {R"({"id":1,"type":"equipment_picker"})", P::equipment},
            {R"({"id":1,"type":"article_picker"})", P::article},
            {R"({"id":1,"type":"radio_field"})", P::choice},
            {R"({"id":1,"type":"checkbox_field","config":{"options":["a","b"]}})", P::choice},
            {R"({"id":1,"type":"text_field"})", P::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterValuePickerOf(control(c.json)), c.picker) << c.json;
    EXPECT_EQ(filterValuePickerOf(std::nullopt), P::none);
    EXPECT_TRUE(filterValueOptions(control(R"({"id":1,"type":"radio_field"})")).isEmpty());
    EXPECT_EQ(filterValueOptions(control(R"({"id":1,"type":"radio_field",
                                             "config":{"options":["a","b"]}})")),
              (QStringList{"a", "b"}));
    // The flag is read from inside config, and a null value counts as single choice.
    EXPECT_TRUE(filterValueIsMultiple(jsonValue(R"({"config":{"multipleSelection":true}})")));
    EXPECT_FALSE(filterValueIsMultiple(Value()));
}

TEST(FilterValuePickers, TreeKeysBecomeTheReportedValues)
{
    struct Case
    {
        const char *reported;
        const char *service;
        const char *providerService;
    };
    // The service column wraps every key as a string id, whatever its prefix, and turns null into
    // a list with one empty object. The provider column sorts by prefix and keeps the number:
    // service_4 becomes {"id":4} and prestataire_2 becomes 2. It drops service_x, which has no
    // number, and a bare "4", which has no prefix.
    const Case cases[] = {
            {R"("4")", R"([{"id":"4"}])", R"({"companyId":[],"serviceId":[]})"},
            {"null", "[{}]", R"({"companyId":[],"serviceId":[]})"},
            {R"(["service_4","prestataire_2","service_x","service_9"])",
             R"([{"id":"service_4"},{"id":"prestataire_2"},{"id":"service_x"},{"id":"service_9"}])",
             R"({"companyId":[2],"serviceId":[{"id":4},{"id":9}]})"},
            {R"("prestataire_7")", R"([{"id":"prestataire_7"}])",
             R"({"companyId":[7],"serviceId":[]})"},
    };
    for (const Case &c : cases) {
        const Value reported = jsonValue(c.reported);
        EXPECT_EQ(toJson(serviceSelectorValue(reported)), QByteArray(c.service)) << c.reported;
        EXPECT_EQ(toJson(providerServiceValue(reported)), QByteArray(c.providerService))
                << c.reported;
    }
}

TEST(FilterSheetGroups, RightsDecideTheRowsAndTheCurrentOne)
{
    const QList<ProcessFilterGroup> groups{
            ProcessFilterGroup::fromJson(jsonObject(R"({"id":3,"libelle":"Ouverts"})")),
            ProcessFilterGroup::fromJson(jsonObject(R"({"id":4,"libelle":"Fermés"})"))};
    // The id of this menu entry forms the rights key: id 40 is looked up as menu-40, just as group
    // 4 is looked up as filter-4.
    MenuItem filtersEntry;
    filtersEntry.id = 40;
    filtersEntry.slug = QStringLiteral("/filters");
    const QList<MenuItem> menu{filtersEntry};
    Rights read;
    read.canRead = read.allowMobileAccess = true;

    const auto labels = [](const QList<ProcessFilterGroup> &list) {
        QStringList out;
        for (const ProcessFilterGroup &g : list)
            out.append(g.libelle);
        return out;
    };
    // No right on the filters entry: nothing at all.
    EXPECT_TRUE(filterSheetGroups(groups, {{"filter-3", read}}, menu).isEmpty());
    // With the right but no groups the result is empty too; the all-group is not listed on its
    // own.
    EXPECT_TRUE(filterSheetGroups({}, {{"menu-40", read}}, menu).isEmpty());
    // Only the groups with a right of their own, after the all-group.
    const QList<ProcessFilterGroup> listed
            = filterSheetGroups(groups, {{"menu-40", read}, {"filter-4", read}}, menu);
    EXPECT_EQ(labels(listed), (QStringList{"Tout", "Fermés"}));
    EXPECT_EQ(currentFilterGroup(listed, Value(4)).libelle, "Fermés");
    // A stored choice that is not listed: the all-group is current.
    EXPECT_EQ(currentFilterGroup(listed, Value(3)).libelle, "Tout");
    EXPECT_EQ(currentFilterGroup(listed, Value()).libelle, "Tout");
}

TEST(FilterSheetGroups, AWorkflowGroupTakesThePickedValueInItsFirstFilter)
{
    // Both filters share workflow 12, so their query keys are 12-91 and 12-92. Only the first
    // carries a type of its own.
    const ProcessFilterGroup group = ProcessFilterGroup::fromJson(jsonObject(
            R"({"id":5,"libelle":"Par valeur","type":"Workflow","value":[
                {"id":1,"name":"a","workflowId":12,"key":"91","type":"Workflow","value":"x"},
                {"id":2,"name":"b","workflowId":12,"key":"92","value":"y"}]})"));
    EXPECT_FALSE(withPickedValue(group, Value())) << "nothing picked delivers nothing";
    const std::optional<ProcessFilterGroup> picked = withPickedValue(group, Value(7));
    // An assertion that stops the test, because the optional is dereferenced on the next line.
    ASSERT_TRUE(picked);
    // The picked 7 replaces the first filter's "x", while the second keeps its "y".
    EXPECT_EQ(toJson(Value(*getFilterData(*picked))), R"([{"12-91":7},{"12-92":"y"}])");
    EXPECT_FALSE(withPickedValue(ProcessFilterGroup::fromJson(jsonObject(
                                         R"({"id":6,"libelle":"Sans","type":"Workflow"})")),
                                 Value(7)))
            << "a group without filter list delivers nothing";
}

TEST(ProcessPicker, FieldTextFollowsTheCandidatesOrder)
{
    // Process 4 has no name, which is a different case from an id that is missing from the list.
    const QList<Process> candidates{process(1, "Un"), process(2, "Deux"), process(3, "Trois"),
                                    process(4, std::nullopt)};
    struct Case
    {
        const char *selected;
        bool multiple;
        const char *text;
    };
    // The selection [3,1] reads "Un, Trois" because names are taken in candidate order, not in the
    // order they were chosen. Id 9 is not a candidate and id 4 has no name; both leave the field
    // empty.
    const Case cases[] = {
            {"[3,1]", true, "Un, Trois"},
            {"[]", true, ""},
            {"2", false, "Deux"},
            {"9", false, ""},
            {"4", false, ""},
            {"null", false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(processPickerText(candidates, jsonValue(c.selected), c.multiple), c.text)
                << c.selected;
    EXPECT_EQ(processPickerText({}, jsonValue("2"), false), "");
}

TEST(ProcessPicker, SearchIgnoresAccentsAndCapitals)
{
    const QList<Process> candidates{process(1, "Élévation"), process(2, "elevage"),
                                    process(3, "Autre"), process(4, std::nullopt)};
    const auto ids = [](const QList<Process> &list) {
        QList<qint64> out;
        for (const Process &p : list)
            out.append(p.id);
        return out;
    };
    // The query and the names are compared with accents and case removed, so ELEV and élév both
    // find Élévation and elevage.
    EXPECT_EQ(ids(matchingProcesses(candidates, "ELEV")), (QList<qint64>{1, 2}));
    EXPECT_EQ(ids(matchingProcesses(candidates, "élév")), (QList<qint64>{1, 2}));
    // An empty query returns every candidate in its own order, including the nameless process 4,
    // which the typed searches leave out.
    EXPECT_EQ(ids(matchingProcesses(candidates, "")), (QList<qint64>{1, 2, 3, 4}));
}

TEST(ProcessPicker, TapsToggleTheChoice)
{
    // Single: another process replaces the choice; the chosen one clears it.
    ProcessTap tap = tapProcess({}, 2, false);
    // The selection is a list even for a single choice, while the reported value is the bare id,
    // without brackets.
    EXPECT_EQ(tap.selection, QList<qint64>{2});
    EXPECT_EQ(toJson(tap.reported), "2");
    tap = tapProcess(tap.selection, 3, false);
    EXPECT_EQ(toJson(tap.reported), "3");
    tap = tapProcess(tap.selection, 3, false);
    // Clearing a single choice reports null, not an empty list.
    EXPECT_TRUE(tap.selection.isEmpty());
    EXPECT_TRUE(tap.reported.isNull());
    // Multiple: the whole list each time.
    tap = tapProcess({}, 2, true);
    tap = tapProcess(tap.selection, 1, true);
    // Ids are reported in the order of the taps, so 2 then 1 gives [2,1] with no sorting; tapping
    // 2 again removes it and leaves [1].
    EXPECT_EQ(toJson(tap.reported), "[2,1]");
    tap = tapProcess(tap.selection, 2, true);
    EXPECT_EQ(toJson(tap.reported), "[1]");
}

} // namespace tarvik::testing
