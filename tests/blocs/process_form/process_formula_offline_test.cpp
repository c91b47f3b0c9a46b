/*
 * Merges two JSON raw-data maps with process_form::keepUnsavedValues and compares the result with
 * an expected map. Each case gives the copy of another device ("theirs"), the user's copy ("mine")
 * and the element ids the user changed. offlineJson turns the texts into maps, and the merge
 * decides by element and by the "modified" stamps beside it.
 */
#include "blocs/process_form/process_formula_offline.h"

#include "core/json.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

ValueMap offlineJson(const char *text)
{
    return parseJson(QByteArray(text)).toMap();
}

} // namespace

TEST(ProcessFormOfflineTest, TheUsersLaterValuesStayOverTheirsAtTheTopAndInTheirOwnTab)
{
    struct Case
    {
        const char *name;
        const char *theirs;
        const char *mine;
        QList<qint64> changed;
        const char *expected;
    };
    // With stamps 10 against 20 the user's "b" wins; with 30 against 20 "a" stays and so does its
    // stamp 30. Element 8 is newer in mine, yet it is not in changed, so "x" stays and no stamp
    // for 8 is added.
    const Case cases[] = {
            {"later than theirs",
             R"({"7": "a", "modified": {"7": 10}})",
             R"({"7": "b", "modified": {"7": 20}})",
             {7},
             R"({"7": "b", "modified": {"7": 20}})"},
            {"theirs without a stamp",
             R"({"7": "a"})",
             R"({"7": "b", "modified": {"7": 20}})",
             {7},
             R"({"7": "b", "modified": {"7": 20}})"},
            {"edited later elsewhere",
             R"({"7": "a", "modified": {"7": 30}})",
             R"({"7": "b", "modified": {"7": 20}})",
             {7},
             R"({"7": "a", "modified": {"7": 30}})"},
            {"not changed by the user",
             R"({"7": "a", "8": "x", "modified": {"7": 10}})",
             R"({"7": "b", "8": "y", "modified": {"7": 20, "8": 20}})",
             {7},
             R"({"7": "b", "8": "x", "modified": {"7": 20}})"},
            // Element 7 is filled per tab: the user changed it in tab 3 only, another device in
            // tab 4 since.
            {"one tab of a step filled per tab",
             R"({"12": {"3": {"7": "a", "modified": {"7": 10}},
                        "4": {"7": "c", "modified": {"7": 30}}}})",
             R"({"12": {"3": {"7": "b", "modified": {"7": 20}},
                        "4": {"7": "old", "modified": {"7": 10}}}})",
             {7},
             R"({"12": {"3": {"7": "b", "modified": {"7": 20}},
                        "4": {"7": "c", "modified": {"7": 30}}}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ValueMap theirs = offlineJson(c.theirs);
        // The first two arguments are the same map, so a difference between them plays no part in
        // these cases.
        const ValueMap got
                = process_form::keepUnsavedValues(theirs, theirs, offlineJson(c.mine), c.changed);
        EXPECT_EQ(got, offlineJson(c.expected)) << toJson(Value(got)).constData();
    }
}
