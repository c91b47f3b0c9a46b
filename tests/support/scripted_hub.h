#pragma once

// A hub stand-in on 127.0.0.1 that plays a script per connection, byte by byte: the answer's
// head, chunks of the body with pauses between them, a clean end, a drop or a hang. It keeps
// each connection's request head as sent and sees when the client closes the socket.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <memory>

class QTcpServer;

namespace tarvik::testing {

struct HubStep
{
    enum class Kind { Write, Wait, End, Drop, Hang };
    Kind kind = Kind::Write;
    QByteArray bytes;
    int ms = 0;

    // Raw bytes, as they are.
    static HubStep raw(QByteArray bytes) { return {Kind::Write, std::move(bytes), 0}; }
    // The status line and headers of a chunked answer.
    static HubStep head(int status = 200, const QByteArray &contentType = "text/event-stream");
    // One chunk of a chunked body.
    static HubStep chunk(const QByteArray &bytes);
    static HubStep wait(int ms) { return {Kind::Wait, {}, ms}; }
    // The last chunk, then the socket is closed: a clean end of the body.
    static HubStep end() { return {Kind::End, {}, 0}; }
    // The socket is reset mid-body.
    static HubStep drop() { return {Kind::Drop, {}, 0}; }
    // Nothing more is sent; the socket stays open.
    static HubStep hang() { return {Kind::Hang, {}, 0}; }
};
using HubScript = QList<HubStep>;

// A whole answer: the head, one chunk per body part (each flushed alone), then `last`.
HubScript streamOf(const QList<QByteArray> &parts, HubStep last = HubStep::hang(),
                   int pauseMs = 30);

struct HubConnection
{
    QByteArray head; // request line and headers, exactly as sent
    QByteArray requestLine() const;
    QByteArray target() const; // the request target of the request line
    QList<QPair<QByteArray, QByteArray>> headers() const; // names as sent, in order
    // The value of the first header of that name (any case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    bool closedByClient = false;
};

class ScriptedHub : public QObject
{
public:
    ScriptedHub();
    ~ScriptedHub() override;

    bool listen();
    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QUrl url(const QString &path = QStringLiteral("/.well-known/mercure")) const;
    // Stops listening: new connections are refused.
    void close();

    // Connection n plays the n-th script given; a connection past the scripts hangs.
    void add(HubScript script);

    const QList<HubConnection> &connections() const;
    // Runs the event loop until there are that many connections or the time is up.
    bool waitForConnections(int count, int timeoutMs = 5000);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tarvik::testing
