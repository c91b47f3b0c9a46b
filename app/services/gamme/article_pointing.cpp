/*
 * Sends the reservation or the stock movement of article rows and builds the marked rows only
 * after the request went through. The columns choose the path: a reservation sends one request per
 * row through GammeRepository, while a stock movement goes through EquipmentRepository, with a
 * single request even for all rows. Rows and changed articles are handed back for the caller to
 * store. An ApiError becomes an outcome, usually with a notice; other exceptions pass through to
 * the caller.
 */
#include "services/gamme/article_pointing.h"

#include "config/api_client.h"
#include "core/log.h"
#include "models/routine/gamme_value.h"
#include "repositories/equipment_repository.h"
#include "repositories/gamme_repository.h"

namespace tarvik {

namespace {

ArticlePointResult failed(ArticlePointOutcome outcome, QStringView notice)
{
    ArticlePointResult r;
    r.outcome = outcome;
    r.notice = notice.toString();
    return r;
}

ArticlePointResult doneWith(ValueMap row)
{
    ArticlePointResult r;
    r.outcome = ArticlePointOutcome::done;
    r.row = std::move(row);
    return r;
}

// The pointing and the row are taken by value so that the coroutine owns them across its awaits;
// the repository is only referenced.
QCoro::Task<ArticlePointResult> reserve(GammeRepository &gammes, ArticlePointing p, ValueMap row,
                                        bool point)
{
    const std::optional<GammeMetric> cell
            = gamme::firstColumn(p.columns, QStringLiteral("reservation"));
    const MapKey key(QString::number(cell ? cell->id : 0));
    try {
        if (point) {
            ValueMap body = gamme::reservationBody(p.columns, Value(row), p.now);
            co_await gammes.createArticleReservation(std::move(body));
        } else {
            // Un-pointing sends only the row's id, whereas pointing sends a body built from the
            // columns, the row and the time.
            co_await gammes.deleteSaisieByReferId(row.value("id").toInt());
        }
    } catch (const ApiError &e) {
        qCWarning(lcData) << "An article reservation was not changed:" << e.what();
        // A removal that failed leaves the row reserved, without a notice.
        if (!point)
            co_return failed(ArticlePointOutcome::refused, {});
        // Both cases show the same notice; only the outcome tells an unreachable server from a
        // refusal.
        co_return failed(e.isSocketError() ? ArticlePointOutcome::unreachable
                                           : ArticlePointOutcome::refused,
                         kReservationRefusedNotice);
    }
    if (point)
        row = gamme::withReservationMark(Value(row));
    // Un-pointing writes a null instead of dropping the key. reserveAll reads a null cell as not
    // reserved, so the row can be reserved again.
    row.insert(key, point ? Value(p.now.toString(QStringLiteral("dd/MM/yy HH:mm"))) : Value());
    co_return doneWith(std::move(row));
}

QCoro::Task<ArticlePointResult> moveStock(EquipmentRepository &equipment, ArticlePointing p,
                                          ValueMap row, bool point)
{
    // The single row is wrapped in a list because moveAllStock uses the same body builder for many
    // rows.
    std::optional<ValueMap> body
            = gamme::stockMovementBody(p.elementId, p.modelKey, {Value(row)}, p.columns, point);
    if (!body)
        co_return ArticlePointResult{};
    std::optional<QList<General>> changed;
    try {
        changed = co_await equipment.updateArticleQuantity(std::move(*body));
    } catch (const ApiError &e) {
        qCWarning(lcData) << "A stock movement was not made:" << e.what();
        // Any ApiError other than a socket error is reported as out of stock, whatever its cause.
        if (e.isSocketError())
            co_return failed(ArticlePointOutcome::unreachable, kStockUnreachableNotice);
        co_return failed(ArticlePointOutcome::outOfStock, kOutOfStockNotice);
    }
    // A call that succeeds without giving a list counts as a refusal too, so the row stays
    // unmarked.
    if (!changed)
        co_return failed(ArticlePointOutcome::outOfStock, kOutOfStockNotice);
    const Value time = point ? Value(p.now.toString(QStringLiteral("dd/MM/yy HH:mm"))) : Value();
    ArticlePointResult r
            = doneWith(gamme::withPointCells(Value(row), p.columns, p.firstAppearance, time));
    r.changedArticles = std::move(*changed);
    co_return r;
}

QCoro::Task<ArticlePointAllResult> moveAllStock(EquipmentRepository &equipment, ArticlePointing p,
                                                ValueList rows)
{
    ArticlePointAllResult r;
    // Only the rows still to move enter the request; with none left, the outcome stays "nothing"
    // and no request is sent.
    const ValueList moved = gamme::rowsToMove(rows, p.columns);
    if (moved.isEmpty())
        co_return r;
    std::optional<ValueMap> body
            = gamme::stockMovementBody(p.elementId, p.modelKey, moved, p.columns, true);
    if (!body)
        co_return r;
    std::optional<QList<General>> changed;
    try {
        changed = co_await equipment.updateArticleQuantity(std::move(*body));
    } catch (const ApiError &e) {
        qCWarning(lcData) << "The stock of a routine was not moved:" << e.what();
        r.outcome = e.isSocketError() ? ArticlePointOutcome::unreachable
                                      : ArticlePointOutcome::outOfStock;
        r.notice = (e.isSocketError() ? kStockUnreachableNotice : kOutOfStockNotice).toString();
        co_return r;
    }
    if (!changed) {
        r.outcome = ArticlePointOutcome::outOfStock;
        r.notice = kOutOfStockNotice.toString();
        co_return r;
    }
    const Value time(p.now.toString(QStringLiteral("dd/MM/yy HH:mm")));
    ValueList stored;
    // Walks all rows, not just the moved ones: the result replaces the routine's stored data at
    // once, and a row left out here would be missing from it.
    for (const Value &row : rows)
        stored.append(Value(gamme::withPointCells(row, p.columns, p.firstAppearance, time)));
    r.outcome = ArticlePointOutcome::done;
    r.rows = std::move(stored);
    r.changedArticles = std::move(*changed);
    co_return r;
}

QCoro::Task<ArticlePointAllResult> reserveAll(GammeRepository &gammes, ArticlePointing p,
                                              ValueList rows)
{
    ArticlePointAllResult r;
    const std::optional<GammeMetric> cell
            = gamme::firstColumn(p.columns, QStringLiteral("reservation"));
    // Without a reservation column, or when firstAppearance says no for its id, the outcome stays
    // "nothing" and no request is sent.
    if (!cell || !p.firstAppearance(QString::number(cell->id)))
        co_return r;
    const MapKey key(QString::number(cell->id));
    bool refused = false;
    bool unreachable = false;
    for (const Value &row : rows) {
        // Any value in the cell counts as reserved. Once the caller has stored the reserved rows,
        // another run only tries those that failed.
        if (!row[key].isNull())
            continue;
        // Rows go one after another, and a failure does not stop the loop. The pointing is copied
        // for each row because reserve takes it by value and the next row needs it again.
        const ArticlePointResult one = co_await reserve(gammes, p, row.toMap(), true);
        if (one.outcome == ArticlePointOutcome::done && one.row) {
            r.reservedRows.append(*one.row);
            continue;
        }
        refused = true;
        unreachable = unreachable || one.outcome == ArticlePointOutcome::unreachable;
    }
    // One failed row decides the outcome, and one unreachable answer among the failures makes it
    // unreachable. With five rows, three taken and two refused, the outcome is refused while
    // reservedRows still holds three, so the caller must store those whatever the outcome.
    if (refused) {
        r.outcome = unreachable ? ArticlePointOutcome::unreachable : ArticlePointOutcome::refused;
        r.notice = kReservationRefusedNotice.toString();
    } else if (!r.reservedRows.isEmpty()) {
        r.outcome = ArticlePointOutcome::done;
    }
    co_return r;
}

} // namespace

QCoro::Task<ArticlePointAllResult> pointAllArticleRows(GammeRepository &gammes,
                                                       EquipmentRepository &equipment,
                                                       ArticlePointing pointing, ValueList rows)
{
    // Checked before either path, so columns without any article point send no request, even for a
    // reservation routine.
    if (gamme::articleColPoints(pointing.columns).isEmpty())
        co_return ArticlePointAllResult{};
    if (gamme::isReservation(pointing.columns))
        co_return co_await reserveAll(gammes, std::move(pointing), std::move(rows));
    co_return co_await moveAllStock(equipment, std::move(pointing), std::move(rows));
}

QCoro::Task<ArticlePointResult> pointArticleRow(GammeRepository &gammes,
                                                EquipmentRepository &equipment,
                                                ArticlePointing pointing, ValueMap row, bool point)
{
    // This function is not a coroutine: it returns the chosen path's task, whose frame takes over
    // the pointing and the row, so nothing local has to survive the return.
    if (gamme::isReservation(pointing.columns))
        return reserve(gammes, std::move(pointing), std::move(row), point);
    return moveStock(equipment, std::move(pointing), std::move(row), point);
}

} // namespace tarvik
