/*
 * Serves a minimal HTTP endpoint that waits for a GET on the configured path and keeps its query.
 * Each accepted socket feeds onReadable, which gathers bytes in m_buffers until the header block
 * is complete, then replies and closes. The first matching request fills m_answer and emits
 * answered; whatever comes after it gets a 404.
 */
#include "services/loopback_redirect.h"

#include "core/translation_service.h"

#include <QTcpSocket>
#include <QUrl>

namespace tarvik {

namespace {

// In bytes, 16 * 1024 = 16384 for one socket. The size is tested before the end of the headers is
// looked for, so a larger request gets 413 even when it is complete.
constexpr qsizetype kMaxRequest = 16 * 1024;

void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &body)
{
    socket->write("HTTP/1.1 " + status
                  + "\r\nContent-Type: text/html; charset=utf-8\r\n"
                    "Content-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Qt first sends the bytes still waiting to be written, then closes.
    socket->disconnectFromHost();
}

} // namespace

LoopbackRedirect::LoopbackRedirect(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirect::onConnection);
}

bool LoopbackRedirect::listen(const QHostAddress &address, quint16 port, const QString &path)
{
    m_path = path.isEmpty() ? QStringLiteral("/") : path;
    return m_server.listen(address, port);
}

void LoopbackRedirect::onConnection()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by the socket's address, so the entry must go before that address
            // can be reused.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackRedirect::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    if (buffer.size() > kMaxRequest) {
        m_buffers.remove(socket);
        reply(socket, "413 Content Too Large", {});
        return;
    }
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // "GET /cb?x=1 HTTP/1.1" splits into "GET", "/cb?x=1" and "HTTP/1.1". The parts are copied out
    // first, because removing the buffer leaves the reference to it dangling.
    const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
    m_buffers.remove(socket);
    const QUrl target = line.size() >= 2 ? QUrl(QString::fromLatin1(line[1])) : QUrl();
    if (line.value(0) != "GET" || target.path() != m_path || m_answer) {
        reply(socket, "404 Not Found", {});
        return;
    }
    // Set before the signal, so that a slot of answered() can already read answer().
    m_answer = QUrlQuery(target);
    // The browser shows this page in the user's language once the sign-in is handed back.
    const TranslationService *texts = currentTranslations();
    const QByteArray direction = texts && texts->isRightToLeft() ? "rtl" : "ltr";
    reply(socket, "200 OK",
          "<!DOCTYPE html><html dir=\"" + direction
                  + "\"><head><meta charset=\"utf-8\"></head><body><p>"
                  + uiText(u"Vous pouvez fermer cette fenêtre.").toHtmlEscaped().toUtf8()
                  + "</p><script>window.close();</script></body></html>");
    Q_EMIT answered();
}

} // namespace tarvik
