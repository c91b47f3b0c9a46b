// The equipment list holder: store-first loads, edits sent or queued inside the equipment, the
// replay of those queues under failures, and the changes the hub pushes.

#include "blocs/equipment/equipment_bloc.h"

#include "equipment_fixture.h"
#include "repositories/equipment_repository.h"
#include "storages/asset_boxes.h"

#include <QJsonDocument>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kActions = QStringLiteral("/api/v2/equipements/7/actions");

class EquipmentBlocTest : public EquipmentTest
{
protected:
    void SetUp() override
    {
        EquipmentTest::SetUp();
        bloc = std::make_unique<EquipmentBloc>(repository, EquipmentBox::instance(), clock);
    }
    void TearDown() override
    {
        runSync(bloc->idle());
        bloc.reset();
        EquipmentTest::TearDown();
    }
    void settle() { runSync(bloc->idle()); }
    void put(Equipment e) { runSync(EquipmentBox::putAwaited(MapKey(e.id), std::move(e))); }
    std::optional<Equipment> stored(qint64 id) { return EquipmentBox::instance().get(MapKey(id)); }
    QStringList queuedKeys(qint64 id)
    {
        QStringList keys;
        const std::optional<Equipment> e = stored(id);
        if (!e || !e->actions)
            return keys;
        for (const Value &a : e->actions->values())
            keys.append(a["key"].toText());
        return keys;
    }
    void edit(EquipmentActionPtr action)
    {
        bloc->add(PutEquipmentActionEvent{*stored(7), std::move(action)});
    }
    // The actions server accepted, in the order it applied them; each answer is the equipment
    // renamed "accepted N".
    void serveActions(std::function<FakeAnswer(int call)> failure = {})
    {
        server.route("PUT", kActions, [this, failure](const RecordedRequest &r) {
            const int call = ++calls;
            if (failure) {
                FakeAnswer a = failure(call);
                if (a.status != 200 || a.closeWithoutAnswer || a.hang)
                    return a;
            }
            for (const QJsonValue &a : r.json()["actions"].toArray())
                applied.append(a["key"].toString());
            return FakeAnswer::json(QByteArray(R"({"content": {"id": 7, "nom": "accepted )")
                                    + QByteArray::number(call) + "\"}}");
        });
    }

    EquipmentRepository repository{client};
    std::unique_ptr<EquipmentBloc> bloc;
    QStringList applied;
    int calls = 0;
};

TEST_F(EquipmentBlocTest, ALoadAnswersFromTheStoreAndElseFromTheServer)
{
    server.route(
            "GET", "/api/v2/equipement/get",
            FakeAnswer::json(QByteArray(
                    R"([{"id": 1, "nom": "Site"}, {"id": 2, "nom": "Hall", "parentId": 1}])")));
    // Articles do not count as stored equipment.
    Equipment article = node(50, "Bolt");
    article.type = QStringLiteral("Article");
    put(article);
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().data.size(), 2);
    EXPECT_TRUE(stored(2));

    // Now the store answers, offline too.
    server.clearRequests();
    goOffline();
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().data.size(), 2);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EquipmentBlocTest, ALoadWithNothingStoredEndsInSuccessOfflineAndInErrorOtherwise)
{
    goOffline();
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state(), (EquipmentState{StatusEnum::success, {}}));

    goOnline();
    server.route("GET", "/api/v2/equipement/get", FakeAnswer::json(QByteArray("{}"), 500));
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    // An answer of the wrong shape is an error too, not a load that never ends.
    server.route("GET", "/api/v2/equipement/get", FakeAnswer::json(QByteArray(R"({"a": 1})")));
    bloc->add(EquipmentGetEvent{});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
}

TEST_F(EquipmentBlocTest, AnOfflineEditIsShownAtOnceAndQueuedInTheEquipment)
{
    put(node(7, "Pompe"));
    bloc->add(EquipmentGetEvent{});
    settle();
    goOffline();
    edit(std::make_shared<UpdateNameAction>("Pompe 2"));
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().data[0].name, "Pompe 2");
    EXPECT_EQ(stored(7)->name, "Pompe 2");
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    const std::optional<Equipment> queued = stored(7);
    EXPECT_EQ(queued->actions->values()[0]["timestamp"], Value(kNowMs));

    // An edit of an equipment the store does not hold is dropped.
    bloc->add(PutEquipmentActionEvent{node(8, "Ghost"), std::make_shared<UpdateNameAction>("x")});
    settle();
    EXPECT_FALSE(stored(8));
}

TEST_F(EquipmentBlocTest, AnOnlineEditSendsWhatIsQueuedFirstThenItsOwnAction)
{
    Equipment pump = node(7, "Pompe");
    put(pump);
    goOffline();
    edit(std::make_shared<UpdateNameAction>("Pompe 2"));
    settle();
    goOnline();
    serveActions();
    edit(std::make_shared<UpdateUnitAction>("kg"));
    settle();
    EXPECT_EQ(applied, (QStringList{"nom", "unite"}));
    EXPECT_TRUE(queuedKeys(7).isEmpty());
    EXPECT_EQ(stored(7)->name, "accepted 1");

    // Refused: an error, and the queue is not lost.
    goOffline();
    edit(std::make_shared<UpdateCommentAction>("a"));
    settle();
    goOnline();
    serveActions([](int) { return FakeAnswer::json(QByteArray("{}"), 422); });
    edit(std::make_shared<UpdateCommentAction>("b"));
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(queuedKeys(7), QStringList{"commentaires"});
}

TEST_F(EquipmentBlocTest, OverlappingEditsOfOneEquipmentRunOneAfterTheOther)
{
    put(node(7, "Pompe"));
    // Both offline: both actions stay queued, in order.
    goOffline();
    edit(std::make_shared<UpdateNameAction>("A"));
    edit(std::make_shared<UpdateUnitAction>("kg"));
    settle();
    EXPECT_EQ(queuedKeys(7), (QStringList{"nom", "unite"}));

    // Online, the second waits for the first: the queue goes once, then the second alone.
    goOnline();
    serveActions([](int call) {
        FakeAnswer slow = FakeAnswer::json(QByteArray("{}"));
        slow.delayMs = call == 1 ? 200 : 0;
        return slow;
    });
    edit(std::make_shared<UpdateCommentAction>("c1"));
    edit(std::make_shared<UpdateCommentAction>("c2"));
    settle();
    EXPECT_EQ(applied, (QStringList{"nom", "unite", "commentaires", "commentaires"}));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(queuedKeys(7).isEmpty());
}

TEST_F(EquipmentBlocTest, TheReplaySendsEachQueuedActionOnceInOrderThroughFailures)
{
    put(node(7, "Pompe"));
    put(node(9, "Vanne"));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("A"));
    edit(std::make_shared<UpdateUnitAction>("kg"));
    edit(std::make_shared<UpdateCommentAction>("c"));
    settle();
    goOnline();
    client.setTimeouts(2000, 300);
    // A server error, a reset connection and a hang, then the server takes it. The network
    // layer may send a reset request again, so the failure goes by round, not by request.
    int round = 0;
    serveActions([&round](int) {
        FakeAnswer a = FakeAnswer::json(QByteArray("{}"));
        if (round == 0)
            a.status = 500;
        else if (round == 1)
            a.closeWithoutAnswer = true;
        else if (round == 2)
            a.hang = true;
        return a;
    });
    for (; round < 3; ++round) {
        bloc->add(EquipmentSyncEvent{});
        settle();
        EXPECT_EQ(queuedKeys(7), (QStringList{"nom", "unite", "commentaires"})) << round;
        EXPECT_TRUE(applied.isEmpty());
        if (round == 0) {
            EXPECT_EQ(bloc->state().status, StatusEnum::error);
        }
    }
    bloc->add(EquipmentSyncEvent{});
    settle();
    EXPECT_EQ(applied, (QStringList{"nom", "unite", "commentaires"}));
    EXPECT_TRUE(queuedKeys(7).isEmpty());
    EXPECT_EQ(stored(7)->name, "accepted " + QString::number(calls));
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    // Nothing left: the next replay sends nothing.
    const int before = calls;
    bloc->add(EquipmentSyncEvent{});
    settle();
    EXPECT_EQ(calls, before);
}

TEST_F(EquipmentBlocTest, OneReplayTakesTheQueueOfOneEquipment)
{
    put(node(7, "Pompe"));
    put(node(9, "Vanne"));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("A"));
    bloc->add(PutEquipmentActionEvent{*stored(9), std::make_shared<UpdateNameAction>("B")});
    settle();
    goOnline();
    serveActions();
    server.route("PUT", "/api/v2/equipements/9/actions",
                 FakeAnswer::json(QByteArray(R"({"content": {"id": 9, "nom": "B"}})")));
    bloc->add(EquipmentSyncEvent{});
    settle();
    EXPECT_TRUE(queuedKeys(7).isEmpty());
    EXPECT_EQ(queuedKeys(9), QStringList{"nom"});
    bloc->add(EquipmentSyncEvent{});
    settle();
    EXPECT_TRUE(queuedKeys(9).isEmpty());
}

TEST_F(EquipmentBlocTest, PushedChangesAreStoredAndTheListReloaded)
{
    put(node(1, "Site"));
    put(node(7, "Pompe", 1, 3));
    goOffline();
    edit(std::make_shared<UpdateNameAction>("Pompe 2"));
    settle();
    goOnline();
    const auto push = [this](const char *json) {
        bloc->add(EquipmentRefreshEvent{jsonObject(json)});
        settle();
    };

    // An update is fetched again; the offline queue survives it.
    server.route(
            "GET", "/api/v2/equipement/get/7",
            FakeAnswer::json(QByteArray(R"({"id": 7, "nom": "Pompe serveur", "parentId": 1})")));
    push(R"({"type": "equipment", "action": "update", "content": {"id": 7, "nom": "ignored"}})");
    EXPECT_EQ(stored(7)->name, "Pompe serveur");
    EXPECT_EQ(queuedKeys(7), QStringList{"nom"});
    EXPECT_EQ(bloc->state().data.size(), 2);

    // An arrange entry without a parent makes a root.
    push(R"({"type": "equipment", "action": "arrange", "content": [{"id": 7, "idx": 9}]})");
    EXPECT_FALSE(stored(7)->parentId);
    EXPECT_EQ(stored(7)->idx, 9);

    // A duplicate adds the copies and leaves unlisted idx alone.
    push(R"({"type": "equipment", "action": "duplicate", "content": {"equipments": [{"id": 8, "nom": "Pompe bis"}], "updated": [{"id": 1, "idx": 4}]}})");
    EXPECT_TRUE(stored(8));
    EXPECT_EQ(stored(1)->idx, 4);
    EXPECT_EQ(stored(7)->idx, 9);

    // A remove of a non-integer removes nothing; one of an id removes it.
    push(R"({"type": "equipment", "action": "remove", "content": [8]})");
    EXPECT_TRUE(stored(8));
    push(R"({"type": "equipment", "action": "remove", "content": 8})");
    EXPECT_FALSE(stored(8));
    EXPECT_EQ(bloc->state().data.size(), 2);

    // Empty contents and other types are ignored.
    push(R"({"type": "equipment", "action": "other", "content": []})");
    push(R"({"type": "risk", "action": "other", "content": [{"id": 30, "nom": "x"}]})");
    EXPECT_FALSE(stored(30));
}

TEST_F(EquipmentBlocTest, TakenOverGeneralDataIsStoredAndReplacesTheListedCopy)
{
    put(node(7, "Pompe"));
    bloc->add(EquipmentGetEvent{});
    settle();
    Equipment changed = node(7, "Pompe routine");
    bloc->add(EquipmentSyncGammeEvent{changed});
    settle();
    EXPECT_EQ(bloc->state().data[0].name, "Pompe routine");
    // Missing from the list: stored, the list as it was.
    bloc->add(EquipmentSyncGammeEvent{node(12, "Vanne")});
    settle();
    EXPECT_TRUE(stored(12));
    EXPECT_EQ(bloc->state().data.size(), 1);
}

} // namespace
