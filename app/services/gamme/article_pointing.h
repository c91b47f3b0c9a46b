#pragma once

// Pointing an article row once the user confirmed it: the stock movement or the reservation goes
// to the server first, and the row is marked only when the server took it. The routine table
// then stores the row (ProcessUpdateGammeRowEvent), hands the changed articles to the article
// holder and shows the notice, if any.

#include "core/translation_service.h"
#include "models/equipment/equipment.h"
#include "models/routine/gamme.h"
#include "models/routine/gamme_pointing.h"

#include <QCoroTask>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

enum class ArticlePointOutcome {
    done, // `row` is the row to store
    outOfStock, // the server refused the movement
    unreachable, // the server could not be reached: nothing moved, nothing marked
    refused, // the reservation, or its removal, failed
    nothing, // no "article" column: no request
};

struct ArticlePointResult
{
    ArticlePointOutcome outcome = ArticlePointOutcome::nothing;
    std::optional<ValueMap> row;
    QList<General> changedArticles;
    // The notice to show; empty for none.
    QString notice;
};

struct ArticlePointing
{
    QList<GammeModeleMetrique> columns;
    // The routine element and its model.
    qint64 elementId = 0;
    QString modelKey;
    gamme::FirstAppearance firstAppearance;
    QDateTime now;
};

inline constexpr QStringView kOutOfStockNotice = uiKey(u"Plus assez d’article en stock");
inline constexpr QStringView kStockUnreachableNotice
        = uiKey(u"Le serveur ne peut pas être joint : le stock n’a pas été modifié");
inline constexpr QStringView kReservationRefusedNotice
        = uiKey(u"La réservation n’a pas été enregistrée");

class EquipmentRepository;
class GammeRepository;

// Points (`point` true) or un-points one article row. The repositories must outlive the call.
QCoro::Task<ArticlePointResult> pointArticleRow(GammeRepository &gammes,
                                                EquipmentRepository &equipment,
                                                ArticlePointing pointing, ValueMap row, bool point);

// Pointing every row of an article routine once the user confirmed it. A stock routine moves
// the stock of the rows not yet pointed in one request and, once the server took it, gives every
// stored row to store at once (ProcessUpdateGammeDataEvent); a reservation routine reserves each
// row not yet reserved and gives each row the server took to store one by one
// (ProcessUpdateGammeRowEvent). A row whose reservation failed stays unpointed.
struct ArticlePointAllResult
{
    ArticlePointOutcome outcome = ArticlePointOutcome::nothing;
    // Stock routine: every stored row, in stored order.
    std::optional<ValueList> rows;
    // Reservation routine: the rows reserved, in stored order.
    QList<ValueMap> reservedRows;
    QList<General> changedArticles;
    // The notice to show; empty for none.
    QString notice;
};

QCoro::Task<ArticlePointAllResult> pointAllArticleRows(GammeRepository &gammes,
                                                       EquipmentRepository &equipment,
                                                       ArticlePointing pointing, ValueList rows);

} // namespace tarvik
