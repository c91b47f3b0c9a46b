/*
 * Decides whether routine rows may be pointed, meaning marked as done, and builds the changed data
 * that pointing needs. An ordinary row goes through decidePointing, which only returns an action
 * or a refusal; pointing the whole table pairs checkPointAll with pointAll, which returns filled
 * copies of the maps. Ordinary rows keep their time and signer in maps under the row key, whereas
 * article rows carry the point in their own cells, read by decideArticlePoint and written by
 * withPointCells. The functions keep no state between calls and hand results back as new values.
 */
#include "models/routine/gamme_pointing.h"

#include "core/translation_service.h"
#include "models/access/permission_rules.h"
#include "models/routine/gamme_value.h"

#include <algorithm>

namespace tarvik::gamme {

namespace {

// Row cells are stored under the column id as text, so column 12 reads the cell "12".
MapKey cellKey(const GammeMetric &column)
{
    return MapKey(QString::number(column.id));
}

bool isOwner(const Authentication &user)
{
    return user.isOwner.value_or(false) || (user.role && user.role->libelle == u"Propriétaire");
}

QList<GammeMetric> columnsOfType(const QList<GammeModeleMetrique> &columns, const char *type)
{
    QList<GammeMetric> out;
    for (const GammeMetric &c : columnsOf(columns)) {
        if (c.dataType == QLatin1StringView(type))
            out.append(c);
    }
    return out;
}

// The first routine element of the model in an element tree.
const Metric *firstRoutineElement(const QList<Metric> &elements, const QString &modelKey)
{
    // Depth first: an element is tested before its children, and its children before its next
    // sibling. The pointer returned points into the caller's tree, so it lasts only as long as
    // that tree.
    for (const Metric &e : elements) {
        if (e.dataType == QLatin1StringView(kRoutineElementType) && e.config
            && e.config->gammeModeleId && QString::number(*e.config->gammeModeleId) == modelKey)
            return &e;
        if (e.children) {
            if (const Metric *inner = firstRoutineElement(*e.children, modelKey))
                return inner;
        }
    }
    return nullptr;
}

} // namespace

// ---- one row ----

bool isUnpointed(const ValueMap &times, const Value &row)
{
    if (times.isEmpty())
        return true;
    const Value &entry = times.value(MapKey(rowKey(row)));
    // An entry holding an empty text still counts as not pointed; any other non-null value counts
    // as pointed.
    if (!entry.isNull())
        return entry.isText() && entry.toText().isEmpty();
    return true;
}

bool isPointed(const ValueMap &times, const Value &row)
{
    return !times.isEmpty() && !isEmptyCell(times.value(MapKey(rowKey(row))));
}

bool isPreviousRowPointed(const ValueList &rows, const Value &row, const ValueMap &times,
                          bool unpointable)
{
    // A row carrying the isUnpointed mark may be pointed again even while rows above it are open,
    // but only where undoing is allowed.
    if (unpointable && row["isUnpointed"].toBool())
        return true;
    const qsizetype at = rowPosition(rows, rowKey(row));
    // Only the rows above are looked at: for position 3, rows 0, 1 and 2. The first row therefore
    // passes with no check.
    for (qsizetype i = 0; i < at; ++i) {
        if (isUnpointed(times, rows.at(i)))
            return false;
    }
    return true;
}

bool isRequiredMetricFilled(const QList<GammeModeleMetrique> &columns, const Value &row,
                            bool emptyListIsMissing)
{
    for (const GammeMetric &c : columnsOf(columns)) {
        if (!c.propertyValues || !c.propertyValues->obligatoire)
            continue;
        const Value &cell = row[cellKey(c)];
        // emptyListIsMissing decides whether a cell holding an empty list fails the row.
        // checkPointAll passes false, so the two paths can judge the same row differently.
        if (isEmptyCell(cell) || (emptyListIsMissing && cell.isList() && cell.toList().isEmpty()))
            return false;
    }
    return true;
}

bool checkPointPermission(const Value &conditions, const std::optional<Authentication> &user)
{
    // Pointing records who did it: without a signed-in user there is nobody to record.
    if (!user || user->idUser < 0)
        return false;
    // A row without conditions is open to every signed-in user, and an owner passes whatever the
    // conditions say.
    if (!conditions.isList() || conditions.toList().isEmpty() || isOwner(*user))
        return true;
    for (const Value &element : conditions.toList()) {
        if (!element.isMap())
            continue;
        // The condition is copied because its "value" is replaced for the check; the row's own
        // condition stays as stored.
        ValueMap condition = element.toMap();
        const Value &values = condition.value("values");
        // A list of chosen entries is reduced to their ids: values with ids 4 and 7 give the value
        // [4, 7]. Entries without an id are dropped.
        if (values.isList()) {
            ValueList ids;
            for (const Value &v : values.toList()) {
                if (v.isMap() && !v["id"].isNull())
                    ids.append(v["id"]);
            }
            condition.insert("value", Value(std::move(ids)));
        }
        // Conditions are alternatives: the first one that holds grants the right, and the user is
        // refused only when none does.
        if (checkCondition(condition, *user))
            return true;
    }
    return false;
}

QList<qint64> stopPointGaps(const ValueList &rows, const Value &row, const ValueMap &times)
{
    QList<qint64> gaps;
    const qsizetype at = rowPosition(rows, rowKey(row));
    for (qsizetype i = 0; i < at; ++i) {
        // Gaps are numbered from 1 while positions start at 0. With the row at position 3 and no
        // time on rows 0 and 2, the result is 1 and 3.
        if (times.value(MapKey(rowKey(rows.at(i)))).isNull())
            gaps.append(i + 1);
    }
    return gaps;
}

QString buildPointArretMessage(const QList<qint64> &numbers,
                               const std::function<QString(const QString &)> &translate)
{
    if (numbers.isEmpty())
        return {};
    const QString missing = translate(uiKey(u"Manque opération").toString());
    if (numbers.size() == 1)
        return missing + u' ' + QString::number(numbers.first());
    QStringList head;
    // Every number but the last is joined by commas and the last follows the translated "et": 1, 3
    // and 4 read "1, 3 et 4".
    for (qsizetype i = 0; i + 1 < numbers.size(); ++i)
        head.append(QString::number(numbers.at(i)));
    return missing + u' ' + head.join(QStringLiteral(", ")) + u' '
            + translate(uiKey(u"et").toString()) + u' ' + QString::number(numbers.last());
}

bool isPointable(const std::optional<ValueMap> &phase2, const Value &row)
{
    // Without a phase 2 map there is no restriction; with one, the row needs a non-null entry in
    // it.
    return !phase2 || !phase2->value(MapKey(rowKey(row))).isNull();
}

PointDecision decidePointing(const PointRequest &r)
{
    // The order of the tests decides which answer the user gets. These cases end with the default
    // decision before any refusal is considered.
    if (r.readOnly || !r.previousStepsValid || r.loading || !isPointable(r.phase2, r.row))
        return {};
    if (!checkPointPermission(r.row["canPoint"], r.user))
        return {PointAction::refuseRights, {}};
    // A stop point blocks only in phase 2, and the decision carries the numbers of the open rows
    // above so that they can be named.
    if (r.stopPoints && r.row["pointArret"].toBool() && r.phase == 2) {
        QList<qint64> gaps = stopPointGaps(r.rows, r.row, r.times);
        if (!gaps.isEmpty())
            return {PointAction::refuseStopPoint, std::move(gaps)};
    }
    // Article rows leave here, after the rights and stop point tests but before the time map is
    // asked whether the row is pointed.
    if (r.isArticle)
        return {PointAction::article, {}};
    if (r.phase == 1)
        return {};
    const bool pointed = isPointed(r.times, r.row);
    // Undoing needs both ligneDepointable and phase 2. A pointed row in any other case ends at the
    // next test, so it is never pointed twice.
    if (r.ligneDepointable && pointed && r.phase == 2)
        return {PointAction::confirmUnpoint, {}};
    if (pointed)
        return {};
    if (r.pointerOrdre && !isPreviousRowPointed(r.rows, r.row, r.times, r.ligneDepointable))
        return {};
    if (!isRequiredMetricFilled(r.columns, r.row))
        return {PointAction::refuseMissingCell, {}};
    return {PointAction::confirmPoint, {}};
}

// ---- every row ----

PointAllCheck checkPointAll(const QList<GammeModeleMetrique> &columns, const ValueList &rows,
                            const ValueMap &times, const std::optional<ValueMap> &phase2)
{
    if (times.size() == rows.size())
        return PointAllCheck::nothing;
    // With a phase 2 map, only the rows it holds can be pointed: of 5 rows with 3 pointable, 3
    // times already mean that nothing is left.
    if (!isArticleRoutine(columns) && phase2) {
        const qsizetype pointable = std::count_if(rows.begin(), rows.end(), [&](const Value &row) {
            return isPointable(phase2, row);
        });
        if (times.size() == pointable)
            return PointAllCheck::nothing;
    }
    // One row with a missing obligatory cell refuses the whole table, so a partial pointing is not
    // offered.
    for (const Value &row : rows) {
        if (!isRequiredMetricFilled(columns, row, false))
            return PointAllCheck::refuseMissingCell;
    }
    if (isReservation(columns)) {
        const std::optional<GammeMetric> quantity
                = firstColumn(columns, QStringLiteral("quantity"));
        const QList<GammeMetric> dates = columnsOfType(columns, "date");
        if (!quantity || dates.isEmpty())
            return PointAllCheck::nothing;
        // A reservation needs its quantity and first date in every row, and the second date only
        // when such a column exists. An incomplete row ends quietly with nothing rather than a
        // refusal.
        for (const Value &row : rows) {
            if (isEmptyCell(row[cellKey(*quantity)]) || isEmptyCell(row[cellKey(dates.at(0))])
                || (dates.size() >= 2 && isEmptyCell(row[cellKey(dates.at(1))])))
                return PointAllCheck::nothing;
        }
    }
    return PointAllCheck::confirm;
}

std::optional<PointingMaps> pointAll(const PointAllRequest &r)
{
    // The work is done on copies, so giving up halfway leaves the caller's maps untouched.
    PointingMaps maps{r.times, r.signers};
    ValueList walk = r.rows;
    // Phase 3 runs from the last row to the first, so the "previous" row in the order test below
    // is the one under it in the table.
    if (r.phase == 3)
        std::reverse(walk.begin(), walk.end());
    for (qsizetype i = 0; i < walk.size(); ++i) {
        const Value &row = walk.at(i);
        const bool pointable = isPointable(r.phase2, row);
        // When order is kept, a pointable row directly after one that is not pointable abandons
        // everything. In walk order, phase 2 entries for rows 0 and 1 of 3 stamp those two;
        // entries for rows 0 and 2 return none.
        const bool orderHolds
                = !(r.pointerOrdre && i > 0 && r.phase2 && !isPointable(r.phase2, walk.at(i - 1)));
        if (pointable && !orderHolds)
            return std::nullopt;
        if (!pointable)
            continue;
        const MapKey key(rowKey(row));
        // Rows already pointed keep their time and signer; only the empty ones receive the shared
        // time and user.
        if (isEmptyCell(maps.times.value(key))) {
            maps.times.insert(key, r.time);
            maps.signers.insert(key, r.userId);
        }
    }
    return maps;
}

bool mayPointEveryRow(const ValueList &rows, const std::optional<Authentication> &user)
{
    // One forbidden row refuses the whole table; a table without rows gives true.
    return std::all_of(rows.begin(), rows.end(), [&](const Value &row) {
        return checkPointPermission(row["canPoint"], user);
    });
}

// ---- article rows ----

QList<GammeMetric> articleColPoints(const QList<GammeModeleMetrique> &columns)
{
    QList<GammeMetric> out;
    for (const GammeMetric &c : columnsOf(columns)) {
        if (c.dataType == u"out_of_stock" || c.dataType == u"entry_in_stock"
            || c.dataType == u"reservation")
            out.append(c);
    }
    return out;
}

bool isReservation(const QList<GammeModeleMetrique> &columns)
{
    return firstColumn(columns, QStringLiteral("reservation")).has_value();
}

// Counts the phases up to the given one whose first matching routine element selects the column,
// and holds when there is exactly one. A column selected in phases 1 and 2 counts 1 at phase 1
// (true) and 2 at phase 2 (false).
bool isFirstAppearance(const QMap<qint64, QList<Metric>> &stepMetrics, const QString &modelKey,
                       qint64 phase, const QString &columnId)
{
    if (stepMetrics.isEmpty())
        return false;
    bool ok = false;
    const qint64 column = columnId.toLongLong(&ok);
    int showing = 0;
    for (auto it = stepMetrics.cbegin(); it != stepMetrics.cend(); ++it) {
        if (it.key() > phase)
            continue;
        const Metric *element = firstRoutineElement(it.value(), modelKey);
        if (!element)
            continue;
        const QList<qint64> selection
                = element->config->metriqueSelection.value_or(QList<qint64>());
        // A column id that is not a number is never counted, so the result is then false.
        if (ok && selection.contains(column))
            ++showing;
    }
    return showing == 1;
}

ArticleAction decideArticlePoint(const QList<GammeModeleMetrique> &columns, const Value &row,
                                 bool ligneDepointable, const FirstAppearance &firstAppearance)
{
    const QList<GammeMetric> points = articleColPoints(columns);
    if (points.isEmpty())
        return ArticleAction::none;
    QList<GammeMetric> first;
    // Point columns already shown in an earlier phase take no part, so their cells neither block
    // nor trigger an action here.
    for (const GammeMetric &c : points) {
        if (firstAppearance(QString::number(c.id)))
            first.append(c);
    }
    const bool anyEmpty = std::any_of(first.begin(), first.end(), [&](const GammeMetric &c) {
        return row[cellKey(c)].isNull();
    });
    // Where rows can be undone, having a first-shown column is enough to act; otherwise one of
    // those cells must still be empty.
    const bool actionable = ligneDepointable ? !first.isEmpty() : anyEmpty;
    // This is also true when no column is first shown; the actionable test is what keeps such a
    // row from being offered for undoing.
    const bool allPointed = !anyEmpty;
    if (ligneDepointable && allPointed && actionable)
        return ArticleAction::confirmUnpoint;
    if (!actionable || allPointed)
        return ArticleAction::none;
    if (!isRequiredMetricFilled(columns, row))
        return ArticleAction::refuseMissingCell;
    if (!reservationComplete(columns, row))
        return ArticleAction::none;
    return ArticleAction::confirmPoint;
}

bool reservationComplete(const QList<GammeModeleMetrique> &columns, const Value &row)
{
    if (!isReservation(columns))
        return true;
    const std::optional<GammeMetric> quantity = firstColumn(columns, QStringLiteral("quantity"));
    const QList<GammeMetric> dates = columnsOfType(columns, "date");
    if (!quantity || dates.isEmpty())
        return false;
    const Value &q = row[cellKey(*quantity)];
    if (isEmptyCell(q))
        return false;
    // A quantity typed as text must be a whole number other than zero: " 3 " passes, while "0",
    // "2.5" and "abc" do not.
    if (q.isText()) {
        bool ok = false;
        const qint64 n = q.toText().trimmed().toLongLong(&ok);
        if (!ok || n == 0)
            return false;
    } else if (q.isNumber() && q.toDouble() == 0) {
        return false;
    }
    if (row[cellKey(dates.at(0))].isNull())
        return false;
    // The second date counts only when the routine has a second date column; further date columns
    // are not looked at.
    return dates.size() < 2 || !row[cellKey(dates.at(1))].isNull();
}

ValueMap withReservationMark(const Value &row)
{
    ValueMap out = row.toMap();
    out.insert("isReservation", true);
    return out;
}

ValueMap reservationBody(const QList<GammeModeleMetrique> &columns, const Value &row,
                         const QDateTime &now)
{
    const std::optional<GammeMetric> article = firstColumn(columns, QStringLiteral("article"));
    const std::optional<GammeMetric> quantity = firstColumn(columns, QStringLiteral("quantity"));
    const QList<GammeMetric> dates = columnsOfType(columns, "date");
    // The article and quantity keys are present even without their column, with a null value,
    // whereas the date keys below are added only when filled.
    ValueMap body{{"articleId", article ? row[cellKey(*article)] : Value()},
                  {"quantity", quantity ? row[cellKey(*quantity)] : Value()},
                  {"linkGammeArticleId", row["id"]},
                  {"date", now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))}};
    if (!dates.isEmpty() && !isEmptyCell(row[cellKey(dates.at(0))]))
        body.insert("firstData", row[cellKey(dates.at(0))]);
    if (dates.size() >= 2 && !isEmptyCell(row[cellKey(dates.at(1))]))
        body.insert("secondData", row[cellKey(dates.at(1))]);
    return body;
}

std::optional<ValueMap> stockMovementBody(qint64 elementId, const QString &modelKey,
                                          const ValueList &rows,
                                          const QList<GammeModeleMetrique> &columns, bool isPoint)
{
    const std::optional<GammeMetric> article = firstColumn(columns, QStringLiteral("article"));
    if (!article)
        return std::nullopt;
    // The ids follow the order of the rows, one per row with duplicates kept, so both lists can be
    // matched by position.
    ValueList articleIds;
    for (const Value &row : rows)
        articleIds.append(row[cellKey(*article)]);
    return ValueMap{{"metriqueId", elementId},
                    {"gammeModeleId", modelKey},
                    {"rows", rows},
                    {"articleIds", Value(std::move(articleIds))},
                    {"isPoint", isPoint}};
}

ValueMap withPointCells(const Value &row, const QList<GammeModeleMetrique> &columns,
                        const FirstAppearance &firstAppearance, const Value &time)
{
    ValueMap out = row.toMap();
    for (const GammeMetric &c : articleColPoints(columns)) {
        if (!firstAppearance(QString::number(c.id)))
            continue;
        const bool filled = !out.value(cellKey(c)).isNull();
        // A null time clears the filled cells; any other time fills only the empty ones, so an
        // earlier point keeps its time.
        if (time.isNull() ? filled : !filled)
            out.insert(cellKey(c), time);
    }
    return out;
}

ValueList rowsToMove(const ValueList &rows, const QList<GammeModeleMetrique> &columns)
{
    const QList<GammeMetric> points = articleColPoints(columns);
    ValueList out;
    for (const Value &row : rows) {
        // One empty point cell is enough to keep the row, whichever phase shows that column.
        // Without point columns the result is empty.
        if (std::any_of(points.begin(), points.end(),
                        [&](const GammeMetric &c) { return isEmptyCell(row[cellKey(c)]); }))
            out.append(row);
    }
    return out;
}

} // namespace tarvik::gamme
