#pragma once

// The loopback end of the browser flow: serves 127.0.0.1 until the browser brings the
// authorisation answer back to the redirect address, answers with a page that closes itself,
// and keeps the answer's query.

#include <QByteArray>
#include <QHash>
#include <QObject>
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

    // False when the port is taken.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    // The query of the first request to "/", once it came.
    const std::optional<QUrlQuery> &answer() const { return m_answer; }

Q_SIGNALS:
    void answered();

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    std::optional<QUrlQuery> m_answer;
};

} // namespace tarvik
