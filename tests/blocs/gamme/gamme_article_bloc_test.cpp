// The article holder of the routine elements over the real form engine and the fake server:
// a pointed row is stored once the stock moved, a reservation routine stores the rows the server
// reserved and says the others were not, nothing moves when the server is away, nothing is
// stored into a process left meanwhile, and the articles pointed elsewhere come through the hub
// once granted, while the element that asked lives.

#include "blocs/gamme/gamme_article_bloc.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/process_form/process_form_fixture.h"
#include "models/routine/gamme_value.h"
#include "models/routine/routine_fixtures.h"
#include "repositories/gamme_repository.h"
#include "storages/asset_boxes.h"
#include "support/api_test_helpers.h"
#include "support/fake_hub.h"
#include "support/sign_in_setup.h"

#include <QJsonArray>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// Element 30 is a stock routine (model 8), element 31 a reservation routine (model 9).
const char *kArticleRoutines = R"({"id": 800, "nomCourt": "Sortie de stock",
  "processModele": {"id": 3, "libelle": "Intervention"},
  "etapes": [{"id": 50, "nom": "Sortie", "ordre": 1, "metriques": [
    {"id": 30, "nom": "Articles", "dataType": "gamme_type_picker", "idx": 0,
     "config": {"gammeModeleId": 8, "gammePhase": "phase_1"}},
    {"id": 31, "nom": "Réservations", "dataType": "gamme_type_picker", "idx": 1,
     "config": {"gammeModeleId": 9, "gammePhase": "phase_1"}}]}],
  "rawData": {
    "30": {"8": {"manoeuvres": [{"id": 1, "1": 3, "5": null}, {"id": 2, "1": 4, "5": null}]}},
    "31": {"9": {"manoeuvres": [
      {"id": 11, "1": 3, "2": 2, "3": "2024-03-10", "5": null},
      {"id": 12, "1": 4, "2": 1, "3": "2024-03-11", "5": null}]}}}})";

const QString kStock = QStringLiteral("/api/v2/article_quantity/update");
const QString kReserve = QStringLiteral("/api/v2/article_saisie/create");
const QString kArticleGrant = QStringLiteral("/api/auth/get_mercure_token");
// One less than the 12 that SetUp stores for article 3, so a test can tell from the box whether
// the movement's answer was taken over.
const QByteArray kStockTaken = R"({"content": [
    {"id": 300, "equipementId": 3, "quantityInStock": 11}]})";

// The column numbers are the keys of the rows in rawData: in {"id": 1, "1": 3, "5": null} the
// article is 3, and column 5 stays null until the row is pointed.
const QList<GammeModeleMetrique> kStockColumns{column(1, "article", true),
                                               column(5, "out_of_stock", true)};
// The reservation rows add a quantity under key 2 and a date under key 3. Column 5 again takes the
// moment of pointing.
const QList<GammeModeleMetrique> kReservationColumns{
        column(1, "article", true), column(2, "quantity", true), column(3, "date", true),
        column(5, "reservation", true)};

// The form engine holds the rows, the equipment holder and its box hold the stock, and the article
// holder under test works on both. A test adds an event, lets the holders finish in turn, then
// compares the outcome with the rows in the engine's state and the quantity in the box.
class GammeArticleBlocTest : public ProcessFormTest, public SignInSetup
{
protected:
    // Bases are built in the order they are listed, so ProcessFormTest has to stay first:
    // SignInSetup is given its client.
    GammeArticleBlocTest() : SignInSetup(client) { }

    void SetUp() override
    {
        ProcessFormTest::SetUp();
        // Both routes must be in place before load, which fetches the process and leaves the
        // engine holding the rows that the tests point.
        server.route("GET", "/api/v3/process/get/800",
                     FakeAnswer::json(QByteArray(kArticleRoutines)));
        server.route("GET", "/api/etape/get_log/800/50", FakeAnswer::json(QByteArray("[]")));
        load(800);
        ASSERT_TRUE(state().process);
        equipmentBox = std::make_unique<EquipmentBox>(*store);
        // Article 3, as the device holds it.
        equipmentBox->put(MapKey(qint64(3)),
                          Equipment::fromJson(jsMap(R"({"id": 3,
            "name": "Joint", "type": "article", "general": {"id": 300, "equipementId": 3,
            "quantityInStock": 12}})"),
                                              equipment.readContext()));
        equipmentHolder = std::make_unique<EquipmentBloc>(equipment, *equipmentBox, clock);
        Authentication user;
        user.idUser = 12;
        user.companySecretCode = QStringLiteral("acme");
        // The signed-in company code, acme, ends up in the hub topic of the pointed articles.
        auth.emitState(auth.state().copyWith(std::nullopt, user));
        articles = make(true);
    }
    void TearDown() override
    {
        // An assertion that fails in SetUp skips the test body but not TearDown, so the holders
        // may not have been built yet.
        if (articles)
            runSync(articles->idle());
        if (equipmentHolder)
            runSync(equipmentHolder->idle());
        // The reverse of the building order: the article holder was given the equipment holder and
        // the box, and the equipment holder was given the box.
        articles.reset();
        equipmentHolder.reset();
        equipmentBox.reset();
        ProcessFormTest::TearDown();
    }

    // Without parts, both the repositories and the hub stay unset, and the holder has just the
    // engine, the equipment holder, its box and the sign-in state. The tests use this to see what
    // it reports when it can ask nobody.
    std::unique_ptr<GammeArticleBloc> make(bool withParts)
    {
        GammeArticleParts parts{*bloc, *equipmentHolder, *equipmentBox, auth};
        if (withParts) {
            parts.repositories.emplace(ArticleRepositories{gammes, equipment});
            parts.hub.emplace(PointedArticlesHub{hub, repository});
        }
        return std::make_unique<GammeArticleBloc>(std::move(parts));
    }

    ArticlePointing pointing(qint64 elementId, QList<GammeModeleMetrique> columns)
    {
        ArticlePointing p;
        p.columns = std::move(columns);
        p.elementId = elementId;
        // The model key has to match the one under the element in rawData: 8 for element 30, 9 for
        // element 31.
        p.modelKey = elementId == 30 ? QStringLiteral("8") : QStringLiteral("9");
        p.firstAppearance = [](const QString &) {
            return true;
        };
        // A fixed moment, so the pointed cell can be compared as text: 5 March 2024 at 14:07 is
        // stored as 05/03/24 14:07.
        p.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
        return p;
    }
    // The index counts from 0 and must exist in the stock routine. The row is read from the engine
    // at the time of the call, so it carries whatever earlier pointings stored. Each event takes a
    // new request number, by which its outcome can be recognised.
    GammeArticlePointEvent pointRow(qint64 row)
    {
        GammeArticlePointEvent e;
        e.request = nextGammeArticleRequest();
        e.pointing = pointing(30, kStockColumns);
        e.row = stockRows().at(row).toMap();
        e.processId = 800;
        e.firstControlId = QStringLiteral("30");
        return e;
    }
    // The waits follow the path of the work: the article holder gets the server's answer, then the
    // engine takes the row and the equipment holder the changed article. The result refers into
    // the article holder's state, so read it before another event changes it or the holder is
    // replaced.
    const GammeArticlePointOutcome &run(GammeArticlePointEvent e)
    {
        articles->add(std::move(e));
        runSync(articles->idle());
        settle();
        runSync(equipmentHolder->idle());
        return articles->state().pointing;
    }
    // Reads the engine's current state and not the event's copy, so it shows what was really
    // stored: element, then model, then its manoeuvres.
    ValueList rowsOf(qint64 elementId, const char *model) const
    {
        return gamme::routineEntry(state().rawData, elementId, QString::fromLatin1(model))
                .value("manoeuvres")
                .toList();
    }
    ValueList stockRows() const { return rowsOf(30, "8"); }
    // Read from the box, so a change shows once the equipment holder has written it. Article 3
    // must be there, which SetUp sees to.
    Value stockOfArticle3() const
    {
        return equipmentBox->get(MapKey(qint64(3)))->general->quantityInStock;
    }

    GammeRepository gammes{client};
    StateHolder<AuthenticationState> auth;
    FakeHub hub;
    std::unique_ptr<EquipmentBox> equipmentBox;
    std::unique_ptr<EquipmentBloc> equipmentHolder;
    std::unique_ptr<GammeArticleBloc> articles;
};

TEST_F(GammeArticleBlocTest, ARowIsStoredOnceTheStockMovedAndTheArticleTakesItsNewStock)
{
    server.route("PUT", kStock, FakeAnswer::json(kStockTaken));
    GammeArticlePointEvent e = pointRow(0);
    // Kept aside because the event is moved into run below.
    const quint64 request = e.request;
    std::vector<ArticlePointStatus> seen;
    QObject::connect(articles.get(), &StateHolderBase::changed,
                     [&] { seen.push_back(articles->state().pointing.status); });

    const GammeArticlePointOutcome &outcome = run(std::move(e));
    // The pending state is published before the server's answer is known; the final status comes
    // in a later change.
    EXPECT_EQ(seen.front(), ArticlePointStatus::pending);
    EXPECT_EQ(outcome.request, request);
    EXPECT_EQ(outcome.elementId, 30);
    EXPECT_EQ(outcome.status, ArticlePointStatus::done);
    EXPECT_TRUE(outcome.stored);
    EXPECT_TRUE(outcome.notice.isEmpty());
    // The article id sent is the row's value in column 1, not the id of the row, which is 1.
    EXPECT_EQ(server.lastRequest().json()["articleIds"].toArray(), QJsonArray{3});
    EXPECT_EQ(stockRows().at(0)["5"], Value("05/03/24 14:07"));
    // The second row of the same routine stays as it was.
    EXPECT_TRUE(stockRows().at(1)["5"].isNull());
    EXPECT_EQ(stockOfArticle3(), Value(11)) << "the equipment holder took the changed article";
}

TEST_F(GammeArticleBlocTest, AFailedMovementStoresNothingAndGivesItsNotice)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> answer; // none: the server is not reachable
        ArticlePointStatus status;
        QStringView notice;
    };
    const Case cases[] = {
            {"out of stock", FakeAnswer::json(QByteArray(R"({"message": "stock"})"), 400),
             ArticlePointStatus::outOfStock, kOutOfStockNotice},
            {"socket error", std::nullopt, ArticlePointStatus::unreachable,
             kStockUnreachableNotice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The unreachable address stays set on the client, so the socket error has to be the last
        // case.
        if (c.answer)
            server.route("PUT", kStock, *c.answer);
        else
            client.setBaseUrl(unreachableBaseUrl());
        // Counts what the engine has published so far. An unchanged count after the run shows that
        // no row was handed to it, not even one with the same content.
        const qsizetype before = published.size();
        const GammeArticlePointOutcome &outcome = run(pointRow(0));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.notice, c.notice.toString());
        EXPECT_FALSE(outcome.stored);
        EXPECT_FALSE(outcome.row);
        EXPECT_EQ(published.size(), before) << "the engine heard nothing";
        EXPECT_TRUE(stockRows().at(0)["5"].isNull());
        EXPECT_EQ(stockOfArticle3(), Value(12));
    }
}

TEST_F(GammeArticleBlocTest, AProcessLeftWhileTheServerAnsweredGetsNothingStored)
{
    // The user leaves the process while the server moves the stock.
    server.route("PUT", kStock, [this](const RecordedRequest &) {
        // This runs while the request is being answered, so the process is already gone from the
        // engine when the article holder gets its reply.
        ProcessFormulaState left = state();
        left.process.reset();
        bloc->emitState(left);
        return FakeAnswer::json(kStockTaken);
    });
    const qsizetype before = published.size();
    // The movement itself succeeded, so the status is done; stored tells apart that no row was
    // written.
    const GammeArticlePointOutcome &outcome = run(pointRow(0));
    EXPECT_EQ(outcome.status, ArticlePointStatus::done);
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(published.size(), before + 1) << "only the leaving was published";
    EXPECT_EQ(stockOfArticle3(), Value(11)) << "the stock did move: the article shows it";
}

TEST_F(GammeArticleBlocTest, AReservationRoutineStoresTheRowsReservedAndSaysTheOthersWereNot)
{
    // linkGammeArticleId is the id of the row, so row 11 is accepted and row 12 refused. One
    // refusal among the rows shows that each is judged by its own answer.
    server.route("POST", kReserve, [](const RecordedRequest &request) {
        return request.json()["linkGammeArticleId"].toInt() == 12
                ? FakeAnswer::json(QByteArray(R"({"message": "no"})"), 500)
                : FakeAnswer::json(QByteArray(R"({"content": 1})"));
    });
    GammeArticlePointAllEvent e;
    e.request = nextGammeArticleRequest();
    e.pointing = pointing(31, kReservationColumns);
    // The event takes the rows as they stand in the engine, both still unpointed.
    e.rows = rowsOf(31, "9");
    e.processId = 800;
    e.firstControlId = QStringLiteral("31");
    articles->add(std::move(e));
    runSync(articles->idle());
    settle();

    const GammeArticlePointOutcome &outcome = articles->state().pointing;
    EXPECT_TRUE(outcome.all);
    // One refused row is enough to make the whole outcome refused, with its notice, though stored
    // is true because the other row was written.
    EXPECT_EQ(outcome.status, ArticlePointStatus::refused);
    EXPECT_EQ(outcome.notice, kReservationRefusedNotice.toString());
    EXPECT_TRUE(outcome.stored);
    ASSERT_EQ(outcome.reservedRows.size(), 1);
    const ValueList rows = rowsOf(31, "9");
    EXPECT_EQ(rows.at(0)["5"], Value("05/03/24 14:07"));
    // A reserved row gets this mark along with the date in column 5.
    EXPECT_EQ(rows.at(0)["isReservation"], Value(true));
    EXPECT_TRUE(rows.at(1)["5"].isNull()) << "the refused row stays unpointed";
}

TEST_F(GammeArticleBlocTest, WithoutRepositoriesNothingIsAskedNorPointed)
{
    // Replaces the holder SetUp made with one that has neither repositories nor hub. The status
    // must say so, and no stock request may go out.
    articles = make(false);
    const GammeArticlePointOutcome &outcome = run(pointRow(0));
    EXPECT_EQ(outcome.status, ArticlePointStatus::withoutRepositories);
    EXPECT_TRUE(server.requestsTo(kStock).isEmpty());
    EXPECT_TRUE(stockRows().at(0)["5"].isNull());
}

// Made of the company code of the signed-in user and the id of the element that follows, here acme
// and 30.
const QString kPointedTopic = QStringLiteral("/article_workflow_pointed_gamme/acme/30");

TEST_F(GammeArticleBlocTest,
       AGrantedFollowHandsThePushedArticlesToTheEquipmentHolderWhileItsOwnerLives)
{
    // An empty object is enough as a grant: the follow starts on the successful answer without
    // needing a field from it.
    server.route("GET", kArticleGrant, FakeAnswer::json(QByteArray("{}")));
    auto owner = std::make_unique<QObject>();
    // The owner is passed as a QPointer, which turns null when the object is destroyed, so the
    // event does not keep it alive.
    articles->add(GammeFollowPointedArticlesEvent{nextGammeArticleRequest(), 30,
                                                  QPointer<const QObject>(owner.get())});
    runSync(articles->idle());
    const PointedArticlesFollow &follow = articles->state().follow;
    EXPECT_EQ(follow.status, PointedArticlesStatus::following);
    EXPECT_EQ(follow.topic, kPointedTopic);
    ASSERT_EQ(server.requestsTo(kArticleGrant).size(), 1);
    EXPECT_EQ(articles->follows(), 1);

    // A record that is no object, and one of an item the device does not hold, change nothing.
    hub.push(kPointedTopic, "[1, 2]");
    hub.push(kPointedTopic, R"({"id": 900, "equipementId": 77, "quantityInStock": 1})");
    hub.push(kPointedTopic, R"({"id": 300, "equipementId": 3, "quantityInStock": 7})");
    runSync(equipmentHolder->idle());
    // Of the three pushes just the last counts: the first is an array, the second names item 77,
    // which is not in the box.
    EXPECT_EQ(articles->state().pushedArticles, 1);
    EXPECT_EQ(stockOfArticle3(), Value(7));

    // Destroying the owner ends the follow at once: no event is added and nothing is waited for
    // before the next check. The later push then finds no subscriber.
    owner.reset();
    EXPECT_EQ(articles->follows(), 0);
    EXPECT_EQ(hub.push(kPointedTopic, R"({"id": 300, "equipementId": 3})"), 0);
}

TEST_F(GammeArticleBlocTest, AFollowThatCannotStartSaysWhy)
{
    struct Case
    {
        const char *name;
        std::optional<FakeAnswer> grant; // none: the server is not reachable
        bool withHub;
        bool ownerGone;
        PointedArticlesStatus status;
        bool unreachable;
    };
    // A refusal by the server and a failed connection share the status refused; the unreachable
    // flag tells them apart.
    const Case cases[] = {
            {"refused", FakeAnswer::json(QByteArray(R"({"message": "no"})"), 403), true, false,
             PointedArticlesStatus::refused, false},
            {"socket error", std::nullopt, true, false, PointedArticlesStatus::refused, true},
            {"owner gone", FakeAnswer::json(QByteArray("{}")), true, true,
             PointedArticlesStatus::ownerGone, false},
            {"without hub", std::nullopt, false, false, PointedArticlesStatus::withoutHub, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder for each case, so the follow state checked below cannot come from the case
        // before. Passing false leaves out the repositories as well as the hub, and the status
        // expected is still withoutHub.
        articles = make(c.withHub);
        if (c.grant)
            server.route("GET", kArticleGrant, *c.grant);
        else
            client.setBaseUrl(unreachableBaseUrl());
        auto owner = std::make_unique<QObject>();
        QPointer<const QObject> watched(owner.get());
        // The owner dies before the event is added, so the pointer the holder receives is already
        // null.
        if (c.ownerGone)
            owner.reset();
        articles->add(GammeFollowPointedArticlesEvent{nextGammeArticleRequest(), 30, watched});
        runSync(articles->idle());
        EXPECT_EQ(articles->state().follow.status, c.status);
        EXPECT_EQ(articles->state().follow.unreachable, c.unreachable);
        // However the start failed, no follow may be counted and no subscription may stay open on
        // the hub.
        EXPECT_EQ(articles->follows(), 0);
        EXPECT_EQ(hub.openSubscriptions(), 0);
    }
}

} // namespace
