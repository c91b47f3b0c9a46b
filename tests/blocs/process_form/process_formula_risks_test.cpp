/*
 * Drives the process form's bloc against a fake HTTP server and follows a process's risks from
 * loading and creation to being queued on the device and sent again later. The tests post events,
 * wait for the bloc to settle, then compare the published state with two stores: RiskProcessBox,
 * and the map in the general cache under kRisksCacheKey, which leads from a process id to a list
 * of "risk_item" payloads. The first tests go through the form; the last ones fill that map by
 * hand and run a replay that posts it to /api/process/bulk_risks. Routes and stored records have
 * to be in place before the event or replay that uses them.
 */
#include "process_form_fixture.h"

#include "blocs/process_form/process_formula_selector.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "services/offline/offline_replay.h"
#include "services/offline/process_assign_workflow_service.h"
#include "services/offline/queue_replay.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Step 40 shows the risk element 31.
QByteArray processJson(qint64 id)
{
    // These ids are repeated elsewhere and have to change together: createEvent names element 31,
    // the expected payloads hold "stepId": 40 and "metricId": 31, and SetUp routes the log of step
    // 40.
    return QByteArray(R"({"id": )") + QByteArray::number(id) + R"(, "nomCourt": "Pompe",
      "processModele": {"id": 3, "libelle": "Intervention"},
      "etapes": [{"id": 40, "nom": "Constat", "ordre": 1, "metriques": [
        {"id": 31, "nom": "Risques", "dataType": "risk", "idx": 0}]}]})";
}

// The JSON names no process. When the load test finds processId 500 on the risk, that value was
// filled in on the client side.
QByteArray riskJson(qint64 id, qint64 modelId)
{
    return QByteArray(R"({"id": )") + QByteArray::number(id) + R"(, "remarque": "gants",
      "risqueModele": {"id": )"
            + QByteArray::number(modelId) + R"(, "libelle": "Chute"}})";
}

// What a risk payload queued for a process holds; the tests read only these keys.
Value queuedRisk(qint64 tmpId, qint64 processId)
{
    // processId is a parameter because a replay may rewrite it: queuedRisk(4, 77) is expected to
    // leave as queuedRisk(4, 900). Tests compare these payloads as JSON text, so a key added here
    // changes both sides of the comparison.
    return Value(ValueMap{{"risk_item",
                           Value(ValueMap{{"tmpId", tmpId},
                                          {"processId", processId},
                                          {"risqueModele", Value(ValueMap{{"id", qint64(-1)}})},
                                          {"remarque", Value("queued")}})}});
}

// Keeps the order of the list, so a comparison checks the order of display too: {88, 70} does not
// equal {70, 88}.
QList<qint64> idsOf(const QList<RiskProcess> &risks)
{
    QList<qint64> ids;
    for (const RiskProcess &r : risks)
        ids.append(r.id);
    return ids;
}

// The "risk" map of the general cache as JSON text; empty when absent.
QByteArray riskQueue()
{
    // An entry left behind as an empty map would give "{}", not an empty array. Comparing the
    // result with QByteArray() therefore demands that the whole entry is gone, not just that its
    // lists are used up.
    const Value v = offline::cacheValue(offline::kRisksCacheKey);
    return v.isNull() ? QByteArray() : toJson(v);
}

// Parsing and writing again drops the line breaks and indentation of the raw string literals, so
// that an expected payload can be laid out freely and still be compared as text with a request
// body.
QByteArray compact(const QByteArray &json)
{
    return toJson(parseJson(json));
}

// Adds to the common form fixture the two processes used here, 500 and 501, together with builders
// for risk events and checks on the payloads sent.
class ProcessFormRisksTest : public ProcessFormTest
{
public:
    void SetUp() override
    {
        ProcessFormTest::SetUp();
        client.clearHooks();
        client.setTimeouts(5000, 5000);
        // The process and the log of its step are routed here. The risks are left to serveRisks,
        // so that a test picks its own answer: a list, a server error or a dropped connection.
        for (qint64 id : {500, 501}) {
            server.route("GET", "/api/v3/process/get/" + QString::number(id),
                         FakeAnswer::json(processJson(id)));
            server.route("GET", "/api/etape/get_log/" + QString::number(id) + "/40",
                         FakeAnswer::json(QByteArray("[]")));
        }
    }

    // May be called again for the same process: the test that loops over its cases relies on the
    // later answer taking the place of the earlier one.
    void serveRisks(qint64 processId, FakeAnswer answer)
    {
        server.route("GET", "/api/risque_processes/get/" + QString::number(processId),
                     std::move(answer));
    }

    // A failed ASSERT ends this helper but not the test that called it, so the lines after the
    // call still run. Loads that are expected to end in an error call load directly, because
    // success is demanded here.
    void openProcess(qint64 id)
    {
        load(id);
        ASSERT_TRUE(state().process);
        ASSERT_EQ(state().process->id, id);
        ASSERT_EQ(state().status, StatusEnum::success);
    }

    // The pictogram carries a libelle of "not sent" that no expected payload contains: id, name,
    // iconId and an empty config are what goes out. Contractors and lines are given by the caller,
    // since empty lists change the shape of the payload.
    static ProcessRiskCreateEvent createEvent(qint64 riskModelId, QList<qint64> contractors,
                                              QList<ModeOperatoireDetail> lines)
    {
        ProcessRiskCreateEvent e;
        e.elementId = 31;
        e.riskModelId = riskModelId;
        e.contractorIds = std::move(contractors);
        e.remark = QStringLiteral("porter des gants");
        e.modeOperatoireDetailIds = std::move(lines);
        PreventionPictogram glove;
        glove.id = 4;
        glove.name = QStringLiteral("Gants");
        glove.libelle = QStringLiteral("not sent");
        glove.iconId = 12;
        e.preventionPictograms = {glove};
        return e;
    }

    // The body sent, with its local id checked (the fixed clock in microseconds, made unique
    // within the run) and then replaced by 0 so that the rest compares as text.
    static QByteArray withoutTmpId(const QByteArray &body)
    {
        // Both maps are copies, so the changed item has to be put back into the payload before the
        // whole is written out again.
        ValueMap payload = parseJson(body).toMap();
        ValueMap item = payload.value("risk_item").toMap();
        const Value &tmpId = item.value("tmpId");
        EXPECT_TRUE(tmpId.isInt());
        // With the clock standing at kNowMs, local ids start at kNowMs * 1000. The upper bound
        // leaves room for 1000 distinct ids before the next millisecond would begin.
        EXPECT_GE(tmpId.toInt(), kNowMs * 1000);
        EXPECT_LT(tmpId.toInt(), (kNowMs + 1) * 1000);
        item.insert("tmpId", qint64(0));
        payload.insert("risk_item", Value(std::move(item)));
        return toJson(Value(std::move(payload)));
    }

    // Contractor 9 and risk model 5 are absent here, and the create test asks for both: contractor
    // 9 is then left out of the payload, and the model goes out as {"id": -1}.
    static void storeRegistry()
    {
        RiskBox::instance().addAll({Risk::fromJson(
                jsonObject(R"({"id": 7, "libelle": "Chute", "action": "Harnais"})"))});
        ProviderBox::instance().addAll(
                {Provider::fromJson(jsonObject(R"({"id": 2, "libelle": "Alpha"})")),
                 Provider::fromJson(jsonObject(R"({"id": 3, "libelle": "Beta"})"))});
    }
};

// A connection closed without an HTTP answer, which the form treats as having no network: it falls
// back on what the device holds. An answer with status 500 is a different case and ends in an
// error.
FakeAnswer socketError()
{
    FakeAnswer a;
    a.closeWithoutAnswer = true;
    return a;
}

} // namespace

TEST_F(ProcessFormRisksTest, LoadAsksForTheProcessRisksStoresAndShowsThem)
{
    serveRisks(500, FakeAnswer::json("[" + riskJson(70, 7) + "," + riskJson(71, 8) + "]"));
    openProcess(500);

    // Opening the process is enough to have its risks asked for, exactly once, with the id in the
    // path and neither query nor body.
    const QList<RecordedRequest> asked = server.requestsTo("/api/risque_processes/get/500");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].method, "GET");
    EXPECT_TRUE(asked[0].rawQuery.isEmpty());
    EXPECT_TRUE(asked[0].body.isEmpty());

    const QList<RiskProcess> &risks = selectRisks(state());
    EXPECT_EQ(idsOf(risks), (QList<qint64>{70, 71}));
    // The served risk has no processId. Without this value on the stored record, an offline load
    // could not tell the risks of process 500 from those of another.
    EXPECT_EQ(risks[0].processId, 500);
    EXPECT_EQ(risks[0].risqueModele.id, 7);
    EXPECT_EQ(risks[0].remarque, QStringLiteral("gants"));
    EXPECT_EQ(idsOf(RiskProcessBox::instance().getAll().values()), (QList<qint64>{70, 71}));
}

TEST_F(ProcessFormRisksTest, LoadWithoutNetworkShowsStoredThenQueuedRisksAndAnErrorOtherwise)
{
    struct Case
    {
        const char *name;
        FakeAnswer answer;
        QList<qint64> risks;
        StatusEnum status;
    };
    const QList<Case> cases = {
            // Stored 70 of this process (not 80 of another), then the queued 9001; the queued
            // risk whose local id is a stored one is not listed twice.
            {"socket error", socketError(), {70, 9001}, StatusEnum::success},
            {"server error",
             FakeAnswer::json(QByteArray(R"({"message": "down"})"), 500),
             {},
             StatusEnum::error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the rows left by the case before, so that the empty list expected after a server
        // error is not compared with a form still showing 70 and 9001.
        bloc->add(ProcessResetEvent{});
        // Filled again on each pass: the server error case has the same stored and queued risks
        // within reach and must still show none of them.
        RiskProcessBox::instance().addAll(
                {RiskProcess::fromJson(jsonObject(R"({"id": 70, "processId": 500,
                                                     "risqueModele": {"id": 7}})")),
                 RiskProcess::fromJson(jsonObject(R"({"id": 80, "processId": 501,
                                                     "risqueModele": {"id": 7}})"))});
        offline::putCacheValue(
                offline::kRisksCacheKey,
                Value(ValueMap{{MapKey(qint64(500)),
                                Value(ValueList{queuedRisk(9001, 500), queuedRisk(70, 500)})}}));
        serveRisks(500, c.answer);
        // The process itself loads in both cases. Only the risk request fails, so the form stays
        // open and the status alone tells a usable offline list from an error.
        load(500);
        ASSERT_TRUE(state().process);
        EXPECT_EQ(idsOf(state().risks), c.risks);
        EXPECT_EQ(state().status, c.status);
    }
}

TEST_F(ProcessFormRisksTest, RisksAnsweredAfterTheFormMovedOnAreNotShown)
{
    serveRisks(500, FakeAnswer::json("[" + riskJson(70, 7) + "]"));
    serveRisks(501, FakeAnswer::json("[" + riskJson(75, 7) + "]"));
    openProcess(501);
    // Asks for the risks of 500 while the form shows 501, which gives the same situation as an
    // answer arriving late. The box then lists 70 before 75 although 75 was stored first, so its
    // order follows the ids and not the time of storing.
    bloc->add(ProcessRiskGetEvent{500});
    settle();
    EXPECT_EQ(idsOf(state().risks), (QList<qint64>{75}));
    // Stored all the same, for offline use.
    EXPECT_EQ(idsOf(RiskProcessBox::instance().getAll().values()), (QList<qint64>{70, 75}));
}

// The order of the two requests matters: the lines are attached by the server's id of the risk,
// 88, which is known only from the answer to add_risk.
TEST_F(ProcessFormRisksTest, CreateSendsThePayloadThenTheLinesAndListsTheRiskFirst)
{
    storeRegistry();
    serveRisks(500, FakeAnswer::json("[" + riskJson(70, 7) + "]"));
    server.route("POST", "/api/process/add_risk", FakeAnswer::json(riskJson(88, 7)));
    server.route("POST", "/api/mode_operatoire_detail_group/create",
                 FakeAnswer::json(QByteArray("{}")));
    openProcess(500);

    ModeOperatoireDetail line;
    line.id = 61;
    line.libelle = QStringLiteral("Couper");
    line.outil = QStringLiteral("Pince");
    line.ordre = 1;

    struct Case
    {
        const char *name;
        ProcessRiskCreateEvent event;
        QByteArray payload;
        // The lines request, when one is expected.
        QByteArray lines;
    };
    // Contractors {3, 9} give one entry, since 9 is not stored, while an empty choice drops the
    // entrepriseInCharges key altogether. Without lines, "details" is null and the second request
    // is not made.
    const QList<Case> cases = {
            {"stored model, contractors and lines", createEvent(7, {3, 9}, {line}),
             R"({"risk_item": {"tmpId": 0, "processId": 500, "stepId": 40,
                 "risqueModele": {"id": 7, "action": "Harnais", "libelle": "Chute"},
                 "remarque": "porter des gants", "locations": [],
                 "details": [{"id": 61, "risque": null, "prevention": null, "outil": "Pince",
                              "libelle": "Couper", "ordre": 1}],
                 "dateDebut": null, "dateFin": null, "metricId": 31, "tab": null,
                 "ppes": [{"id": 4, "name": "Gants", "iconId": 12, "config": {}}],
                 "entrepriseInCharges": [{"id": 3, "libelle": "Beta", "mail": null,
                   "adresse": null, "siret": null, "tel": null, "represenPar": null,
                   "raisonSociale": null, "observation": null, "responsableHse": null,
                   "logo": null, "medecinTravail": null, "laborCost": null,
                   "consignesDeSecurity": null}]}})",
             R"({"risqueProcessId": 88, "modeOperatoireDetailIds": [61]})"},
            // The created risk is listed already: once, still first.
            {"model not stored, nothing else chosen",
             createEvent(5, {}, {}),
             R"({"risk_item": {"tmpId": 0, "processId": 500, "stepId": 40,
                 "risqueModele": {"id": -1}, "remarque": "porter des gants", "locations": [],
                 "details": null, "dateDebut": null, "dateFin": null, "metricId": 31,
                 "tab": null, "ppes": [{"id": 4, "name": "Gants", "iconId": 12,
                                        "config": {}}]}})",
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The process and risk requests of the load, or those of the case before, would otherwise
        // be counted in the sizes and positions checked below.
        server.clearRequests();
        bloc->add(c.event);
        settle();

        const QList<RecordedRequest> &sent = server.requests();
        ASSERT_EQ(sent.size(), c.lines.isEmpty() ? 1 : 2);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].path, QStringLiteral("/api/process/add_risk"));
        EXPECT_TRUE(sent[0].rawQuery.isEmpty());
        EXPECT_EQ(withoutTmpId(sent[0].body), compact(c.payload));
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(sent[1].method, "POST");
            EXPECT_EQ(sent[1].path, QStringLiteral("/api/mode_operatoire_detail_group/create"));
            EXPECT_TRUE(sent[1].rawQuery.isEmpty());
            EXPECT_EQ(compact(sent[1].body), compact(c.lines));
        }
        // Both cases get risk 88 back from the server. The second pass therefore checks that a
        // risk already listed is replaced and not added a second time.
        EXPECT_EQ(idsOf(state().risks), (QList<qint64>{88, 70}));
        EXPECT_EQ(state().status, StatusEnum::success);
    }
    EXPECT_EQ(riskQueue(), QByteArray());
}

// The server has accepted risk 88 when the attachment of its lines fails. Queuing the payload at
// that point would create the same risk a second time at the next replay, so the failure shows as
// an error status while the queue stays empty and the risk stays listed.
TEST_F(ProcessFormRisksTest, LinesThatCannotBeAttachedDoNotQueueTheCreatedRiskAgain)
{
    server.route("POST", "/api/process/add_risk", FakeAnswer::json(riskJson(88, 7)));
    server.route("POST", "/api/mode_operatoire_detail_group/create", socketError());
    openProcess(500);
    ModeOperatoireDetail line;
    line.id = 61;
    bloc->add(createEvent(7, {}, {line}));
    settle();

    EXPECT_EQ(riskQueue(), QByteArray());
    EXPECT_EQ(idsOf(state().risks), (QList<qint64>{88}));
    EXPECT_EQ(state().status, StatusEnum::error);
}

TEST_F(ProcessFormRisksTest, CreateOfflineQueuesThePayloadUnderItsProcessAndShowsItAtOnce)
{
    storeRegistry();
    openProcess(500);
    const QList<qint64> before = idsOf(state().risks);
    // Changed after the process is open, so that the load goes through the fake server and the
    // creation is the first request to fail.
    client.setBaseUrl(unreachableBaseUrl());
    bloc->add(createEvent(7, {2}, {}));
    settle();

    const ValueList queued = offline::cacheValue(offline::kRisksCacheKey)
                                     .toMap()
                                     .value(MapKey(qint64(500)))
                                     .toList();
    ASSERT_EQ(queued.size(), 1);
    const ValueMap item = queued[0].toMap().value("risk_item").toMap();
    EXPECT_EQ(item.value("processId"), Value(qint64(500)));
    EXPECT_EQ(item.value("risqueModele")["libelle"], Value("Chute"));
    EXPECT_EQ(item.value("entrepriseInCharges").toList().size(), 1);
    // No server id exists yet. Until the replay, tmpId is what identifies the risk, in the queue
    // and as the id of the row shown.
    EXPECT_FALSE(item.contains("id"));

    const qint64 tmpId = item.value("tmpId").toInt();
    ASSERT_EQ(state().risks.size(), before.size() + 1);
    const RiskProcess &shown = state().risks.front();
    EXPECT_EQ(shown.id, tmpId);
    EXPECT_EQ(shown.processId, 500);
    EXPECT_EQ(shown.risqueModele.id, 7);
    EXPECT_EQ(shown.remarque, QStringLiteral("porter des gants"));
    ASSERT_TRUE(shown.entrepriseInCharges);
    EXPECT_EQ(shown.entrepriseInCharges->toList().at(0).libelle, QStringLiteral("Alpha"));
    // The risk element counts as filled although its risk is only queued; the test on a failing
    // queue write expects the opposite.
    EXPECT_EQ(state().validator.value("31"), Value(true));
    EXPECT_EQ(state().status, StatusEnum::success);

    // Listed again when the process is opened offline.
    load(500);
    // The row now comes from the queue and not from the creation. It takes tmpId as its id again,
    // so the form shows the same risk as before.
    EXPECT_EQ(idsOf(state().risks), (QList<qint64>{tmpId}));
}

TEST_F(ProcessFormRisksTest, AnOfflineRiskWhoseQueueWriteFailsIsAnErrorAndNotListed)
{
    storeRegistry();
    openProcess(500);
    const QList<qint64> before = idsOf(state().risks);
    client.setBaseUrl(unreachableBaseUrl());
    // With the cache box closed the queue write fails, so the risk is neither on the server nor on
    // the device. Showing it would promise something that is lost at the next load: the list and
    // the validator stay as they were.
    boxStore().box(offline::kCacheBox).close();
    bloc->add(createEvent(7, {2}, {}));
    settle();
    EXPECT_EQ(state().status, StatusEnum::error);
    EXPECT_EQ(idsOf(state().risks), before);
    EXPECT_FALSE(state().validator.contains("31"));
}

TEST_F(ProcessFormRisksTest, ARiskWhoseFormClosedDuringTheRequestIsStillQueuedForItsProcess)
{
    openProcess(500);
    // The form is reset inside the request handler, before the connection drops. When the failure
    // comes back the state holds no process, so the key 500 cannot be read from it and has to have
    // been kept since the risk was created.
    server.route("POST", "/api/process/add_risk", [this](const RecordedRequest &) {
        bloc->add(ProcessResetEvent{});
        return socketError();
    });
    bloc->add(createEvent(7, {}, {}));
    settle();

    EXPECT_FALSE(state().process);
    const ValueList queued = offline::cacheValue(offline::kRisksCacheKey)
                                     .toMap()
                                     .value(MapKey(qint64(500)))
                                     .toList();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0]["risk_item"]["processId"], Value(qint64(500)));
    EXPECT_TRUE(state().risks.isEmpty());
}

namespace {

// Stored processes: 500, 501, 502, and 900, created offline as 77.
void storeProcesses()
{
    for (qint64 id : {500, 501, 502})
        ProcessBox::instance().put(MapKey(id), Process::fromJson(jsonObject(processJson(id))));
    ValueMap created = jsonObject(processJson(900));
    // Links the offline id to the server's: risks queued under key 77 are sent as risks of process
    // 900.
    created.insert("trackId", qint64(77));
    ProcessBox::instance().put(MapKey(qint64(900)), Process::fromJson(created));
}

// Replaces the list of one process and leaves the others alone; a second call for the same process
// does not append. The order of the calls becomes the order of the map, and so the order in which
// the replay sends.
void queue(qint64 processKey, ValueList risks)
{
    ValueMap all = offline::cacheValue(offline::kRisksCacheKey).toMap();
    all.insert(MapKey(processKey), Value(std::move(risks)));
    offline::putCacheValue(offline::kRisksCacheKey, Value(std::move(all)));
}

// The one replay with the risk queue, for user 7.
offline::ReplaySummary replayQueuedRisks(ApiClient &client, ProcessBox &processes)
{
    // A new replay object for each call, so that nothing but the stored queue passes from one
    // replay to the next. It is a local, which is why runSync has to finish the task before this
    // function returns.
    offline::OfflineReplay replay;
    offline::addRiskQueue(replay, client, processes);
    // Both delays are far longer than a test, so that a failed process is not tried again by
    // itself while the test looks at what was kept.
    replay.setRetryDelays(600000, 600000);
    replay.setSessionUser(7);
    return runSync(replay.run());
}

// The process id of the first risk of a bulk body.
qint64 firstProcessId(const RecordedRequest &r)
{
    // A bulk body carries the risks of a single process, so its first entry names the process of
    // them all.
    return parseJson(r.body).toList().value(0)["risk_item"]["processId"].toInt();
}

} // namespace

TEST_F(ProcessFormRisksTest, BulkReplaySendsEachProcessOnceAndKeepsExactlyTheFailedOnes)
{
    storeProcesses();
    queue(500, {queuedRisk(1, 500), queuedRisk(2, 500)});
    queue(501, {queuedRisk(3, 501)});
    queue(77, {queuedRisk(4, 77)});
    queue(502, {queuedRisk(5, 502)});
    // 501 meets a server error, 502 a dropped connection (which the network layer may send
    // again on a fresh one): only the bodies the server took count as sent.
    bool failing = true;
    QList<QByteArray> taken;
    server.route("POST", "/api/process/bulk_risks", [&](const RecordedRequest &r) {
        // The answer is chosen by process and not by request count, because a dropped request may
        // arrive more than once.
        const qint64 processId = firstProcessId(r);
        if (failing && processId == 501)
            return FakeAnswer::json(QByteArray(R"({"message": "down"})"), 500);
        if (failing && processId == 502)
            return socketError();
        taken.append(compact(r.body));
        // The server answers with what it created: none of it goes back into the queue.
        return FakeAnswer::json(QByteArray(R"([{"id": 1}])"));
    });
    auto bodyOf = [](ValueList risks) {
        return toJson(Value(std::move(risks)));
    };
    // The processes asked for, in order, a resent request counted once.
    auto askedFor = [this] {
        QList<qint64> ids;
        for (const RecordedRequest &r : server.requestsTo("/api/process/bulk_risks")) {
            EXPECT_EQ(r.method, "POST");
            EXPECT_TRUE(r.rawQuery.isEmpty());
            // Compares with the last id only: a request resent at once is counted once, while a
            // process asked for again after another one would still show up twice.
            if (ids.isEmpty() || ids.last() != firstProcessId(r))
                ids.append(firstProcessId(r));
        }
        return ids;
    };

    const offline::ReplaySummary first = replayQueuedRisks(client, boxes.get<ProcessBox>());

    // In the queue's order; the process created offline goes under its server id.
    EXPECT_EQ(askedFor(), (QList<qint64>{500, 501, 900, 502}));
    // Keys 500 and 77 were taken, the latter with its processId changed from 77 to 900. The error
    // on 501 did not keep the processes after it from being tried.
    EXPECT_EQ(taken,
              (QList<QByteArray>{bodyOf({queuedRisk(1, 500), queuedRisk(2, 500)}),
                                 bodyOf({queuedRisk(4, 900)})}));
    EXPECT_EQ(riskQueue(),
              toJson(Value(ValueMap{{MapKey(qint64(501)), Value(ValueList{queuedRisk(3, 501)})},
                                    {MapKey(qint64(502)), Value(ValueList{queuedRisk(5, 502)})}})));
    // The counts are of processes, not risks: the two accepted bodies hold three risks, and sent
    // is 2.
    EXPECT_EQ(first.sent, 2);
    EXPECT_EQ(first.kept, 2);
    EXPECT_TRUE(first.unreachable);

    // The next replay sends only what was kept, and empties the queue.
    failing = false;
    taken.clear();
    server.clearRequests();
    const offline::ReplaySummary second = replayQueuedRisks(client, boxes.get<ProcessBox>());
    EXPECT_EQ(askedFor(), (QList<qint64>{501, 502}));
    EXPECT_EQ(taken,
              (QList<QByteArray>{bodyOf({queuedRisk(3, 501)}), bodyOf({queuedRisk(5, 502)})}));
    EXPECT_EQ(riskQueue(), QByteArray());
    EXPECT_EQ(second.sent, 2);
    EXPECT_EQ(second.left(), 0);
}

TEST_F(ProcessFormRisksTest, ARiskQueuedWhileItsProcessIsSentStaysQueued)
{
    storeProcesses();
    queue(500, {queuedRisk(1, 500)});
    server.route("POST", "/api/process/bulk_risks", [](const RecordedRequest &) {
        // Stands for a user adding a risk during the request. After the answer the replay may take
        // out just risk 1, which it sent; removing the whole list of process 500 would lose risk
        // 2.
        ProcessRiskService::saveRiskProcess(queuedRisk(2, 500).toMap(), 500);
        return FakeAnswer::json(QByteArray("[]"));
    });
    replayQueuedRisks(client, boxes.get<ProcessBox>());
    EXPECT_EQ(riskQueue(),
              toJson(Value(ValueMap{{MapKey(qint64(500)), Value(ValueList{queuedRisk(2, 500)})}})));
}

TEST_F(ProcessFormRisksTest, TwoBulkReplaysAtOnceSendNothingTwice)
{
    storeProcesses();
    queue(500, {queuedRisk(1, 500)});
    queue(501, {queuedRisk(2, 501)});
    FakeAnswer slow = FakeAnswer::json(QByteArray("[]"));
    // The delay keeps the first replay busy while the second one is asked for.
    slow.delayMs = 50;
    server.route("POST", "/api/process/bulk_risks", slow);

    offline::OfflineReplay replay;
    offline::addRiskQueue(replay, client, boxes.get<ProcessBox>());
    replay.setSessionUser(7);
    // QCoro tasks start when they are called, so both runs are under way on the same object before
    // either is waited for. Two processes give two requests in total; a second pass over the queue
    // would give four.
    QCoro::Task<offline::ReplaySummary> first = replay.run();
    QCoro::Task<offline::ReplaySummary> joined = replay.run();
    runSync(std::move(first));
    runSync(std::move(joined));

    const QList<RecordedRequest> sent = server.requestsTo("/api/process/bulk_risks");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(firstProcessId(sent[0]), 500);
    EXPECT_EQ(firstProcessId(sent[1]), 501);
    EXPECT_EQ(riskQueue(), QByteArray());
}

TEST_F(ProcessFormRisksTest, BulkReplayWithNothingQueuedSendsNothing)
{
    storeProcesses();
    offline::removeCacheValue(offline::kRisksCacheKey);
    EXPECT_EQ(replayQueuedRisks(client, boxes.get<ProcessBox>()).sent, 0);
    EXPECT_TRUE(server.requestsTo("/api/process/bulk_risks").isEmpty());
}

// The queue names each risk's process by the id it has on the server (rewritten once the
// process is created): no stored copy is needed to send it.
TEST_F(ProcessFormRisksTest, BulkReplayWithoutStoredProcessesStillSendsTheQueue)
{
    offline::removeCacheValue(offline::kRisksCacheKey);
    // Leaves no process to look up, so key 500 has to be used as it stands, unlike key 77 in the
    // test above, which needs the stored trackId.
    runSync(ProcessBox::instance().removeAll());
    server.route("POST", "/api/process/bulk_risks", FakeAnswer::json(QByteArray("[]")));
    queue(500, {queuedRisk(1, 500)});
    replayQueuedRisks(client, boxes.get<ProcessBox>());
    const QList<RecordedRequest> sent = server.requestsTo("/api/process/bulk_risks");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(parseJson(sent[0].body).toList().value(0)["risk_item"]["processId"], Value(500));
    // The entry itself has to be gone once its last process is sent; an empty map left behind
    // would fail here.
    EXPECT_FALSE(offline::cacheValue(offline::kRisksCacheKey).isMap());
}
