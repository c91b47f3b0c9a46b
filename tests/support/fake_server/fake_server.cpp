/*
 * Runs a small HTTP/1.1 server inside the test's own event loop and answers from the routes a test
 * registers. Each accepted socket gets a Connection, which cuts requests out of its buffer, logs
 * them in the shared ServerState, looks up a route and writes the answer. For an event-stream
 * route the connection is given over to a Stream, through which the handler sends events for as
 * long as it likes. Nothing moves unless the event loop turns, so a test must wait with
 * waitUntil(), waitForRequests() or a loop of its own.
 */
#include "support/fake_server/fake_server.h"

#include "support/fake_server/http_wire.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <exception>
#include <stdexcept>

namespace tarvik::testing {

// ---------------------------------------------------------------------------------------------
// Recorded requests and answers

QByteArray RecordedRequest::header(const QByteArray &lowerName) const
{
    // The first match wins and the comparison is exact, so the name must be given in lower case.
    // An absent header and an empty one both give an empty result; headerValues() tells them
    // apart.
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return {};
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &lowerName) const
{
    QList<QByteArray> values;
    for (const auto &h : headers) {
        if (h.first == lowerName)
            values.append(h.second);
    }
    return values;
}

QStringList RecordedRequest::queryValues(const QString &key) const
{
    QStringList values;
    for (const auto &item : queryItems) {
        if (item.first == key)
            values.append(item.second);
    }
    return values;
}

QJsonValue RecordedRequest::json() const
{
    // Wrapped in an array so that bare numbers, texts and null parse as well.
    QJsonParseError error{};
    // The body 3 is parsed as [3] and gives back 3.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check is needed because of the wrapping: a body of 1,2 would pass as the valid
    // array [1,2]. A blank or broken body gives Undefined, which stays distinct from a body that
    // says null.
    if (body.trimmed().isEmpty() || error.error != QJsonParseError::NoError || !doc.isArray()
        || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

FakeAnswer FakeAnswer::json(const QByteArray &jsonText, int status)
{
    FakeAnswer a;
    a.status = status;
    a.body = jsonText;
    a.withHeader("Content-Type", "application/json");
    return a;
}

FakeAnswer FakeAnswer::json(const QJsonValue &value, int status)
{
    QByteArray text;
    if (value.isObject()) {
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // QJsonDocument takes only an object or an array at the top, so a bare value is written
        // inside an array and the brackets are cut off: true becomes [true] and then true again.
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        text = text.mid(1, text.size() - 2);
    }
    return json(text, status);
}

FakeAnswer FakeAnswer::text(const QByteArray &text, int status)
{
    FakeAnswer a;
    a.status = status;
    a.body = text;
    a.withHeader("Content-Type", "text/plain; charset=utf-8");
    return a;
}

FakeAnswer FakeAnswer::empty(int status)
{
    FakeAnswer a;
    a.status = status;
    return a;
}

FakeAnswer FakeAnswer::redirect(const QByteArray &location, int status)
{
    FakeAnswer a;
    a.status = status;
    a.withHeader("Location", location);
    return a;
}

FakeAnswer &FakeAnswer::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing, so giving Content-Type to an answer made by json() leaves two
    // such headers in the list.
    headers.append({name, value});
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Connections

namespace {

class Connection;

// A route carries either a handler or an sseHandler, and dispatch() tells the two kinds apart by
// whether sseHandler is set.
struct Route
{
    QByteArray method;
    QString path;
    // Pairs the request must contain. Further pairs in the request do not matter, and an empty
    // list accepts any query.
    QList<QPair<QString, QString>> query;
    FakeServer::Handler handler;
    FakeServer::SseHandler sseHandler; // set for event streams
    FakeServer::SseGate sseGate; // may refuse an event stream
    bool prefix = false; // `path` is a prefix of the paths it matches
};

// The handle a test writes events through. It may outlive its connection: the QPointer then turns
// null, isOpen() gives false and sends are ignored.
class Stream final : public SseStream
{
public:
    explicit Stream(Connection *connection) : m_connection(connection) { }
    void send(const QByteArray &data, const QByteArray &event, const QByteArray &id) override;
    void sendRaw(const QByteArray &text) override;
    void close() override;
    void drop() override;
    bool isOpen() const override;

private:
    QPointer<Connection> m_connection;
    bool m_closed = false;
};

// What connections need of the server: its routes and its log.
struct ServerState
{
    // Set by the constructor of FakeServer; it is the parent of the connections and the sender of
    // requestReceived.
    FakeServer *q = nullptr;
    QList<Route> routes;
    QList<RecordedRequest> requests;

    void record(const RecordedRequest &request)
    {
        // Logged before the signal goes out, so a slot already finds the request in requests().
        requests.append(request);
        // A copy: a slot may clear the log while later slots still read the request.
        const RecordedRequest copy = request;
        Q_EMIT q->requestReceived(copy);
    }
    const Route *match(const RecordedRequest &request) const
    {
        // Searched from the newest route to the oldest, so a test can override an answer by adding
        // a route again. This holds across kinds as well: a later prefix route beats an earlier
        // exact one. The returned pointer leads into the list and is valid only until the routes
        // change.
        for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
            if (it->method != request.method
                || (it->prefix ? !request.path.startsWith(it->path) : it->path != request.path))
                continue;
            bool all = true;
            for (const auto &pair : it->query)
                all = all && request.queryItems.contains(pair);
            if (all)
                return &*it;
        }
        return nullptr;
    }
};

} // namespace

struct FakeServer::Impl : ServerState
{
    QTcpServer *server = nullptr;
    bool tls = false;
    // Connections delete themselves when they end, which turns their entries here null.
    QList<QPointer<Connection>> connections;

    void accept();
};

namespace {

// One client connection: reads requests as they arrive (pipelined ones included), logs each at
// once and answers them strictly in order.
class Connection final : public QObject
{
public:
    Connection(QTcpSocket *socket, ServerState *server)
        : QObject(server->q), m_socket(socket), m_server(server)
    {
        // A pending socket belongs to its QTcpServer. Taking it over here keeps it alive when
        // close() deletes that server.
        m_socket->setParent(this);
        QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError e) {
                             if (e == QAbstractSocket::RemoteHostClosedError)
                                 finish();
                         });
        // Bytes may have arrived before readyRead was connected, and no signal would announce them
        // again.
        onReadyRead();
    }

    bool isConnected() const
    {
        return !m_finished && m_socket->state() == QAbstractSocket::ConnectedState;
    }

    bool isIdle() const
    {
        if (m_finished)
            return true;
        // Bytes still to be sent or read count as work, whatever state the connection is in.
        if (m_socket->bytesToWrite() > 0 || m_socket->bytesAvailable() > 0)
            return false;
        // A hung or streaming connection counts as idle, since otherwise one open stream would
        // keep the server busy for good. A delayed answer keeps m_busy set and so does not count
        // as idle, nor does half a request left in the buffer.
        return m_stopped || (!m_busy && m_pending.empty() && m_buffer.isEmpty());
    }

    void write(const QByteArray &bytes)
    {
        if (isConnected())
            m_socket->write(bytes);
    }

    void endStream()
    {
        // A chunk of length zero marks the end of a chunked body.
        write("0\r\n\r\n");
        closeSocket();
    }

    void closeSocket()
    {
        m_stopped = true;
        // disconnectFromHost() first sends what is still waiting, so the last answer is not cut
        // short. With nothing waiting, the socket can be unconnected on return, which the next
        // check covers.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            finish();
    }

    void abortSocket()
    {
        m_stopped = true;
        // abort() throws away unsent bytes, so the client sees the connection break off.
        m_socket->abort();
        finish();
    }

private:
    struct Pending
    {
        RecordedRequest request;
        bool keepAlive = true;
    };

    void onReadyRead()
    {
        // Late bytes are read and dropped, so they are not logged as requests; left unread, they
        // would keep isIdle() false.
        if (m_stopped || m_finished) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        while (!m_badRequest && !m_lastRead) {
            RecordedRequest request;
            const wire::ReadResult r = wire::readRequest(m_buffer, request);
            if (r.status == wire::ReadStatus::NeedMore
                && m_buffer.size() > wire::maxHeadBytes + 2 * wire::maxBodyBytes) {
                // Framing bytes without end (a chunk-size line that never ends, say).
                m_badRequest = true;
                m_badAnswer = FakeAnswer::text("request too large\n", 413);
                break;
            }
            if (r.status == wire::ReadStatus::NeedMore) {
                // A client that sent "Expect: 100-continue" may hold back its body until it gets
                // this line. The flag keeps it to one per request and is reset once the request is
                // complete.
                if (r.headComplete && r.expectsContinue && !m_continueSent) {
                    m_continueSent = true;
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                break;
            }
            if (r.status == wire::ReadStatus::Bad) {
                // The refusal is only stored here. pump() sends it after the requests read before
                // it have been answered.
                m_badRequest = true;
                m_badAnswer = FakeAnswer::text(r.error + '\n', r.errorStatus);
                break;
            }
            m_buffer.remove(0, r.consumed);
            m_continueSent = false;
            // Whatever follows a request that asks to close stays unread in the buffer.
            m_lastRead = !r.keepAlive;
            m_pending.push_back({request, r.keepAlive});
            m_server->record(request);
            if (m_finished) // a slot of requestReceived closed the server
                return;
        }
        // Comes after the loop, so requests that arrive together are all logged before the first
        // of them is answered.
        pump();
    }

    // Answers the oldest request that is not answered yet.
    void pump()
    {
        // An answer sent at once calls pump() again from sendAnswer(), so the queue may be empty,
        // or the connection stopped, when dispatch() returns here. Checking the flags on each pass
        // keeps the refusal of a bad request from being sent twice.
        while (!m_busy && !m_stopped && !m_finished) {
            if (m_pending.empty()) {
                if (m_badRequest) {
                    write(wire::encodeAnswer(m_badAnswer, false, true));
                    closeSocket();
                }
                return;
            }
            Pending next = std::move(m_pending.front());
            m_pending.pop_front();
            // Set before the handler runs: if the handler turns the event loop, newly read
            // requests wait in the queue instead of being answered out of order.
            m_busy = true;
            dispatch(next);
        }
    }

    void dispatch(const Pending &pending)
    {
        const RecordedRequest &request = pending.request;
        const Route *route = m_server->match(request);
        // A gate that returns an answer turns the stream request into an ordinary exchange;
        // without a gate, or with nullopt from it, the stream opens.
        std::optional<FakeAnswer> refusal;
        if (route && route->sseHandler && route->sseGate) {
            const FakeServer::SseGate gate = route->sseGate;
            refusal = gate(request);
        }
        if (route && route->sseHandler && !refusal) {
            openStream(request, route->sseHandler);
            return;
        }
        FakeAnswer answer;
        if (refusal) {
            answer = *refusal;
        } else if (!route) {
            answer = FakeAnswer::text(
                    "no route for " + request.method + ' ' + request.path.toUtf8() + '\n', 404);
        } else {
            // A copy: the handler may change the routes.
            const FakeServer::Handler handler = route->handler;
            // Handlers run inside Qt's signal delivery, which exceptions must not pass through. A
            // failure becomes a 500 whose text carries the message to the client.
            try {
                answer = handler(request);
            } catch (const std::exception &e) {
                answer = FakeAnswer::text(QByteArray("handler failed: ") + e.what() + '\n', 500);
            } catch (...) {
                answer = FakeAnswer::text("handler failed\n", 500);
            }
        }
        // The handler may have closed the server, and then there is nobody left to answer.
        if (m_finished)
            return;
        // The socket stays open without an answer until the client or close() ends it, and later
        // requests on it are dropped.
        if (answer.hang) {
            m_stopped = true;
            return;
        }
        const bool head = request.method == "HEAD";
        if (answer.delayMs > 0) {
            // With this connection as context, the timer does not fire once the connection is
            // deleted. m_busy stays set meanwhile, so pipelined requests wait behind the delay.
            QTimer::singleShot(answer.delayMs, this, [this, answer, head, pending] {
                sendAnswer(answer, head, pending.keepAlive);
            });
            return;
        }
        sendAnswer(answer, head, pending.keepAlive);
    }

    void sendAnswer(const FakeAnswer &answer, bool head, bool keepAlive)
    {
        if (m_finished)
            return;
        // Checked after the delay, so an answer can combine both: wait, then close with nothing
        // sent.
        if (answer.closeWithoutAnswer) {
            closeSocket();
            return;
        }
        // Either side can end the connection: the request by not asking to keep it alive, or the
        // answer with a "Connection: close" header in any letter case.
        bool close = !keepAlive;
        for (const auto &h : answer.headers)
            close = close || (h.first.toLower() == "connection" && h.second.toLower() == "close");
        write(wire::encodeAnswer(answer, head, close));
        if (close) {
            closeSocket();
            return;
        }
        // Only now may the next request be taken from the queue.
        m_busy = false;
        pump();
    }

    void openStream(const RecordedRequest &request, const FakeServer::SseHandler &handler)
    {
        m_stopped = true; // the connection carries nothing but the stream from now on
        write("HTTP/1.1 200 OK\r\n"
              "Content-Type: text/event-stream\r\n"
              "Cache-Control: no-cache\r\n"
              "Transfer-Encoding: chunked\r\n"
              "Connection: close\r\n\r\n");
        // Sends the head without waiting for the event loop, so the client can see the stream open
        // before the first event.
        m_socket->flush();
        // The handler may keep this pointer and send long after it has returned. Letting go of it
        // does not end the stream, as the connection stays open until close(), drop() or the
        // client ends it.
        auto stream = std::make_shared<Stream>(this);
        // The reference leads into the route list, which the handler may change while it runs.
        const FakeServer::SseHandler copy = handler;
        try {
            copy(request, stream);
        } catch (...) {
            // The 200 head is already written, so a failure can no longer become a 500 and the
            // stream is ended in order instead.
            stream->close();
        }
    }

    void finish()
    {
        // Several signals and calls can lead here for one connection; the first does the work.
        if (m_finished)
            return;
        m_finished = true;
        m_stopped = true;
        // Deletion waits for the event loop because this often runs inside a signal of the socket
        // or a method of this object.
        deleteLater();
    }

    QTcpSocket *m_socket;
    ServerState *m_server;
    QByteArray m_buffer;
    std::deque<Pending> m_pending;
    FakeAnswer m_badAnswer;
    bool m_busy = false;
    bool m_stopped = false; // no more answers: hung, streaming or closing
    bool m_finished = false;
    bool m_badRequest = false;
    bool m_lastRead = false; // the last request asked to close the connection
    bool m_continueSent = false;
};

void Stream::send(const QByteArray &data, const QByteArray &event, const QByteArray &id)
{
    if (!isOpen())
        return;
    const QByteArray text = wire::encodeEvent(data, event, id);
    // A chunk is its length in hexadecimal, a line end, the bytes and another line end, so an
    // event of 26 bytes starts with "1a".
    m_connection->write(QByteArray::number(text.size(), 16) + "\r\n" + text + "\r\n");
}

void Stream::sendRaw(const QByteArray &text)
{
    // An empty text would become a chunk of length zero, which ends the body.
    if (!isOpen() || text.isEmpty())
        return;
    m_connection->write(QByteArray::number(text.size(), 16) + "\r\n" + text + "\r\n");
}

void Stream::drop()
{
    if (m_closed)
        return;
    m_closed = true;
    // No final chunk is written here, unlike in close(), so the client sees the body break off.
    if (m_connection)
        m_connection->abortSocket();
}

void Stream::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_connection)
        m_connection->endStream();
}

bool Stream::isOpen() const
{
    // Covers the time between the end of the connection and its deletion too, when the pointer is
    // still set but isConnected() is false.
    return !m_closed && m_connection && m_connection->isConnected();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The server

void FakeServer::Impl::accept()
{
    // Forgets the connections that have deleted themselves since the last call, so the list does
    // not grow without end.
    connections.removeIf([](const QPointer<Connection> &c) { return c.isNull(); });
    while (server && server->hasPendingConnections()) {
        QTcpSocket *socket = server->nextPendingConnection();
        if (!socket)
            break;
        connections.append(new Connection(socket, this));
    }
}

FakeServer::FakeServer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

FakeServer::~FakeServer()
{
    close();
}

bool FakeServer::listen(quint16 port, const QHostAddress &address)
{
    if (d->server)
        return false;
    d->server = new QTcpServer(this);
    d->tls = false;
    QObject::connect(d->server, &QTcpServer::pendingConnectionAvailable, this,
                     [this] { d->accept(); });
    // With port 0 the system picks a free port, which port() then reports. After a failure the
    // pointer is null again, so listening can be tried anew.
    if (!d->server->listen(address, port)) {
        delete d->server;
        d->server = nullptr;
        return false;
    }
    return true;
}

bool FakeServer::listenTls(const QSslConfiguration &tls, quint16 port, const QHostAddress &address)
{
    if (d->server)
        return false;
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    d->server = server;
    d->tls = true;
    // This signal comes when a connection has entered the queue, which for QSslServer is after the
    // handshake, so accept() finds a socket ready for use.
    QObject::connect(d->server, &QTcpServer::pendingConnectionAvailable, this,
                     [this] { d->accept(); });
    if (!d->server->listen(address, port)) {
        delete d->server;
        d->server = nullptr;
        return false;
    }
    return true;
}

void FakeServer::close()
{
    // Routes and the request log are kept, so a test can still read the log or listen again with
    // the same routes.
    if (d->server) {
        d->server->close();
        delete d->server;
        d->server = nullptr;
    }
    // Aborted connections delete themselves later: close() may run inside one of their
    // handlers. The rest go with this object.
    const auto connections = std::exchange(d->connections, {});
    for (const QPointer<Connection> &c : connections) {
        if (c)
            c->abortSocket();
    }
}

quint16 FakeServer::port() const
{
    return d->server ? d->server->serverPort() : 0;
}

QUrl FakeServer::baseUrl() const
{
    const QString host
            = d->server ? d->server->serverAddress().toString() : QStringLiteral("127.0.0.1");
    return QUrl(QStringLiteral("%1://%2:%3")
                        .arg(d->tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                        .arg(port()));
}

void FakeServer::route(const QByteArray &method, const QString &path, FakeAnswer answer)
{
    // The handler holds the answer and gives out a copy for each request.
    route(method, path, QUrlQuery(),
          [answer = std::move(answer)](const RecordedRequest &) { return answer; });
}

void FakeServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    route(method, path, QUrlQuery(), std::move(handler));
}

void FakeServer::route(const QByteArray &method, const QString &path, const QUrlQuery &query,
                       Handler handler)
{
    Route r;
    r.method = method;
    r.path = path;
    // Stored percent-decoded, with %20 as a space, and compared in that form with the request's
    // queryItems.
    r.query = query.queryItems(QUrl::FullyDecoded);
    r.handler = std::move(handler);
    d->routes.append(std::move(r));
}

void FakeServer::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    Route r;
    r.method = method;
    // Compared as plain text and not by path segment, so "/a" also matches "/ab".
    r.path = prefix;
    r.handler = std::move(handler);
    r.prefix = true;
    d->routes.append(std::move(r));
}

void FakeServer::sseRoute(const QString &path, SseHandler handler)
{
    // An empty gate lets each request through to the stream.
    sseRoute(path, SseGate(), std::move(handler));
}

void FakeServer::sseRoute(const QString &path, SseGate gate, SseHandler handler)
{
    Route r;
    r.method = "GET";
    r.path = path;
    r.sseHandler = std::move(handler);
    r.sseGate = std::move(gate);
    d->routes.append(std::move(r));
}

void FakeServer::clearRoutes()
{
    d->routes.clear();
}

const QList<RecordedRequest> &FakeServer::requests() const
{
    // A reference to the live log: it grows as requests arrive and is emptied by clearRequests(),
    // so copy what must last.
    return d->requests;
}

QList<RecordedRequest> FakeServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : d->requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

const RecordedRequest &FakeServer::lastRequest() const
{
    // constLast() needs a list that is not empty; the exception gives the test a readable failure
    // instead.
    if (d->requests.isEmpty())
        throw std::logic_error("the fake server has received no request");
    return d->requests.constLast();
}

void FakeServer::clearRequests()
{
    d->requests.clear();
}

bool FakeServer::isIdle() const
{
    // A client not yet accepted counts as work, though it has no Connection so far.
    if (d->server && d->server->hasPendingConnections())
        return false;
    for (const QPointer<Connection> &c : d->connections) {
        if (c && !c->isIdle())
            return false;
    }
    return true;
}

bool FakeServer::waitForRequests(int count, int timeoutMs)
{
    // The count is the total since the last clearRequests(), not the number still to come: with
    // three logged, waiting for three returns at once.
    return waitUntil([this, count] { return d->requests.size() >= count; }, timeoutMs);
}

bool FakeServer::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    // The nested loop lets a server and a client in the same thread both make progress during the
    // wait.
    QEventLoop loop;
    QTimer poll;
    // Polling every 5 ms means the condition needs no signal of its own.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(timeoutMs);
    loop.exec();
    // Asked once more, so a condition that comes true just as the deadline passes still counts.
    return condition();
}

} // namespace tarvik::testing
