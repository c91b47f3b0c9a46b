/*
 * Checks how three repositories build their requests and turn JSON answers into risks, operating
 * modes and risk lines. Each test passes runCases a table of scripted answers, calls and expected
 * targets, with a body where one matters. Two helpers reduce results to plain id lists, so that a
 * single comparison covers count, order and skipped entries. Which helper fits depends on the
 * result: ids reads an item's own id, modelIds the id inside the risk model a line carries.
 */
#include "repositories/mode_operatoire_repository.h"
#include "repositories/risk_interference_repository.h"
#include "repositories/risk_repository.h"

#include "server_request_cases.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Works for any item type whose id converts to qint64. Order and duplicates are kept, so a
// comparison also notices a reordered or repeated item.
template<class T>
QList<qint64> ids(const QList<T> &items)
{
    QList<qint64> out;
    for (const T &item : items)
        out.append(item.id);
    return out;
}

// The risk model ids of candidate lines, which carry no id of their own.
QList<qint64> modelIds(const QList<RiskInterference> &lines)
{
    // Gives exactly one entry per line. A line without a model falls back to an empty map and then
    // to -1, so it shows up in a failed comparison instead of vanishing.
    QList<qint64> out;
    for (const RiskInterference &line : lines)
        out.append(line.risqueModele.value_or(ValueMap()).value("id").toInt(-1));
    return out;
}

using RiskRepositoriesTest = ServerTest;

TEST_F(RiskRepositoriesTest, RiskRepository)
{
    runCases({
            {"risks without an id are skipped", "GET", "/api/v2/risk/get",
             jsonAnswer(R"([{"id":1,"name":"Fall"},{"id":null,"name":"x"},{"name":"y"},{"id":2}])"),
             [this] {
                 // Of the four entries, the one with a null id and the one with no id are dropped,
                 // leaving 1 and 2 in answer order. A missing name is no reason to drop an entry:
                 // the one with id 2 has none. The parentheses protect the comma in the expected
                 // list from the macro.
                 EXPECT_EQ(ids(runSync(RiskRepository(client).getRisks())), (QList<qint64>{1, 2}));
             },
             "/api/v2/risk/get"},
            {"risks of an equipment", "GET", "/api/equipment/setting/get-all-propriete/8/Risques",
             jsonAnswer(R"([{"id":3},{"name":"no id"}])"),
             [this] {
                 // The same rule holds here: the entry that has only a name is left out. The
                 // equipment id 8 goes into the middle of the path, not into a query.
                 EXPECT_EQ(ids(runSync(RiskRepository(client).getRisksByEquipment(8))),
                           QList<qint64>{3});
             },
             "/api/equipment/setting/get-all-propriete/8/Risques"},
    });
}

TEST_F(RiskRepositoriesTest, ModeOperatoireRepository)
{
    runCases({
            {"all operating modes", "GET", "/api/mode_operatoires",
             jsonAnswer(R"([{"id":1,"libelle":"A"},{"id":2,"libelle":"B"}])"),
             [this] {
                 EXPECT_EQ(ids(runSync(ModeOperatoireRepository(client).getModeOperatoires())),
                           (QList<qint64>{1, 2}));
             },
             "/api/mode_operatoires"},
            {"operating modes of a contractor", "GET",
             "/api/mode_operatoire/get_simple_by_prestataire/6",
             jsonAnswer(R"([{"id":3,"libelle":"C"}])"),
             [this] {
                 // The contractor id 6 becomes the last segment of a different path from the one
                 // that lists all modes.
                 EXPECT_EQ(
                         ids(runSync(ModeOperatoireRepository(client).getModeOperatoiresByCompanyId(
                                 6))),
                         QList<qint64>{3});
             },
             "/api/mode_operatoire/get_simple_by_prestataire/6"},
    });
}

TEST_F(RiskRepositoriesTest, RiskInterferenceRepository)
{
    // One repository serves the whole table. The lambdas capture it by reference, so it has to
    // live until runCases returns.
    RiskInterferenceRepository repo{client};
    runCases({
            {"lines of an element carry the process asked for", "GET",
             "/api/risque_processes/get/5", jsonAnswer(R"([{"id":1,"processId":99},{"id":2}])"),
             [&] {
                 // The first argument goes into the path and the second becomes controlId. Both
                 // lines must carry processId 5: the 99 in the first is overwritten and the gap in
                 // the second is filled. The next row adds a third argument, sent as tabId between
                 // controlId and riskInterference.
                 const auto lines = runSync(repo.getProcessRiskInterferences(5, 40));
                 ASSERT_EQ(lines.size(), 2);
                 EXPECT_EQ(lines[0].processId, 5);
                 EXPECT_EQ(lines[1].processId, 5);
             },
             "/api/risque_processes/get/5?controlId=40&riskInterference=true"},
            {"lines of a contractor tab", "GET", "/api/risque_processes/get/5", jsonAnswer("[]"),
             [&] { runSync(repo.getProcessRiskInterferences(5, 40, 3)); },
             "/api/risque_processes/get/5?controlId=40&tabId=3&riskInterference=true"},
            {"contractor risks: one parameter per list element, ids only", "GET",
             "/api/risque_processes/get/5",
             jsonAnswer(R"([{"id":1,"risqueModele":{"id":11}},{"risqueModele":{"id":12}}])"),
             [&] {
                 // Each list element repeats its parameter, with the brackets of controlIds[] and
                 // tabIds[] percent-encoded as %5B%5D. The second line is dropped although it has
                 // model 12, because the line itself has no id; the first passes with model 11.
                 EXPECT_EQ(modelIds(runSync(repo.getRiskPrestataire(5, {30, 31}, 40, {7, 8}))),
                           QList<qint64>{11});
             },
             "/api/risque_processes/get/5?controlId=40&controlIds%5B%5D=30&controlIds%5B%5D=31"
             "&tabIds%5B%5D=7&tabIds%5B%5D=8&riskInterference=true"},
            {"contractor risks with empty lists send no list parameter", "GET",
             "/api/risque_processes/get/5", jsonAnswer("[]"),
             [&] { runSync(repo.getRiskPrestataire(5, {}, 40, {})); },
             "/api/risque_processes/get/5?controlId=40&riskInterference=true"},
            {"risk-model tree in pre-order", "GET", "/api/fetchRisqueModeles",
             jsonAnswer(R"([{"id":1,"children":[{"children":[{"id":3}]},7,{"id":2}]},)"
                        R"({"children":[{"id":4}]},{"id":5,"children":{"id":6}}])"),
             [&] {
                 // A node comes before its children. Under 1, the child without an id is skipped
                 // but its own child 3 is kept, the number 7 is ignored, and 2 follows. The root
                 // without an id is dropped together with its child 4. Root 5 stays, but its
                 // children value is an object, not a list, so 6 is not read. A non-object is
                 // tolerated only below the top level: the next row has 2 as a root and must
                 // throw.
                 EXPECT_EQ(modelIds(runSync(repo.getRiskModeles("fr"))),
                           (QList<qint64>{1, 3, 2, 5}));
             },
             "/api/fetchRisqueModeles"},
            {"a risk-model tree node that is no object fails", "GET", "/api/fetchRisqueModeles",
             jsonAnswer(R"([{"id":1},2])"),
             [&] { EXPECT_THROW(runSync(repo.getRiskModeles("fr")), AnswerShapeError); },
             "/api/fetchRisqueModeles"},
            {"equipment risk catalogue, ids only", "GET",
             "/api/equipment/setting/get-all-propriete-by-client/Risques",
             jsonAnswer(R"([{"id":9,"name":"Heat"},{"id":null,"name":"x"}])"),
             [&] { EXPECT_EQ(modelIds(runSync(repo.getRiskEquipments())), QList<qint64>{9}); },
             "/api/equipment/setting/get-all-propriete-by-client/Risques"},
            {"new lines", "POST", "/api/v2/process/add_risk", jsonAnswer(R"([{"id":1},{"id":2}])"),
             [&] {
                 // The map is sent as the body unchanged. One item goes out and two lines come
                 // back, so the result follows the answer, not the request.
                 const auto lines
                         = runSync(repo.addRisk({{"riskItems", ValueList{ValueMap{{"idx", 0}}}}}));
                 EXPECT_EQ(lines.size(), 2);
                 EXPECT_EQ(lines[1].id, 2);
             },
             "/api/v2/process/add_risk", R"({"riskItems":[{"idx":0}]})"},
            {"edited line", "POST", "/api/process/update_risk",
             jsonAnswer(R"({"id":1,"remarque":"r"})"),
             [&] {
                 // The caller supplies the complete body, including the empty fileToDelete list,
                 // which is still sent as [].
                 const auto line = runSync(
                         repo.updateRiskInterference({{"fileToDelete", ValueList()},
                                                      {"isRiskInterference", true},
                                                      {"risk_item", ValueMap{{"id", 1}}}}));
                 // Fatal, because the next line dereferences the optional. It is empty when the
                 // server answers 200 without a body, as the following row checks. The deletion
                 // row goes further: its answer is cut-off JSON, and the call must still complete.
                 ASSERT_TRUE(line);
                 EXPECT_EQ(line->remarque, "r");
             },
             "/api/process/update_risk",
             R"({"fileToDelete":[],"isRiskInterference":true,"risk_item":{"id":1}})"},
            {"an edit without an answer gives none", "POST", "/api/process/update_risk",
             FakeAnswer::empty(200),
             [&] { EXPECT_FALSE(runSync(repo.updateRiskInterference({}))); },
             "/api/process/update_risk"},
            {"deletion completes whatever the answer holds", "DELETE", "/api/risque_processes/1",
             jsonAnswer(R"({"deleted":)"), [&] { runSync(repo.deleteRiskInterference(1)); },
             "/api/risque_processes/1"},
    });
}

} // namespace
