/*
 * Checks the rules for pointing the rows of a routine: who may point, what a tap on one row leads
 * to, pointing all rows at once, and the reservation and stock rows of article routines. The
 * deciding functions only return an action or a check result; separate functions build the new
 * times, marks and request bodies. Times and signers are maps keyed by row id, and a row without
 * an entry counts as not pointed. phase2Request() gives a common starting point that each test
 * changes to reach one rule.
 */
#include "models/routine/gamme_pointing.h"

#include "models/routine/routine_fixtures.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::gamme;
using namespace tarvik::testing;

namespace {

Authentication user(qint64 id, bool owner = false)
{
    Authentication a;
    a.idUser = id;
    a.fullName = QStringLiteral("Benali Karim");
    a.isOwner = owner;
    return a;
}

// Null conditions and an empty list both mean that anyone signed in may point. The empty record is
// a present value but still counts as nobody. An owner passes even when the conditions name only
// user 4.
TEST(RoutinePointPermission, NobodySignedInMayPointNothing)
{
    const Value onlyUser4 = js(R"([{"type": {"name": "Utilisateur"}, "values": [{"id": 4}]}])");
    struct Case
    {
        const char *name;
        Value conditions;
        std::optional<Authentication> who;
        bool allowed;
    } cases[] = {
            {"nobody, no conditions", Value(), std::nullopt, false},
            {"nobody, empty list", Value(ValueList()), std::nullopt, false},
            {"the empty record", Value(), Authentication::empty(), false},
            {"anyone, no conditions", Value(), user(9), true},
            {"anyone, empty list", Value(ValueList()), user(9), true},
            {"the named user", onlyUser4, user(4), true},
            {"another user", onlyUser4, user(9), false},
            {"an owner", onlyUser4, user(9, true), true},
            {"everybody", js(R"([{"type": {"name": "Tous"}, "values": []}])"), user(9), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkPointPermission(c.conditions, c.who), c.allowed) << c.name;
}

TEST(RoutinePointMessage, NamesTheMissingRows)
{
    // Stands in for the translation and changes only the word "et". The "and" in the results shows
    // that the joining word goes through it; commas separate all but the last two numbers.
    const auto french = [](const QString &t) {
        return t == u"et" ? QStringLiteral("and") : t;
    };
    EXPECT_EQ(buildPointArretMessage({}, french), QString());
    EXPECT_EQ(buildPointArretMessage({2}, french), u"Manque opération 2");
    EXPECT_EQ(buildPointArretMessage({1, 3}, french), u"Manque opération 1 and 3");
    EXPECT_EQ(buildPointArretMessage({1, 3, 4}, french), u"Manque opération 1, 3 and 4");
}

// Rows 1 to 4; row 2 is not pointed, row 4 is a stop point.
PointRequest phase2Request(const char *tapped)
{
    PointRequest r;
    r.rows = js(R"([{"id": 1}, {"id": 2, "c": "x"}, {"id": 3}, {"id": 4, "pointArret": true}])")
                     .toList();
    // Picks the tapped row by its id. An id that is not in the list would leave the row at its
    // default value.
    for (const Value &row : r.rows) {
        if (row["id"].textForm() == QLatin1StringView(tapped))
            r.row = row;
    }
    // Rows 2 and 4 have no time, so row 4 is the free row to tap and row 2 the gap in front of it.
    r.times = js(R"({"1": "01/01/24 08:00", "3": "01/01/24 08:10"})").toMap();
    r.phase = 2;
    r.user = user(4);
    return r;
}

// The unchanged request ends in refuseStopPoint, so a case that gives another action shows that
// its check comes earlier. Read only, loading and open earlier steps end silently, and missing
// rights are refused before the stop point is looked at.
TEST(RoutineRowPointing, DecisionsInOrder)
{
    struct Case
    {
        const char *name;
        // Cases for later rules switch the stop points off first, or the refusal for row 2 would
        // hide them. In the ordered case row 3, just above row 4, is pointed; the open row 2
        // further up is what blocks.
        std::function<void(PointRequest &)> change;
        PointAction action;
    } cases[] = {
            {"a free row", [](PointRequest &) {}, PointAction::refuseStopPoint},
            {"read only", [](PointRequest &r) { r.readOnly = true; }, PointAction::none},
            {"engine loading", [](PointRequest &r) { r.loading = true; }, PointAction::none},
            {"earlier steps open", [](PointRequest &r) { r.previousStepsValid = false; },
             PointAction::none},
            {"nobody signed in", [](PointRequest &r) { r.user.reset(); },
             PointAction::refuseRights},
            {"no stop points", [](PointRequest &r) { r.stopPoints = false; },
             PointAction::confirmPoint},
            {"ordered", [](PointRequest &r) { r.stopPoints = false, r.pointerOrdre = true; },
             PointAction::none},
            {"article routine", [](PointRequest &r) { r.stopPoints = false, r.isArticle = true; },
             PointAction::article},
            {"phase 1", [](PointRequest &r) { r.stopPoints = false, r.phase = 1; },
             PointAction::none},
            {"mandatory cell empty",
             [](PointRequest &r) {
                 // Row 4 has no cell "7", so the mandatory column is empty and the tap is refused
                 // with its own action.
                 r.stopPoints = false;
                 r.columns = {column(7, "short_text", false, true)};
             },
             PointAction::refuseMissingCell},
    };
    for (const Case &c : cases) {
        // A fresh request for every case, so the change made by one does not reach the next.
        PointRequest r = phase2Request("4");
        c.change(r);
        EXPECT_EQ(decidePointing(r).action, c.action) << c.name;
    }
}

TEST(RoutineRowPointing, StopPointAndOrderLookAtEveryRowWhateverTheSearchShows)
{
    // A search showing only row 4 does not hide that row 2 is missing: the table passes every
    // row, and the message numbers them in the routine.
    const PointDecision stop = decidePointing(phase2Request("4"));
    EXPECT_EQ(stop, (PointDecision{PointAction::refuseStopPoint, {2}}));

    PointRequest ordered = phase2Request("3");
    // Frees row 3, which would otherwise be treated as already pointed. Row 2 is still open above
    // it, so the order blocks the tap.
    ordered.times.remove("3");
    ordered.pointerOrdre = true;
    EXPECT_EQ(decidePointing(ordered).action, PointAction::none);

    // Un-pointed for modification, with "ligneDepointable": pointed again out of order.
    ordered.row.map().insert("isUnpointed", true);
    ordered.ligneDepointable = true;
    EXPECT_EQ(decidePointing(ordered).action, PointAction::confirmPoint);

    // A stop point as first row never blocks.
    PointRequest first = phase2Request("1");
    // With all times cleared each row is open, yet nothing comes before row 1, so there is no row
    // to report as missing.
    first.row.map().insert("pointArret", true);
    first.times.clear();
    EXPECT_EQ(decidePointing(first).action, PointAction::confirmPoint);
}

// A pointed row does nothing when tapped unless ligneDepointable allows it to be un-pointed. Phase
// 3 overrides that permission.
TEST(RoutineRowPointing, PointedRowsAndPhase3)
{
    PointRequest pointed = phase2Request("3");
    EXPECT_EQ(decidePointing(pointed).action, PointAction::none);
    pointed.ligneDepointable = true;
    EXPECT_EQ(decidePointing(pointed).action, PointAction::confirmUnpoint);
    pointed.phase = 3;
    pointed.phase2 = pointed.times;
    EXPECT_EQ(decidePointing(pointed).action, PointAction::none)
            << "a row pointed in phase 3 is never un-pointed";

    PointRequest notInPhase2 = phase2Request("2");
    notInPhase2.phase = 3;
    notInPhase2.phase2 = notInPhase2.times;
    // Without a user the tap would normally be refused for missing rights. Getting none shows that
    // the phase 2 check comes before the rights.
    notInPhase2.user.reset();
    EXPECT_EQ(decidePointing(notInPhase2).action, PointAction::none)
            << "not pointed in phase 2: not pointable, silently";
}

TEST(RoutineRowPointing, EmptyListCountsAsMissingForOneRowOnly)
{
    const QList<GammeModeleMetrique> columns{column(7, "select_field", false, true)};
    const Value row = js(R"({"id": 1, "7": []})");
    EXPECT_FALSE(isRequiredMetricFilled(columns, row));
    // With the last argument false an empty list counts as filled; by default it counts as
    // missing.
    EXPECT_TRUE(isRequiredMetricFilled(columns, row, false));
    // An empty time counts as no time, so a key in the map is not enough to make a row pointed.
    EXPECT_TRUE(isUnpointed(js(R"({"1": ""})").toMap(), row));
    EXPECT_FALSE(isUnpointed(js(R"({"1": "t"})").toMap(), row));
}

// The check gives nothing when no row is left to point, a refusal when a mandatory cell is empty,
// and otherwise a confirmation. When phase 2 times are given, only the rows they contain count:
// row 2 is open but absent from phase 2, so nothing remains.
TEST(RoutinePointAll, ChecksBeforeTheConfirmation)
{
    const ValueList rows = js(R"([{"id": 1, "7": "a"}, {"id": 2, "7": "b"}])").toList();
    const QList<GammeModeleMetrique> columns{column(7, "short_text", false, true)};
    EXPECT_EQ(checkPointAll(columns, rows, js(R"({"1": "t", "2": "t"})").toMap(), {}),
              PointAllCheck::nothing);
    EXPECT_EQ(checkPointAll(columns, rows, {}, {}), PointAllCheck::confirm);
    EXPECT_EQ(
            checkPointAll(columns, rows, js(R"({"1": "t"})").toMap(), js(R"({"1": "t"})").toMap()),
            PointAllCheck::nothing)
            << "every row pointed in phase 2 is pointed";
    EXPECT_EQ(checkPointAll(columns, js(R"([{"id": 1, "7": ""}])").toList(), {}, {}),
              PointAllCheck::refuseMissingCell);

    const QList<GammeModeleMetrique> reservation{
            column(1, "article", true), column(2, "quantity", true), column(3, "date", true),
            column(4, "reservation", true)};
    // A reservation row without its date is passed over and not refused, so there is nothing to
    // point. With the date filled in, the same row asks for confirmation.
    EXPECT_EQ(checkPointAll(reservation, js(R"([{"id": 1, "2": 3, "3": null}])").toList(), {}, {}),
              PointAllCheck::nothing);
    EXPECT_EQ(checkPointAll(reservation, js(R"([{"id": 1, "2": 3, "3": "2024-03-10"}])").toList(),
                            {}, {}),
              PointAllCheck::confirm);
}

TEST(RoutinePointAll, KeepsEarlierTimesAndStopsOnAnOrderBreak)
{
    PointAllRequest r;
    r.rows = js(R"([{"id": 1}, {"id": 2}, {"id": 3}])").toList();
    r.times = js(R"({"1": "old"})").toMap();
    r.signers = js(R"({"1": 4})").toMap();
    r.time = QStringLiteral("new");
    r.userId = 9;
    const std::optional<PointingMaps> maps = pointAll(r);
    ASSERT_TRUE(maps);
    // Row 1 keeps its time and its signer 4; only the open rows 2 and 3 get the new time and user
    // 9.
    EXPECT_EQ(maps->times, js(R"({"1": "old", "2": "new", "3": "new"})").toMap());
    EXPECT_EQ(maps->signers, js(R"({"1": 4, "2": 9, "3": 9})").toMap());

    // Phase 3, ordered, rows 1 to 3 of 5 pointed in phase 2: walked from row 5, row 3 follows
    // row 4, which phase 2 did not point.
    PointAllRequest phase3;
    phase3.rows = js(R"([{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}])").toList();
    phase3.phase2 = js(R"({"1": "a", "2": "b", "3": "c"})").toMap();
    phase3.phase = 3;
    phase3.pointerOrdre = true;
    // An order break gives no maps at all, not the part reached before it. Without the order, rows
    // 4 and 5 are skipped and the other three are pointed.
    EXPECT_FALSE(pointAll(phase3));
    phase3.pointerOrdre = false;
    const std::optional<PointingMaps> unordered = pointAll(phase3);
    ASSERT_TRUE(unordered);
    EXPECT_EQ(unordered->times.size(), 3);
}

// Steps 1 to 3: step 1 shows columns 5 and 6, step 2 column 6, step 3 column 7.
QMap<qint64, QList<Metric>> articleSteps()
{
    // Each step gets the same element and differs only in the columns it selects.
    auto element = [](QList<qint64> selection) {
        Metric m = routineElement(1, 7);
        m.config->metriqueSelection = std::move(selection);
        return QList<Metric>{m};
    };
    return {{1, element({5, 6})}, {2, element({6})}, {3, element({7})}};
}

// A column counts as first when exactly one step up to the phase shows it. In phase 2, column 6 is
// shown by steps 1 and 2 and fails, column 7 is not shown yet and fails, and column 5 passes
// although only step 1 shows it. In phase 1, column 6 passes because step 2 is not counted.
TEST(RoutineArticles, FirstAppearanceCountsTheStepsUpToThePhase)
{
    const QMap<qint64, QList<Metric>> steps = articleSteps();
    struct Case
    {
        qint64 phase;
        const char *column;
        bool first;
    } cases[] = {{2, "5", true}, {2, "6", false}, {2, "7", false},
                 {3, "7", true}, {1, "6", true},  {2, "8", false}};
    for (const Case &c : cases)
        EXPECT_EQ(isFirstAppearance(steps, QStringLiteral("7"), c.phase,
                                    QString::fromLatin1(c.column)),
                  c.first)
                << c.phase << c.column;
    EXPECT_FALSE(isFirstAppearance({}, QStringLiteral("7"), 2, QStringLiteral("5")));
}

// A reservation needs a quantity other than zero, as a number or as text, and both dates. Once its
// reservation cell is filled, the row gives no action unless the third argument allows
// un-pointing.
TEST(RoutineArticles, ReservationRowsNeedAQuantityAndTheirDates)
{
    const QList<GammeModeleMetrique> columns{
            column(1, "article", true), column(2, "quantity", true), column(3, "date", true),
            column(4, "date", true), column(5, "reservation", true)};
    // Makes every column count as first shown, so only the quantity, the dates and the reservation
    // cell decide.
    const FirstAppearance always = [](const QString &) {
        return true;
    };
    struct Case
    {
        const char *row;
        ArticleAction action;
    } cases[] = {
            {R"({"id": 1, "1": 3, "2": "3", "3": "2024-03-10", "4": "2024-03-20", "5": null})",
             ArticleAction::confirmPoint},
            {R"({"id": 1, "1": 3, "2": 3, "3": "2024-03-10", "4": "2024-03-20", "5": null})",
             ArticleAction::confirmPoint},
            {R"({"id": 1, "1": 3, "2": "0", "3": "2024-03-10", "4": "2024-03-20", "5": null})",
             ArticleAction::none},
            {R"({"id": 1, "1": 3, "2": 0, "3": "2024-03-10", "4": "2024-03-20", "5": null})",
             ArticleAction::none},
            {R"({"id": 1, "1": 3, "2": 3, "3": "2024-03-10", "4": null, "5": null})",
             ArticleAction::none},
            {R"({"id": 1, "1": 3, "2": 3, "3": "a", "4": "b", "5": "01/01/24 08:00"})",
             ArticleAction::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decideArticlePoint(columns, js(c.row), false, always), c.action) << c.row;
    EXPECT_EQ(decideArticlePoint(columns, js(cases[5].row), true, always),
              ArticleAction::confirmUnpoint);

    const Value row = js(cases[0].row);
    EXPECT_FALSE(row.contains("isReservation")) << "deciding marks nothing";
    EXPECT_EQ(withReservationMark(row).value("isReservation"), Value(true));

    // The time is passed in, which keeps the expected body fixed. The two date columns become
    // firstData and secondData in column order, the quantity stays the text "3", and
    // linkGammeArticleId is the row's own id.
    const ValueMap body = reservationBody(columns, row, QDateTime(QDate(2024, 3, 1), QTime(9, 5)));
    EXPECT_EQ(Value(body), js(R"({"articleId": 3, "quantity": "3", "linkGammeArticleId": 1,
                                  "date": "2024-03-01 09:05:00.000", "firstData": "2024-03-10",
                                  "secondData": "2024-03-20"})"));
}

TEST(RoutineArticles, StockMovementOfOneRowAndItsPointCells)
{
    const QList<GammeModeleMetrique> columns{column(1, "article", true),
                                             column(5, "out_of_stock", true),
                                             column(6, "entry_in_stock", true)};
    const Value row = js(R"({"id": 11, "1": 3, "5": null, "6": null})");
    const std::optional<ValueMap> body
            = stockMovementBody(40, QStringLiteral("7"), {row}, columns, true);
    // The checks below dereference the body, so the test must stop if there is none. Without an
    // article column no body is built, as the last call to it shows.
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value("rows").toList().size(), 1);
    EXPECT_EQ(body->value("articleIds"), js("[3]"));
    EXPECT_EQ(body->value("isPoint"), Value(true));
    EXPECT_FALSE(
            stockMovementBody(40, QStringLiteral("7"), {row}, {column(5, "out_of_stock")}, true));

    const FirstAppearance only5 = [](const QString &id) {
        return id == u"5";
    };
    // Only the stock cells that the predicate accepts are written: column 5 gets the value and
    // column 6 stays null. Passing a null value clears the same cell again, which undoes the
    // pointing.
    const ValueMap pointed = withPointCells(row, columns, only5, Value("t"));
    EXPECT_EQ(pointed.value("5"), Value("t"));
    EXPECT_TRUE(pointed.value("6").isNull()) << "shown first in another step";
    EXPECT_TRUE(withPointCells(Value(pointed), columns, only5, Value()).value("5").isNull());
    // A row with an empty column 5 and one with that cell filled are both kept for the movement.
    EXPECT_EQ(rowsToMove({row, Value(pointed)}, columns).size(), 2);
}

} // namespace
