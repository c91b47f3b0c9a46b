/*
 * Runs an event stream hub on one path of the fake server. A request first passes the check of its
 * cookie and topics; an accepted one is sent the kept events it missed, then joins the list of
 * open streams. Publishing adds to that history and sends to the listed streams that follow the
 * topic. Streams found closed leave the list at the next open, publish or heartbeat.
 */
#include "support/fake_server/topic_hub.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

namespace tarvik::testing {

namespace {

constexpr qsizetype kHistory = 1000;

// Splits each Cookie header at semicolons: with "a=1; b=2", asking for b gives "2". The "=" in the
// compared prefix keeps a longer name with the same beginning from matching.
QByteArray cookieValue(const RecordedRequest &request, const QByteArray &name)
{
    for (const QByteArray &header : request.headerValues("cookie")) {
        for (const QByteArray &pair : header.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            if (trimmed.startsWith(name + '='))
                return trimmed.mid(name.size() + 1);
        }
    }
    return {};
}

} // namespace

TopicHub::TopicHub(FakeServer &server, QString path) : QObject(&server), m_path(std::move(path))
{
    server.sseRoute(
            m_path, [this](const RecordedRequest &r) { return refuse(r); },
            [this](const RecordedRequest &r, std::shared_ptr<SseStream> stream) {
                open(r, std::move(stream));
            });
}

TopicHub::~TopicHub() = default;

QByteArray TopicHub::grantCookie(const QStringList &topics, qint64 validMs)
{
    QByteArray token;
    // Four random 64-bit numbers in hex give at most 64 characters; leading zeros are not padded,
    // so the length varies.
    for (int i = 0; i < 4; ++i)
        token += QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_grants.insert(token, Grant{topics, QDateTime::currentMSecsSinceEpoch() + validMs});
    return QByteArray(kCookieName) + '=' + token + "; Path=" + m_path.toUtf8()
            + "; HttpOnly; SameSite=Strict";
}

void TopicHub::expireGrants()
{
    m_grants.clear();
}

std::optional<FakeAnswer> TopicHub::refuse(const RecordedRequest &request) const
{
    const QStringList topics = request.queryValues(QStringLiteral("topic"));
    // Checked before the cookie, so a request without a topic gets 400 whether or not it holds a
    // grant.
    if (topics.isEmpty())
        return FakeAnswer::text("Missing \"topic\" parameter.\n", 400);
    const auto grant = m_grants.constFind(cookieValue(request, kCookieName));
    if (grant == m_grants.cend() || grant->expiresAtMs < QDateTime::currentMSecsSinceEpoch())
        return FakeAnswer::text("Unauthorized\n", 401);
    // One topic outside the grant refuses the whole stream, not just that topic.
    for (const QString &topic : topics) {
        if (!grant->topics.contains(topic))
            return FakeAnswer::text("Unauthorized\n", 401);
    }
    return std::nullopt;
}

void TopicHub::open(const RecordedRequest &request, std::shared_ptr<SseStream> stream)
{
    prune();
    const QStringList topics = request.queryValues(QStringLiteral("topic"));
    // What the client missed since the event it names; nothing when the hub no longer knows it.
    bool known = false;
    const qint64 since = request.header("last-event-id").toLongLong(&known);
    // The "- 1" admits a client whose next event is the oldest one kept: with ids 5 to 1004 held,
    // 4 replays everything on its topics, while 3 replays nothing because event 4 is gone.
    if (known && !m_history.isEmpty() && since >= m_history.first().id - 1) {
        for (const Event &event : m_history) {
            if (event.id > since && topics.contains(event.topic))
                stream->send(event.data, {}, QByteArray::number(event.id));
        }
    }
    // Added after the replay, so missed events go out before newly published ones, and the
    // callback finds the stream already listed.
    m_open.append(Open{topics, std::move(stream)});
    if (m_onOpened)
        m_onOpened(topics);
}

bool TopicHub::isFollowed(const QString &topic) const
{
    for (const Open &open : m_open) {
        if (open.stream->isOpen() && open.topics.contains(topic))
            return true;
    }
    return false;
}

QByteArray TopicHub::publish(const QString &topic, const QByteArray &data)
{
    prune();
    const Event event{m_nextId++, topic, data};
    m_history.append(event);
    if (m_history.size() > kHistory)
        m_history.removeFirst();
    const QByteArray id = QByteArray::number(event.id);
    for (const Open &open : m_open) {
        if (open.topics.contains(topic))
            open.stream->send(data, {}, id);
    }
    return id;
}

void TopicHub::dropStreams()
{
    // Empties the member list first, so the loop runs over its own copy.
    const QList<Open> open = std::exchange(m_open, {});
    for (const Open &o : open)
        o.stream->drop();
}

void TopicHub::closeStreams()
{
    const QList<Open> open = std::exchange(m_open, {});
    for (const Open &o : open)
        o.stream->close();
}

void TopicHub::setHeartbeat(int ms)
{
    delete m_heartbeat;
    m_heartbeat = nullptr;
    if (ms <= 0)
        return;
    m_heartbeat = new QTimer(this);
    connect(m_heartbeat, &QTimer::timeout, this, [this] {
        prune();
        for (const Open &open : m_open)
            open.stream->sendRaw(":\n");
    });
    m_heartbeat->start(ms);
}

int TopicHub::openStreams() const
{
    int count = 0;
    for (const Open &open : m_open)
        count += open.stream->isOpen() ? 1 : 0;
    return count;
}

void TopicHub::prune()
{
    m_open.removeIf([](const Open &open) { return !open.stream->isOpen(); });
}

} // namespace tarvik::testing
