/*
 * Checks how saved filter groups become the query list sent with a board's request, without a
 * server or a bloc. Groups are parsed from JSON text, turned into queries, and the result is
 * compared as compact JSON, so key order and nesting count. The tests go from single filters to
 * whole groups with a sort order, and then to the choice stored in the settings of each board.
 * Throughout, the lack of a query and an empty query are two different results.
 */
#include "blocs/process_filter/filter_query.h"

#include "core/json.h"
#include "support/record_test_helpers.h"

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

// The text must be a JSON object, parsed by the same fromJson that reads a group elsewhere, so the
// defaults for missing fields are tested along with it.
ProcessFilterGroup groupOf(const char *json)
{
    return ProcessFilterGroup::fromJson(jsonObject(json));
}

// Writes a missing query as "none", which keeps it apart from an empty list, written "[]".
QByteArray queryText(const std::optional<ValueList> &query)
{
    return query ? toJson(Value(*query)) : QByteArray("none");
}

} // namespace

// One filter per case, in a group of its own; the expected text is the query list sent.
TEST(FilterQuery, EachFilterKindGivesItsConditionKeyAndValue)
{
    struct Case
    {
        const char *name;
        const char *filter;
        const char *query;
    };
    // A key is the workflow id and the filter key joined by a hyphen; sub-conditions add theirs
    // after "&&" and the values become a list in the same order. With a date and two
    // sub-conditions the date keeps its own list inside: [["2025-01-01"],"a",5]. The display order
    // type holds escaped bytes, and its text is split after them because the "a" and "f" that
    // follow are hex digits and would be read as part of the escape.
    const Case cases[] = {
            {"plain", R"({"id":1,"name":"n","workflowId":12,"key":"status","value":"open"})",
             R"([{"12-status":"open"}])"},
            {"absent value gives an empty map",
             R"({"id":1,"name":"n","workflowId":12,"key":"status"})", R"([{}])"},
            {"date field wrapped once",
             R"({"id":1,"name":"n","workflowId":12,"key":"date_field","value":"2025-01-01"})",
             R"([{"12-date_field":["2025-01-01"]}])"},
            {"date field and two sub-conditions",
             R"({"id":1,"name":"n","workflowId":12,"key":"date_field","value":"2025-01-01",
                 "subCondition":[{"id":2,"name":"a","workflowId":12,"key":"status","value":"a"},
                                 {"id":3,"name":"b","workflowId":13,"key":"owner","value":5}]})",
             R"([{"12-date_field&&12-status&&13-owner":[["2025-01-01"],"a",5]}])"},
            {"sub-condition without value keeps its place",
             R"({"id":1,"name":"n","workflowId":12,"key":"status","value":"a",
                 "subCondition":[{"id":2,"name":"a","workflowId":12,"key":"owner"}]})",
             R"([{"12-status&&12-owner":["a",null]}])"},
            {"workflow without value: its key, whatever was picked",
             R"({"id":1,"name":"n","workflowId":12,"key":"Permis","type":"Workflow",
                 "workflowValue":7})",
             R"([{"nomWorkflow":"Permis"}])"},
            {"workflow with value: the picked value",
             R"({"id":1,"name":"n","workflowId":12,"key":"91","type":"Workflow","value":"x",
                 "workflowValue":[4,5]})",
             R"([{"12-91":[4,5]}])"},
            {"workflow with nothing picked", R"({"id":1,"name":"n","workflowId":12,"key":"91",
                 "type":"Workflow","value":"x"})",
             R"([{}])"},
            {"workflow picked list starting with null counts as nothing",
             R"({"id":1,"name":"n","workflowId":12,"key":"91","type":"Workflow","value":"x",
                 "workflowValue":[null]})",
             R"([{}])"},
            {"display order: the element id",
             "{\"id\":1,\"name\":\"n\",\"workflowId\":12,\"key\":\"ordre\",\"type\":\"Ordre "
             "d\xE2\x80\x99"
             "affichage\",\"value\":\"asc\",\"metrique\":77}",
             R"([{"ordre":77}])"},
            {"display order without element: the value",
             "{\"id\":1,\"name\":\"n\",\"workflowId\":12,\"key\":\"ordre\",\"type\":\"Ordre "
             "d\xE2\x80\x99"
             "affichage\",\"value\":\"asc\"}",
             R"([{"ordre":"asc"}])"},
    };
    for (const Case &c : cases) {
        // The group has this one filter, so the list has one entry, even for a filter without a
        // condition, which leaves an empty map.
        const QByteArray group = QByteArray(R"({"id":4,"libelle":"G","value":[)") + c.filter + "]}";
        EXPECT_EQ(queryText(getFilterData(groupOf(group.constData()))), QByteArray(c.query))
                << c.name;
    }
}

TEST(FilterQuery, GroupsWithoutFiltersAndTheAllGroup)
{
    struct Case
    {
        const char *name;
        const char *group;
        const char *data;
        const char *withOrder;
    };
    // The group "tout" and the id -1 both mean no filtering and give no query, while an ordinary
    // group without filters gives an empty list. Once the order is added the three look the same.
    const Case cases[] = {
            {"all group", R"({"id":"tout","libelle":"Tout"})", "none",
             R"([{"tabcol-lastModifyAt":"order_desc"}])"},
            {"id -1", R"({"id":-1,"libelle":"X","value":[]})", "none",
             R"([{"tabcol-lastModifyAt":"order_desc"}])"},
            {"no filters", R"({"id":3,"libelle":"X"})", "[]",
             R"([{"tabcol-lastModifyAt":"order_desc"}])"},
            {"two filters keep their order",
             R"({"id":3,"libelle":"X","value":[
                 {"id":1,"name":"a","workflowId":1,"key":"k","value":1},
                 {"id":2,"name":"b","workflowId":1,"key":"j"}]})",
             R"([{"1-k":1},{}])", R"([{"tabcol-lastModifyAt":"order_desc"},{"1-k":1},{}])"},
    };
    // The column gets the prefix "tabcol-" in the query, and its entry comes before those of the
    // filters.
    const TableauOrderConfig order{QStringLiteral("lastModifyAt"), QStringLiteral("order_desc")};
    for (const Case &c : cases) {
        const ProcessFilterGroup group = groupOf(c.group);
        EXPECT_EQ(queryText(getFilterData(group)), QByteArray(c.data)) << c.name;
        EXPECT_EQ(toJson(Value(filterQueryOf(group, order))), QByteArray(c.withOrder)) << c.name;
    }
    // Without an order and without filters the combined query is an empty list, not a missing one.
    EXPECT_EQ(toJson(Value(filterQueryOf(allFilterGroup(), std::nullopt))), "[]");
}

TEST(FilterQuery, TheSavedChoiceOfABoard)
{
    // The shapes a stored choice can have: a list with a group, the all group, an empty list, a
    // group without an id, and a bare object in place of a list.
    const ValueMap settings = jsonObject(R"({"process_filter":{
        "14":[{"id":3,"libelle":"Ouverts","value":[
            {"id":1,"name":"a","workflowId":9,"key":"status","value":"open"}]}],
        "15":[{"id":"tout","libelle":"Tout"}],
        "16":[],
        "17":[{"libelle":5}],
        "18":{"id":8,"libelle":"Seul"}}})");
    struct Case
    {
        std::optional<qint64> board;
        const char *query;
        const char *id;
    };
    // Board 18's bare object is read as if it were the one entry of a list: id 8, and no filters,
    // hence "[]". Board 99 is not in the settings and reads like an empty choice.
    const Case cases[] = {
            {14, R"([{"9-status":"open"}])", "3"},
            {15, "none", "\"tout\""},
            {16, "none", "null"},
            {17, "none", "null"},
            {18, "[]", "8"},
            {99, "none", "null"},
            {std::nullopt, "none", "null"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(queryText(defaultFilterQuery(settings, c.board)), QByteArray(c.query))
                << c.board.value_or(-1);
        // The saved id can only be asked for a given board, so the id of the last row is not
        // compared.
        if (c.board) {
            EXPECT_EQ(toJson(savedFilterId(settings, *c.board)), QByteArray(c.id)) << *c.board;
        }
    }
    // The all group's id and a null id do not count as an active filter; a number does.
    EXPECT_FALSE(isActiveFilterId(Value(QStringLiteral("tout"))));
    EXPECT_FALSE(isActiveFilterId(Value()));
    EXPECT_TRUE(isActiveFilterId(Value(3)));
}

} // namespace tarvik::testing
