// The general data holder of the equipment detail and the remembered detail tab.

#include "blocs/equipment/equipment_general_bloc.h"

#include "blocs/equipment/equipment_bloc.h"
#include "equipment_fixture.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "storages/asset_boxes.h"
#include "storages/equipment_general_tab_repository.h"
#include "support/fake_hub.h"
#include "support/log_capture.h"
#include "support/sign_in_setup.h"

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Checks the holder behind the equipment detail: loading one equipment, changing its status or
// picture, and following the hub topic that pushes new general data. This holder shares a box with
// the list bloc and passes changes on to it, so most checks compare its state with the stored
// copy. Answers and pushes may arrive after another equipment was opened or after the view closed,
// and several cases fix where such late data may land. The last two cases cover the remembered tab
// and the rule that mixes an equipment's data with its article's.
const QString kStatus = QStringLiteral("/api/v2/equipement/update_general_status");
const QString kImage = QStringLiteral("/api/v2/equipement/update_general_image");
const QString kGrant = QStringLiteral("/api/auth/get_mercure_token");
const QString kTopic = QStringLiteral("/acme/installations/S3CRET/7");

// Both holders are real and share one box, so what one writes is what the other reads.
class EquipmentGeneralBlocTest : public EquipmentTest
{
protected:
    // The list is made before the general bloc, which takes a reference to it. No replay callback
    // is given, as these cases do not replay queued edits.
    void SetUp() override
    {
        EquipmentTest::SetUp();
        equipment = std::make_unique<EquipmentBox>(*store);
        list = std::make_unique<EquipmentBloc>(repository, *equipment, clock);
        bloc = std::make_unique<EquipmentGeneralBloc>(repository, fichiers, *equipment, *list,
                                                      signIn.repository, hub);
        // Each equipment gets a general id of ten times its own, 70 for 7 and 80 for 8, so a
        // mix-up of the two ids or of the two equipments shows.
        for (qint64 id : {7, 8}) {
            server.route("GET", QStringLiteral("/api/v2/equipement/get/%1").arg(id),
                         FakeAnswer::json(QStringLiteral(R"({"id": %1, "nom": "Equipment %1",
                             "general": {"id": %2, "equipementId": %1}})")
                                                  .arg(id)
                                                  .arg(id * 10)
                                                  .toUtf8()));
        }
    }
    // The general bloc goes before the list it refers to.
    void TearDown() override
    {
        runSync(bloc->idle());
        runSync(list->idle());
        bloc.reset();
        list.reset();
        EquipmentTest::TearDown();
    }
    // The general bloc is drained first because handling its events can add events to the list; in
    // the other order those could still be pending on return.
    void settle()
    {
        runSync(bloc->idle());
        runSync(list->idle());
    }
    void load(qint64 id)
    {
        bloc->add(EquipmentGeneralGetEvent{id});
        settle();
    }
    std::optional<Equipment> stored(qint64 id) { return equipment->get(MapKey(id)); }
    // The follow of equipment 7's topic for `view`, once the server has answered the grant.
    std::optional<EquipmentGeneralFollow> follow(const QObject *view)
    {
        // The caller sets the route for the grant first; the outcome returned is the one after the
        // server's answer or its failure.
        bloc->add(EquipmentGeneralFollowEvent{7, kTopic, context, view});
        settle();
        return bloc->state().follow;
    }

    EquipmentRepository repository{client};
    FichierRepository fichiers{client};
    SignInSetup signIn{client};
    FakeHub hub;
    // The base against which relative picture paths in pushed data are resolved.
    const ReadContext context{QStringLiteral("https://tarvik.example")};
    std::unique_ptr<EquipmentBox> equipment;
    std::unique_ptr<EquipmentBloc> list;
    std::unique_ptr<EquipmentGeneralBloc> bloc;
};

TEST_F(EquipmentGeneralBlocTest, ALoadStoresTheEquipmentAndFallsBackToTheStoredCopyOffline)
{
    load(7);
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    // 70 is the id of the general data, ten times the equipment's own.
    EXPECT_EQ(bloc->state().equipment->general->id, 70);
    EXPECT_TRUE(stored(7));

    goOffline();
    load(7);
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().equipment->name, "Equipment 7");
    load(9);
    // Offline with nothing stored for 9 is success without equipment, not an error; the same id
    // fails further down once a server answers badly.
    EXPECT_EQ(bloc->state(), (EquipmentGeneralState{std::nullopt, StatusEnum::success}));

    // A refusal, or an answer that is no equipment, ends in error without equipment.
    goOnline();
    server.route("GET", "/api/v2/equipement/get/9", FakeAnswer::json(QByteArray("{}"), 500));
    load(9);
    EXPECT_EQ(bloc->state(), (EquipmentGeneralState{std::nullopt, StatusEnum::error}));
    // An array is valid JSON but no equipment, so a 200 status alone does not make the load a
    // success.
    server.route("GET", "/api/v2/equipement/get/9", FakeAnswer::json(QByteArray("[1]")));
    load(9);
    EXPECT_EQ(bloc->state(), (EquipmentGeneralState{std::nullopt, StatusEnum::error}));
}

TEST_F(EquipmentGeneralBlocTest, AStatusChangeSendsItsFlagAndTakesTheAnswersName)
{
    load(7);
    routeContent("PUT", kStatus, R"({"id": 70, "equipementId": 7, "nom": "Pompe renommée"})");
    bloc->add(EquipmentGeneralUpdateEvent{7, true, 3});
    settle();
    // Compared as exact text, so the names of the fields, their types and the flag are all fixed
    // here. The `true` of the event becomes isUpdateInitialStatus.
    EXPECT_EQ(server.lastRequest().body,
              R"({"equipmentId":7,"isUpdateInitialStatus":true,"statusId":3})");
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    // The answer is general data, yet its "nom" becomes the name of the equipment, in the state
    // and in the store alike.
    EXPECT_EQ(bloc->state().equipment->name, "Pompe renommée");
    EXPECT_EQ(stored(7)->name, "Pompe renommée");

    // Any failure, offline too, is an error that keeps the equipment.
    goOffline();
    bloc->add(EquipmentGeneralUpdateEvent{7, false, 3});
    settle();
    // Unlike list edits, a status change is not kept for later when offline: it ends in error, and
    // the equipment stays on show.
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    EXPECT_EQ(bloc->state().equipment->id, 7);
}

// The tab holds a copy of the equipment taken when it opened. Writing that copy back whole after a
// status change would wipe out edits queued since.
TEST_F(EquipmentGeneralBlocTest, AStatusChangeKeepsTheEditsQueuedAfterTheTabOpened)
{
    load(7);
    goOffline();
    list->add(PutEquipmentActionEvent{*stored(7), std::make_shared<UpdateNameAction>("A")});
    settle();
    // The tab opens offline on the stored copy, queue included; an edit is queued after.
    load(7);
    // From here the tab's copy knows of "nom" alone while the store holds "nom" and "unite".
    list->add(PutEquipmentActionEvent{*stored(7), std::make_shared<UpdateUnitAction>("kg")});
    settle();
    goOnline();
    routeContent("PUT", kStatus, R"({"id": 70, "equipementId": 7})");
    bloc->add(EquipmentGeneralUpdateEvent{7, false, 3});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    QStringList queued;
    const std::optional<Equipment> now = stored(7);
    for (const Value &action : now->actions->values())
        queued.append(action["key"].toText());
    EXPECT_EQ(queued, (QStringList{"nom", "unite"}));
}

TEST_F(EquipmentGeneralBlocTest, ALateAnswerLandsOnItsOwnEquipmentOnly)
{
    load(7);
    FakeAnswer slow = FakeAnswer::json(QByteArray(
            R"({"content": {"id": 70, "equipementId": 7, "nom": "Sept", "numero": "N7"}})"));
    // Long enough for equipment 8 to be opened before the answer for 7 comes.
    slow.delayMs = 200;
    server.route("PUT", kStatus, slow);
    bloc->add(EquipmentGeneralUpdateEvent{7, false, 3});
    // The first request is the load of 7 and the second is the status change, so this returns once
    // the change is on its way.
    ASSERT_TRUE(server.waitForRequests(2));
    // Another equipment opens while the answer is on its way.
    bloc->add(EquipmentGeneralGetEvent{8});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().equipment->id, 8);
    EXPECT_EQ(bloc->state().equipment->name, "Equipment 8");
    EXPECT_EQ(stored(8)->name, "Equipment 8");
    // The answer went to the stored copy of its own equipment.
    EXPECT_EQ(stored(7)->general->number, "N7");

    // A push for another equipment leaves the held one alone and tells the list nothing.
    General pushed;
    pushed.id = 70;
    pushed.equipmentId = 7;
    pushed.number = QStringLiteral("pushed");
    QObject view;
    // The view is alive here, so if nothing changes it is because the push is for equipment 7
    // while 8 is held.
    bloc->add(EquipmentGeneralStateUpdate{pushed, &view});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_FALSE(bloc->state().equipment->general->number);
}

// The view given with a push decides whether the list is told; the detail's own state changes
// either way.
TEST_F(EquipmentGeneralBlocTest, APushReachesTheListOnlyWhileItsViewLives)
{
    list->add(EquipmentGetEvent{});
    load(7);
    General pushed;
    pushed.id = 70;
    pushed.equipmentId = 7;
    pushed.number = QStringLiteral("pushed");
    {
        // The view's scope ends after settle(), so it still lives while the push is handled and
        // passed on.
        QObject view;
        bloc->add(EquipmentGeneralStateUpdate{pushed, &view});
        settle();
    }
    EXPECT_EQ(bloc->state().equipment->general->number, "pushed");
    EXPECT_EQ(stored(7)->general->number, "pushed");

    pushed.number = QStringLiteral("gone");
    // A null view stands for one already gone. The state takes "gone", but the stored copy keeps
    // "pushed" from the time before.
    bloc->add(EquipmentGeneralStateUpdate{pushed, nullptr});
    settle();
    EXPECT_EQ(bloc->state().equipment->general->number, "gone");
    EXPECT_EQ(stored(7)->general->number, "pushed");
}

TEST_F(EquipmentGeneralBlocTest, AGrantedFollowTakesEachPushThatReadsAsGeneralData)
{
    load(7);
    server.route("GET", kGrant, FakeAnswer::json(QByteArray("{}")));
    QObject view;
    bloc->add(EquipmentGeneralFollowEvent{7, kTopic, context, &view});
    // Read without settling, to catch the time between the request and its answer: the follow
    // names equipment 7 but has no outcome yet.
    EXPECT_EQ(bloc->state().follow, (EquipmentGeneralFollow{7, std::nullopt}))
            << "asking until the server answers";
    settle();
    EXPECT_EQ(bloc->state().follow, (EquipmentGeneralFollow{7, FollowOutcome::Following}));
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    const QList<RecordedRequest> asked = server.requestsTo(kGrant);
    ASSERT_EQ(asked.size(), 1);
    // The topic contains slashes and is percent-encoded in the query, so it is decoded before the
    // comparison.
    EXPECT_TRUE(QUrl::fromPercentEncoding(asked.first().rawQuery).contains(kTopic))
            << asked.first().rawQuery.toStdString();

    // push() returns how many subscriptions it reached, here the one just opened.
    EXPECT_EQ(hub.push(kTopic, R"({"id": 70, "equipementId": 7, "numero": "N-1",
                                   "imageContent": "public/p.png"})"),
              1);
    settle();
    ASSERT_TRUE(bloc->state().equipment);
    EXPECT_EQ(bloc->state().equipment->general->number, "N-1");
    // The relative "public/p.png" of the push is joined to the base address of the context given
    // with the follow.
    EXPECT_EQ(bloc->state().equipment->general->imageUrl, "https://tarvik.example/public/p.png");
    EXPECT_EQ(stored(7)->general->number, "N-1") << "the list takes it while the view lives";

    // What is no JSON object, or no general data, is dropped; the follow goes on.
    LogCapture log;
    // One payload for each way to fail: text that does not parse, JSON that is not an object, and
    // an object without the ids general data needs.
    for (const QByteArray &bad :
         {QByteArray("{not json"), QByteArray("[1]"), QByteArray(R"({"numero": "no id"})")})
        hub.push(kTopic, bad);
    settle();
    // One message for each dropped payload, so none disappears silently.
    EXPECT_EQ(log.messages("tarvik.hub").size(), 3);
    EXPECT_EQ(bloc->state().equipment->general->number, "N-1");
    hub.push(kTopic, R"({"id": 70, "equipementId": 7, "numero": "N-2"})");
    settle();
    EXPECT_EQ(bloc->state().equipment->general->number, "N-2");
}

TEST_F(EquipmentGeneralBlocTest, ARefusedGrantFollowsNothingAndTheTabKeepsWhatItLoaded)
{
    load(7);
    QObject view;
    server.route("GET", kGrant, FakeAnswer::json(QByteArray(R"({"message": "no"})"), 403));
    EXPECT_EQ(follow(&view), (EquipmentGeneralFollow{7, FollowOutcome::Refused}));
    // Not reaching the server counts as a refusal too: without a grant no subscription is opened.
    goOffline();
    EXPECT_EQ(follow(&view), (EquipmentGeneralFollow{7, FollowOutcome::Refused}));
    EXPECT_EQ(hub.openSubscriptions(), 0);
    // The refusal shows in `follow` alone; the status and the loaded equipment are untouched.
    EXPECT_EQ(bloc->state().status, StatusEnum::success);
    EXPECT_EQ(bloc->state().equipment->id, 7);
}

TEST_F(EquipmentGeneralBlocTest, TheFollowEndsWithItsView)
{
    load(7);
    server.route("GET", kGrant, FakeAnswer::json(QByteArray("{}")));
    {
        QObject view;
        ASSERT_TRUE(follow(&view)->following());
        EXPECT_EQ(hub.openSubscriptions(), 1);
    }
    // Checked without settling: the subscription ends with the destruction of the view itself, not
    // with a later event.
    EXPECT_EQ(hub.openSubscriptions(), 0);
    EXPECT_EQ(hub.push(kTopic, R"({"id": 70, "equipementId": 7, "numero": "late"})"), 0);

    // A view gone before the grant came follows nothing.
    auto view = std::make_unique<QObject>();
    // The view is destroyed while the request for the grant is still open. The bloc therefore has
    // to notice the deletion instead of keeping a bare pointer, and reports OwnerGone although the
    // server agrees.
    bloc->add(EquipmentGeneralFollowEvent{7, kTopic, context, view.get()});
    view.reset();
    settle();
    EXPECT_EQ(bloc->state().follow, (EquipmentGeneralFollow{7, FollowOutcome::OwnerGone}));
    EXPECT_EQ(hub.openSubscriptions(), 0);
    EXPECT_FALSE(bloc->state().equipment->general->number);
}

TEST_F(EquipmentGeneralBlocTest, RemovingThePictureSendsEmptyFileAndPathFields)
{
    load(7);
    routeContent("POST", kImage, R"({"id": 70, "equipementId": 7})");
    // The two empty optionals are the picture and its drawing; both absent means removal.
    bloc->add(EquipmentGeneralUpdateImageEvent{7, std::nullopt, std::nullopt});
    settle();
    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.path, kImage);
    // The parts are the file, the equipment id and the path. The empty ones are sent rather than
    // left out.
    ASSERT_EQ(request.parts.size(), 3);
    EXPECT_EQ(request.parts[0].name, "file");
    EXPECT_EQ(request.parts[0].data, "");
    EXPECT_EQ(request.parts[1].data, "7");
    EXPECT_EQ(request.parts[2].data, "");
    EXPECT_EQ(server.requests().size(), 2); // nothing uploaded before
    EXPECT_EQ(bloc->state().status, StatusEnum::success);

    // A picture without its drawing is refused before anything is sent.
    bloc->add(EquipmentGeneralUpdateImageEvent{7, QStringLiteral("/tmp/x.png"), std::nullopt});
    settle();
    EXPECT_EQ(bloc->state().status, StatusEnum::error);
    // Still the load and the removal, so the refused picture caused no request.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(EquipmentGeneralBlocTest, TheSelectedTabSurvivesARestart)
{
    EquipmentGeneralTabRepository tabs;
    {
        EquipmentGeneralTabBloc first(tabs);
        EXPECT_EQ(first.state().selectedTab, 0);
        first.add(EquipmentGeneralTabUpdate{3});
        // The choice has to be written before the store is closed below, so the bloc is drained
        // first.
        runSync(first.idle());
        EXPECT_EQ(first.state().selectedTab, 3);
    }
    // The scope refers to the store and goes before it; the store is then closed before its folder
    // is opened again. `tabs` lives through the change and works with the new store.
    scoped.reset();
    store.reset();
    store = openTestStore(dir.path());
    scoped = std::make_unique<ScopedBoxStore>(*store);
    EquipmentGeneralTabBloc second(tabs);
    // No event was added to this second bloc, so the 3 was read from the store when it was built.
    EXPECT_EQ(second.state().selectedTab, 3);
}

// The link configuration says for each field whether the equipment keeps its own value or shows
// that of its article.
TEST(EquipmentArticleRule, TheLinkConfigurationChoosesEachValuesSide)
{
    General own;
    own.unit = QStringLiteral("kg");
    own.batchSize = QStringLiteral("1");
    own.approvalTime = QStringLiteral("2 j");
    own.imageUrl = QStringLiteral("http://s/own.png");
    // true for "unite" keeps the equipment's "kg", false for "tailleLots" takes the article's
    // "50". The approval time has no entry and follows the article, as a false one does.
    own.linkConfig = Value(ValueMap{{"unite", true}, {"tailleLots", false}});
    General article;
    article.unit = QStringLiteral("m");
    article.batchSize = QStringLiteral("50");
    article.approvalTime = QStringLiteral("10 j");
    article.imageUrl = QStringLiteral("http://s/article.png");
    const General shown = articleRuled(own, article);
    EXPECT_EQ(shown.unit, "kg");
    EXPECT_EQ(shown.batchSize, "50");
    EXPECT_EQ(shown.approvalTime, "10 j");
    EXPECT_EQ(shown.imageUrl, "http://s/article.png");
    // Without an article the equipment's own data shows.
    EXPECT_EQ(articleRuled(own, std::nullopt).batchSize, "1");
}

} // namespace
