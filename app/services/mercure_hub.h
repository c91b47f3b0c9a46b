#pragma once

// The hub subscriptions of the program, carried by one connection for the topics of them all:
// a subscription that comes or goes changes its topics (the connection is opened again for the
// new set, asks for one grant that covers it and carries on from the last event), and every
// subscriber gets the data of each event. The first subscription asks nothing of the server
// itself (its subscriber asked for the grant before). When the hub refuses the grant (401 or 403, a
// grant that expired), it asks the server to grant the topics again and, after a wait that grows
// with each refusal in a row, opens a new client that carries on from the last event id. Whatever
// else ends a client for good is logged as a warning: real time never stops without a word.

#include "mercure/mercure_client.h"
#include "services/hub_subscriber.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarvik {

class AuthenticationRepository;

struct MercureHubOptions
{
    MercureClientOptions client{};
    // Fresh grants the hub may refuse in a row, with no accepted connection between them,
    // before the subscription gives up.
    int maxRefusedGrants = 3;
    // Heard each time the hub accepts a connection: the server is reachable again.
    std::function<void()> onConnected = {};
};

class MercureHub final : public HubSubscriber
{
public:
    // Asks the server to grant `topics` on the hub (its answer sets the hub's cookies).
    using GrantCall = std::function<QCoro::Task<void>(QStringList topics)>;
    using Options = MercureHubOptions;

    explicit MercureHub(GrantCall grant, Options options = Options());
    ~MercureHub() override;

    // The sign-in repository's hub token call with {"topics": topics}.
    static GrantCall serverGrant(AuthenticationRepository &repository);

    Subscription subscribe(const QStringList &topics,
                           std::function<void(const QByteArray &data)> onEvent) override;
    // The topics the connection carries now.
    QStringList topics() const;
    // No grant is being asked and no connection being made: the hub waits on its stream, on a
    // timer or on nothing. Tests move virtual time on only then.
    bool isSettled() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace tarvik
