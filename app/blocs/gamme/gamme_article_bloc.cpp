/*
 * Points article rows through the repositories and follows pushed article changes for as long as
 * an owner object lives. A pointing publishes a pending outcome, awaits the routine, hands the
 * resulting rows to the process engine if their process is still shown, passes changed articles to
 * the equipment bloc and publishes the final outcome last. A follow builds a topic from the
 * company's secret code, asks for a grant and keeps the subscription under the request number; its
 * messages reach onPushed, which updates equipment the same way. Outcomes repeat the request
 * number of their event, so a caller can tell its own apart.
 */
#include "blocs/gamme/gamme_article_bloc.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/gamme/gamme_log.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "repositories/equipment_repository.h"
#include "services/granted_follow.h"
#include "storages/asset_boxes.h"

#include <QDebug>

#include <atomic>
#include <exception>

namespace tarvik {

namespace {

// The switch has no default, so compilers that check enum switches can report an enumerator added
// later; `nothing` and any value outside the enum end at the last return.
ArticlePointStatus statusOf(ArticlePointOutcome outcome)
{
    switch (outcome) {
    case ArticlePointOutcome::done:
        return ArticlePointStatus::done;
    case ArticlePointOutcome::outOfStock:
        return ArticlePointStatus::outOfStock;
    case ArticlePointOutcome::unreachable:
        return ArticlePointStatus::unreachable;
    case ArticlePointOutcome::refused:
        return ArticlePointStatus::refused;
    case ArticlePointOutcome::nothing:
        break;
    }
    return ArticlePointStatus::nothing;
}

// Works like the overload above, with `ownerGone` as the result for whatever no case returns.
PointedArticlesStatus statusOf(FollowOutcome outcome)
{
    switch (outcome) {
    case FollowOutcome::Following:
        return PointedArticlesStatus::following;
    case FollowOutcome::Refused:
        return PointedArticlesStatus::refused;
    case FollowOutcome::NothingGranted:
        return PointedArticlesStatus::nothingGranted;
    case FollowOutcome::OwnerGone:
        break;
    }
    return PointedArticlesStatus::ownerGone;
}

} // namespace

// The counter is incremented before it is returned, so the first number is 1 and 0 can stand for
// no request. Being atomic, it gives concurrent callers different numbers.
quint64 nextGammeArticleRequest()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

// Code "abc" and element 42 give "/article_workflow_pointed_gamme/abc/42". The code is inserted as
// it is, without escaping.
QString pointedArticlesTopic(const QString &secretCode, qint64 elementId)
{
    return QStringLiteral("/article_workflow_pointed_gamme/") + secretCode + u'/'
            + QString::number(elementId);
}

GammeArticleBloc::GammeArticleBloc(GammeArticleParts parts) : m_parts(std::move(parts))
{
    setPublicationLog(lcLogicGamme(), "GammeArticleBloc");
    on(&GammeArticleBloc::onPoint);
    on(&GammeArticleBloc::onPointAll);
    on(&GammeArticleBloc::onFollow);
}

GammeArticleBloc::~GammeArticleBloc() = default;

// Reads the engine's state at the time of the call, so the handlers ask after their await, when
// the user may have moved to another process. With no process shown the answer is false.
bool GammeArticleBloc::shows(qint64 processId) const
{
    const std::optional<Process> &shown = m_parts.engine.state().process;
    return shown && shown->id == processId;
}

// Only `pointing` is replaced; the follow and the count of pushed articles are carried over from
// the current state.
void GammeArticleBloc::publishPointing(GammeArticlePointOutcome outcome)
{
    GammeArticleState s = state();
    s.pointing = std::move(outcome);
    emitState(std::move(s));
}

void GammeArticleBloc::publishFollow(PointedArticlesFollow follow)
{
    GammeArticleState s = state();
    s.follow = std::move(follow);
    emitState(std::move(s));
}

ReadContext GammeArticleBloc::readContext() const
{
    return m_parts.repositories ? m_parts.repositories->equipment.readContext() : ReadContext{};
}

// Replaces the general part of an equipment already in the box and hands the copy to the equipment
// bloc. Returns false, changing nothing, when the article has no equipment id or the box does not
// hold that equipment.
bool GammeArticleBloc::applyArticleGeneral(const General &general)
{
    if (!general.equipmentId)
        return false;
    const std::optional<Equipment> stored = m_parts.equipmentBox.get(MapKey(*general.equipmentId));
    if (!stored)
        return false;
    Equipment::Changes changes;
    changes.general = general;
    m_parts.equipment.add(EquipmentSyncGammeEvent{stored->copyWith(changes)});
    return true;
}

void GammeArticleBloc::applyChangedArticles(const QList<General> &articles)
{
    for (const General &general : articles)
        applyArticleGeneral(general);
}

QCoro::Task<void> GammeArticleBloc::onPoint(const GammeArticlePointEvent &event)
{
    GammeArticlePointOutcome outcome;
    outcome.request = event.request;
    outcome.elementId = event.pointing.elementId;
    if (!m_parts.repositories) {
        qCInfo(lcLogicGamme) << "Article rows are not pointed without their repositories";
        outcome.status = ArticlePointStatus::withoutRepositories;
        publishPointing(std::move(outcome));
        co_return;
    }
    // Published as a copy, because `outcome` is filled in further after the await and published
    // again.
    outcome.status = ArticlePointStatus::pending;
    publishPointing(outcome);
    QCoro::Task<ArticlePointResult> asked
            = pointArticleRow(m_parts.repositories->gammes, m_parts.repositories->equipment,
                              event.pointing, event.row, event.point);
    const ArticlePointResult r = co_await asked;
    outcome.status = statusOf(r.outcome);
    outcome.row = r.row;
    outcome.changedArticles = r.changedArticles;
    outcome.notice = r.notice;
    // Only a completed pointing that returned a row is stored. If the process was left meanwhile,
    // the row is not sent to the engine and `stored` keeps its default, though the status still
    // reports the pointing as done.
    if (r.outcome == ArticlePointOutcome::done && r.row) {
        if (shows(event.processId)) {
            ProcessUpdateGammeRowEvent stored;
            stored.context = event.context;
            stored.metricId = event.firstControlId;
            stored.gammeModeleId = event.pointing.modelKey;
            stored.row = *r.row;
            stored.columns = event.pointing.columns;
            stored.withLog = true;
            m_parts.engine.add(std::move(stored));
            outcome.stored = true;
        } else {
            qCInfo(lcLogicGamme) << "An article row was pointed after its process was left";
        }
    }
    // Runs whatever the status and whichever process is shown, since the articles belong to the
    // equipment list and not to the process.
    applyChangedArticles(outcome.changedArticles);
    publishPointing(std::move(outcome));
}

QCoro::Task<void> GammeArticleBloc::onPointAll(const GammeArticlePointAllEvent &event)
{
    GammeArticlePointOutcome outcome;
    outcome.request = event.request;
    outcome.elementId = event.pointing.elementId;
    outcome.all = true;
    if (!m_parts.repositories) {
        qCInfo(lcLogicGamme) << "Article rows are not pointed without their repositories";
        outcome.status = ArticlePointStatus::withoutRepositories;
        publishPointing(std::move(outcome));
        co_return;
    }
    outcome.status = ArticlePointStatus::pending;
    publishPointing(outcome);
    QCoro::Task<ArticlePointAllResult> asked
            = pointAllArticleRows(m_parts.repositories->gammes, m_parts.repositories->equipment,
                                  event.pointing, event.rows);
    const ArticlePointAllResult r = co_await asked;
    outcome.status = statusOf(r.outcome);
    outcome.rows = r.rows;
    outcome.reservedRows = r.reservedRows;
    outcome.changedArticles = r.changedArticles;
    outcome.notice = r.notice;
    // Unlike onPoint, the test is on the rows and not on the outcome, so rows that came back with
    // another status than done are stored too.
    const bool anyRow = r.rows || !r.reservedRows.isEmpty();
    if (anyRow && shows(event.processId)) {
        // A stock routine stores every row at once; a reservation routine each row reserved.
        if (r.rows) {
            ProcessUpdateGammeDataEvent stored;
            stored.context = event.context;
            stored.gammePhaseMetricId = event.firstControlId;
            stored.gammeModeleId = event.pointing.modelKey;
            stored.manoeuvres = *r.rows;
            stored.isPhase4 = false;
            m_parts.engine.add(std::move(stored));
        }
        // One event per row, each with its own log flag set; the engine receives them in the order
        // of the list, after the full set if there was one.
        for (const ValueMap &row : r.reservedRows) {
            ProcessUpdateGammeRowEvent stored;
            stored.context = event.context;
            stored.metricId = event.firstControlId;
            stored.gammeModeleId = event.pointing.modelKey;
            stored.row = row;
            stored.columns = event.pointing.columns;
            stored.withLog = true;
            m_parts.engine.add(std::move(stored));
        }
        outcome.stored = true;
    } else if (anyRow) {
        qCInfo(lcLogicGamme) << "Article rows were pointed after their process was left";
    }
    // The rows have already been handed to the engine here, so whoever sees the final outcome with
    // `stored` set knows the events were sent.
    applyChangedArticles(outcome.changedArticles);
    publishPointing(std::move(outcome));
}

QCoro::Task<void> GammeArticleBloc::onFollow(const GammeFollowPointedArticlesEvent &event)
{
    PointedArticlesFollow follow;
    follow.request = event.request;
    follow.elementId = event.elementId;
    if (!m_parts.hub) {
        qCInfo(lcLogicGamme) << "Pointed articles are not followed without a hub";
        follow.status = PointedArticlesStatus::withoutHub;
        publishFollow(std::move(follow));
        co_return;
    }
    const std::optional<Authentication> &user = m_parts.authentication.state().authentication;
    const std::optional<QString> secret = user ? user->companySecretCode : std::nullopt;
    // A missing user, a missing code and an empty code all end here, before a topic is built.
    if (!secret || secret->isEmpty()) {
        follow.status = PointedArticlesStatus::withoutSecret;
        publishFollow(std::move(follow));
        co_return;
    }
    follow.topic = pointedArticlesTopic(*secret, event.elementId);
    follow.status = PointedArticlesStatus::asking;
    publishFollow(follow);
    // The owner may be destroyed during the await; the QPointer then turns null, where a plain
    // pointer would dangle.
    const QPointer<const QObject> owner = event.owner;
    QCoro::Task<GrantedFollow> asked = followGrantedTopic(
            m_parts.hub->hub, m_parts.hub->grants, TopicGrant::named({follow.topic}),
            [this](const ValueMap &message) { onPushed(message); }, owner,
            QStringLiteral("pointed articles"));
    GrantedFollow granted = co_await asked;
    follow.status = statusOf(granted.outcome);
    follow.unreachable = granted.unreachable();
    if (granted.following()) {
        // A grant can arrive after the owner has gone. The subscription is then not kept, and the
        // status set from the grant is overwritten with `ownerGone`.
        if (owner) {
            const quint64 request = event.request;
            // Keyed by request, so following again under the same number replaces the earlier
            // subscription.
            m_follows.insert_or_assign(request, std::move(granted.subscription));
            // The follow ends with its element.
            connect(owner.data(), &QObject::destroyed, this,
                    [this, request] { m_follows.erase(request); });
        } else {
            follow.status = PointedArticlesStatus::ownerGone;
        }
    }
    publishFollow(std::move(follow));
}

void GammeArticleBloc::onPushed(const ValueMap &message)
{
    // A message about an equipment that is not in the box publishes nothing and is not counted.
    if (!applyArticleGeneral(General::fromJson(message, readContext())))
        return;
    GammeArticleState s = state();
    // The count makes the new state differ from the last one, so listeners can notice a push
    // although the article itself is not part of this state.
    ++s.pushedArticles;
    emitState(std::move(s));
}

} // namespace tarvik
