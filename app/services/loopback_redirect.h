#pragma once

// The loopback end of the browser flow: serves a loopback address until the browser brings the
// authorisation answer back to the redirect path, answers with a page that closes itself, and
// keeps the answer's query.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <optional>

class QTcpSocket;

namespace tarvik {

class LoopbackRedirect : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackRedirect(QObject *parent = nullptr);

    // Port 0: one the system picks. False when the port is taken.
    bool listen(const QHostAddress &address, quint16 port, const QString &path);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    // The query of the first request to the path, once it came.
    const std::optional<QUrlQuery> &answer() const { return m_answer; }

Q_SIGNALS:
    void answered();

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    QTcpServer m_server;
    QString m_path = QStringLiteral("/");
    QHash<QTcpSocket *, QByteArray> m_buffers;
    std::optional<QUrlQuery> m_answer;
};

} // namespace tarvik
