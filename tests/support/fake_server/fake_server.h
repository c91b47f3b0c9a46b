#pragma once

// A company server stand-in: real HTTP/1.1 on 127.0.0.1, routes by method, path and query,
// scripted answers, a log of every request, and server-sent-event streams. Used by the tests and by
// the tools/fake-server program.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class QSslConfiguration;

namespace tarvik::testing {

struct RecordedPart
{
    QString name;
    QString fileName; // empty for a text field
    QByteArray contentType; // empty when the part gave none
    QList<QPair<QByteArray, QByteArray>> headers; // as sent
    QByteArray data;
};

struct RecordedRequest
{
    QByteArray method;
    QString path; // decoded, without the query
    QByteArray rawTarget; // the request target exactly as sent ("/api/x?a=1&b=%20")
    QByteArray rawQuery; // after "?", exactly as sent
    // Decoded pairs in order, repeated keys kept.
    QList<QPair<QString, QString>> queryItems;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in order
    QByteArray body;
    QList<RecordedPart> parts; // for multipart/form-data bodies
    QString partsError; // why a multipart/form-data body could not be read; empty when it could

    QByteArray header(const QByteArray &lowerName) const; // first value, empty when absent
    QList<QByteArray> headerValues(const QByteArray &lowerName) const;
    QStringList queryValues(const QString &key) const;
    // The body parsed as JSON (keys keep the server's view: use `body` for key order checks).
    QJsonValue json() const;
};

struct FakeAnswer
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0; // wait before answering
    bool closeWithoutAnswer = false; // close the socket once the request is read
    bool hang = false; // never answer (the socket stays open until the server stops)

    static FakeAnswer json(const QByteArray &jsonText, int status = 200);
    static FakeAnswer json(const QJsonValue &value, int status = 200);
    static FakeAnswer text(const QByteArray &text, int status = 200);
    static FakeAnswer empty(int status = 204);
    static FakeAnswer redirect(const QByteArray &location, int status = 302);
    FakeAnswer &withHeader(const QByteArray &name, const QByteArray &value);
};

// One open server-sent-event stream; events are written as they are sent.
class SseStream
{
public:
    virtual ~SseStream() = default;
    virtual void send(const QByteArray &data, const QByteArray &event = {},
                      const QByteArray &id = {})
            = 0;
    // Event-stream text as it is (a comment, a retry line, part of an event).
    virtual void sendRaw(const QByteArray &text) = 0;
    // Ends the body cleanly.
    virtual void close() = 0;
    // Resets the connection mid-body.
    virtual void drop() = 0;
    virtual bool isOpen() const = 0;
};

class FakeServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeAnswer(const RecordedRequest &)>;
    using SseHandler = std::function<void(const RecordedRequest &, std::shared_ptr<SseStream>)>;
    // Refuses a stream with an answer of its own, or lets it open (none).
    using SseGate = std::function<std::optional<FakeAnswer>(const RecordedRequest &)>;

    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    // Listens on 127.0.0.1 unless told another address (a second loopback one such as
    // 127.0.0.2 makes a second host); port 0 picks a free one. With a TLS configuration, speaks
    // HTTPS.
    bool listen(quint16 port = 0,
                const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    bool listenTls(const QSslConfiguration &tls, quint16 port = 0,
                   const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    void close();
    quint16 port() const;
    // "http://<address>:<port>" (or https).
    QUrl baseUrl() const;

    // Routes match method and decoded path exactly; with `query`, every one of its pairs must be
    // among the request's. The latest matching route wins. Unrouted requests get 404.
    void route(const QByteArray &method, const QString &path, FakeAnswer answer);
    void route(const QByteArray &method, const QString &path, Handler handler);
    void route(const QByteArray &method, const QString &path, const QUrlQuery &query,
               Handler handler);
    // Matches every path that starts with `prefix`, whatever the query.
    void routePrefix(const QByteArray &method, const QString &prefix, Handler handler);
    // Answers with "text/event-stream" and hands the open stream to the handler.
    void sseRoute(const QString &path, SseHandler handler);
    void sseRoute(const QString &path, SseGate gate, SseHandler handler);
    void clearRoutes();

    const QList<RecordedRequest> &requests() const;
    // The requests for one path, in order.
    QList<RecordedRequest> requestsTo(const QString &path) const;
    const RecordedRequest &lastRequest() const; // throws std::logic_error when none
    void clearRequests();
    // No request is being read or answered, nor bytes waiting to go either way: every
    // connection streams, waits for its next request, hangs as told or has closed.
    bool isIdle() const;
    // Runs the event loop until `count` requests have been logged or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);
    // Runs the event loop until `condition` holds or the time is up; returns the last check.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived(const tarvik::testing::RecordedRequest &request);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tarvik::testing
