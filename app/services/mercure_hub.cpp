/*
 * Carries the topics of many subscribers over one Mercure connection and keeps that connection
 * alive. MercureHub puts each subscriber in Shared, which computes the union of topics and
 * replaces its Follow whenever that union changes. Follow owns the client of the moment, passes
 * its events to Shared::dispatch, and asks for a new grant when the hub refuses the current one.
 * The last event id is handed from client to client and from Follow to Follow so that the stream
 * resumes where it stopped. Callbacks hold weak pointers, while coroutines hold shared ones across
 * their awaits.
 */
#include "services/mercure_hub.h"

#include "config/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/timers.h"
#include "mercure/mercure_subscriber.h"
#include "mercure/reconnect_backoff.h"
#include "repositories/authentication_repository.h"

#include <map>
#include <memory>
#include <vector>

namespace tarvik {

namespace {

ValueMap topicsQuery(const QStringList &topics)
{
    ValueList list;
    for (const QString &topic : topics)
        list.append(Value(topic));
    ValueMap query;
    query.insert(MapKey(QStringLiteral("topics")), Value(std::move(list)));
    return query;
}

QCoro::Task<void> askServer(AuthenticationRepository *repository, QStringList topics)
{
    co_await repository->getMecureToken(topicsQuery(topics));
}

// Holds a flag up while a grant is asked.
struct Granting
{
    // The destructor lowers the flag on each way out of the coroutine, early co_return and
    // exceptions included. The flag must outlive this object, as it is held by reference.
    explicit Granting(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Granting() { m_flag = false; }
    Granting(const Granting &) = delete;
    Granting &operator=(const Granting &) = delete;
    bool &m_flag;
};

struct ClientDeleter
{
    // A client may be dropped from inside one of its own handlers.
    void operator()(MercureClient *client) const { client->deleteLater(); }
};

// One subscription: its client of the moment and what carries over to the next one.
class Follow : public std::enable_shared_from_this<Follow>
{
public:
    // Uses the timers given in the options, or makes its own when there are none; m_timers points
    // at whichever applies. The initialisers depend on the declaration order of the members:
    // m_options, then m_ownTimers, then m_timers and m_backoff.
    Follow(QStringList topics, std::function<void(const QByteArray &)> onEvent,
           MercureHub::GrantCall grant, MercureHub::Options options,
           std::optional<QString> lastEventId = std::nullopt)
        : m_topics(std::move(topics)), m_onEvent(std::move(onEvent)), m_grant(std::move(grant)),
          m_options(std::move(options)),
          m_ownTimers(m_options.client.timers ? nullptr : std::make_unique<EventLoopTimers>()),
          m_timers(m_options.client.timers ? m_options.client.timers : m_ownTimers.get()),
          m_backoff(m_options.client.backoff, m_options.client.random),
          m_lastEventId(std::move(lastEventId))
    { }

    // Where a connection for other topics carries on from.
    std::optional<QString> lastEventId() const
    {
        // With no client, or one that has no id yet, the id carried over from before still counts.
        return m_client && m_client->lastEventId() ? m_client->lastEventId() : m_lastEventId;
    }

    // Makes a new client in place of the former one and listens on it. The object must already be
    // held by a shared_ptr: otherwise weak_from_this() is empty and the callbacks do nothing.
    void start()
    {
        if (m_cancelled)
            return;
        m_client.reset(getSubscriber(m_topics, m_options.client).release());
        // Set before listen(), so that the connection resumes after this event from its first
        // request.
        m_client->setLastEventId(m_lastEventId);
        // This object owns the client, and the client holds these callbacks: a shared pointer in
        // them would be a cycle that keeps both alive.
        std::weak_ptr<Follow> weak = weak_from_this();
        m_client->setOnConnected([weak] {
            if (auto self = weak.lock()) {
                // An accepted connection ends the run of refusals, so the count and the wait both
                // start over.
                self->m_refusedGrants = 0;
                self->m_backoff.reset();
                if (self->m_options.onConnected)
                    self->m_options.onConnected();
            }
        });
        m_listening = m_client->listen(
                [weak](const MercureEvent &event) {
                    if (auto self = weak.lock())
                        self->m_onEvent(event.data.toUtf8());
                },
                [weak](const MercureException &error) {
                    if (auto self = weak.lock())
                        self->onClosed(error);
                });
    }

    bool isSettled() const { return !m_granting && (!m_client || m_client->isSettled()); }

    void cancel()
    {
        // Raised first: a renewal timer or a grant still under way finds it later and opens no new
        // client.
        m_cancelled = true;
        m_listening.cancel();
        m_client.reset();
    }

private:
    // Decides what follows the end of a client: a 401 or 403 from the hub leads to a new grant,
    // while other errors end the follow with a warning.
    void onClosed(const MercureException &error)
    {
        // Saved here because the next start() replaces the client that knows it.
        m_lastEventId = m_client ? m_client->lastEventId() : m_lastEventId;
        const auto *refused = dynamic_cast<const MercureResponseException *>(&error);
        if (!refused || (refused->status() != 401 && refused->status() != 403)) {
            qCWarning(lcHub).noquote()
                    << QStringLiteral("Mercure: real-time updates stopped for %1: %2")
                               .arg(m_topics.join(u", "), error.text());
            return;
        }
        // With the default limit of 3, refusals 1 to 3 each lead to a fresh grant. The fourth
        // gives 4 > 3 and stops, and the log says 4 - 1 = 3 because the first refusal concerned
        // the grant held at the outset.
        if (++m_refusedGrants > m_options.maxRefusedGrants) {
            qCWarning(lcHub).noquote()
                    << QStringLiteral("Mercure: the hub refused %1 fresh grants in a row for %2: "
                                      "real-time updates stopped")
                               .arg(m_refusedGrants - 1)
                               .arg(m_topics.join(u", "));
            return;
        }
        renewLater(QStringLiteral("the hub refused the grant (%1)").arg(refused->status()));
    }

    // Shared by hub refusals and failed grant calls, so both lengthen the same backoff. Failed
    // calls do not raise m_refusedGrants: the limit on refusals does not apply to them.
    void renewLater(const QString &why)
    {
        const int delay = m_backoff.nextDelayMs();
        qCInfo(lcHub).noquote() << QStringLiteral("Mercure: %1, the grant is asked again in %2 ms")
                                           .arg(why, QString::number(delay));
        std::weak_ptr<Follow> weak = weak_from_this();
        m_timers->singleShot(delay, [weak] {
            if (auto self = weak.lock(); self && !self->m_cancelled)
                startDetached(renew(self), "hub grant renewal");
        });
    }

    // Static, with the follow passed as a shared_ptr that lives in the coroutine's frame: the
    // object survives the await even if the hub drops it meanwhile.
    static QCoro::Task<void> renew(std::shared_ptr<Follow> self)
    {
        const Granting granting(self->m_granting);
        try {
            co_await self->m_grant(self->m_topics);
        } catch (const ApiError &e) {
            if (self->m_cancelled)
                co_return;
            // The session itself is over: signing in again starts a new subscription.
            if (e.status() == 401 || e.status() == 403) {
                qCWarning(lcHub).noquote()
                        << QStringLiteral("Mercure: the server no longer grants %1 (%2): "
                                          "real-time updates stopped")
                                   .arg(self->m_topics.join(u", "))
                                   .arg(e.status());
                co_return;
            }
            self->renewLater(QStringLiteral("the grant could not be renewed (%1)")
                                     .arg(QString::fromUtf8(e.what())));
            co_return;
        } catch (const std::exception &e) {
            if (!self->m_cancelled)
                self->renewLater(QStringLiteral("the grant could not be renewed (%1)")
                                         .arg(QString::fromUtf8(e.what())));
            co_return;
        }
        // start() tests m_cancelled itself, so a follow cancelled during the grant opens nothing.
        // The granting flag is still up here, which leaves no moment between grant and client
        // where isSettled() would be true.
        self->start();
    }

    QStringList m_topics;
    std::function<void(const QByteArray &)> m_onEvent;
    MercureHub::GrantCall m_grant;
    MercureHub::Options m_options;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    ReconnectBackoff m_backoff;
    std::unique_ptr<MercureClient, ClientDeleter> m_client;
    Subscription m_listening;
    // Where the next client resumes; brought up to date when a client closes.
    std::optional<QString> m_lastEventId;
    // Refusals by the hub since it last accepted a connection.
    int m_refusedGrants = 0;
    bool m_cancelled = false;
    bool m_granting = false;
};

} // namespace

// Every subscriber of the hub, and the one connection that carries the topics of them all. The
// hub does not say which topic an event came for: each subscriber gets every event and keeps
// what concerns it.
struct MercureHub::Shared : std::enable_shared_from_this<MercureHub::Shared>
{
    struct Entry
    {
        QStringList topics;
        std::function<void(const QByteArray &)> onEvent;
    };

    MercureHub::GrantCall grant;
    MercureHub::Options options;
    // Ids only grow, so walking the map calls the handlers in the order they subscribed.
    std::map<quint64, Entry> entries;
    quint64 nextId = 0;
    // The set the connection is meant for, also while its grant is still being asked.
    QStringList topics;
    // Null while no topic is wanted, and while a grant for a changed set is under way.
    std::shared_ptr<Follow> follow;
    // Moves on with each change of the topics, so that a grant asked for an earlier set does
    // not start a connection.
    quint64 generation = 0;
    // Grants of a change of the topics under way.
    int regrants = 0;

    // Each topic once, in order of first appearance: entries {a, b} and {b, c} give a, b, c.
    QStringList unionOfTopics() const
    {
        QStringList all;
        for (const auto &entry : entries) {
            for (const QString &topic : entry.second.topics) {
                if (!all.contains(topic))
                    all.append(topic);
            }
        }
        return all;
    }

    void dispatch(const QByteArray &data) const
    {
        // The ids are copied because a handler may change the map during the walk. A subscriber
        // added by a handler does not get the event being dispatched.
        std::vector<quint64> ids;
        for (const auto &entry : entries)
            ids.push_back(entry.first);
        for (quint64 id : ids) {
            // A subscriber may end its own subscription, or another one, from its handler.
            const auto it = entries.find(id);
            if (it == entries.end())
                continue;
            // Copied, since a handler that ends its own subscription erases the entry and would
            // destroy the function while it runs.
            const std::function<void(const QByteArray &)> onEvent = it->second.onEvent;
            onEvent(data);
        }
    }

    std::shared_ptr<Follow> makeFollow(std::optional<QString> lastEventId)
    {
        // Held weakly, as this object owns the Follow that keeps the callback.
        std::weak_ptr<Shared> weak = weak_from_this();
        return std::make_shared<Follow>(
                topics,
                [weak](const QByteArray &data) {
                    if (auto self = weak.lock())
                        self->dispatch(data);
                },
                grant, options, std::move(lastEventId));
    }

    // The topics changed: the connection is opened again for the new set, carrying on from the
    // last event the old one brought.
    void retopic()
    {
        const QStringList wanted = unionOfTopics();
        if (wanted == topics)
            return;
        // Changed even when no connection follows: a grant still awaited for the earlier set then
        // finds a different number and starts nothing.
        const quint64 current = ++generation;
        std::optional<QString> lastEventId;
        const bool first = !follow;
        if (follow) {
            // Read before cancel(), which drops the client holding the id.
            lastEventId = follow->lastEventId();
            follow->cancel();
            follow.reset();
        }
        topics = wanted;
        if (topics.isEmpty())
            return;
        if (first) {
            // The first connection: its subscriber asked for the grant before.
            follow = makeFollow(std::nullopt);
            follow->start();
            return;
        }
        // One grant must cover every topic of the connection: a grant of a subscriber's own
        // topics may have replaced the one of the others.
        startDetached(regrant(shared_from_this(), current, std::move(lastEventId)),
                      "hub topics change");
    }

    // Asks for the grant of the whole set, then opens the connection, even when the grant failed.
    // If it was started with generation 1 and a further change makes it 2, the answer finds 1 != 2
    // and leaves the connection to the later change.
    static QCoro::Task<void> regrant(std::shared_ptr<Shared> self, quint64 generation,
                                     std::optional<QString> lastEventId)
    {
        // A count and not a flag, since a second change can begin while the first grant is still
        // awaited.
        ++self->regrants;
        try {
            co_await self->grant(self->topics);
        } catch (const std::exception &e) {
            // The connection then asks again itself if the hub refuses it.
            qCInfo(lcHub).noquote()
                    << QStringLiteral("Mercure: the grant of %1 failed: %2")
                               .arg(self->topics.join(u", "), QString::fromUtf8(e.what()));
        }
        --self->regrants;
        if (generation != self->generation)
            co_return;
        self->follow = self->makeFollow(std::move(lastEventId));
        self->follow->start();
    }
};

MercureHub::MercureHub(GrantCall grant, Options options) : m_shared(std::make_shared<Shared>())
{
    m_shared->grant = std::move(grant);
    m_shared->options = std::move(options);
}

MercureHub::GrantCall MercureHub::serverGrant(AuthenticationRepository &repository)
{
    // The call keeps a pointer to the repository, which must therefore outlive each hub using it.
    return [repository = &repository](QStringList topics) {
        return askServer(repository, std::move(topics));
    };
}

MercureHub::~MercureHub()
{
    // A renewal under way holds the Follow on its own, so letting go of it is not enough:
    // cancelling is what keeps it from opening a client after the hub is gone.
    if (m_shared->follow)
        m_shared->follow->cancel();
}

Subscription MercureHub::subscribe(const QStringList &topics,
                                   std::function<void(const QByteArray &)> onEvent)
{
    // The entry goes in before retopic() computes the union. With a and b carried already, a new
    // subscriber to b leaves the union at a, b and the connection untouched.
    const quint64 id = m_shared->nextId++;
    m_shared->entries.emplace(id, Shared::Entry{topics, std::move(onEvent)});
    m_shared->retopic();
    // A subscription may be ended after the hub is gone; the lock then fails and nothing happens.
    std::weak_ptr<Shared> weak = m_shared;
    return Subscription([weak, id] {
        if (auto shared = weak.lock()) {
            shared->entries.erase(id);
            shared->retopic();
        }
    });
}

QStringList MercureHub::topics() const
{
    return m_shared->topics;
}

bool MercureHub::isSettled() const
{
    return m_shared->regrants == 0 && (!m_shared->follow || m_shared->follow->isSettled());
}

} // namespace tarvik
