#pragma once

// The way to an origin, chosen per request as Qt's network manager chooses it (the application
// proxy, else the system's settings with http_proxy, https_proxy and no_proxy), and the opening
// of a connection along it: plain http goes to an HTTP proxy with the absolute address; https
// through a CONNECT tunnel, then TLS with the origin, whose certificate is checked against the
// origin's name; SOCKS5 through Qt's own socket proxy.

#include "config/http_transport.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

#include <optional>

class QAbstractSocket;

namespace tarvik {

struct ProxyRoute
{
    enum class Way : quint8 {
        Direct,
        Forward, // http: the request itself goes to the proxy
        Tunnel, // https: CONNECT, then TLS with the origin
        Socks, // Qt's socket proxy
    };
    Way way = Way::Direct;
    QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);

    // Tells connections of one proxy from another's and from direct ones.
    QString key() const;
    // "host:port", for messages.
    QString name() const;
};

// Throws HttpWireError (Unreachable) when the configuration names no proxy that can carry
// the request.
ProxyRoute proxyRouteFor(const QUrl &url);

// Connects a fresh socket to the proxy of a Forward or Tunnel route; for a tunnel, asks for it
// and sets up TLS with the origin. The opening of one connection, beside HttpExchange.
class ProxyConnector : public QObject
{
    Q_OBJECT

public:
    // Takes `socket` over (a QSslSocket for a tunnel); `authorization` goes with CONNECT.
    ProxyConnector(QAbstractSocket *socket, ProxyRoute route, QUrl url, QByteArray authorization,
                   int timeoutMs);
    ~ProxyConnector() override;

    void start();
    void cancel();
    bool isDone() const { return m_done; }

    std::optional<HttpWireError> failure;
    // The proxy answered CONNECT with 407: its headers (names lower-cased).
    std::optional<QList<QPair<QByteArray, QByteArray>>> challenge;
    // Once done without a failure: the connection, ready for a request.
    QAbstractSocket *takeSocket();

Q_SIGNALS:
    void done();

private:
    void connected();
    void readAnswer();
    void encrypted();
    void socketError();
    void fail(HttpWireFailure kind, const QString &message);
    void finish();

    QAbstractSocket *m_socket;
    ProxyRoute m_route;
    QUrl m_url;
    QByteArray m_authorization;
    QTimer m_timer;
    QByteArray m_in;
    bool m_tunnelAsked = false;
    bool m_done = false;
};

} // namespace tarvik
