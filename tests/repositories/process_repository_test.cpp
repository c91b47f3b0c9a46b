/*
 * Tests ProcessRepository from both ends: the exact request a call sends, and how the answer
 * becomes processes, risks, files or logs. The fixture runs a fake HTTP server and builds the
 * repository on a client pointed at it; a test sets a route, runs a call with runSync, then looks
 * at the result or the recorded request. One table covers the requests, later tests the mapping
 * and failures of single calls. Setting a route again for the same method and path replaces its
 * answer, which many tests rely on. The short name rules are tested apart, on plain JSON without a
 * server.
 */
#include "repositories/process_repository.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/json.h"
#include "models/equipment/equipment.h"
#include "models/process/process_model.h"
#include "repositories/answer_shapes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::jsonObject;
using tarvik::testing::RecordedRequest;

namespace {

// The decoded query pairs as "k=v&k=v", in the order sent.
QString decodedQuery(const RecordedRequest &r)
{
    // Order and repetition are kept, so two stepIds read as stepIds=4&stepIds=5. Values are not
    // escaped again, which makes the text fit for comparing but not for parsing: a search for "a&b
    // #=c" brings its own & and = along.
    QStringList pairs;
    for (const auto &[k, v] : r.queryItems)
        pairs.append(k + QLatin1Char('=') + v);
    return pairs.join(QLatin1Char('&'));
}

// A process with no steps and no equipment, for calls where the answer just has to be readable as
// a process.
const char *const kProcess = R"({"id":1,"processModele":{"id":3,"libelle":"W"}})";

// Members are built in the order they are declared, so the client must stand before the repository
// that takes it. The repository exists before SetUp sets the address, which works because it goes
// on using this same client and not a copy made earlier.
class ProcessRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Listening comes first, because the client needs the address of a running server. A
        // failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
    }

    FakeServer server;
    ApiClient client;
    ProcessRepository repo{client};
};

} // namespace

// The name comes from the first element without a parentId, and its dataType decides where the
// value is looked up: rawData for texts, choices and checkboxes, rawDataDetail for pickers,
// propertyValues for a label, processFiles for an uploader. Missing or malformed steps and a type
// outside this set, such as signature, give an empty text and no exception.
TEST(ProcessShortName, FromTheFirstTopLevelElement)
{
    struct Case
    {
        const char *name;
        // Element ids are numbers in metriques but text as keys of rawData, so element 5 is looked
        // up as "5".
        const char *process;
        const char *expected;
    };
    // A checkbox with options collects the ticked children of element 5: 6 is true and gives A, 7
    // is false, 8 is true but belongs to 9, and 10 is true and gives C, hence "A, C". An uploader
    // uses the same separator and keeps the place of a file without a name: "a.png, , b.pdf". A
    // list in a select field is joined with a bare comma, "a,b". A short text holding the number
    // 12 is not converted and gives an empty name.
    const Case cases[] = {
            {"short text", R"({"etapes":[{"metriques":[{"id":5,"dataType":"short_text"}]}],
              "rawData":{"5":"Pompe P1"}})",
             "Pompe P1"},
            {"short text holding a number", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"short_text"}]}],"rawData":{"5":12}})",
             ""},
            {"select holding a list", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"select_field"}]}],"rawData":{"5":["a","b"]}})",
             "a,b"},
            {"checkbox holding a text", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"checkbox_field"}]}],"rawData":{"5":"oui"}})",
             "oui"},
            {"checkbox without value", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"checkbox_field"}]}],"rawData":{}})",
             ""},
            {"checkbox with options", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"checkbox_with_options"},
              {"id":6,"parentId":5,"nom":"A"},{"id":7,"parentId":5,"nom":"B"},
              {"id":8,"parentId":9,"nom":"X"},{"id":10,"parentId":5,"nom":"C"}]}],
              "rawData":{"6":true,"7":false,"8":true,"10":true}})",
             "A, C"},
            {"label", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"libelle","propertyValues":{"text":"Titre"}}]}]})",
             "Titre"},
            {"file uploader", R"({"etapes":[{"metriques":[{"id":5,"dataType":"file_uploader"}]}],
              "processFiles":[{"file":{"name":"a.png"}},{"file":{}},{"file":{"name":"b.pdf"}}]})",
             "a.png, , b.pdf"},
            {"picker from the details", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"service_picker"}]}],"rawData":{"5":[3]},
              "rawDataDetail":{"5":"Maintenance"}})",
             "Maintenance"},
            {"picker detail not a text", R"({"etapes":[{"metriques":[
              {"id":5,"dataType":"etat_picker"}]}],"rawDataDetail":{"5":{"a":1}}})",
             ""},
            {"child elements skipped", R"({"etapes":[{"metriques":[
              {"id":4,"parentId":1,"dataType":"short_text"},{"id":5,"dataType":"long_text"}]}],
              "rawData":{"4":"no","5":"yes"}})",
             "yes"},
            {"unknown type", R"({"etapes":[{"metriques":[{"id":5,"dataType":"signature"}]}],
              "rawData":{"5":"x"}})",
             ""},
            {"no steps", R"({"rawData":{"5":"x"}})", ""},
            {"empty first step", R"({"etapes":[{"metriques":[]}],"rawData":{"5":"x"}})", ""},
            {"null first step", R"({"etapes":[null]})", ""},
            {"no top-level element", R"({"etapes":[{"metriques":[{"id":5,"parentId":2}]}]})", ""},
            {"malformed steps", R"({"etapes":"x"})", ""},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports the failing rows together,
    // by name.
    for (const Case &c : cases)
        EXPECT_EQ(ProcessRepository::getFirstMetricData(jsonObject(c.process)), QString(c.expected))
                << c.name;
}

// The table pins down method, path, query and body. The lambdas drop the results, so an answer
// just has to be one that the call accepts; the mapping is checked further down.
TEST_F(ProcessRepositoryTest, SendsEachRequestExactly)
{
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        QString query; // decoded pairs
        // Compared byte for byte, so the order of keys and the absence of spaces count. Empty for
        // a request without a body.
        QByteArray body;
        // Served as JSON, except for the word raw, which the loop sends as plain text.
        QByteArray answer;
        // Takes the repository as a parameter, so the lambdas need no capture.
        std::function<void(ProcessRepository &)> call;
    };
    const Case cases[] = {
            {"list with every argument", "POST", "/api/v3/process/get",
             "pageId=4&workflowId=7&offset=20&limit=10&search=a&b #=c",
             R"({"filterQueries":[{"k":1}],"filter":{"etat":"open"}})", "[]",
             [](ProcessRepository &r) {
                 // The members are set in another order than they are sent: the query runs pageId,
                 // workflowId, offset, limit, search, while filterQueries and filter go into the
                 // body.
                 ProcessListQuery q;
                 q.filter = jsonObject(R"({"etat":"open"})");
                 q.filterQueries = ValueList{jsonObject(R"({"k":1})")};
                 q.limit = 10;
                 q.offset = 20;
                 q.pageId = 4;
                 // These characters have a meaning in a URL. They must arrive as part of one
                 // value, which fails if the query is joined without escaping.
                 q.search = QStringLiteral("a&b #=c");
                 q.workflowId = 7;
                 runSync(r.getProcesses(q));
             }},
            {"list with nothing but the offset", "POST", "/api/v3/process/get", "offset=0", "{}",
             "[]",
             [](ProcessRepository &r) {
                 // A default query still sends offset=0 and an empty object as its body; the unset
                 // limit, page, workflow and search are left out rather than sent empty.
                 runSync(r.getProcesses({}));
             }},
            {"process by id", "GET", "/api/v3/process/get/42", "", "", kProcess,
             [](ProcessRepository &r) {
                 runSync(r.getProcessById(42));
             }},
            {"parents", "GET", "/api/processes", "tableauId=2&stepIds=4&stepIds=5", "", "[]",
             [](ProcessRepository &r) {
                 // The map turns into query pairs, and the list under stepIds into one pair for
                 // each number, with no brackets after the name.
                 runSync(r.getParentProcesses(jsonObject(R"({"tableauId":2,"stepIds":[4,5]})")));
             }},
            {"step logs", "GET", "/api/etape/get_log/8/9", "", "", "[]",
             [](ProcessRepository &r) {
                 // Both ids are path segments in the order of the arguments, so a swap of 8 and 9
                 // would ask for a different log.
                 runSync(r.getProcessStepLogs(8, 9));
             }},
            {"create", "POST", "/api/process/create", "",
             R"({"new_process":{"a":1},"parent_id":3})", kProcess,
             [](ProcessRepository &r) {
                 // This route answers with the process itself, whereas the v3 one in the next row
                 // wraps it in content.
                 runSync(r.createProcess(jsonObject(R"({"new_process":{"a":1},"parent_id":3})")));
             }},
            {"create v3", "POST", "/api/v3/process/create", "", R"({"processId":-1})",
             R"({"content":{"id":1,"processModele":{"id":3,"libelle":"W"}}})",
             [](ProcessRepository &r) {
                 // A negative processId is passed on unchanged. The same field also decides the
                 // trackId of the result, as a later test shows.
                 runSync(r.createProcessV3(jsonObject(R"({"processId":-1})")));
             }},
            {"update", "PUT", "/api/v3/process/update", "", R"({"id":1,"version":2})", "{}",
             [](ProcessRepository &r) {
                 // The answer {} has no content; for an update that is no failure, so the row does
                 // not throw.
                 runSync(r.updateProcess(jsonObject(R"({"id":1,"version":2})")));
             }},
            {"sync", "POST", "/api/v3/process/sync", "", R"([{"id":1,"trackId":-4}])", "[]",
             [](ProcessRepository &r) {
                 // The list is the whole body, a JSON array with no object around it.
                 runSync(r.syncProcesses(ValueList{jsonObject(R"({"id":1,"trackId":-4})")}));
             }},
            {"sign", "PUT", "/api/v3/process/sign", "", R"({"id":1})", "{}",
             [](ProcessRepository &r) {
                 runSync(r.signProcess(jsonObject(R"({"id":1})")));
             }},
            {"validate", "POST", "/api/v3/process/validate", "", R"({"processId":1,"tab":null})",
             "{}",
             [](ProcessRepository &r) {
                 // A null member stays in the body; dropping it would leave {"processId":1} and
                 // fail the comparison.
                 runSync(r.validateProcess(jsonObject(R"({"processId":1,"tab":null})")));
             }},
            {"forward", "PUT", "/api/v3/process/forward_step", "", R"({"id":1,"etapeOrdre":2})",
             "{}",
             [](ProcessRepository &r) {
                 // The caller chooses etapeOrdre; the repository sends the 2 as given and does not
                 // count it up.
                 runSync(r.forwardStepProcess(jsonObject(R"({"id":1,"etapeOrdre":2})")));
             }},
            {"return", "PUT", "/api/v3/process/return_step", "", R"({"id":1,"etapeOrdre":0})", "{}",
             [](ProcessRepository &r) {
                 // Step 0 is sent like another number; treating 0 as unset would lose it.
                 runSync(r.returnStepProcess(jsonObject(R"({"id":1,"etapeOrdre":0})")));
             }},
            {"check option", "POST", "/api/v3/process/check_option_validation", "",
             R"({"optionMetricId":6})", "{}",
             [](ProcessRepository &r) {
                 runSync(r.checkOptionValidation(jsonObject(R"({"optionMetricId":6})")));
             }},
            {"assign", "POST", "/api/process/assign_parents", "", R"({"tableauId":2,"parents":[]})",
             "[]",
             [](ProcessRepository &r) {
                 // The empty parents list goes out as [], not left out.
                 runSync(r.assignProcesses(jsonObject(R"({"tableauId":2,"parents":[]})")));
             }},
            {"duplicate", "POST", "/api/v3/process/duplicate", "", R"({"id":1})", "{}",
             [](ProcessRepository &r) {
                 runSync(r.duplicateProcess(jsonObject(R"({"id":1})")));
             }},
            {"register signature", "POST", "/api/v2/signature/register", "", R"({"processId":1})",
             "null",
             [](ProcessRepository &r) {
                 // A null answer is accepted here, while createProcessRisk throws on one.
                 runSync(r.registerSignature(jsonObject(R"({"processId":1})")));
             }},
            {"remove signatures", "DELETE", "/api/v2/signature",
             "signatureIds[]=3&signatureIds[]=4&signatureIds[]=5", "", "{}",
             [](ProcessRepository &r) {
                 // The ids go into the query of the DELETE, and here the name does end in
                 // brackets, unlike stepIds above.
                 runSync(r.removeSignatures({3, 4, 5}));
             }},
            {"risks", "GET", "/api/risque_processes/get/7", "", "", "[]",
             [](ProcessRepository &r) {
                 runSync(r.getProcessRisks(7));
             }},
            {"add risk", "POST", "/api/process/add_risk", "", R"({"risk_item":{"processId":7}})",
             R"({"id":2,"risqueModele":{"id":9}})",
             [](ProcessRepository &r) {
                 // The answer has to be a risk record for this row to pass, since the call rejects
                 // null.
                 runSync(r.createProcessRisk(jsonObject(R"({"risk_item":{"processId":7}})")));
             }},
            {"risk details", "POST", "/api/mode_operatoire_detail_group/create", "",
             R"({"risqueProcessId":2,"modeOperatoireDetailIds":[1,2]})", "{}",
             [](ProcessRepository &r) {
                 runSync(r.createProcessRiskDetails(
                         jsonObject(R"({"risqueProcessId":2,"modeOperatoireDetailIds":[1,2]})")));
             }},
            {"bulk risks", "POST", "/api/process/bulk_risks", "", R"([{"id":2}])", "[]",
             [](ProcessRepository &r) {
                 runSync(r.bulkProcessRisks(ValueList{jsonObject(R"({"id":2})")}));
             }},
            {"remove file", "DELETE", "/api/v3/process_file/remove/12", "", "", R"({"content":12})",
             [](ProcessRepository &r) {
                 runSync(r.removeFileProcess(12));
             }},
            {"process file bytes", "GET", "/api/process_detail_fichiers/12/file",
             "id=12&metrique_id=30", "", "raw",
             [](ProcessRepository &r) {
                 // The file id 12 is sent twice, in the path and as id in the query. The result is
                 // bytes, so the answer need not be JSON.
                 runSync(r.getProcessFile(12, 30));
             }},
            {"pdf without model", "GET", "/api/process/generate-pdf-wopi/5/2/1", "", "",
             R"({"id":1})",
             [](ProcessRepository &r) {
                 // Without a model the path ends after the three numbers; no placeholder such as
                 // null takes its place.
                 runSync(r.generateProcessPdf(5, 2, 1));
             }},
            {"pdf with model, tab and signer", "GET", "/api/process/generate-pdf-wopi/5/2/1/9",
             "tabId=t1&userSignedId=44", "", R"({"id":1})",
             [](ProcessRepository &r) {
                 // The model 9 becomes a fourth path segment, while the tab and the signer go into
                 // the query.
                 runSync(r.generateProcessPdf(5, 2, 1, 9, QStringLiteral("t1"), 44));
             }},
            {"pdf of a model", "GET", "/api/process/generate-pdf-wopi/5/2/3/9", "", "",
             R"({"id":1})",
             [](ProcessRepository &r) {
                 // The caller passes 5, 2 and 9; the 3 before the model is put in by the
                 // repository, at the place where the rows above have the 1 they passed.
                 runSync(r.generateProcessPdfWithModel(5, 2, 9));
             }},
            {"mail", "POST", "/api/mail/send_mail", "", R"({"pageId":1,"type":"pdf"})", "null",
             [](ProcessRepository &r) {
                 runSync(r.sendMail(jsonObject(R"({"pageId":1,"type":"pdf"})")));
             }},
    };
    for (const Case &c : cases) {
        // Adds the row's name to failures below, which would otherwise point at the same lines for
        // different rows.
        SCOPED_TRACE(c.name);
        // Clearing both keeps the rows apart: a leftover route could answer a wrong path, and
        // leftover requests would upset the count of one.
        server.clearRoutes();
        server.clearRequests();
        server.route(c.method, c.path,
                     c.answer == "raw" ? FakeAnswer::text("raw") : FakeAnswer::json(c.answer));
        // A throw ends the whole test, so the rows after it are not run; the EXPECT checks at the
        // end of the loop let it go on.
        ASSERT_NO_THROW(c.call(repo));
        // A repeated or extra request fails here. The check also makes sure that lastRequest has
        // something to return.
        ASSERT_EQ(server.requests().size(), 1);
        const RecordedRequest &r = server.lastRequest();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(decodedQuery(r), c.query);
        EXPECT_EQ(r.body, c.body);
    }
}

TEST_F(ProcessRepositoryTest, ListItemsGetShortNameAndPageAndAreFilteredByWorkflow)
{
    // Three processes on board 8, of workflows 3, 4 and 3. The first has both a nomCourt and a
    // short text element holding Pompe, so the result shows which of them gives the name.
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray(R"([
        {"id":1,"tableauId":8,"nomCourt":"server","processModele":{"id":3,"libelle":"W"},
         "etapes":[{"id":1,"nom":"S","ordre":1,"metriques":[{"id":5,"dataType":"short_text"}]}],
         "rawData":{"5":"Pompe"},"totalPage":4},
        {"id":2,"tableauId":8,"processModele":{"id":4,"libelle":"V"}},
        {"id":3,"tableauId":8,"processModele":{"id":3,"libelle":"W"}}])")));

    ProcessListQuery all;
    const QList<Process> unfiltered = runSync(repo.getProcesses(all));
    ASSERT_EQ(unfiltered.size(), 3);
    EXPECT_EQ(unfiltered[0].name, "Pompe"); // replaces the server's
    EXPECT_EQ(unfiltered[0].totalPage, 4);
    // Process 2 has no steps to take a name from, so the name is empty and not missing or an
    // error.
    EXPECT_EQ(unfiltered[1].name, "");
    EXPECT_EQ(unfiltered[0].pageId, 8); // none requested: the board it came from

    ProcessListQuery only3;
    only3.pageId = 9;
    // The fake server returns the same three processes whatever is asked, so the filtering is done
    // by the repository: process 2 is of workflow 4 and drops out, 1 and 3 stay in order.
    only3.workflowIds = QList<qint64>{3};
    const QList<Process> filtered = runSync(repo.getProcesses(only3));
    ASSERT_EQ(filtered.size(), 2);
    EXPECT_EQ(filtered[0].id, 1);
    EXPECT_EQ(filtered[1].id, 3);
    // The requested page 9 takes precedence over the board 8 named in the answer.
    EXPECT_EQ(filtered[0].pageId, 9);
}

TEST_F(ProcessRepositoryTest, ListFailuresReachTheCaller)
{
    // The body is a valid empty list, so it is the status 500 alone that raises the ApiError.
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray("[]"), 500));
    EXPECT_THROW(runSync(repo.getProcesses({})), ApiError);
    // The request succeeds but brings an object where a list belongs, hence a different exception
    // type from the one for a refusal.
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray(R"({"a":1})")));
    EXPECT_THROW(runSync(repo.getProcesses({})), AnswerShapeError);
    // An empty list is a valid answer and must stay distinct from the two failures above.
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray("[]")));
    EXPECT_TRUE(runSync(repo.getProcesses({})).isEmpty());
}

// Unlike getProcesses, the refresh swallows errors. An empty result can therefore mean a failure
// as well as no processes, and a caller must not take it as proof that the board is empty.
TEST_F(ProcessRepositoryTest, BoardRefreshCarriesTheIdsAndIsEmptyOnAnyFailure)
{
    const QByteArray item = R"({"processes":[{"id":12,"tableauId":1,
        "processModele":{"id":3,"libelle":"W"}}]})";
    server.route("GET", "/api/v3/process/get_for_tableau/12", FakeAnswer::json(item));
    // The first id also ends the path: 12 and 15 lead to a route ending in /12, while the query
    // lists both as processes[] pairs.
    const QList<Process> found = runSync(repo.refreshProcesses(5, {12, 15}));
    ASSERT_EQ(found.size(), 1);
    // The 5 is the board passed to the call; the record itself says 1.
    EXPECT_EQ(found[0].pageId, 5);
    EXPECT_EQ(found[0].name, "");
    EXPECT_EQ(decodedQuery(server.lastRequest()), "tableauId=5&processes[]=12&processes[]=15");

    // With no ids the path loses its last segment and the query keeps just tableauId. The process
    // in the answer is still returned, though it was not asked for by id.
    server.route("GET", "/api/v3/process/get_for_tableau", FakeAnswer::json(item));
    EXPECT_EQ(runSync(repo.refreshProcesses(5, {})).size(), 1);
    EXPECT_EQ(server.lastRequest().path, "/api/v3/process/get_for_tableau");
    EXPECT_EQ(decodedQuery(server.lastRequest()), "tableauId=5");

    // The body is the good one from before, so the status decides that the result is empty.
    server.route("GET", "/api/v3/process/get_for_tableau", FakeAnswer::json(item, 500));
    EXPECT_TRUE(runSync(repo.refreshProcesses(5, {})).isEmpty());
    // A good status without the processes key also gives an empty list, where getProcesses would
    // throw for a wrong shape.
    server.route("GET", "/api/v3/process/get_for_tableau",
                 FakeAnswer::json(QByteArray(R"({"other":[]})")));
    EXPECT_TRUE(runSync(repo.refreshProcesses(5, {})).isEmpty());
}

TEST_F(ProcessRepositoryTest, CreatedProcessIsTrackedByTheLocalIdWhenThereIsOne)
{
    // Three numbers could end up as trackId: the processId of the request, the server's id 77 and
    // its trackId 3. The first is preferred, the second is the fallback, and the 3 is not used.
    server.route(
            "POST", "/api/v3/process/create",
            FakeAnswer::json(QByteArray(
                    R"({"content":{"id":77,"trackId":3,"processModele":{"id":3,"libelle":"W"}}})")));
    // The 1001 is read from the request map, so the record that now has the id 77 can still be
    // matched with the local one.
    const std::optional<Process> offline
            = runSync(repo.createProcessV3(jsonObject(R"({"processId":1001,"rawData":{}})")));
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->id, 77);
    EXPECT_EQ(offline->trackId, 1001);

    // Without processId in the request, the process is tracked by its own id.
    const std::optional<Process> online
            = runSync(repo.createProcessV3(jsonObject(R"({"rawData":{}})")));
    ASSERT_TRUE(online);
    EXPECT_EQ(online->trackId, 77);

    server.route("POST", "/api/v3/process/create", FakeAnswer::json(QByteArray("null")));
    EXPECT_FALSE(runSync(repo.createProcessV3({})));
    // An object without content throws here, while updateProcess takes the same lack as no result;
    // only a null answer gives an empty optional.
    server.route("POST", "/api/v3/process/create", FakeAnswer::json(QByteArray(R"({"id":1})")));
    EXPECT_THROW(runSync(repo.createProcessV3({})), AnswerShapeError);
}

TEST_F(ProcessRepositoryTest, ProcessByIdCarriesModelDataAndEquipment)
{
    // The process is nested, with the plan's fields beside it: the outer id 60 belongs to the
    // plan, the inner id 1 to the process. Reading the wrong level would mix them up.
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(R"({
        "process":{"id":1,"processModele":{"id":3,"libelle":"W","package":"f1"},
                   "etapes":[{"id":1,"nom":"S","ordre":1,"metriques":[{"id":5,"dataType":"short_text"}]}],
                   "rawData":{"5":"Pompe"}},
        "id":60,"observation":"ok",
        "equipement":{"id":7,"nom":"Pompe P1"}})")));
    const std::optional<Process> withContext = runSync(repo.getProcessById(1));
    ASSERT_TRUE(withContext);
    EXPECT_EQ(withContext->name, "Pompe");
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(withContext->equipment.has_value());
    // Points into withContext, so it is valid just as long as that variable.
    const Equipment *equipment = &*withContext->equipment;
    EXPECT_EQ(equipment->id, 7);
    EXPECT_EQ(equipment->name, "Pompe P1");
    // The record is asked for by type and comes back as a pointer, which is checked before use. It
    // holds the id and observation of the outer object.
    const ProcessPdp *plan = withContext->processModel.record<ProcessPdp>();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->id, 60);
    EXPECT_EQ(plan->observation, "ok");

    // The same route now answers without the wrapper, so the process is read directly, with no
    // equipment and a null processModel.
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray(kProcess)));
    const std::optional<Process> bare = runSync(repo.getProcessById(1));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->id, 1);
    EXPECT_FALSE(bare->equipment.has_value());
    EXPECT_TRUE(bare->processModel.isNull());

    // Null gives an empty optional rather than an exception.
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(QByteArray("null")));
    EXPECT_FALSE(runSync(repo.getProcessById(1)));
}

TEST_F(ProcessRepositoryTest, WritesAnsweringWithoutContentGiveNothing)
{
    // The body is an object and the status is good, but without content there is no process to
    // return.
    server.route("PUT", "/api/v3/process/update", FakeAnswer::json(QByteArray(R"({"ok":true})")));
    EXPECT_FALSE(runSync(repo.updateProcess({})));
    server.route("PUT", "/api/v3/process/sign", FakeAnswer::json(QByteArray("null")));
    EXPECT_FALSE(runSync(repo.signProcess({})));

    // Content may hold the same wrapper as a read by id, with the process and its equipment side
    // by side, and both must be picked up.
    server.route("PUT", "/api/v3/process/forward_step",
                 FakeAnswer::json(QByteArray(R"({"content":{"process":{"id":4,
                     "processModele":{"id":3,"libelle":"W"}},"equipement":{"id":7}}})")));
    const std::optional<Process> moved = runSync(repo.forwardStepProcess({}));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->id, 4);
    EXPECT_TRUE(moved->equipment.has_value());

    // Signing reads the process as it is: the server's short name stays.
    server.route("PUT", "/api/v3/process/sign", FakeAnswer::json(QByteArray(R"({"content":
        {"id":4,"nomCourt":"kept","processModele":{"id":3,"libelle":"W"}}})")));
    // The answer has no steps, so a name worked out from the elements would be empty; here
    // nomCourt must come through.
    EXPECT_EQ(runSync(repo.signProcess({}))->name, "kept");
}

TEST_F(ProcessRepositoryTest, AnswerMappingOfRisksFilesAndMail)
{
    // The answer names process 99 while the call asks for 7, and the argument must win.
    server.route(
            "GET", "/api/risque_processes/get/7",
            FakeAnswer::json(QByteArray(R"([{"id":2,"processId":99,"risqueModele":{"id":9}}])")));
    const QList<RiskProcess> risks = runSync(repo.getProcessRisks(7));
    ASSERT_EQ(risks.size(), 1);
    EXPECT_EQ(risks[0].processId, 7);

    server.route(
            "POST", "/api/process/add_risk",
            FakeAnswer::json(QByteArray(R"({"id":2,"processId":99,"risqueModele":{"id":9}})")));
    // The process is taken from processId at the top level of the request, so 5 replaces the 99 of
    // the answer.
    EXPECT_EQ(runSync(repo.createProcessRisk(jsonObject(R"({"processId":5})"))).processId, 5);
    // Under risk_item the id is not looked for, and the 99 of the answer does not step in either,
    // so the field stays empty.
    EXPECT_FALSE(runSync(repo.createProcessRisk(jsonObject(R"({"risk_item":{"processId":5}})")))
                         .processId);
    server.route("POST", "/api/process/add_risk", FakeAnswer::json(QByteArray("null")));
    EXPECT_THROW(runSync(repo.createProcessRisk({})), AnswerShapeError);

    // Null is no list for this call, whereas the step logs below accept it as an empty one.
    server.route("POST", "/api/process/bulk_risks", FakeAnswer::json(QByteArray("null")));
    EXPECT_THROW(runSync(repo.bulkProcessRisks({})), AnswerShapeError);

    server.route("DELETE", "/api/v3/process_file/remove/12",
                 FakeAnswer::json(QByteArray(R"({"content":12})")));
    // Argument and content are both 12 here; the empty answer that follows shows that the result
    // is read from the answer.
    EXPECT_EQ(runSync(repo.removeFileProcess(12)), 12);
    server.route("DELETE", "/api/v3/process_file/remove/12", FakeAnswer::json(QByteArray("{}")));
    EXPECT_FALSE(runSync(repo.removeFileProcess(12)));

    // The length 9 has to be given: a zero byte follows PNG, and without a length the array would
    // end there, after 4 bytes. The bytes must come back unchanged, zero included.
    server.route("GET", "/api/process_detail_fichiers/12/file",
                 FakeAnswer::text(QByteArray("\x89PNG\0data", 9)));
    EXPECT_EQ(runSync(repo.getProcessFile(12, 30)), QByteArray("\x89PNG\0data", 9));

    server.route("GET", "/api/etape/get_log/8/9", FakeAnswer::json(QByteArray("null")));
    EXPECT_TRUE(runSync(repo.getProcessStepLogs(8, 9)).isEmpty());
    // Null passes as no logs, but an object is still a wrong shape and throws.
    server.route("GET", "/api/etape/get_log/8/9", FakeAnswer::json(QByteArray("{}")));
    EXPECT_THROW(runSync(repo.getProcessStepLogs(8, 9)), AnswerShapeError);

    // Mail takes a null answer as success with an empty result.
    server.route("POST", "/api/mail/send_mail", FakeAnswer::json(QByteArray("null")));
    EXPECT_TRUE(runSync(repo.sendMail({})).isEmpty());
}

TEST_F(ProcessRepositoryTest, UploadsTheCallersForm)
{
    // The file record sits under content, as the process does in the v3 writes.
    server.route("POST", "/api/v3/process_file/upload",
                 FakeAnswer::json(QByteArray(R"({"content":{"id":3,"stepId":2}})")));
    MultipartForm form;
    // The number 1 arrives as the text "1", since a multipart part holds bytes and no JSON type.
    form.addField(QStringLiteral("processId"), 1);
    const std::optional<ProcessFile> file = runSync(repo.uploadFileProcess(form));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->id, 3);
    const RecordedRequest &r = server.lastRequest();
    // Exactly one part means that the repository adds no field of its own to the caller's form. It
    // also guards the indexing below.
    ASSERT_EQ(r.parts.size(), 1);
    EXPECT_EQ(r.parts[0].name, "processId");
    EXPECT_EQ(r.parts[0].data, "1");
}
