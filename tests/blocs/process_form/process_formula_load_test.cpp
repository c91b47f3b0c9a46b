/*
 * Loads a process through the form bloc, against a fake server or a stored copy, and checks the
 * state that comes out. Canned answers are registered before load() is called; a load asks for the
 * process and then for the history of the step it shows. The tests read the final state with
 * state() and the sequence of states from published. ProcessBox receives a loaded process and
 * gives it back when the server cannot be reached. The merge test makes no request: it seeds the
 * state and calls updateProcessAndSteps itself.
 */
#include "process_form_fixture.h"

#include "blocs/process_form/process_formula_selector.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Step 10 (order 1) is done; hidden step 20 (order 2) and step 30 (order 3) have no record.
// Step 10 holds a tree: 1 > (3 > 4, 2), a hidden 5 whose child 6 is then shown nowhere, and a
// button 7. Step 30 holds a pointer to element 1.
const char *const kLoadProcess = R"({
  "id": 1, "processModele": {"id": 3, "libelle": "W"}, "pageId": 9,
  "etapes": [
    {"id": 10, "nom": "A", "ordre": 1, "metriques": [
      {"id": 1, "nom": "Top", "dataType": "short_text"},
      {"id": 2, "nom": "Second", "dataType": "short_text", "parentId": 1, "idx": 2},
      {"id": 3, "nom": "First", "dataType": "short_text", "parentId": 1, "idx": 1},
      {"id": 4, "nom": "Below", "dataType": "short_text", "parentId": 3, "idx": 0},
      {"id": 5, "nom": "Hidden", "dataType": "short_text", "hidden": true},
      {"id": 6, "nom": "Orphan", "dataType": "short_text", "parentId": 5, "idx": 0},
      {"id": 7, "nom": "Go", "dataType": "button"}]},
    {"id": 20, "nom": "B", "ordre": 2, "hidden": true, "metriques": [
      {"id": 8, "nom": "Secret", "dataType": "short_text"}]},
    {"id": 30, "nom": "C", "ordre": 3, "metriques": [
      {"id": 9, "nom": "Pointer", "dataType": "pointer_field", "idx": 4,
       "config": {"targetId": 1, "required": true}}]}],
  "processDetails": [
    {"id": 100, "isValid": true, "etape": {"id": 10, "nom": "A", "ordre": 1}},
    {"id": 200, "isValid": false, "etape": {"id": 20, "nom": "B", "ordre": 2}}],
  "rawData": {"1": "Pompe", "5": "kept on load"}
})";

// Keeps the order of the list, so comparing the result checks the order as well as the members.
// Children are not visited; a test descends into them itself.
QList<qint64> idsOf(const QList<Metric> &metrics)
{
    QList<qint64> ids;
    for (const Metric &m : metrics)
        ids.append(m.id);
    return ids;
}

// Works on a parsed copy, so the shared literal stays unchanged. An empty pageId removes the key
// instead of writing a null.
QByteArray processWithPage(const char *json, std::optional<qint64> pageId)
{
    ValueMap p = jsonObject(json);
    if (pageId)
        p.insert("pageId", Value(*pageId));
    else
        p.remove("pageId");
    return toJson(Value(p));
}

} // namespace

TEST_F(ProcessFormTest, LoadBuildsStepsTreesAndValueMap)
{
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(kLoadProcess)));
    server.route("GET", "/api/etape/get_log/1/30",
                 FakeAnswer::json(QByteArray(R"([{"action":"opened"}])")));
    load(1, 4);

    const ProcessFormulaState &s = state();
    ASSERT_EQ(s.status, StatusEnum::success);
    ASSERT_TRUE(s.process);
    EXPECT_EQ(s.pageId, 4);
    EXPECT_EQ(s.process->pageId, 4); // the event's board wins over the process's own
    EXPECT_EQ(s.name, s.process->name);

    // The hidden step has no record; step 30 gets a fresh one and is shown, after the valid one.
    ASSERT_EQ(s.steps.size(), 2);
    EXPECT_EQ(s.steps[0].id, 100);
    // A record made by the form has no id from the server, so it takes the clock's milliseconds
    // modulo 1000, a number from 0 to 999.
    EXPECT_EQ(s.steps[1].id, kNowMs % 1000);
    EXPECT_EQ(s.steps[1].isValid, false);
    // The index counts from 0 in steps, so 1 is the fresh record after record 100. The initial
    // state also holds 1, so it is the step id checked below that proves step 30 was chosen.
    EXPECT_EQ(s.stepIndex, 1);
    ASSERT_TRUE(s.step);
    EXPECT_EQ(s.step->id, 30);
    EXPECT_EQ(s.step->logs, ValueList{Value(ValueMap{{"action", Value("opened")}})});

    // Top-level elements keep the model order, children go by idx, nesting sets the level.
    const QList<Metric> tree = s.stepMetrics.value(1);
    // stepMetrics is keyed by the order of the step, not its id: 1 is step 10 and 2 is step 20.
    // Only element 1 is left at the top, because 5 is hidden, 6 goes with its parent 5, and 7 is a
    // button. Below it 3 comes before 2, since their idx values are 1 and 2.
    ASSERT_EQ(idsOf(tree), (QList<qint64>{1}));
    EXPECT_EQ(tree[0].level, 0);
    ASSERT_TRUE(tree[0].children);
    ASSERT_EQ(idsOf(*tree[0].children), (QList<qint64>{3, 2}));
    EXPECT_EQ((*tree[0].children)[0].level, 1);
    ASSERT_TRUE((*tree[0].children)[0].children);
    EXPECT_EQ(idsOf(*(*tree[0].children)[0].children), (QList<qint64>{4}));
    EXPECT_EQ((*(*tree[0].children)[0].children)[0].level, 2);
    EXPECT_EQ(s.stepMetrics.value(2).size(), 1); // hidden steps have their tree too

    // The shown step's pointer displays its target under its own id.
    ASSERT_EQ(s.metrics.size(), 1);
    EXPECT_EQ(s.metrics[0].id, 9);
    // Element 9 is itself a pointer_field; the type seen here is that of its target, element 1.
    EXPECT_EQ(s.metrics[0].dataType, QStringLiteral("short_text"));
    EXPECT_EQ(s.metrics[0].key, QStringLiteral("9-1"));

    // Every non-button element of every step; the buttons apart, by step id.
    EXPECT_EQ(idsOf(s.groupMetrics.values()), (QList<qint64>{1, 2, 3, 4, 5, 6, 8, 9}));
    // Unlike stepMetrics, this map is keyed by step id, so step 10 is found under 10.
    EXPECT_EQ(idsOf(s.actionMetrics.value(10)), (QList<qint64>{7}));
    // Here the button 7 is listed with the others, while groupMetrics above leaves it out.
    EXPECT_EQ(idsOf(s.previousMetrics), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Element 5 is hidden, yet a plain load leaves its value in rawData. The merge test at the end
    // shows the other path, where such a value is dropped.
    EXPECT_EQ(s.rawData.value("5"), Value("kept on load"));
    EXPECT_TRUE(s.tabs.isEmpty());

    // Stored under its id, with the board applied.
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(1)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pageId, 4);

    // The first published state is the fresh one, at step 1 with the board.
    ASSERT_GE(published.size(), 2u);
    EXPECT_EQ(published.front().status, StatusEnum::unknown);
    EXPECT_EQ(published.front().stepIndex, 1);
    EXPECT_EQ(published.front().pageId, 4);
    EXPECT_FALSE(published.front().process);
}

TEST_F(ProcessFormTest, LoadWithoutBoardKeepsTheProcessOwn)
{
    server.route("GET", "/api/v3/process/get/1",
                 FakeAnswer::json(processWithPage(kLoadProcess, 9)));
    // No board is passed, so nothing replaces the 9 of the answer, whereas load(1, 4) in the test
    // above ends with 4.
    load(1);
    ASSERT_TRUE(state().process);
    EXPECT_EQ(state().process->pageId, 9);
}

TEST_F(ProcessFormTest, LoadStartsFromTheInitialStateKeepingOnlyTheTab)
{
    ProviderService tab;
    tab.id = QStringLiteral("t1");
    // All three fields are set to something other than their initial value. With an empty
    // validator or risk list here, the checks after the load would pass even if nothing had been
    // reset.
    bloc->emitState(state().copyWith({.validator = ValueMap{{"x", Value(1)}},
                                      .tab = tab,
                                      .risks = QList<RiskProcess>{RiskProcess{}}}));
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(kLoadProcess)));
    load(1);
    EXPECT_EQ(state().tab, tab);
    EXPECT_TRUE(state().validator.isEmpty());
    EXPECT_TRUE(state().risks.isEmpty());
}

TEST_F(ProcessFormTest, FailedStepHistoryGivesAnEmptyOne)
{
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(kLoadProcess)));
    // Only the history request fails. The load still ends in success, with an empty list as the
    // step's history.
    server.route("GET", "/api/etape/get_log/1/30",
                 FakeAnswer::json(QByteArray(R"({"message":"x"})"), 500));
    load(1);
    EXPECT_EQ(state().status, StatusEnum::success);
    ASSERT_TRUE(state().step);
    EXPECT_EQ(state().step->logs, ValueList());
}

TEST_F(ProcessFormTest, ServerFailureIsAnError)
{
    server.route("GET", "/api/v3/process/get/1",
                 FakeAnswer::json(QByteArray(R"({"message":"x"})"), 500));
    load(1);
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_FALSE(state().process);
}

TEST_F(ProcessFormTest, AnUnreadableProcessAnswerIsAnError)
{
    // The request succeeds and the body is valid JSON, so the error comes from reading the
    // content: the id is a text and etapes is a number instead of a list.
    server.route("GET", "/api/v3/process/get/1",
                 FakeAnswer::json(QByteArray(R"({"content": {"id": "one", "etapes": 7}})")));
    load(1);
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_FALSE(state().process);
}

TEST_F(ProcessFormTest, OfflineLoadReadsTheStoredCopyWithItsOwnBoard)
{
    Process stored = ProcessRepository::getProcess(jsonObject(kLoadProcess), ReadContext{});
    Process::Changes page;
    page.pageId = 9;
    // The write has to be finished before the first load, which looks for the copy under this same
    // key.
    runSync(ProcessBox::instance().putAwaited(MapKey(qint64(1)), stored.copyWith(page)));
    // Both ways of getting no answer must lead to the stored copy. The refused connection comes
    // first, so the second round has to point the client back at the fake server.
    for (const bool timesOut : {false, true}) {
        SCOPED_TRACE(timesOut ? "no answer in time" : "connection refused");
        if (timesOut) {
            client.setBaseUrl(server.baseUrl());
            client.setTimeouts(300, 300);
            FakeAnswer hang;
            // The server takes the request and never answers, so it is the client's short time
            // limit that ends the wait.
            hang.hang = true;
            server.route("GET", "/api/v3/process/get/1", hang);
        } else {
            client.setBaseUrl(unreachableBaseUrl());
        }

        load(1, 4);
        EXPECT_EQ(state().status, StatusEnum::success);
        ASSERT_TRUE(state().process);
        // The event asked for board 4, but a copy read from the box keeps its own 9. Online, the
        // event's board wins.
        EXPECT_EQ(state().process->pageId, 9);
        EXPECT_EQ(state().stepIndex, 1);
        EXPECT_EQ(state().steps.size(), 2);
    }
}

TEST_F(ProcessFormTest, AStepHistoryOfTheWrongShapeIsAnError)
{
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(kLoadProcess)));
    // The answer arrives without failure but is an object where a list of entries is expected.
    // This ends in an error, while a history request answered with 500 only gives an empty
    // history.
    server.route("GET", "/api/etape/get_log/1/30",
                 FakeAnswer::json(QByteArray(R"({"logs": "none"})")));
    load(1);
    EXPECT_EQ(state().status, StatusEnum::error);
}

TEST_F(ProcessFormTest, ProcessNowhereToBeHadIsAnError)
{
    client.setBaseUrl(unreachableBaseUrl());
    load(1);
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_FALSE(state().process);
}

TEST_F(ProcessFormTest, NoVisibleStepLeavesTheFreshStateAndNoShownRecord)
{
    struct Case
    {
        const char *name;
        const char *process;
    };
    // The second case has a valid record for its only step. Because that step is hidden, the
    // record is not listed either, and the result is the same as with no steps.
    const Case cases[] = {
            {"no steps", R"({"id":1,"processModele":{"id":3,"libelle":"W"}})"},
            {"every step hidden", R"({"id":1,"processModele":{"id":3,"libelle":"W"},
              "etapes":[{"id":10,"nom":"A","ordre":1,"hidden":true,
                         "metriques":[{"id":1,"nom":"x","dataType":"short_text"}]}],
              "processDetails":[{"id":100,"isValid":true,"etape":{"id":10,"nom":"A","ordre":1}}]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so that each case starts from the same state.
        bloc->add(ProcessResetEvent{});
        server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(c.process)));
        load(1);
        EXPECT_TRUE(state().steps.isEmpty());
        // This is the initial value and no position in the list: steps is empty here, so the index
        // must not be used without a size check. The selectors below return nothing in this state.
        EXPECT_EQ(state().stepIndex, 1);
        EXPECT_EQ(state().status, StatusEnum::unknown);
        EXPECT_FALSE(state().process);
        EXPECT_FALSE(selectProcessDetail(state()));
        EXPECT_FALSE(selectStepId(state()));
    }
    // With no step to show, no history is asked for, not even for step 10, which has a record.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/api/etape/get_log/1/10")).isEmpty());
}

TEST_F(ProcessFormTest, MergeKeepsLocalKeysTakesServerValuesAndDropsHiddenOnes)
{
    Process local = ProcessRepository::getProcess(jsonObject(kLoadProcess), ReadContext{});
    bloc->emitState(state().copyWith(
            {.process = local,
             .stepIndex = 1,
             .rawData = ValueMap{{"1", Value("local")}, {"2", Value("only here")}}}));
    Process fromServer = local;
    // Key 1 exists on both sides with different values, and key 5 belongs to the hidden element.
    // The union would hold 1, 2 and 5; the server's value wins for 1, the local 2 stays and 5 is
    // removed.
    fromServer.rawData = ValueMap{{"1", Value("server")}, {"5", Value("hidden element")}};
    Asset pdf;
    pdf.id = 77;

    // No index is given, so the document goes to the record at the state's own stepIndex, which is
    // 1. That is why steps[1] has it and steps[0] does not.
    const ProcessFormulaState merged
            = bloc->updateProcessAndSteps(fromServer, StatusEnum::notified, std::nullopt, pdf);
    EXPECT_EQ(merged.status, StatusEnum::notified);
    EXPECT_EQ(merged.rawData, (ValueMap{{"1", Value("server")}, {"2", Value("only here")}}));
    EXPECT_EQ(merged.asset, pdf);
    ASSERT_EQ(merged.steps.size(), 2);
    EXPECT_EQ(merged.steps[1].asset, pdf);
    EXPECT_FALSE(merged.steps[0].asset);

    // Without a process only the status moves; a document for a record that is not there
    // attaches to no record.
    EXPECT_EQ(bloc->updateProcessAndSteps(std::nullopt, StatusEnum::error).rawData,
              state().rawData);
    EXPECT_EQ(bloc->updateProcessAndSteps(fromServer, StatusEnum::success, 5, pdf).steps.size(), 2);
}
