#pragma once

// Following hub topics the server must grant first: ask for the grant, subscribe to what was
// granted, and hand each pushed JSON object on. A holder starts it from a handler and keeps the
// subscription in its state's owner; the outcome says what became of the follow:
//
//     GrantedFollow follow = co_await followGrantedTopic(
//             hub, grants, TopicGrant::named({topic}), &EquipmentGeneralBloc::onPushed, this,
//             QStringLiteral("equipment topic"));
//     if (!follow.following()) ... // a state the screen shows, or nothing pushed
//
// QCoro: the handler takes what it needs as parameters; `onJson` is kept by the subscription.

#include "config/api_client.h"
#include "core/value.h"
#include "platform/subscription.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvik {

class AuthenticationRepository;
class HubSubscriber;

// What to ask the server for.
struct TopicGrant
{
    enum class Way {
        Named, // get_mercure_token with the topics; the topics asked for are followed
        Registered, // register_mercure_token with the body; the topics it answers are followed
    };

    static TopicGrant named(QStringList topics);
    static TopicGrant registered(ValueMap body);

    Way way = Way::Named;
    QStringList topics;
    ValueMap body;
};

enum class FollowOutcome {
    Following, // subscribed to the granted topics
    Refused, // the grant failed: `errorKind`, `status` and `error` say how
    NothingGranted, // the server granted no topic (or none was asked for)
    OwnerGone, // the owner went before the grant came: nothing was subscribed
};

struct GrantedFollow
{
    FollowOutcome outcome = FollowOutcome::NothingGranted;
    // Active only when following: destroying or cancelling it ends the follow.
    Subscription subscription;
    QStringList topics;
    // When refused: the client's failure kind (none for a failure that is not the client's), the
    // answer's status (0 without one) and its message, for the log. Never shown as it is.
    std::optional<ApiErrorKind> errorKind;
    int status = 0;
    QString error;

    bool following() const { return outcome == FollowOutcome::Following; }
    // The grant did not reach the server: the follow may be tried again once online.
    bool unreachable() const
    {
        return errorKind == ApiErrorKind::Connection || errorKind == ApiErrorKind::Timeout;
    }
};

// Each pushed message that is a JSON object. Data that is not is dropped with a log line; an
// exception out of the call is caught and logged.
using PushedJson = std::function<void(const ValueMap &message)>;

// Asks `grants` for the topics, then subscribes `hub` to them while `owner` lives: a message for
// an owner gone is dropped. `what` names the follow in the log lines ("equipment topic"). The
// hub and the repository must outlive the call; the hub must outlive the subscription.
QCoro::Task<GrantedFollow> followGrantedTopic(HubSubscriber &hub, AuthenticationRepository &grants,
                                              TopicGrant grant, PushedJson onJson,
                                              QPointer<const QObject> owner, QString what);

} // namespace tarvik
