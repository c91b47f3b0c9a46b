#pragma once

// `GammeArticleBloc`: the article rows of the routine elements. Once the user confirmed a
// pointing, it moves the stock or books the reservation on the server first
// (services/gamme/article_pointing.h); the rows the server took go to the form engine, into the
// process they were pointed in only, and the articles whose stock changed to the equipment
// holder. The outcome, with the notice the user reads, is the state the asking view shows.
// It also follows, for each routine element shown, the articles the hub says were pointed
// elsewhere, and hands them to the equipment holder too.
//
// Each request carries a number (nextGammeArticleRequest), so that its asker tells its own
// outcome from another's.

#include "blocs/authentication/authentication_bloc.h"
#include "core/state_holder.h"
#include "models/equipment/asset_fields.h"
#include "models/equipment/equipment.h"
#include "platform/subscription.h"
#include "services/gamme/article_pointing.h"

#include <QPointer>

#include <map>
#include <optional>

namespace tarvik {

class AuthenticationRepository;
class EquipmentBloc;
class EquipmentBox;
class EquipmentRepository;
class GammeRepository;
class HubSubscriber;
class ProcessFormulaBloc;

// A request number no earlier pointing or follow of this run has used.
quint64 nextGammeArticleRequest();

// The topic of the articles pointed in a routine element.
QString pointedArticlesTopic(const QString &secretCode, qint64 elementId);

enum class ArticlePointStatus {
    none,
    // Asked; the server has not answered yet.
    pending,
    // The server took it; `stored` says whether the rows went into the process.
    done,
    outOfStock,
    // The server could not be reached: nothing moved, nothing pointed.
    unreachable,
    // A reservation, or its removal, failed.
    refused,
    // Nothing to ask: no article column, or no row left to move.
    nothing,
    // The holder was given no repositories: nothing moved, nothing pointed.
    withoutRepositories,
};

struct GammeArticlePointOutcome
{
    // The request this outcome answers; 0 before the first one.
    quint64 request = 0;
    qint64 elementId = 0;
    // Every row of the routine (GammeArticlePointAllEvent), not one.
    bool all = false;
    ArticlePointStatus status = ArticlePointStatus::none;
    // The rows went to the form engine: false when the process is no longer shown.
    bool stored = false;
    // One row: the row stored.
    std::optional<ValueMap> row;
    // Every row of a stock routine, in stored order.
    std::optional<ValueList> rows;
    // The rows of a reservation routine the server reserved, in stored order; some may be
    // there when others were refused.
    QList<ValueMap> reservedRows;
    // The articles whose stock changed, handed to the equipment holder.
    QList<General> changedArticles;
    // The notice to show, a French text (uiText gives the user's); empty for none.
    QString notice;

    bool finished() const
    {
        return status != ArticlePointStatus::none && status != ArticlePointStatus::pending;
    }

    friend bool operator==(const GammeArticlePointOutcome &, const GammeArticlePointOutcome &)
            = default;
};

enum class PointedArticlesStatus {
    none,
    // The grant is asked.
    asking,
    following,
    // The server refused the grant, or could not be reached (`unreachable`).
    refused,
    nothingGranted,
    // The element went before the grant came: nothing is followed.
    ownerGone,
    // The holder was given no hub: the element works without those pushes.
    withoutHub,
    // The signed-in company has no secret code, so no topic.
    withoutSecret,
};

struct PointedArticlesFollow
{
    quint64 request = 0;
    qint64 elementId = 0;
    PointedArticlesStatus status = PointedArticlesStatus::none;
    QString topic;
    bool unreachable = false;

    friend bool operator==(const PointedArticlesFollow &, const PointedArticlesFollow &) = default;
};

struct GammeArticleState
{
    // The last pointing asked, and its outcome.
    GammeArticlePointOutcome pointing;
    // The last follow asked, and its outcome.
    PointedArticlesFollow follow;
    // The pushed articles handed to the equipment holder so far.
    int pushedArticles = 0;

    friend bool operator==(const GammeArticleState &, const GammeArticleState &) = default;
};

// Points (`point` true) or un-points one article row of a routine element once the user
// confirmed it.
struct GammeArticlePointEvent
{
    quint64 request = 0;
    ArticlePointing pointing;
    ValueMap row;
    bool point = true;
    // The process the row was pointed in: another one shown by then stores nothing.
    qint64 processId = 0;
    // The routine's first control, under which its rows are stored.
    QString firstControlId;
    // The asking view, for the engine's row log.
    QPointer<QObject> context;
};

// Points every row of an article routine once the user confirmed it: a stock routine moves the
// stock of the rows not yet pointed at once, a reservation routine reserves each row not yet
// reserved.
struct GammeArticlePointAllEvent
{
    quint64 request = 0;
    ArticlePointing pointing;
    ValueList rows;
    qint64 processId = 0;
    QString firstControlId;
    QPointer<QObject> context;
};

// Follows the articles pointed elsewhere in routine element `elementId` while `owner` lives.
struct GammeFollowPointedArticlesEvent
{
    quint64 request = 0;
    qint64 elementId = 0;
    QPointer<const QObject> owner;
};

struct ArticleRepositories
{
    GammeRepository &gammes;
    EquipmentRepository &equipment;
};

struct PointedArticlesHub
{
    HubSubscriber &hub;
    AuthenticationRepository &grants;
};

// All must outlive the holder; the hub must also outlive its follows.
struct GammeArticleParts
{
    ProcessFormulaBloc &engine;
    EquipmentBloc &equipment;
    const EquipmentBox &equipmentBox;
    const StateHolder<AuthenticationState> &authentication;
    // Article rows move stock and book reservations through them; without them a pointing ends
    // as `withoutRepositories`.
    std::optional<ArticleRepositories> repositories = std::nullopt;
    // Without it a follow ends as `withoutHub`.
    std::optional<PointedArticlesHub> hub = std::nullopt;
};

class GammeArticleBloc : public StateHolder<GammeArticleState>
{
public:
    explicit GammeArticleBloc(GammeArticleParts parts);
    ~GammeArticleBloc() override;

    // The follows running now.
    int follows() const { return int(m_follows.size()); }

private:
    QCoro::Task<void> onPoint(const GammeArticlePointEvent &event);
    QCoro::Task<void> onPointAll(const GammeArticlePointAllEvent &event);
    QCoro::Task<void> onFollow(const GammeFollowPointedArticlesEvent &event);

    bool shows(qint64 processId) const;
    void publishPointing(GammeArticlePointOutcome outcome);
    void publishFollow(PointedArticlesFollow follow);
    // Hands the changed articles to the equipment holder.
    void applyChangedArticles(const QList<General> &articles);
    // Stores an article's new general data in its stored record, through the equipment
    // holder. False for an item the device does not hold.
    bool applyArticleGeneral(const General &general);
    void onPushed(const ValueMap &message);
    ReadContext readContext() const;

    GammeArticleParts m_parts;
    // By request.
    std::map<quint64, Subscription> m_follows;
};

} // namespace tarvik
