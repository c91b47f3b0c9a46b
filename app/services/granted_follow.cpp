/*
 * Runs the grant-then-subscribe sequence for hub topics. askGrant turns a TopicGrant into the list
 * of topics to follow, followGrantedTopic turns a failed grant into an outcome or else subscribes
 * the hub, and deliverPushed parses each event before the caller's handler sees it. The owner is
 * tested before the grant, after it and again on each event, because it may be destroyed in any of
 * those gaps.
 */
#include "services/granted_follow.h"

#include "core/json.h"
#include "core/log.h"
#include "repositories/authentication_repository.h"
#include "services/hub_subscriber.h"

#include <QDebug>

namespace tarvik {

namespace {

ValueMap namedTopicsQuery(const QStringList &topics)
{
    ValueList names;
    names.reserve(topics.size());
    for (const QString &topic : topics)
        names.append(Value(topic));
    ValueMap query;
    query.insert("topics", Value(std::move(names)));
    return query;
}

QCoro::Task<QStringList> askGrant(AuthenticationRepository &grants, TopicGrant grant)
{
    if (grant.way == TopicGrant::Way::Registered) {
        QCoro::Task<QStringList> registered = grants.registerMecureToken(grant.body);
        co_return co_await registered;
    }
    // An empty list costs no request; the caller reports it as NothingGranted.
    if (grant.topics.isEmpty())
        co_return QStringList();
    QCoro::Task<Value> named = grants.getMecureToken(namedTopicsQuery(grant.topics));
    // The answer itself is not read: a call that does not throw counts as the grant, and the
    // topics asked for are the ones followed.
    co_await named;
    co_return grant.topics;
}

void deliverPushed(const QByteArray &data, const PushedJson &onJson, const QString &what)
{
    Value message;
    try {
        message = parseJson(data);
    } catch (const std::exception &e) {
        qCWarning(lcHub).noquote() << what << "- pushed data is not JSON, dropped:" << e.what();
        return;
    }
    if (!message.isMap()) {
        qCWarning(lcHub).noquote() << what << "- pushed data is not a JSON object, dropped";
        return;
    }
    // Kept apart from the parsing above so that the log tells a message the handler threw on from
    // one that was not JSON. In both cases the exception stops here and does not reach the hub.
    try {
        onJson(message.toMap());
    } catch (const std::exception &e) {
        qCWarning(lcHub).noquote() << what << "- pushed data dropped:" << e.what();
    }
}

} // namespace

TopicGrant TopicGrant::named(QStringList topics)
{
    TopicGrant grant;
    grant.way = Way::Named;
    grant.topics = std::move(topics);
    return grant;
}

TopicGrant TopicGrant::registered(ValueMap body)
{
    TopicGrant grant;
    grant.way = Way::Registered;
    grant.body = std::move(body);
    return grant;
}

QCoro::Task<GrantedFollow> followGrantedTopic(HubSubscriber &hub, AuthenticationRepository &grants,
                                              TopicGrant grant, PushedJson onJson,
                                              QPointer<const QObject> owner, QString what)
{
    GrantedFollow follow;
    if (!owner) {
        follow.outcome = FollowOutcome::OwnerGone;
        co_return follow;
    }
    try {
        QCoro::Task<QStringList> asked = askGrant(grants, std::move(grant));
        follow.topics = co_await asked;
    } catch (const ApiError &e) {
        // This failure also fills the kind and status, which unreachable() reads; the general
        // handler below leaves the kind unset and the status at 0.
        follow.outcome = FollowOutcome::Refused;
        follow.errorKind = e.kind();
        follow.status = e.status();
        follow.error = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        follow.outcome = FollowOutcome::Refused;
        follow.error = QString::fromUtf8(e.what());
    }
    if (follow.outcome == FollowOutcome::Refused) {
        follow.topics.clear();
        qCInfo(lcHub).noquote() << what << "not granted:" << follow.error;
        co_return follow;
    }
    // A screen closed meanwhile follows nothing.
    if (!owner) {
        follow.outcome = FollowOutcome::OwnerGone;
        co_return follow;
    }
    if (follow.topics.isEmpty()) {
        follow.outcome = FollowOutcome::NothingGranted;
        qCInfo(lcHub).noquote() << what << "- the server granted no topic";
        co_return follow;
    }
    // No await lies between the last owner check and this call. The callback holds its own
    // handler, label and guarded owner pointer, because events arrive after this coroutine has
    // finished.
    follow.subscription = hub.subscribe(
            follow.topics, [owner, onJson = std::move(onJson), what](const QByteArray &data) {
                if (owner)
                    deliverPushed(data, onJson, what);
            });
    follow.outcome = FollowOutcome::Following;
    co_return follow;
}

} // namespace tarvik
