/*
 * Checks the functions that derive what a process form shows from a ProcessFormulaState, along
 * with the rule that picks which step to open. Each test builds its state in memory, sets just the
 * fields its selector is meant to read, and compares the result. The small builders in the unnamed
 * namespace supply elements, step records and users with only the relevant fields filled in. No
 * state is shared between tests, so they can run in any order.
 */
#include "blocs/process_form/process_formula_selector.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "core/json.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// The configuration stays unset unless a button type is given, so plain elements also exercise
// selectors against a missing config. The name follows the id: 7 gives "E7".
Metric element(qint64 id, const char *type, std::optional<qint64> buttonType = std::nullopt)
{
    Metric m;
    m.id = id;
    m.name = QStringLiteral("E%1").arg(id);
    m.dataType = QString::fromLatin1(type);
    if (buttonType) {
        MetricConfig c;
        c.type = buttonType;
        m.config = c;
    }
    return m;
}

ProcessDetail record(qint64 id, bool valid)
{
    ProcessDetail d;
    d.id = id;
    d.isValid = valid;
    return d;
}

User user(qint64 id, bool superAdmin)
{
    User u;
    u.id = id;
    u.isSuperAdmin = superAdmin;
    return u;
}

} // namespace

TEST(ProcessStepIndex, ShowsTheStepAfterTheLastValidRecord)
{
    struct Case
    {
        const char *name;
        QList<bool> valid;
        qint64 expected;
    };
    // The expected index is one past the last valid record, capped at the last record. With valid
    // records at 0 and 2 out of four, the result is 3 and the gap at 1 is ignored. For {false,
    // true} the next index would be 2, which is capped to 1. An empty list gives -1.
    const Case cases[] = {
            {"no records", {}, -1},
            {"none valid", {false, false, false}, 0},
            {"first valid", {true, false, false}, 1},
            {"a gap counts from the last valid", {true, false, true, false}, 3},
            {"last valid stays on the last", {false, true}, 1},
    };
    for (const Case &c : cases) {
        // A failed EXPECT does not end the loop, so the trace tells which case a failure belongs
        // to.
        SCOPED_TRACE(c.name);
        QList<ProcessDetail> steps;
        for (bool v : c.valid)
            steps.append(record(steps.size(), v));
        EXPECT_EQ(ProcessModelBloc::getStepIndex(steps), c.expected);
    }
}

TEST(ProcessFormSelectors, ShownRecordIsNoneOutsideTheRecords)
{
    ProcessFormulaState s;
    EXPECT_FALSE(selectProcessDetail(s)); // initial: index 0, no records
    s.stepIndex = 1; // a load that found no visible step
    EXPECT_FALSE(selectProcessDetail(s));
    s.stepIndex = -1;
    EXPECT_FALSE(selectProcessDetail(s));
    s.steps = {record(5, true), record(6, false)};
    s.stepIndex = 1;
    // ASSERT ends the test here if nothing is selected, before the next line dereferences the
    // optional.
    ASSERT_TRUE(selectProcessDetail(s));
    EXPECT_EQ(selectProcessDetail(s)->id, 6);
    s.stepIndex = 2;
    EXPECT_FALSE(selectProcessDetail(s));
}

TEST(ProcessFormSelectors, EmptyStateGivesNoneOrEmpty)
{
    const ProcessFormulaState s;
    EXPECT_FALSE(selectProcessId(s));
    EXPECT_FALSE(selectWorkflowId(s));
    EXPECT_FALSE(selectStepId(s));
    EXPECT_TRUE(selectProcessSteps(s).isEmpty());
    EXPECT_FALSE(selectProcessAuthorities(s));
    EXPECT_FALSE(selectReferences(s));
    EXPECT_TRUE(selectValueByDataType(s).isNull());
    EXPECT_TRUE(selectModeOperatoires(ProviderBox(), ModeOperatoireBox(), s).isEmpty());
    EXPECT_TRUE(selectParentProcesses(s, 3).isEmpty());
    EXPECT_TRUE(selectValue(s, QStringLiteral("1")).isNull());
    EXPECT_FALSE(isWorkflowsForRondAutomatic(s));
    EXPECT_TRUE(getWorkflowsForRond(s).isEmpty());
    EXPECT_TRUE(getEtatEtapes(s).isEmpty());
    EXPECT_TRUE(selectUserComp(s).isEmpty());
    EXPECT_FALSE(isLoading(s));
}

TEST(ProcessFormSelectors, StepButtonsByConfigurationType)
{
    ProcessFormulaState s;
    // Step 10 has two buttons of type 2, so the option selector must return the first, 8, and not
    // 11. Step 20 is present but empty and 99 is absent; both must give no option button.
    s.actionMetrics = {{10,
                        {element(7, "button", 1), element(8, "button", 2), element(9, "button", -1),
                         element(11, "button", 2)}},
                       {20, {}}};
    EXPECT_EQ(selectActionMetrics(s, 10).size(), 4);
    EXPECT_TRUE(selectActionMetrics(s, std::nullopt).isEmpty());
    EXPECT_TRUE(selectActionMetrics(s, 99).isEmpty());
    ASSERT_TRUE(selectOptionActionMetric(s, 10));
    EXPECT_EQ(selectOptionActionMetric(s, 10)->id, 8);
    EXPECT_FALSE(selectOptionActionMetric(s, 20));
    EXPECT_FALSE(selectOptionActionMetric(s, 99));
    ASSERT_EQ(selectNewActionMetrics(s, 10).size(), 1);
    EXPECT_EQ(selectNewActionMetrics(s, 10)[0].id, 9);
}

TEST(ProcessFormSelectors, StepStatesByStepAndTab)
{
    Process p;
    // Keys are the step id, "@" and the tab id, with " - 1" standing in when the tab has no id.
    // The obsolete entry and those whose tab is null or a list yield no key.
    p.etatEtapes = parseJson(R"([
        {"etapeId": 5, "tab": {"id": 9}},
        {"etapeId": 5, "tab": {"label": "no id"}},
        {"etapeId": 6, "tab": {"id": 1}, "obsolete": true},
        {"etapeId": 7, "tab": null},
        {"etapeId": 8, "tab": [1]}])")
                           .toList();
    ProcessFormulaState s;
    s.process = p;
    const QMap<QString, bool> states = getEtatEtapes(s);
    // QMap sorts its keys, and a space sorts before "9", so "5@ - 1" comes first.
    EXPECT_EQ(states.keys(), (QStringList{QStringLiteral("5@ - 1"), QStringLiteral("5@9")}));
    EXPECT_TRUE(states.value(QStringLiteral("5@9")));
}

TEST(ProcessFormSelectors, ValidityOfAStep)
{
    ProcessStep step;
    step.id = 3;
    ProcessFormulaState s;
    EXPECT_TRUE(selectIsValidity(s, step)); // nothing reported
    s.validity = StepValidity{{4, {{1, false}}}};
    EXPECT_TRUE(selectIsValidity(s, step)); // another step reported
    EXPECT_TRUE(selectIsValidity(s, std::nullopt));
    s.validity = StepValidity{{3, {{1, true}, {2, true}}}};
    EXPECT_TRUE(selectIsValidity(s, step));
    // One false entry is enough to make the whole step invalid, even beside a true one.
    s.validity = StepValidity{{3, {{1, true}, {2, false}}}};
    EXPECT_FALSE(selectIsValidity(s, step));
}

TEST(ProcessFormSelectors, LastElementOfAType)
{
    MetricsById elements;
    elements.insert(element(1, "mode_operatoire"));
    elements.insert(element(2, "short_text"));
    elements.insert(element(3, "mode_operatoire"));
    ASSERT_TRUE(getMetricByType(elements, QStringLiteral("mode_operatoire")));
    EXPECT_EQ(getMetricByType(elements, QStringLiteral("mode_operatoire"))->id, 3);
    EXPECT_FALSE(getMetricByType(elements, QStringLiteral("risk")));
}

TEST(ProcessFormSelectors, PeopleOfTheProcessLeaveOutSuperAdministrators)
{
    Metric single = element(1, "my_company_employee_simple_picker");
    Metric several = element(2, "my_company_employee_simple_picker");
    MetricConfig multiple;
    multiple.multiple = true;
    several.config = multiple;
    ProcessFormulaState s;
    s.groupMetrics.insert(single);
    s.groupMetrics.insert(several);
    // Values are keyed by element id as text. The single picker holds a bare id and the multiple
    // one a list, and both must be flattened into one result.
    s.rawData = ValueMap{{"1", Value(qint64(40))}, {"2", Value(ValueList{Value(41), Value(42)})}};
    Process p;
    // User 40 still appears in the result because the picker value supplies it; the super
    // administrator exclusion applies to the creator, not to ids chosen in a picker.
    p.userCreated = user(40, true); // chosen in a picker, but a super administrator as creator
    p.lastUpdatedUser = user(43, false);
    p.processValidators = QList<std::optional<User>>{user(44, false)};
    s.process = p;
    EXPECT_EQ(selectUserComp(s),
              (ValueList{Value(40), Value(41), Value(42), Value(43), Value(44)}));
}

TEST(ProcessFormSelectors, AuthoritiesOfTheShownStep)
{
    Process p;
    ProcessAuthorization mine;
    mine.id = 1;
    mine.stepId = 3;
    ProcessAuthorization other;
    other.id = 2;
    other.stepId = 4;
    // Only the authorisation whose stepId matches the shown step, 3, may remain; the one for step
    // 4 is filtered out.
    p.processAuthorities = {mine, other};
    ProcessStep step;
    step.id = 3;
    ProcessFormulaState s;
    s.process = p;
    s.step = step;
    ASSERT_TRUE(selectProcessAuthorities(s));
    EXPECT_EQ(*selectProcessAuthorities(s), QList<ProcessAuthorization>{mine});
}
