#pragma once

// `MercureClient`: the client of the real-time hub for one list of topics. Listening opens one
// streaming GET on a network manager of its own (none of the shared client's hooks apply), cuts
// the body into events as it arrives and opens the next connection when one ends, after a wait
// (ReconnectBackoff):
//   - at least the reconnection time (the hub's "retry", else the first wait) after a clean end;
//   - growing with each connection in a row that brought no event: one that could not be made,
//     broke, ended or stayed silent too long, or was refused with a passing status (429, 5xx);
//     the wait starts again from the first after a connection that delivered an event.
// An event too large to hold is read on to its end without being kept and dropped; the stream
// goes on and the last event id moves past it.
// A refusal that a new connection would not mend (another status, another content type, a hub
// address that cannot be used) closes the client for good and reaches the error handler.
// Each connection starts with an empty buffer; only the last event id carries over, sent as
// "Last-Event-ID" so that the hub can send what was missed.

#include "mercure/event_stream.h"
#include "mercure/mercure_event.h"
#include "mercure/reconnect_backoff.h"
#include "platform/subscription.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tarvik {

class Timers;

struct MercureClientOptions
{
    // The timers of the event loop when null.
    Timers *timers = nullptr;
    ReconnectBackoff::Settings backoff{};
    // Numbers in [0, 1) for the jitter of the waits; the global generator when empty.
    std::function<double()> random{};
    // Until the hub's answer headers arrive.
    int connectTimeoutMs = 30000;
    // No byte of the body for so long (hubs send a comment now and then to keep the line open):
    // the connection is taken for dead, as after a sleep of the device or a lost route.
    int idleTimeoutMs = 120000;
    qsizetype maxBlockBytes = EventStreamFramer::kDefaultMaxBlockBytes;
    // Trusted for HTTPS on top of the system's authorities. Certificate and host-name checks
    // always stay on.
    QList<QSslCertificate> trustedCertificates{};
};

class MercureClient final : public QObject
{
public:
    using DataHandler = std::function<void(const MercureEvent &event)>;
    using ErrorHandler = std::function<void(const MercureException &error)>;
    using DoneHandler = std::function<void()>;

    // `cookie`: the "Cookie" header value, used unchanged by every connection.
    MercureClient(QString hub, QStringList topics, std::optional<QByteArray> cookie,
                  MercureClientOptions options = {}, QObject *parent = nullptr);
    ~MercureClient() override;

    const QString &hub() const { return m_hub; }
    const QStringList &topics() const { return m_topics; }
    const std::optional<QByteArray> &cookie() const { return m_cookie; }
    // None until a block with an "id" line arrived. A client made to carry on from another one
    // starts from that one's id.
    const std::optional<QString> &lastEventId() const { return m_lastEventId; }
    void setLastEventId(std::optional<QString> id) { m_lastEventId = std::move(id); }

    // The first and only listener: opens the first connection. Events, the error that closes the
    // client and its end reach the handlers from the event loop; a handler may cancel. Cancelling
    // (or dropping the subscription) ends the connection and the reconnections.
    Subscription listen(DataHandler onData, ErrorHandler onError = {}, DoneHandler onDone = {});
    // Stops reading the connection (the hub's data waits in the network buffers) and resumes.
    void pause();
    void resume();
    void cancel();
    // Told each time the hub accepts a connection (status 200, event stream).
    void setOnConnected(std::function<void()> onConnected)
    {
        m_onConnected = std::move(onConnected);
    }

    bool isClosed() const { return m_closed; }
    bool isConnected() const { return m_phase == Phase::Reading; }
    // Nothing of its own under way: its stream is open, it waits to try again, or it has closed.
    bool isSettled() const
    {
        return m_phase == Phase::Reading || m_phase == Phase::Waiting || m_phase == Phase::Closed;
    }

private:
    enum class Phase { Idle, Connecting, Reading, Waiting, Closed };

    void connectOnce();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    // False when the answer refused the stream (the connection is then handled).
    bool checkAnswer();
    void readAvailable();
    void closeConnection();
    enum class Wait { AfterFailure, AfterEnd };
    void retryLater(const QString &why, Wait wait = Wait::AfterFailure);
    void fail(const MercureException &error);
    void scheduleIdleCheck();

    QString m_hub;
    QStringList m_topics;
    std::optional<QByteArray> m_cookie;
    MercureClientOptions m_options;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    ReconnectBackoff m_backoff;
    std::optional<QString> m_lastEventId;

    DataHandler m_onData;
    ErrorHandler m_onError;
    DoneHandler m_onDone;
    std::function<void()> m_onConnected;
    bool m_listened = false;
    bool m_closed = false;
    bool m_paused = false;
    Phase m_phase = Phase::Idle;
    // Moves on with each connection and each wait, so that late timers and signals of an
    // earlier one do nothing.
    quint64 m_generation = 0;

    QUrl m_url;
    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    std::optional<EventStreamFramer> m_framer;
    bool m_answerChecked = false;
    bool m_gotBytes = false;
    quint64 m_activity = 0;
};

} // namespace tarvik
