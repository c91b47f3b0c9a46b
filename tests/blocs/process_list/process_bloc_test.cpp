/*
 * Drives the holder of a board's process list with events, against a fake server and a store in a
 * temporary folder, and checks the published state, the requests and the stored copies. A test
 * adds an event and waits for `idle()` before it reads the state. Loads, creations, hub messages,
 * screens and actions all change the same list, and most of the tests pin down which copy of a
 * process wins or where it is placed. With the server out of reach, the stored processes and
 * workflows take its place.
 */
#include "blocs/process_list/process_bloc.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "repositories/process_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/process_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/test_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarvik::testing {

namespace {

// A process answer of workflow `workflow`; `parent` 0 for a root.
QByteArray processJson(qint64 id, qint64 workflow = 7, qint64 parent = 0, qint64 totalPage = 0,
                       qint64 level = 0)
{
    // A parent or page count of 0 leaves its key out, which is how a test gets a root or an answer
    // without a page count. `niveau` is written even when it is 0.
    QByteArray out = "{\"id\": " + QByteArray::number(id) + ", \"nomProcess\": \"P-"
            + QByteArray::number(id)
            + "\", \"processModele\": {\"id\": " + QByteArray::number(workflow)
            + ", \"libelle\": \"Permis\"}, \"niveau\": " + QByteArray::number(level);
    if (parent)
        out += ", \"parentId\": " + QByteArray::number(parent);
    if (totalPage)
        out += ", \"totalPage\": " + QByteArray::number(totalPage);
    return out + "}";
}

QByteArray listJson(std::initializer_list<QByteArray> items)
{
    QByteArrayList list(items);
    return "[" + list.join(", ") + "]";
}

// Goes through the JSON parser, so a stored copy has the form of one the server sent.
Process stored(qint64 id, qint64 workflow)
{
    return Process::fromJson(jsonObject(processJson(id, workflow).constData()));
}

QList<qint64> ids(const QList<Process> &list)
{
    QList<qint64> out;
    for (const Process &p : list)
        out.append(p.id);
    return out;
}

// Records every published status.
struct StatusLog
{
    // Records from its construction on, repeats included, so tests create it after the loads whose
    // statuses they do not want to see.
    explicit StatusLog(ProcessBloc &bloc)
    {
        QObject::connect(&bloc, &StateHolderBase::changed, &bloc,
                         [this, &bloc] { statuses.append(bloc.state().status); });
    }
    QList<StatusEnum> statuses;
};

// Writes a fixed value under "9" into the data it is handed; `getProcess()` tells the holder whose
// data that is.
class RecordingAction final : public Action
{
public:
    explicit RecordingAction(Process target) : m_target(std::move(target)) { }
    void execute(ValueMap &data, const ActionContext &) const override
    {
        data.insert("9", QStringLiteral("set by an action"));
    }
    const Process &getProcess() const override { return m_target; }

private:
    Process m_target;
};

} // namespace

class ProcessBlocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to listen before its address is given to the client, and the store has to
        // be open before the boxes and the holder are built over it.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
        client.setTimeouts(5000, 5000);
        store = openTestStore(dir.path());
        scoped = std::make_unique<ScopedBoxStore>(*store);
        processBox.emplace(*store);
        bloc = std::make_unique<ProcessBloc>(repository, *processBox, clock);
    }
    void TearDown() override
    {
        // No event may still be running when the holder goes, and the holder has to go before the
        // store its box reads.
        runSync(bloc->idle());
        bloc.reset();
        scoped.reset();
        store.reset();
    }

    void goOffline() { client.setBaseUrl(unreachableBaseUrl()); }

    void load(ProcessGetEvent event)
    {
        bloc->add(std::move(event));
        runSync(bloc->idle());
    }

    static ProcessGetEvent pageEvent(qint64 pageId, bool reset = false)
    {
        // Processes of a workflow other than 7 do not belong to this board. The search text is
        // empty but present, so the query carries "search=".
        return ProcessGetEvent{.softwareId = 3,
                               .pageId = pageId,
                               .workflowIds = QList<qint64>{7},
                               .limit = 50,
                               .search = QString(),
                               .reset = reset};
    }

    QTemporaryDir dir;
    FakeServer server;
    ApiClient client;
    std::unique_ptr<Store> store;
    std::unique_ptr<ScopedBoxStore> scoped;
    std::optional<ProcessBox> processBox;
    // A fixed time, so the dates in a creation's body can be worked out in advance.
    FixedClock clock{QDateTime(QDate(2025, 3, 14), QTime(9, 26))};
    ProcessRepository repository{client};
    // Declared last, so it is destroyed before the box, clock and repository it refers to.
    std::unique_ptr<ProcessBloc> bloc;
};

TEST_F(ProcessBlocTest, PagesMoveTheOffsetByTheRootsOfEachAnswer)
{
    // Two roots and a child of the first: the next page starts two roots further.
    server.route("POST", "/api/v3/process/get",
                 FakeAnswer::json(listJson({processJson(1, 7, 0, 4), processJson(2, 7, 1),
                                            processJson(3), processJson(4, 99)})));
    load(pageEvent(12));
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(ids(bloc->state().data), (QList<qint64>{1, 2, 3})) << "workflow 99 is dropped";
    // Roots 1 and 3 count; child 2 does not, nor does process 4, which was dropped.
    EXPECT_EQ(bloc->state().offset, 2);
    EXPECT_EQ(bloc->state().totalPage, 4);
    EXPECT_EQ(server.lastRequest().rawQuery, "pageId=12&offset=0&limit=50&search=");

    server.route("POST", "/api/v3/process/get",
                 FakeAnswer::json(listJson({processJson(5), processJson(6)})));
    load(pageEvent(12));
    EXPECT_EQ(server.lastRequest().queryValues("offset"), QStringList{"2"});
    // The offset of 2 plus the two roots 5 and 6.
    EXPECT_EQ(bloc->state().offset, 4);
    EXPECT_EQ(bloc->state().totalPage, 4) << "an answer without a page count keeps the last one";

    load(pageEvent(13));
    EXPECT_EQ(server.lastRequest().queryValues("offset"), QStringList{"0"}) << "another page";
    // The load before has moved page 13 on by two roots, so without the reset this request would
    // ask for offset 2.
    load(pageEvent(13, true));
    EXPECT_EQ(server.lastRequest().queryValues("offset"), QStringList{"0"}) << "reset";
}

TEST_F(ProcessBlocTest, ALoadOvertakenByAnotherBoardsPublishesNothing)
{
    // The first board answers last: its list must not take the place of the second one's.
    server.route("POST", "/api/v3/process/get", [](const RecordedRequest &r) {
        if (r.queryValues("pageId") == QStringList{"12"}) {
            FakeAnswer slow = FakeAnswer::json(listJson({processJson(1), processJson(2)}));
            slow.delayMs = 300;
            return slow;
        }
        return FakeAnswer::json(listJson({processJson(5)}));
    });
    // Both loads are asked for before either has an answer; page 12 answers 300 ms late, when page
    // 13 is already the board shown.
    bloc->add(pageEvent(12));
    bloc->add(pageEvent(13));
    runSync(bloc->idle());
    EXPECT_EQ(ids(bloc->state().data), QList<qint64>{5});
    EXPECT_EQ(bloc->state().pageId, 13);
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
}

TEST_F(ProcessBlocTest, WithoutNetworkTheStoredProcessesOfThePagesWorkflowsShowAsAnError)
{
    runSync(processBox->addAll({stored(1, 7), stored(2, 7), stored(3, 99)}));
    goOffline();
    StatusLog log(*bloc);
    load(pageEvent(12));
    EXPECT_EQ(log.statuses, (QList<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
    // The order of the stored copies is not what is checked here, so the ids are sorted first.
    QList<qint64> shown = ids(bloc->state().data);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<qint64>{1, 2}));
    // The offset follows the stored processes that are shown, as it does for an answer.
    EXPECT_EQ(bloc->state().offset, 2);
    EXPECT_EQ(bloc->state().pageId, 12);

    // Without workflow ids there is nothing to pick stored processes by, so the list is empty and
    // does not show the whole store.
    ProcessGetEvent noWorkflows = pageEvent(12, true);
    noWorkflows.workflowIds.reset();
    load(noWorkflows);
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_TRUE(bloc->state().data.isEmpty());
}

TEST_F(ProcessBlocTest, StoredProcessesThatCannotBeReadOfflineEndInAFailureNotInLoading)
{
    runSync(processBox->addAll({stored(1, 7), stored(2, 7)}));
    goOffline();
    // The pages' box, which orders the stored copy, is closed under the holder.
    const auto held = store->lockBox(QStringLiteral("page"));
    StatusLog log(*bloc);
    load(pageEvent(12));
    EXPECT_EQ(log.statuses, (QList<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
    EXPECT_TRUE(bloc->state().data.isEmpty());
}

TEST_F(ProcessBlocTest, AServerFailureIsAnErrorWithAnEmptyListOfTheBoardAsked)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(listJson({processJson(1)})));
    load(pageEvent(12));
    // The first board's process is listed when the second board fails, so an error that left the
    // list alone would show process 1 under page 13.
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(QByteArray("{}"), 500));
    load(pageEvent(13));
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_TRUE(bloc->state().data.isEmpty());
    EXPECT_EQ(bloc->state().pageId, 13) << "the failure is the second board's, not the first's";
    EXPECT_EQ(bloc->creationMap({}).value("tableauId"), Value(qint64(13)))
            << "a creation on the board shown goes to it";
}

TEST_F(ProcessBlocTest, CreationSendsTheCreationMapAndPutsTheProcessFirst)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(listJson({processJson(1)})));
    load(pageEvent(12));
    server.route("POST", "/api/process/create", FakeAnswer::json(processJson(40)));
    bloc->add(ProcessCreateEvent{.description = std::nullopt, .processModeleId = 7});
    runSync(bloc->idle());

    // The body is compared byte for byte, so the order of the keys counts as well. With the fixed
    // clock the dates are 2025-03-14 and 14/03/25 09:26.
    const QDateTime local = clock.now().toLocalTime();
    const QByteArray expected = "{\"new_process\":{\"tableauId\":12,\"softwareId\":3,"
                                "\"description\":\"\",\"processModeleId\":7,\"dateDebut\":\""
            + local.toString("yyyy-MM-dd").toUtf8() + "\",\"createDate\":\""
            + local.toString("dd/MM/yy HH:mm").toUtf8()
            + "\",\"dateFin\":null,\"origin\":\"\",\"commentaire\":\"\",\"idx\":0,"
              "\"niveau\":0}}";
    EXPECT_EQ(server.lastRequest().body, expected);
    EXPECT_EQ(bloc->state().status, StatusEnum::created);
    ASSERT_TRUE(bloc->state().process);
    // The answer names no page; the holder fills in the board that is shown.
    EXPECT_EQ(bloc->state().process->pageId, 12);
    EXPECT_EQ(ids(bloc->state().data), (QList<qint64>{40, 1}));
    EXPECT_TRUE(processBox->get(MapKey(40)));
}

TEST_F(ProcessBlocTest, CreationEndsInAnErrorWhenTheServerAnswersNothing)
{
    // The request itself succeeds, with an answer that holds no process, so there is nothing to
    // list or store.
    server.route("POST", "/api/process/create", FakeAnswer::json(QByteArray("null")));
    StatusLog log(*bloc);
    bloc->add(ProcessCreateEvent{.description = std::nullopt, .processModeleId = 7});
    runSync(bloc->idle());
    EXPECT_EQ(log.statuses, (QList<StatusEnum>{StatusEnum::loading, StatusEnum::error}));
}

TEST_F(ProcessBlocTest, CreationWithoutAModelSendsNothing)
{
    StatusLog log(*bloc);
    // Without a model the event is dropped before anything is published: not even loading shows.
    bloc->add(ProcessCreateEvent{});
    runSync(bloc->idle());
    EXPECT_TRUE(log.statuses.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ProcessBlocTest, CreationOfflineMakesTheProcessOnTheDevice)
{
    // The stored workflow is what an offline creation is built from; model 8 below has none and
    // ends in an error.
    Workflow model;
    model.id = 7;
    model.libelle = QStringLiteral("Permis");
    WorkflowBox::instance().addAll({model});
    goOffline();
    bloc->add(ProcessCreateEvent{.description = std::nullopt, .processModeleId = 7});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::created);
    ASSERT_TRUE(bloc->state().process);
    EXPECT_TRUE(processBox->get(MapKey(bloc->state().process->id)));

    // A model that is not stored cannot be made offline.
    bloc->add(ProcessCreateEvent{.description = std::nullopt, .processModeleId = 8});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
}

TEST_F(ProcessBlocTest, DuplicationLogsThePathAndReloadsThePageFromTheStart)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(listJson({processJson(1)})));
    load(pageEvent(12));
    // A second load moves the offset to 2, so the reload from 0 can be told from a load that just
    // goes on.
    load(pageEvent(12));
    ASSERT_EQ(bloc->state().offset, 2);
    // The number of the copy, P-9, comes from this answer and the number of the source from the
    // event; together they make "P-1 ver P-9" in the logged path.
    server.route("POST", "/api/v3/process/duplicate",
                 FakeAnswer::json(QByteArray("{\"content\": [{\"nomProcess\": \"P-9\"}]}")));
    server.route("POST", "/api/logging/create", FakeAnswer::json(QByteArray("{}")));
    ValueMap body;
    body.insert("id", 1);
    body.insert("boardName", "Chantier");
    body.insert("workflowName", "Permis");
    bloc->add(ProcessDuplicateEvent{.objectId = 1,
                                    .data = body,
                                    .number = QStringLiteral("P-1"),
                                    .pageId = 12,
                                    .workflowId = std::nullopt,
                                    .softwareId = 3});
    runSync(bloc->idle());
    // Two loads, the duplication, the reload and the log entry make five. The wait is there
    // because the log request may arrive after the holder is idle.
    server.waitForRequests(5, 3000);
    const QList<RecordedRequest> gets = server.requestsTo("/api/v3/process/get");
    EXPECT_EQ(gets.last().rawQuery, "pageId=12&offset=0");
    bool logged = false;
    // Looks through all the requests, so it does not matter whether the log entry or the reload
    // came first.
    for (const RecordedRequest &r : server.requests())
        if (r.body.contains("\"actionPath\":\"Chantier/Permis/Duplication/P-1 ver P-9\""))
            logged = true;
    EXPECT_TRUE(logged);
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
}

TEST_F(ProcessBlocTest, PutBackKeepsTheListedPlaceAndTheDetailsWhenNoneCome)
{
    server.route("POST", "/api/v3/process/get",
                 FakeAnswer::json(listJson({processJson(1), processJson(2, 7, 1)})));
    load(pageEvent(12));
    Process back = bloc->state().data[1];
    ASSERT_EQ(back.id, 2);
    back.rawData.insert("5", "nouveau");
    // The listed copy has level 1 as a child of process 1. A differing level in the copy handed
    // back shows which of the two is kept.
    back.level = 0;
    Process listed = bloc->state().data[1];
    Process other = stored(8, 99);
    Process fresh = stored(30, 7);

    ValueMap detail;
    detail.insert("5", "affiché");
    // The details are set after `back` was copied from the list, so `back` carries none, and
    // putting it back must not wipe them.
    bloc->add(ProcessDetailSyncEvent{detail, 2});
    runSync(bloc->idle());
    StatusLog log(*bloc);
    // One process already listed, one of a foreign workflow and one that is new to the list; the
    // new one goes to the front.
    bloc->add(ProcessPutEvent{{back, other, fresh}});
    runSync(bloc->idle());
    EXPECT_EQ(log.statuses, (QList<StatusEnum>{StatusEnum::loading, StatusEnum::updated}));
    EXPECT_EQ(ids(bloc->state().data), (QList<qint64>{30, 1, 2})) << "workflow 99 is skipped";
    const Process &merged = bloc->state().data[2];
    EXPECT_EQ(merged.rawData.value("5").toText(), QStringLiteral("nouveau"));
    EXPECT_EQ(merged.rawDataDetail.value("5").toText(), QStringLiteral("affiché"));
    EXPECT_EQ(merged.level, 1) << "the listed copy's place in the tree stays";
}

TEST_F(ProcessBlocTest, HubMessagesAddChangeAndRemoveListedProcesses)
{
    server.route("POST", "/api/v3/process/get",
                 FakeAnswer::json(listJson({processJson(1), processJson(2)})));
    load(pageEvent(12));
    // A hub message carries just an id, so the holder fetches the process before it can place it.
    server.route("GET", "/api/v3/process/get/50", FakeAnswer::json(processJson(50)));
    server.route("GET", "/api/v3/process/get/51", FakeAnswer::json(processJson(51, 7, 1, 0, 1)));

    auto push = [this](const char *json) {
        bloc->add(ProcessRefreshEvent{jsonObject(json)});
        runSync(bloc->idle());
    };
    push(R"({"type": "realtime_created", "payload": {"id": 50}})");
    EXPECT_EQ(bloc->state().status, StatusEnum::refreshed);
    EXPECT_EQ(ids(bloc->state().data), (QList<qint64>{50, 1, 2})) << "a root comes first";
    push(R"({"type": "realtime_created", "payload": {"id": 51}})");
    EXPECT_EQ(ids(bloc->state().data), (QList<qint64>{50, 1, 51, 2})) << "a child under its parent";

    // Forgets the earlier fetches, so that an empty list afterwards speaks for the next message
    // alone.
    server.clearRequests();
    push(R"({"type": "realtime_created", "payload": {"id": 1}})");
    EXPECT_TRUE(server.requests().isEmpty()) << "an id already listed is not fetched";

    // One message may remove several processes. They leave the list and the store, and the state
    // names them in `deletedIds`.
    push(R"({"type": "realtime_deleted", "payload": {"deletedIds": [50, 2]}})");
    EXPECT_EQ(bloc->state().status, StatusEnum::removed);
    EXPECT_EQ(ids(bloc->state().data), (QList<qint64>{1, 51}));
    EXPECT_EQ(bloc->state().deletedIds, (QList<qint64>{50, 2}));
    EXPECT_FALSE(processBox->get(MapKey(50)));

    // A message of an unknown type must leave the state equal as a whole, status included.
    const ProcessState before = bloc->state();
    push(R"({"type": "something_else", "payload": {"id": 1}})");
    EXPECT_EQ(bloc->state(), before);
}

TEST_F(ProcessBlocTest, ActionsChangeTheStoreButOnlyListedProcessesReachTheList)
{
    server.route("POST", "/api/v3/process/get", FakeAnswer::json(listJson({processJson(1)})));
    load(pageEvent(12));
    // Workflow 99 is not on this board, so the process is in the store but not in the list.
    const Process otherBoard = stored(70, 99);
    runSync(processBox->addAll({otherBoard}));

    ActionList actions{std::make_shared<RecordingAction>(otherBoard)};
    bloc->add(ProcessRunActions{actions});
    runSync(bloc->idle());
    // The status is updated even though the list stays as it was, since the stored process did
    // change.
    EXPECT_EQ(bloc->state().status, StatusEnum::updated);
    EXPECT_EQ(ids(bloc->state().data), (QList<qint64>{1})) << "another board's process";
    EXPECT_EQ(processBox->get(MapKey(70))->rawData.value("9").toText(),
              QStringLiteral("set by an action"));

    // The same action on a listed process has to show in the list too.
    actions = {std::make_shared<RecordingAction>(bloc->state().data.first())};
    bloc->add(ProcessRunActions{actions});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state().data.first().rawData.value("9").toText(),
              QStringLiteral("set by an action"));
}

// Process 1 validated its step on the device; the validation waits in the queue while the server
// still has the step before it.
TEST_F(ProcessBlocTest, AProcessWhoseStepActionWaitsShowsAndKeepsItsStepOnTheDevice)
{
    const QByteArray serverCopy = R"({"id": 1, "nomProcess": "P-1", "niveau": 0,
        "processModele": {"id": 7, "libelle": "Permis"}, "status": {"desc": "Contrôle"},
        "processDetails": [{"id": 90, "isValid": false,
                            "etape": {"id": 40, "nom": "Contrôle", "ordre": 1}}]})";
    // The device's copy differs from the server's in two places, the step's validity and the
    // status text, and the two must move together.
    Process device = Process::fromJson(jsonObject(serverCopy.constData()));
    device.processDetails[0].isValid = true;
    device.status = QStringLiteral("Clôture");
    processBox->put(MapKey(1), device);
    // The queued action for process 1 and step 40 is what marks the device's copy as ahead. It is
    // put straight into the queue, as no replay runs in this test.
    const MapKey queued(offline::validationKey(1, 40, std::nullopt));
    offline::OfflineQueue(offline::kActionBox)
            .put(queued,
                 ValueMap{{"processId", qint64(1)},
                          {"stepId", qint64(40)},
                          {"actionType", "validated"}});
    server.route("POST", "/api/v3/process/get",
                 FakeAnswer::json(listJson({serverCopy, processJson(2)})));
    server.route("GET", "/api/v3/process/get/1", FakeAnswer::json(serverCopy));

    // Checks the listed copy and the stored one alike: if they differed, the step would change
    // when the board is next shown offline.
    auto atStep = [this](bool valid, const char *status) {
        const std::optional<Process> listed = selectProcessById(*bloc, 1);
        const std::optional<Process> kept = processBox->get(MapKey(1));
        ASSERT_TRUE(listed && kept);
        for (const Process *p : {&*listed, &*kept}) {
            ASSERT_EQ(p->processDetails.size(), 1);
            EXPECT_EQ(p->processDetails[0].isValid.value_or(false), valid);
            EXPECT_EQ(p->status, QString::fromUtf8(status));
        }
    };
    {
        // The first of three ways in which the server's older copy comes in; none of them may undo
        // the step while its action waits.
        SCOPED_TRACE("the board loaded from the server");
        load(pageEvent(12));
        atStep(true, "Clôture");
    }
    {
        SCOPED_TRACE("a change pushed by the hub");
        bloc->add(ProcessRefreshEvent{
                jsonObject(R"({"type": "realtime_updated", "payload": {"id": 1}})")});
        runSync(bloc->idle());
        atStep(true, "Clôture");
    }
    {
        SCOPED_TRACE("a screen hands back the server's copy");
        bloc->add(ProcessPutEvent{{Process::fromJson(jsonObject(serverCopy.constData()))}});
        runSync(bloc->idle());
        atStep(true, "Clôture");
    }
    {
        SCOPED_TRACE("the replay has sent the validation");
        // With the entry gone nothing protects the device's copy any more, so the same server
        // answer now wins, in the list and in the store.
        offline::OfflineQueue(offline::kActionBox).remove(queued);
        load(pageEvent(12, true));
        atStep(false, "Contrôle");
    }
}

} // namespace tarvik::testing
