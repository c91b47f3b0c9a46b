// The hub state holder: the replay request and its time, the end of a replay, and the records
// of each pushed event written into their boxes.

#include "blocs/mercure/mercure_bloc.h"

#include "config/api_client.h"
#include "core/clock.h"
#include "repositories/mercure_repository.h"
#include "services/offline/offline_queue.h"
#include "services/offline/offline_queue_keys.h"
#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/process_boxes.h"
#include "storages/store_layout.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"
#include "support/shell_test_setup.h"
#include "support/test_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tarvik;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::jsonObject;

namespace {

// Milliseconds, too large for 32 bits and not a whole second, so a stored time that was cut short
// or rounded would not match.
const qint64 kNowMs = 1'780'000'000'123;

// Runs the hub bloc against the fake server and a test store. start() covers the request side, and
// parse() hands over an event as if the hub had pushed it, without any network. Both wait for the
// bloc, so state and boxes can be read straight after.
class MercureBlocTest : public tarvik::testing::StoreAndServerSetup
{
protected:
    void SetUp() override
    {
        StoreAndServerSetup::SetUp();
        // A failed ASSERT in the base set-up only leaves that function. This check stops here too,
        // before the store is dereferenced.
        ASSERT_FALSE(HasFatalFailure());
        // Built here and not as a member initialiser, because it needs the store that the base
        // set-up provides.
        bloc = std::make_unique<MercureBloc>(repository, *store, clock);
        server.route("GET", "/api/mercure/dispatch", FakeAnswer::json(QByteArray("{}")));
    }
    void TearDown() override
    {
        // The pointer is still null when the set-up stopped early, and TearDown runs even then.
        if (bloc)
            runSync(bloc->idle());
        StoreAndServerSetup::TearDown();
    }

    Box &cache() { return store->box(QStringLiteral("cache")); }
    // Gives the time kept for the next replay request, or an empty optional when none has been
    // stored.
    std::optional<Value> lastUpdated()
    {
        return cache().find(MapKey(QStringLiteral("lastUpdated")));
    }
    void start()
    {
        bloc->add(MercureStartEvent{});
        runSync(bloc->idle());
    }
    void parse(const char *json)
    {
        bloc->add(MercureParseEvent{jsonObject(json)});
        runSync(bloc->idle());
    }

    MercureRepository repository{client};
    FixedClock clock{kNowMs};
    std::unique_ptr<MercureBloc> bloc;
};

// The first start has no stored time and sends no query. The second, 5000 ms later, asks for
// changes since the first one and then stores its own time.
TEST_F(MercureBlocTest, AStartAsksForTheChangesSinceTheLastReplayAndKeepsItsTime)
{
    start();
    ASSERT_EQ(server.requestsTo("/api/mercure/dispatch").size(), 1);
    EXPECT_EQ(server.lastRequest().rawTarget, "/api/mercure/dispatch");
    EXPECT_EQ(lastUpdated(), Value(kNowMs));
    // An accepted answer leaves the state at loading: the replay ends with a pushed event, not
    // with this response.
    EXPECT_EQ(bloc->state(), (MercureState{false, StatusEnum::loading}));

    clock.advance(5000);
    start();
    // The query carries the earlier time, so it has to be read before the new one overwrites it.
    EXPECT_EQ(server.lastRequest().rawTarget,
              "/api/mercure/dispatch?lastUpdated=" + QByteArray::number(kNowMs));
    EXPECT_EQ(lastUpdated(), Value(kNowMs + 5000));
}

TEST_F(MercureBlocTest, AFailedStartLeavesTheReplayTimeForTheNextOne)
{
    runSync(cache().put(MapKey(QStringLiteral("lastUpdated")), Value(qint64(77))));
    server.route("GET", "/api/mercure/dispatch", FakeAnswer::json(QByteArray("{}"), 500));
    start();
    EXPECT_EQ(bloc->state(), (MercureState{false, StatusEnum::error}));
    // The old time is kept, so the next start asks again for the changes this one failed to fetch.
    EXPECT_EQ(lastUpdated(), Value(qint64(77)));

    // A stored time that is not a number asks nothing.
    server.clearRequests();
    runSync(cache().put(MapKey(QStringLiteral("lastUpdated")), Value(QStringLiteral("soon"))));
    start();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(bloc->state().status, StatusEnum::error);

    // A later start can succeed.
    runSync(cache().put(MapKey(QStringLiteral("lastUpdated")), Value(qint64(77))));
    server.route("GET", "/api/mercure/dispatch", FakeAnswer::json(QByteArray("{}")));
    start();
    EXPECT_EQ(bloc->state(), (MercureState{false, StatusEnum::loading}));
}

// A "completed" event whose content is false or missing leaves the replay running.
TEST_F(MercureBlocTest, OnlyACompletedEventWithContentTrueEndsTheReplay)
{
    start();
    parse(R"({"type": "completed", "content": false})");
    parse(R"({"type": "completed"})");
    EXPECT_EQ(bloc->state(), (MercureState{false, StatusEnum::loading}));
    parse(R"({"type": "completed", "content": true})");
    EXPECT_EQ(bloc->state(), (MercureState{true, StatusEnum::success}));
    // The next start begins a new replay.
    start();
    EXPECT_EQ(bloc->state(), (MercureState{false, StatusEnum::loading}));
}

// The end of the replay can arrive before the start request has its answer. That late answer must
// still store the time, but must not put the state back to loading.
TEST_F(MercureBlocTest, AReplayThatEndsBeforeTheStartsAnswerStaysCompleted)
{
    FakeAnswer slow = FakeAnswer::json(QByteArray("{}"));
    slow.delayMs = 200;
    server.route("GET", "/api/mercure/dispatch", slow);
    bloc->add(MercureStartEvent{});
    // Makes sure the request is on its way before the completed event is added. The 200 ms delay
    // then keeps its answer pending.
    ASSERT_TRUE(server.waitForRequests(1));
    bloc->add(MercureParseEvent{jsonObject(R"({"type": "completed", "content": true})")});
    runSync(bloc->idle());
    EXPECT_EQ(bloc->state(), (MercureState{true, StatusEnum::success}));
    EXPECT_EQ(lastUpdated(), Value(kNowMs));
}

// The rows share one store and build on each other: "equipment_risks" writes into the same box as
// "risk", so key 8 from the earlier row is still there beside 9. Those records are keyed by
// object_propriete_id, having no id of their own. The equipment capture is kept under one fixed
// text key.
TEST_F(MercureBlocTest, PushedRecordsGoIntoTheirBoxesUnderTheirIds)
{
    struct Case
    {
        const char *event;
        const char *box;
        QList<MapKey> keys;
    };
    const Case cases[] = {
            {R"({"type": "user", "content": [{"id": 5, "nom": "Benali", "prenom": "Karim"}]})",
             "user",
             {MapKey(qint64(5))}},
            {R"({"type": "risk", "content": [{"id": 8, "name": "Chute"}]})",
             "risk",
             {MapKey(qint64(8))}},
            {R"({"type": "equipment_risks", "content": [{"object_propriete_id": 9}]})",
             "risk",
             {MapKey(qint64(8)), MapKey(qint64(9))}},
            {R"({"type": "activity_equipment", "content": {"activiteEquipements": []}})",
             "activityCapture",
             {MapKey(QStringLiteral("activityCapture"))}},
            {R"({"type": "activity_instance", "content": {"instances": [
                   {"id": 31, "activite_id": 4}], "activites": {"4": {"id": 4,
                   "equipements": [{"id": 70, "properties": []}]}}}})",
             "activityInstance",
             {MapKey(qint64(31))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        parse(c.event);
        // The box is opened with the kind that the store layout declares for its name.
        EXPECT_EQ(store->box(QString::fromLatin1(c.box), storeBox(QString::fromLatin1(c.box))->kind)
                          .keys(),
                  c.keys);
    }
    // The run carries its activity's equipment; the activity is stored beside it.
    const std::optional<ActivityInstance> run
            = ActivityInstanceBox::instance().get(MapKey(qint64(31)));
    ASSERT_TRUE(run);
    // Run 31 names activity 4, whose entry under "activites" lists equipment 70, so the run ends
    // up with the single id 70.
    EXPECT_EQ(run->equipmentIds.values(), ValueList{Value(qint64(70))});
    EXPECT_TRUE(ActivityBox::instance().get(MapKey(qint64(4))));
    // Stored records do not touch the replay state, which is still the default one as no start was
    // made.
    EXPECT_EQ(bloc->state(), MercureState{});
}

// The pushed "nomCourt" is ignored. The first element of the first step is metric 5, and its value
// in rawData, "Fuite vérin", becomes the name.
TEST_F(MercureBlocTest, APushedProcessTakesItsShortNameFromItsFirstElement)
{
    parse(R"({"type": "workflow", "content": [{"id": 12, "nomProcess": "DI-1",
              "processModele": {"id": 1, "libelle": "Demande"}, "nomCourt": "old",
              "etapes": [{"id": 101, "nom": "Déclaration", "ordre": 1,
                          "metriques": [{"id": 5, "nom": "Objet", "dataType": "short_text"}]}],
              "rawData": {"5": "Fuite vérin"}}]})");
    const std::optional<Process> stored = ProcessBox::instance().get(MapKey(qint64(12)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("Fuite vérin"));
}

// Process 12 validated its step on the device; the validation still waits in the queue, and the
// hub pushes the server's copy at the step before it.
TEST_F(MercureBlocTest, APushedProcessDoesNotTakeBackAStepWhoseActionWaitsOnTheDevice)
{
    const char *pushed = R"({"type": "workflow", "content": [
        {"id": %1, "nomProcess": "DI-1", "processModele": {"id": 1, "libelle": "Demande"},
         "status": {"desc": "Déclaration"}, "rawData": {"5": "du serveur"},
         "processDetails": [{"id": 90, "isValid": false,
                             "etape": {"id": 101, "nom": "Déclaration", "ordre": 1}}]}]})";
    // Process 13 goes through the same steps as 12 but has nothing queued, which shows that the
    // waiting action makes the difference.
    for (const qint64 id : {12, 13}) {
        Process device = Process::fromJson(jsonObject(QString::fromUtf8(pushed).arg(id).toUtf8())
                                                   .value("content")
                                                   .toList()
                                                   .at(0)
                                                   .toMap());
        // The device copy comes from the same JSON as the push, so it differs from the server's
        // only in this flag and in the status.
        device.processDetails[0].isValid = true;
        device.status = QStringLiteral("Clôture");
        ProcessBox::instance().put(MapKey(id), device);
    }
    // The queued validation is keyed by process 12 and step 101, the step the device copy shows as
    // done.
    offline::OfflineQueue(offline::kActionBox)
            .put(MapKey(offline::validationKey(12, 101, std::nullopt)),
                 ValueMap{{"processId", qint64(12)},
                          {"stepId", qint64(101)},
                          {"actionType", "validated"}});

    for (const qint64 id : {12, 13})
        parse(QString::fromUtf8(pushed).arg(id).toUtf8().constData());

    const std::optional<Process> waiting = ProcessBox::instance().get(MapKey(qint64(12)));
    ASSERT_TRUE(waiting);
    // The result is a merge: the step flag and the status stay as on the device, while rawData
    // comes from the push.
    EXPECT_TRUE(waiting->processDetails.at(0).isValid);
    EXPECT_EQ(waiting->status, QStringLiteral("Clôture"));
    EXPECT_EQ(waiting->rawData.value("5"), Value("du serveur")) << "the server's values are taken";
    // Nothing waits for 13: the pushed copy is the stored one.
    const std::optional<Process> other = ProcessBox::instance().get(MapKey(qint64(13)));
    ASSERT_TRUE(other);
    // The flag is optional, and an absent value counts as not validated here.
    EXPECT_FALSE(other->processDetails.at(0).isValid.value_or(false));
    EXPECT_EQ(other->status, QStringLiteral("Déclaration"));
}

// Covers an empty list, an object where a list is expected and the reverse, a record its reader
// refuses, an unknown type and a missing one. An event is read in full before anything is written,
// so one bad record keeps the good ones out as well.
TEST_F(MercureBlocTest, AnEventOfTheWrongShapeStoresNothingAndTheNextOneIsStored)
{
    const char *nothing[] = {
            R"({"type": "user", "content": []})",
            R"({"type": "user", "content": {"id": 5, "nom": "A", "prenom": "B"}})",
            // The second user is refused by its reader: the first is not stored either.
            R"({"type": "user", "content": [{"id": 5, "nom": "A", "prenom": "B"}, {"id": "x"}]})",
            R"({"type": "activity_instance", "content": [{"id": 1}]})",
            R"({"type": "unknown", "content": [{"id": 5}]})",
            R"({"content": [{"id": 5}]})",
            R"({})",
    };
    // The boxes are checked after each event, so a failure names the event that stored something.
    for (const char *event : nothing) {
        SCOPED_TRACE(event);
        parse(event);
        EXPECT_TRUE(UserBox::instance().getAll().isEmpty());
        EXPECT_TRUE(ActivityInstanceBox::instance().getAll().isEmpty());
    }
    // Refused events do not turn the state to error either.
    EXPECT_EQ(bloc->state(), MercureState{});
    // Id 6 appears in none of the refused events, so a record left over from them would show up as
    // an extra key.
    parse(R"({"type": "user", "content": [{"id": 6, "nom": "A", "prenom": "B"}]})");
    EXPECT_EQ(UserBox::instance().getAll().keys(), QList<MapKey>{MapKey(qint64(6))});
}

} // namespace
