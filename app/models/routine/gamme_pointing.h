#pragma once

// Whether a routine row may be pointed (ticked as done) or un-pointed, in which order and by
// whom; pointing every row at once; and the article rows, whose pointing moves stock or makes a
// reservation. Pure rules: the routine table asks them and shows what they answer.

#include "core/translation_service.h"
#include "core/value.h"
#include "models/access/authentication.h"
#include "models/process/metric.h"
#include "models/routine/gamme.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace tarvik::gamme {

// The notices and questions of pointing, in French: whoever shows them translates them, but the
// one-row question, which is shown as it stands.
inline constexpr QStringView kNoPointRightsNotice
        = uiKey(u"Vous n’avez pas les droits pour pointer cette ligne.");
inline constexpr QStringView kMissingCellNotice
        = uiKey(u"Un item est manquant dans une colonne obligatoire");
inline constexpr QStringView kConfirmUnpointQuestion
        = uiKey(u"Voulez-vous vraiment dépointer cette ligne pour la modifier ?");
inline constexpr QStringView kConfirmPointAllQuestion
        = uiKey(u"Voulez-vous vraiment pointer toutes les manœuvres ?");
inline constexpr QStringView kConfirmPointQuestion = u"Voulez-vous vraiment pointer cette ligne ?";
inline constexpr QStringView kPointAllLabel = uiKey(u"Tout pointer");

// ---- one row ----

// Whether the row counts as not pointed against the pointed times.
bool isUnpointed(const ValueMap &times, const Value &row);
// Whether the row has a pointing time that is neither null nor empty.
bool isPointed(const ValueMap &times, const Value &row);
// Whether every row before it in `rows` is pointed; a row un-pointed for modification may be
// pointed again out of order when `unpointable`.
bool isPreviousRowPointed(const ValueList &rows, const Value &row, const ValueMap &times,
                          bool unpointable);
// Whether every mandatory column has a value in the row; `emptyListIsMissing` says whether an
// empty list counts as missing (it does for one row, not for point-all).
bool isRequiredMetricFilled(const QList<GammeModeleMetrique> &columns, const Value &row,
                            bool emptyListIsMissing = true);
// Whether the user may point a row with these conditions ("canPoint"). Nobody signed in may
// point nothing.
bool checkPointPermission(const Value &conditions, const std::optional<Authentication> &user);
// The positions from 1, in `rows`, of the rows before `row` without a pointing time: what keeps
// a stop point from being pointed.
QList<qint64> stopPointGaps(const ValueList &rows, const Value &row, const ValueMap &times);
// "Manque opération 1, 3 et 4", with both words through `translate`; empty for no number.
QString buildPointArretMessage(const QList<qint64> &numbers,
                               const std::function<QString(const QString &)> &translate);

enum class PointAction {
    none, // nothing happens, without a message
    refuseRights, // "Vous n’avez pas les droits pour pointer cette ligne."
    refuseStopPoint, // the stop point message of `gaps`
    refuseMissingCell, // "Un item est manquant dans une colonne obligatoire"
    confirmPoint, // "Voulez-vous vraiment pointer cette ligne ?", then point
    confirmUnpoint, // "Voulez-vous vraiment dépointer cette ligne pour la modifier ?"
    article, // an article routine goes on with decideArticlePoint
};

struct PointDecision
{
    PointAction action = PointAction::none;
    QList<qint64> gaps;

    friend bool operator==(const PointDecision &, const PointDecision &) = default;
};

struct PointRequest
{
    // Every row of the table, in the order the table shows them, whatever a search hides: the
    // order and the stop points are the routine's, not the search result's.
    ValueList rows;
    Value row;
    ValueMap times;
    // Phase 3 only: the phase-2 pointing; a row without an entry there is not pointable.
    std::optional<ValueMap> phase2;
    qint64 phase = 1;
    bool readOnly = false;
    bool previousStepsValid = true;
    bool loading = false;
    bool stopPoints = true;
    bool isArticle = false;
    bool ligneDepointable = false;
    bool pointerOrdre = false;
    QList<GammeModeleMetrique> columns;
    std::optional<Authentication> user;
};

// What a tap on a row does.
PointDecision decidePointing(const PointRequest &request);
// Whether the row may be pointed in this phase (phase 3: pointed in phase 2).
bool isPointable(const std::optional<ValueMap> &phase2, const Value &row);

// ---- every row ----

enum class PointAllCheck {
    nothing, // all pointed already, or an incomplete reservation routine
    refuseMissingCell,
    confirm, // "Voulez-vous vraiment pointer toutes les manœuvres ?"
};

PointAllCheck checkPointAll(const QList<GammeModeleMetrique> &columns, const ValueList &rows,
                            const ValueMap &times, const std::optional<ValueMap> &phase2);

struct PointAllRequest
{
    // The stored rows, in stored order.
    ValueList rows;
    ValueMap times;
    ValueMap signers;
    std::optional<ValueMap> phase2;
    qint64 phase = 2;
    bool pointerOrdre = false;
    QString time;
    qint64 userId = 0;
};

struct PointingMaps
{
    ValueMap times;
    ValueMap signers;

    friend bool operator==(const PointingMaps &, const PointingMaps &) = default;
};

// The pointing maps after pointing every pointable row; rows pointed before keep their time.
// None when the order breaks (phase 3 with ordered pointing): then nothing is recorded.
std::optional<PointingMaps> pointAll(const PointAllRequest &request);
// Whether the user may point every row (the point-all button is disabled otherwise).
bool mayPointEveryRow(const ValueList &rows, const std::optional<Authentication> &user);

// ---- article rows ----

// The columns whose cell pointing fills: "out_of_stock", "entry_in_stock", "reservation".
QList<GammeMetric> articleColPoints(const QList<GammeModeleMetrique> &columns);
bool isReservation(const QList<GammeModeleMetrique> &columns);
// Whether the column is first shown, among the steps up to the phase number, by exactly one
// step's first element of the routine.
bool isFirstAppearance(const QMap<qint64, QList<Metric>> &stepMetrics, const QString &modelKey,
                       qint64 phase, const QString &columnId);

enum class ArticleAction {
    none,
    refuseMissingCell,
    confirmPoint,
    confirmUnpoint,
};

using FirstAppearance = std::function<bool(const QString &columnId)>;

ArticleAction decideArticlePoint(const QList<GammeModeleMetrique> &columns, const Value &row,
                                 bool ligneDepointable, const FirstAppearance &firstAppearance);
// Whether a reservation row holds what a reservation needs: a quantity other than 0 and its
// dates. Always true outside reservation routines.
bool reservationComplete(const QList<GammeModeleMetrique> &columns, const Value &row);
// The row marked as a reservation: only once the user confirmed the pointing.
ValueMap withReservationMark(const Value &row);
// POST "/api/v2/article_saisie/create".
ValueMap reservationBody(const QList<GammeModeleMetrique> &columns, const Value &row,
                         const QDateTime &now);
// PUT "/api/v2/article_quantity/update"; none without an "article" column.
std::optional<ValueMap> stockMovementBody(qint64 elementId, const QString &modelKey,
                                          const ValueList &rows,
                                          const QList<GammeModeleMetrique> &columns, bool isPoint);
// The row with its first-appearing point cells set to `time` (pointing: the empty ones) or to
// null (un-pointing: the filled ones).
ValueMap withPointCells(const Value &row, const QList<GammeModeleMetrique> &columns,
                        const FirstAppearance &firstAppearance, const Value &time);
// The rows of a point-all of a stock routine: those with an empty point cell.
ValueList rowsToMove(const ValueList &rows, const QList<GammeModeleMetrique> &columns);

} // namespace tarvik::gamme
