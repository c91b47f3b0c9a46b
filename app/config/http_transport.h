#pragma once

// The HTTP/1.1 exchanges under the ApiClient: one request on one connection at a time,
// connections kept per origin and used again, answers read with strict framing (a chunk size
// that is not one fails the answer instead of ending it), a cap on an answer's size checked
// before and while it is read, a deadline for the whole request, and gzip undone. The way to an
// origin (direct or through a proxy) is chosen per request; connections are kept per origin and
// per proxy.

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

class QAbstractSocket;

namespace tarvik {

class CancelToken;

struct HttpWireRequest
{
    QByteArray method;
    // http or https, with a host.
    QUrl url;
    // Sent as given, in order, after "Host". "Host", "Content-Length", "Transfer-Encoding" and
    // "Connection" are the transport's own and are not taken from here.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent with its length; none sends no body and no length.
    std::optional<QByteArray> body;
};

struct HttpWireAnswer
{
    int status = 0;
    // Names lower-cased, values trimmed, repeated headers kept in order.
    QList<QPair<QByteArray, QByteArray>> headers;
    // With the content coding the transport asked for undone.
    QByteArray body;
};

enum class HttpWireFailure : quint8 {
    Unreachable, // refused, reset, host not found, closed before or during the answer
    Timeout, // no connection, or nothing received, within the time-out
    Cancelled,
    Tls, // no secure channel: a certificate not trusted, a host name that does not match
    Malformed, // the answer breaks the HTTP framing
    TooLarge, // the answer is above the size limit
    BadRequest, // the request cannot be written (a line break in a header)
    ProxyAuthentication, // the proxy wants credentials: none were given, or they were refused
};

class HttpWireError : public std::runtime_error
{
public:
    HttpWireError(HttpWireFailure kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind)
    { }
    HttpWireFailure kind() const { return m_kind; }

private:
    HttpWireFailure m_kind;
};

// The time one request has for its whole course, shared by its redirects and its attempts.
// A large file over a slow link must not be cut at the same point on every try: the time the
// request's own bytes take to go out is not counted (the silence time-out bounds it), and each
// kBodyBytesPerSecond of an answer's body that come add a second. A server that drips its head
// or its body, or sends interim answers without end, meets the deadline all the same.
class HttpDeadline
{
public:
    static constexpr qint64 kBodyBytesPerSecond = 8 * 1024;

    explicit HttpDeadline(int ms) : m_totalMs(ms), m_until(ms) { }

    int totalMs() const { return m_totalMs; }
    qint64 remainingMs() const { return m_paused ? m_leftMs : m_until.remainingTime(); }
    void pause();
    void resume();
    void extend(qint64 ms);

private:
    int m_totalMs;
    QDeadlineTimer m_until;
    qint64 m_leftMs = 0;
    bool m_paused = false;
};

struct HttpWireSettings
{
    int connectMs = 50000;
    // The longest silence of the server once connected.
    int receiveMs = 50000;
    // Counted on the wire and after decoding.
    qint64 maxAnswerBytes = 64 * 1024 * 1024;
    // None: the silence time-out alone ends a server that keeps sending slowly.
    std::shared_ptr<HttpDeadline> deadline;
};

// Connections of one trust: certificates added later need a new transport, so that no later
// request uses a connection set up with another trust.
class HttpTransport
{
public:
    explicit HttpTransport(QList<QSslCertificate> extraAuthorities = {});
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    // Throws HttpWireError. The transport must outlive the exchange.
    QCoro::Task<HttpWireAnswer> exchange(HttpWireRequest request, HttpWireSettings settings,
                                         std::shared_ptr<CancelToken> cancel);

    // Idle connections, for tests.
    int idleConnections() const;
    // The most bytes one exchange has held at once in its buffers and its answer, for tests.
    qint64 peakHeldBytes() const;

private:
    struct Pool;
    std::unique_ptr<Pool> d;
};

// One request and its answer on one connection; the transport's inner work, declared here for
// its signal.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    // Takes `socket` over; `reused`: it carried an earlier exchange.
    HttpExchange(QAbstractSocket *socket, bool reused, HttpWireRequest request,
                 HttpWireSettings settings);
    ~HttpExchange() override;

    void start();
    void cancel();
    bool isDone() const { return m_done; }
    qint64 peakHeldBytes() const { return m_peakHeld; }
    // The socket goes to an HTTP proxy: the request names its absolute address, and carries
    // `authorization` when not empty.
    void forwardThroughProxy(QByteArray authorization);

    // Once done: the answer or the failure.
    std::optional<HttpWireAnswer> answer;
    std::optional<HttpWireError> failure;
    // A connection used again that the server had closed, before a byte of the answer came: the
    // request may or may not have reached it, so only an idempotent one may go again.
    bool staleConnection() const { return m_stale; }
    // Once done with an answer: the connection may carry another request.
    bool reusable() const { return m_reusable; }
    QAbstractSocket *takeSocket();

Q_SIGNALS:
    void done();

private:
    enum class Stage : quint8 { Connecting, Sending, Head, Body, Finished };
    enum class Framing : quint8 { None, Length, Chunked, UntilClose };
    enum class ChunkStage : quint8 { Size, Data, DataEnd, Trailers };

    // The channel is set up: the certificate must also name the host in its subjectAltName.
    void secured();
    void connected();
    void send();
    void wrote();
    void requestSent();
    // The body bytes received since the last call earn their time.
    void creditBody();
    // The request's bytes not yet handed to the network, encrypted ones included.
    qint64 unsentBytes() const;
    void armDeadline();
    void noteHeld(qint64 extra = 0);
    void readSome();
    bool readsStraightIntoTheBody() const;
    void parse();
    bool parseHead();
    bool parseBody();
    bool parseChunks();
    void appendBody(const char *data, qsizetype n);
    // Where the next body bytes go, up to `want` of them: `room` says how many fit there.
    char *bodyRoom(qint64 want, qsizetype &room);
    // Of the room given, only `written` bytes were filled.
    void bodyWritten(qsizetype room, qint64 written);
    void complete();
    void socketError();
    void closed();
    void fail(HttpWireFailure kind, const QString &message);
    void finish();
    void restartTimer(int ms);
    // The next line of the buffer from m_pos (without its CR LF); false when not all in yet.
    bool takeLine(QByteArray &line, qsizetype limit, const char *what);

    QAbstractSocket *m_socket;
    bool m_reused;
    HttpWireRequest m_request;
    HttpWireSettings m_settings;
    QTimer m_timer;
    QTimer m_deadlineTimer;
    // The deadline stands still while the request's own bytes go out.
    bool m_sendingRequest = false;
    Stage m_stage = Stage::Connecting;
    bool m_done = false;
    bool m_stale = false;
    bool m_reusable = false;
    bool m_received = false;
    QList<QSslError> m_sslErrors;
    bool m_absoluteTarget = false;
    QByteArray m_proxyAuthorization;

    QByteArray m_in;
    qsizetype m_pos = 0;
    HttpWireAnswer m_answer;
    qint64 m_peakHeld = 0;
    qint64 m_creditedBytes = 0;
    bool m_keepAlive = true;
    bool m_gzip = false;
    Framing m_framing = Framing::None;
    qint64 m_remaining = 0;
    ChunkStage m_chunkStage = ChunkStage::Size;
    qint64 m_wireBytes = 0;
};

} // namespace tarvik
