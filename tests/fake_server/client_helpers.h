/*
 * Sends HTTP requests or raw bytes and returns what came back as a plain value, once it is
 * complete or time is up. `send` and `get` start a request and pass its reply to `finish`, which
 * waits, copies the outcome into a ClientResult and disposes of the reply. `exchangeRaw` uses a
 * socket of its own, for bytes an HTTP client would not send. Both ways wait through
 * FakeServer::waitUntil.
 */
#pragma once

// Small blocking clients for driving the fake server from tests.

#include "support/fake_server/fake_server.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include <functional>

namespace tarvik::testing {

struct ClientResult
{
    // False when time ran out; the other fields then hold what had arrived by that moment.
    bool finished = false;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QUrl url; // after redirects

    QByteArray header(const QByteArray &name) const
    {
        // Gives the first match; a missing header and an empty one look the same.
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
};

// Takes over the reply, which the caller must not use afterwards.
inline ClientResult finish(QNetworkReply *reply, int timeoutMs = 10000)
{
    FakeServer::waitUntil([reply] { return reply->isFinished(); }, timeoutMs);
    ClientResult r;
    r.finished = reply->isFinished();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    if (reply->isOpen())
        r.body = reply->readAll();
    r.headers = reply->rawHeaderPairs();
    r.url = reply->url();
    // Aborted only after the fields are read, so `error` does not report the cancellation made
    // here.
    if (!r.finished)
        reply->abort();
    reply->deleteLater();
    return r;
}

inline ClientResult send(QNetworkAccessManager &nam, const QNetworkRequest &request,
                         const QByteArray &verb, const QByteArray &body = {})
{
    return finish(nam.sendCustomRequest(request, verb, body));
}

inline ClientResult get(QNetworkAccessManager &nam, const QUrl &url)
{
    return finish(nam.get(QNetworkRequest(url)));
}

// Writes raw bytes and reads until `done` accepts what arrived, the peer closes, or time is up.
inline QByteArray exchangeRaw(quint16 port, const QByteArray &bytes,
                              const std::function<bool(const QByteArray &)> &done,
                              bool *closedByPeer = nullptr, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Without a connection the result is empty and `closedByPeer` is left untouched.
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(bytes);
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::disconnected, [&closed] { closed = true; });
    FakeServer::waitUntil(
            [&] {
                // `done` gets everything received so far, not just the newest piece.
                received += socket.readAll();
                return closed || done(received);
            },
            timeoutMs);
    // Picks up bytes that arrived after the last poll.
    received += socket.readAll();
    if (closedByPeer)
        *closedByPeer = closed;
    return received;
}

} // namespace tarvik::testing
