#pragma once

// The real-time hub of the fake company server: event streams on one path for the topics a
// client was granted. A grant is a cookie that the company server's grant call sets (see
// grantCookie); a stream asked without one, with one that expired, or for a topic it does not
// cover, is refused with 401. Published events carry increasing ids and are kept (the last
// thousand), so that a client that comes back with "Last-Event-ID" gets what it missed.

#include "support/fake_server/fake_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace tarvik::testing {

class TopicHub : public QObject
{
public:
    static constexpr const char *kCookieName = "tarvikHubGrant";
    static constexpr const char *kDefaultPath = "/.well-known/mercure";

    explicit TopicHub(FakeServer &server, QString path = QString::fromLatin1(kDefaultPath));
    ~TopicHub() override;

    const QString &path() const { return m_path; }

    // The "Set-Cookie" value of a new grant of `topics`, valid for `validMs`, sent only to the
    // hub's path.
    QByteArray grantCookie(const QStringList &topics, qint64 validMs = 3600 * 1000);
    // Every grant given so far is refused from now on; open streams stay open.
    void expireGrants();

    // Sends the data to every open stream that follows the topic; returns the event's id.
    QByteArray publish(const QString &topic, const QByteArray &data);
    // Resets every open stream, as a lost network would.
    void dropStreams();
    // Ends every open stream cleanly, as a hub that closes old connections does.
    void closeStreams();
    // A comment line to every open stream every `ms` (0: none), as hubs keep idle lines open.
    void setHeartbeat(int ms);

    int openStreams() const;
    // Whether an open stream follows the topic.
    bool isFollowed(const QString &topic) const;
    // Told of each stream that opens, with its topics, after it got what it missed.
    void setOnOpened(std::function<void(const QStringList &topics)> onOpened)
    {
        m_onOpened = std::move(onOpened);
    }

private:
    struct Grant
    {
        QStringList topics;
        qint64 expiresAtMs = 0;
    };
    struct Event
    {
        qint64 id = 0;
        QString topic;
        QByteArray data;
    };
    struct Open
    {
        QStringList topics;
        std::shared_ptr<SseStream> stream;
    };

    std::optional<FakeAnswer> refuse(const RecordedRequest &request) const;
    void open(const RecordedRequest &request, std::shared_ptr<SseStream> stream);
    void prune();

    QString m_path;
    QHash<QByteArray, Grant> m_grants;
    QList<Event> m_history;
    QList<Open> m_open;
    qint64 m_nextId = 1;
    QTimer *m_heartbeat = nullptr;
    std::function<void(const QStringList &)> m_onOpened;
};

} // namespace tarvik::testing
