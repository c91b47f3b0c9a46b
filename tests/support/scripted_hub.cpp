/*
 * Plays scripted HTTP responses over real local sockets, so a test decides what arrives, when, and
 * how the stream ends. Scripts are matched to connections by order of acceptance, and a script
 * starts once the full request head has arrived. From there play() runs the steps one by one, with
 * a timer for each wait, so the test's event loop must keep running. The request heads are kept
 * for the test to inspect. Call listen() before asking for the port or a URL.
 */
#include "support/scripted_hub.h"

#include "support/fake_server/fake_server.h"
#include "support/fake_server/http_wire.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tarvik::testing {

HubStep HubStep::head(int status, const QByteArray &contentType)
{
    // Announces a chunked body, so what follows has to be framed by chunk() and closed by the End
    // step.
    QByteArray bytes
            = "HTTP/1.1 " + QByteArray::number(status) + ' ' + wire::reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        bytes += "Content-Type: " + contentType + "\r\n";
    bytes += "Cache-Control: no-cache\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    return raw(bytes);
}

HubStep HubStep::chunk(const QByteArray &bytes)
{
    // The size is in hexadecimal: 26 bytes are sent as "1a", then the bytes. Empty input would
    // give the zero-size chunk that ends the body.
    return raw(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
}

HubScript streamOf(const QList<QByteArray> &parts, HubStep last, int pauseMs)
{
    // Two parts give seven steps: head, wait, first chunk, wait, second chunk, wait, last.
    HubScript script{HubStep::head()};
    for (const QByteArray &part : parts) {
        script.append(HubStep::wait(pauseMs));
        script.append(HubStep::chunk(part));
    }
    script.append(HubStep::wait(pauseMs));
    script.append(std::move(last));
    return script;
}

QByteArray HubConnection::requestLine() const
{
    return head.left(head.indexOf("\r\n"));
}

QByteArray HubConnection::target() const
{
    const QList<QByteArray> parts = requestLine().split(' ');
    // "GET /hub HTTP/1.1" gives "/hub"; empty while no head has arrived.
    return parts.size() >= 2 ? parts.at(1) : QByteArray();
}

QList<QPair<QByteArray, QByteArray>> HubConnection::headers() const
{
    QList<QPair<QByteArray, QByteArray>> out;
    const QList<QByteArray> lines = head.split('\n');
    // Starts at 1 to skip the request line. Splitting on the line feed leaves a carriage return,
    // which trimming removes.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        out.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return out;
}

QByteArray HubConnection::header(const QByteArray &name) const
{
    // The first of repeated headers wins. An absent header and an empty one both give an empty
    // result; hasHeader() tells them apart.
    for (const auto &h : headers()) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool HubConnection::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers()) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct ScriptedHub::Impl
{
    QTcpServer *server = nullptr;
    quint16 port = 0;
    QList<HubScript> scripts;
    QList<HubConnection> connections;
    QList<QPointer<QTcpSocket>> sockets;

    void accept(ScriptedHub *q);
    void play(ScriptedHub *q, QPointer<QTcpSocket> socket, HubScript script, int index);
};

void ScriptedHub::Impl::accept(ScriptedHub *q)
{
    while (server->hasPendingConnections()) {
        QTcpSocket *socket = server->nextPendingConnection();
        socket->setParent(q);
        // The handlers keep this index and not a reference, since the list may grow and move its
        // entries.
        const int index = int(connections.size());
        connections.append(HubConnection{});
        sockets.append(socket);
        // Shared by the successive calls of the read handler, as the head may come in several
        // pieces.
        auto buffer = std::make_shared<QByteArray>();
        auto started = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, q,
                         [this, index] { connections[index].closedByClient = true; });
        QObject::connect(
                socket, &QTcpSocket::readyRead, q, [this, q, socket, index, buffer, started] {
                    *buffer += socket->readAll();
                    // A script is played once per connection, whatever the client sends later.
                    if (*started || !buffer->contains("\r\n\r\n"))
                        return;
                    *started = true;
                    connections[index].head = buffer->left(buffer->indexOf("\r\n\r\n"));
                    // A connection beyond the last script gets no answer and stays open.
                    const HubScript script = index < scripts.size() ? scripts.at(index)
                                                                    : HubScript{HubStep::hang()};
                    play(q, socket, script, 0);
                });
    }
}

void ScriptedHub::Impl::play(ScriptedHub *q, QPointer<QTcpSocket> socket, HubScript script,
                             int index)
{
    // The pointer turns null if the socket is destroyed during a wait, and the script then stops.
    while (socket && index < script.size()) {
        const HubStep &step = script.at(index++);
        switch (step.kind) {
        case HubStep::Kind::Write:
            socket->write(step.bytes);
            socket->flush();
            break;
        case HubStep::Kind::Wait:
            // The rest of the script resumes from the timer at the step after the wait, as the
            // index has already advanced.
            QTimer::singleShot(step.ms, q, [this, q, socket, script, index] {
                play(q, socket, script, index);
            });
            return;
        case HubStep::Kind::End:
            // The zero-size chunk completes the body, so the client sees a proper end; Drop cuts
            // the connection without it.
            socket->write("0\r\n\r\n");
            socket->flush();
            socket->disconnectFromHost();
            return;
        case HubStep::Kind::Drop:
            socket->abort();
            return;
        case HubStep::Kind::Hang:
            return;
        }
    }
}

ScriptedHub::ScriptedHub() : d(std::make_unique<Impl>()) { }

ScriptedHub::~ScriptedHub()
{
    close();
    // Aborting here lets the disconnect handlers run while the connection list they write to still
    // exists.
    for (const QPointer<QTcpSocket> &socket : d->sockets) {
        if (socket)
            socket->abort();
    }
}

bool ScriptedHub::listen()
{
    d->server = new QTcpServer(this);
    QObject::connect(d->server, &QTcpServer::pendingConnectionAvailable, this,
                     [this] { d->accept(this); });
    // Port 0 lets the system choose a free port, read back below.
    if (!d->server->listen(QHostAddress(QHostAddress::LocalHost), 0))
        return false;
    d->port = d->server->serverPort();
    return true;
}

quint16 ScriptedHub::port() const
{
    return d->port;
}

QUrl ScriptedHub::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void ScriptedHub::close()
{
    // Stops new connections; those already accepted go on with their scripts.
    if (d->server)
        d->server->close();
}

void ScriptedHub::add(HubScript script)
{
    d->scripts.append(std::move(script));
}

const QList<HubConnection> &ScriptedHub::connections() const
{
    return d->connections;
}

bool ScriptedHub::waitForConnections(int count, int timeoutMs)
{
    return FakeServer::waitUntil(
            [this, count] {
                int started = 0;
                // Counts connections whose request head has arrived, not merely accepted ones.
                for (const HubConnection &c : d->connections)
                    started += c.head.isEmpty() ? 0 : 1;
                return started >= count;
            },
            timeoutMs);
}

} // namespace tarvik::testing
