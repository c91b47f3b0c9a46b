/*
 * Chooses how a request for a URL travels from Qt's proxy settings, then opens a socket along that
 * way. proxyRouteFor picks the first usable proxy; a ProxyConnector then moves on by socket
 * signals: connected, and for a tunnel CONNECT, the proxy's answer and TLS. Every ending passes
 * through finish(), which emits done() once. The outcome is then read from failure, challenge or
 * takeSocket(), and until that last call the connector owns the socket.
 */
#include "config/proxy_route.h"

#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QStringList>

namespace tarvik {

namespace {

// The proxy's answer to CONNECT is never longer than this.
constexpr qsizetype kMaxTunnelHeadBytes = 64 * 1024;

bool isHttpsUrl(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QByteArray authority(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    return host + ':' + QByteArray::number(url.port(isHttpsUrl(url) ? 443 : 80));
}

} // namespace

QString ProxyRoute::key() const
{
    if (way == Way::Direct)
        return QString();
    // The proxy type keeps two services on one address apart. The way is not part of the key, so
    // Forward and Tunnel routes through the same proxy share it.
    return QStringLiteral("%1 %2").arg(int(proxy.type())).arg(name());
}

QString ProxyRoute::name() const
{
    return proxy.hostName().toLower() + u':' + QString::number(proxy.port());
}

ProxyRoute proxyRouteFor(const QUrl &url)
{
    const bool https = isHttpsUrl(url);
    const QList<QNetworkProxy> proxies
            = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    // The first entry that fits decides; later ones are not tried should its connection fail. A
    // break only leaves the switch, so the loop goes on to the next proxy.
    for (const QNetworkProxy &proxy : proxies) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            return {ProxyRoute::Way::Direct, proxy};
        case QNetworkProxy::HttpProxy:
            return {https ? ProxyRoute::Way::Tunnel : ProxyRoute::Way::Forward, proxy};
        case QNetworkProxy::HttpCachingProxy:
            // Such a proxy opens no tunnel.
            if (!https)
                return {ProxyRoute::Way::Forward, proxy};
            break;
        case QNetworkProxy::Socks5Proxy:
            return {ProxyRoute::Way::Socks, proxy};
        case QNetworkProxy::DefaultProxy:
        case QNetworkProxy::FtpCachingProxy:
            break;
        }
    }
    // Reached, for example, by an https URL when the list holds nothing but a caching proxy.
    throw HttpWireError(
            HttpWireFailure::Unreachable,
            QStringLiteral("No proxy of the settings can carry a request to %1").arg(url.host()));
}

// ---- opening through a proxy ----

ProxyConnector::ProxyConnector(QAbstractSocket *socket, ProxyRoute route, QUrl url,
                               QByteArray authorization, int timeoutMs)
    : m_socket(socket), m_route(std::move(route)), m_url(std::move(url)),
      m_authorization(std::move(authorization))
{
    // One deadline covers the whole opening, from name lookup to the end of the TLS handshake; no
    // step restarts it.
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        fail(HttpWireFailure::Timeout,
             QStringLiteral("No connection through the proxy %1 within the time-out")
                     .arg(m_route.name()));
    });
    connect(m_socket, &QAbstractSocket::connected, this, &ProxyConnector::connected);
    connect(m_socket, &QIODevice::readyRead, this, &ProxyConnector::readAnswer);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ProxyConnector::socketError);
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        connect(tls, &QSslSocket::encrypted, this, &ProxyConnector::encrypted);
}

ProxyConnector::~ProxyConnector()
{
    if (m_socket) {
        // Deleting an open socket may still emit signals, which must not reach a connector that is
        // being destroyed.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        delete m_socket;
    }
}

void ProxyConnector::start()
{
    m_timer.start();
    m_socket->connectToHost(m_route.proxy.hostName(), m_route.proxy.port());
}

void ProxyConnector::cancel()
{
    fail(HttpWireFailure::Cancelled, QStringLiteral("Request cancelled"));
}

QAbstractSocket *ProxyConnector::takeSocket()
{
    if (m_socket)
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    return std::exchange(m_socket, nullptr);
}

void ProxyConnector::connected()
{
    if (m_done)
        return;
    // Without a tunnel the bare connection is all that is needed; m_authorization is not used on
    // this path.
    if (m_route.way != ProxyRoute::Way::Tunnel) {
        finish();
        return;
    }
    const QByteArray target = authority(m_url);
    QByteArray out = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!m_authorization.isEmpty())
        out += "Proxy-Authorization: " + m_authorization + "\r\n";
    out += "\r\n";
    // Set before the write, since readAnswer ignores input until the tunnel has been asked for.
    m_tunnelAsked = true;
    if (m_socket->write(out) != out.size())
        fail(HttpWireFailure::Unreachable, m_socket->errorString());
}

// May run several times for one answer: the bytes gather in m_in until a blank line ends the head,
// and only then is it parsed.
void ProxyConnector::readAnswer()
{
    if (m_done || !m_tunnelAsked)
        return;
    m_in += m_socket->readAll();
    qsizetype end = m_in.indexOf("\r\n\r\n");
    // `after` is the offset just past the head. "HTTP/1.1 200 OK\r\n\r\n" gives end 15 and after
    // 19, equal to the size, so nothing follows. Bare line feeds are accepted as well.
    qsizetype after = end + 4;
    if (end < 0) {
        end = m_in.indexOf("\n\n");
        after = end + 2;
    }
    if (end < 0) {
        if (m_in.size() > kMaxTunnelHeadBytes)
            fail(HttpWireFailure::Malformed,
                 QStringLiteral("The proxy %1 answered with a head too large").arg(m_route.name()));
        return;
    }
    const QList<QByteArray> lines = m_in.left(end).split('\n');
    // Trimming drops the carriage return left by the split at '\n'. With fewer than two words
    // `numeric` stays false and the answer is rejected below.
    const QList<QByteArray> words = lines.first().trimmed().split(' ');
    bool numeric = false;
    const int status = words.size() >= 2 ? words.at(1).toInt(&numeric) : 0;
    if (!words.first().startsWith("HTTP/1.") || !numeric) {
        fail(HttpWireFailure::Malformed,
             QStringLiteral("The proxy %1 did not answer in HTTP").arg(m_route.name()));
        return;
    }
    QList<QPair<QByteArray, QByteArray>> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    // Ends without a failure, yet the socket is aborted: look at `challenge` before taking the
    // socket. Another try needs a new connector.
    if (status == 407) {
        challenge = std::move(headers);
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        finish();
        return;
    }
    // Any 2xx status opens the tunnel. Otherwise the message quotes the status and at most 80
    // bytes of the reason, as in "502 Bad Gateway".
    if (status < 200 || status > 299) {
        const QByteArray reason = words.mid(2).join(' ');
        fail(HttpWireFailure::Unreachable,
             QStringLiteral("The proxy %1 refused the way to %2: %3 %4")
                     .arg(m_route.name(), m_url.host(), QString::number(status),
                          QString::fromLatin1(reason.left(80))));
        return;
    }
    // Until TLS is set up only the proxy speaks: anything more is not the origin's.
    if (after != m_in.size() || m_socket->bytesAvailable() > 0) {
        fail(HttpWireFailure::Malformed,
             QStringLiteral("The proxy %1 sent bytes of its own into the tunnel")
                     .arg(m_route.name()));
        return;
    }
    m_in.clear();
    // From here on incoming bytes belong to TLS; with the flag cleared, readAnswer leaves them in
    // the socket instead of parsing them as the proxy's head.
    m_tunnelAsked = false;
    auto *tls = qobject_cast<QSslSocket *>(m_socket);
    if (!tls) {
        finish();
        return;
    }
    // The certificate must name the origin, not the proxy the socket is connected to.
    tls->setPeerVerifyName(m_url.host(QUrl::FullyEncoded));
    // The handshake goes on from the event loop and ends in encrypted(), socketError() or the
    // time-out.
    tls->startClientEncryption();
}

void ProxyConnector::encrypted()
{
    if (!m_done)
        finish();
}

void ProxyConnector::socketError()
{
    if (m_done)
        return;
    // TLS errors are told apart from an unusable proxy, since by then the tunnel stands and the
    // trouble lies in the handshake. Its error list may be empty, in which case the socket's own
    // text is used.
    switch (m_socket->error()) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: {
        QStringList why;
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket)) {
            for (const QSslError &e : tls->sslHandshakeErrors())
                why.append(e.errorString());
        }
        fail(HttpWireFailure::Tls,
             QStringLiteral("No secure connection: %1")
                     .arg(why.isEmpty() ? m_socket->errorString() : why.join(QLatin1String("; "))));
        return;
    }
    case QAbstractSocket::SocketTimeoutError:
        fail(HttpWireFailure::Timeout,
             QStringLiteral("No connection through the proxy %1 within the time-out")
                     .arg(m_route.name()));
        return;
    default:
        fail(HttpWireFailure::Unreachable,
             QStringLiteral("The proxy %1 cannot be used: %2")
                     .arg(m_route.name(), m_socket->errorString()));
        return;
    }
}

// The first ending wins: a cancel or time-out after done() changes nothing. Signals are cut before
// abort(), which could otherwise call back into this object.
void ProxyConnector::fail(HttpWireFailure kind, const QString &message)
{
    if (m_done)
        return;
    failure.emplace(kind, message);
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    finish();
}

void ProxyConnector::finish()
{
    // The state is complete before done() goes out, because a slot may ask isDone() or take the
    // socket at once.
    m_done = true;
    m_timer.stop();
    if (m_socket)
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    Q_EMIT done();
}

} // namespace tarvik
