/*
 * Checks what pointing an article row does to the row, and what it tells the user, when the server
 * accepts, refuses or cannot be reached. A row is JSON keyed by column number; the columns decide
 * whether pointing moves stock or makes a reservation, and the time is written into the marking
 * column only after the server's acceptance. The real repositories send to a fake HTTP server, so
 * the tests also read back the requests. The one-row calls come first, then the call for all rows
 * at once.
 */
#include "services/gamme/article_pointing.h"

#include "config/api_client.h"
#include "core/async.h"
#include "models/routine/routine_fixtures.h"
#include "repositories/equipment_repository.h"
#include "repositories/gamme_repository.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

const QString kStock = QStringLiteral("/api/v2/article_quantity/update");
const QString kReserve = QStringLiteral("/api/v2/article_saisie/create");

class ArticlePointingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client.setBaseUrl(server.baseUrl());
        client.setTimeouts(5000, 5000);
    }

    // Sets the conditions under which a column may be pointed: firstAppearance answers true for
    // whatever key it is asked. The fixed time, 5 March 2024 14:07, is what the tests expect in a
    // marked row as 05/03/24 14:07.
    ArticlePointing pointing(QList<GammeModeleMetrique> columns)
    {
        ArticlePointing p;
        p.columns = std::move(columns);
        p.elementId = 40;
        p.modelKey = QStringLiteral("7");
        p.firstAppearance = [](const QString &) {
            return true;
        };
        p.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
        return p;
    }

    ArticlePointResult run(ArticlePointing p, const char *row, bool point = true)
    {
        return runSync(pointArticleRow(gammes, equipment, std::move(p), jsMap(row), point));
    }

    FakeServer server;
    ApiClient client;
    // Declared after client, since members are constructed in the order of declaration and both
    // repositories are given it.
    GammeRepository gammes{client};
    EquipmentRepository equipment{client};
};

// The number is the row's key: key 1 holds the article's id and key 5 takes the time of pointing.
// The type of column 5, out_of_stock here and reservation below, selects which of the two routes
// is called.
const QList<GammeModeleMetrique> kStockColumns{column(1, "article", true),
                                               column(5, "out_of_stock", true)};
const QList<GammeModeleMetrique> kReservationColumns{
        column(1, "article", true), column(2, "quantity", true), column(3, "date", true),
        column(5, "reservation", true)};

TEST_F(ArticlePointingTest, AStockMovementMarksTheRowOnceTheServerTookIt)
{
    server.route("PUT", kStock, FakeAnswer::json(QByteArray(R"({"content": [
        {"id": 300, "equipementId": 3, "quantityInStock": 11}]})")));
    const ArticlePointResult r = run(pointing(kStockColumns), R"({"id": 11, "1": 3, "5": null})");
    ASSERT_EQ(r.outcome, ArticlePointOutcome::done);
    EXPECT_EQ(r.row->value("5"), Value("05/03/24 14:07"));
    ASSERT_EQ(r.changedArticles.size(), 1);
    EXPECT_EQ(r.changedArticles.at(0).equipmentId, 3);
    EXPECT_TRUE(r.notice.isEmpty());
    EXPECT_EQ(server.lastRequest().json()["articleIds"].toArray().size(), 1);
}

TEST_F(ArticlePointingTest, ARefusedMovementAndAnUnreachableServerSayDifferentThings)
{
    server.route("PUT", kStock, FakeAnswer::json(QByteArray(R"({"message": "stock"})"), 400));
    const ArticlePointResult refused = run(pointing(kStockColumns), R"({"id": 11, "1": 3})");
    EXPECT_EQ(refused.outcome, ArticlePointOutcome::outOfStock);
    EXPECT_EQ(refused.notice, kOutOfStockNotice.toString());
    EXPECT_FALSE(refused.row);

    // The same client now points to an address that does not answer, so no later call in this test
    // can reach the fake server.
    client.setBaseUrl(unreachableBaseUrl());
    const ArticlePointResult away = run(pointing(kStockColumns), R"({"id": 11, "1": 3})");
    EXPECT_EQ(away.outcome, ArticlePointOutcome::unreachable);
    EXPECT_EQ(away.notice, kStockUnreachableNotice.toString());
    EXPECT_FALSE(away.row);

    // Without an article column there is nothing to send. The outcome is nothing and not
    // unreachable, although the server is still away, so this is decided before a request.
    EXPECT_EQ(run(pointing({column(5, "out_of_stock", true)}), R"({"id": 11})").outcome,
              ArticlePointOutcome::nothing);
}

TEST_F(ArticlePointingTest, AReservationIsMarkedOnlyWhenTheServerTookIt)
{
    const char *row = R"({"id": 11, "1": 3, "2": 2, "3": "2024-03-10", "5": null})";
    server.route("POST", kReserve, FakeAnswer::json(QByteArray(R"({"message": "no"})"), 500));
    const ArticlePointResult refused = run(pointing(kReservationColumns), row);
    EXPECT_EQ(refused.outcome, ArticlePointOutcome::refused);
    EXPECT_FALSE(refused.row) << "neither pointed nor marked";
    EXPECT_EQ(refused.notice, kReservationRefusedNotice.toString());

    server.route("POST", kReserve, FakeAnswer::json(QByteArray(R"({"content": 1})")));
    const ArticlePointResult taken = run(pointing(kReservationColumns), row);
    ASSERT_EQ(taken.outcome, ArticlePointOutcome::done);
    EXPECT_EQ(taken.row->value("isReservation"), Value(true));
    EXPECT_EQ(taken.row->value("5"), Value("05/03/24 14:07"));
    // firstData is the date of column 3 as it stands in the row.
    EXPECT_EQ(server.lastRequest().json()["firstData"].toString(), u"2024-03-10");

    server.route("PUT", QStringLiteral("/api/v2/saisie/delete_by_link_gamme_article"),
                 FakeAnswer::json(QByteArray(R"({"content": 1})")));
    // The row comes in already marked, and taking the mark back goes through a route of its own;
    // key 5 is null again afterwards.
    const ArticlePointResult removed
            = run(pointing(kReservationColumns), R"({"id": 11, "5": "05/03/24 14:07"})", false);
    ASSERT_EQ(removed.outcome, ArticlePointOutcome::done);
    EXPECT_TRUE(removed.row->value("5").isNull());
}

} // namespace

namespace {

ArticlePointAllResult pointAll(GammeRepository &gammes, EquipmentRepository &equipment,
                               ArticlePointing p, const char *rows)
{
    return runSync(pointAllArticleRows(gammes, equipment, std::move(p), js(rows).toList()));
}

TEST_F(ArticlePointingTest, PointAllMovesTheStockOfTheRowsNotPointedAndKeepsEarlierTimes)
{
    server.route("PUT", kStock, FakeAnswer::json(QByteArray(R"({"content": [
        {"id": 300, "equipementId": 3, "quantityInStock": 9}]})")));
    // Row 12 already has a time, so only article 3 is sent and 01/03/24 09:00 stays, yet both rows
    // are returned, the untouched one included.
    const ArticlePointAllResult r = pointAll(
            gammes, equipment, pointing(kStockColumns),
            R"([{"id": 11, "1": 3, "5": null}, {"id": 12, "1": 4, "5": "01/03/24 09:00"}])");
    ASSERT_EQ(r.outcome, ArticlePointOutcome::done);
    const QJsonObject sent = server.lastRequest().json().toObject();
    EXPECT_EQ(sent["articleIds"].toArray(), QJsonArray{3}) << "only the row not pointed moves";
    EXPECT_TRUE(sent["isPoint"].toBool());
    ASSERT_TRUE(r.rows);
    ASSERT_EQ(r.rows->size(), 2) << "every stored row is stored back";
    EXPECT_EQ(r.rows->at(0)["5"], Value("05/03/24 14:07"));
    EXPECT_EQ(r.rows->at(1)["5"], Value("01/03/24 09:00"));
    EXPECT_EQ(r.changedArticles.size(), 1);

    server.route("PUT", kStock, FakeAnswer::json(QByteArray(R"({"message": "stock"})"), 400));
    const ArticlePointAllResult refused = pointAll(gammes, equipment, pointing(kStockColumns),
                                                   R"([{"id": 11, "1": 3, "5": null}])");
    EXPECT_EQ(refused.outcome, ArticlePointOutcome::outOfStock);
    EXPECT_FALSE(refused.rows) << "nothing is marked";
    EXPECT_EQ(refused.notice, kOutOfStockNotice.toString());
}

TEST_F(ArticlePointingTest, PointAllReservesEachRowAndMarksOnlyThoseTheServerTook)
{
    // The answer depends on the row id in the request: 12 is refused, others are taken. Row 13 is
    // already marked and is not sent, which leaves two requests for three rows.
    server.route("POST", kReserve, [](const RecordedRequest &request) {
        return request.json()["linkGammeArticleId"].toInt() == 12
                ? FakeAnswer::json(QByteArray(R"({"message": "no"})"), 500)
                : FakeAnswer::json(QByteArray(R"({"content": 1})"));
    });
    const ArticlePointAllResult r = pointAll(gammes, equipment, pointing(kReservationColumns), R"([
        {"id": 11, "1": 3, "2": 2, "3": "2024-03-10", "5": null},
        {"id": 12, "1": 4, "2": 1, "3": "2024-03-11", "5": null},
        {"id": 13, "1": 5, "2": 1, "3": "2024-03-12", "5": "01/03/24 09:00"}])");
    EXPECT_EQ(server.requestsTo(kReserve).size(), 2) << "a reserved row is not reserved again";
    // A partial success: the outcome is refused because of row 12, yet row 11 is in reservedRows
    // and is reserved on the server. Code that looks at the outcome alone would leave it unmarked.
    ASSERT_EQ(r.reservedRows.size(), 1);
    EXPECT_EQ(r.reservedRows.at(0).value("id"), Value(11));
    EXPECT_EQ(r.reservedRows.at(0).value("5"), Value("05/03/24 14:07"));
    EXPECT_EQ(r.reservedRows.at(0).value("isReservation"), Value(true));
    EXPECT_EQ(r.outcome, ArticlePointOutcome::refused);
    EXPECT_EQ(r.notice, kReservationRefusedNotice.toString());

    ArticlePointing later = pointing(kReservationColumns);
    later.firstAppearance = [](const QString &) {
        return false;
    };
    // The two requests from above would otherwise still be counted in the last check.
    server.clearRequests();
    EXPECT_EQ(pointAll(gammes, equipment, later, R"([{"id": 11, "5": null}])").outcome,
              ArticlePointOutcome::nothing)
            << "a column shown first by an earlier step is not pointed again";
    EXPECT_TRUE(server.requestsTo(kReserve).isEmpty());
}

} // namespace
