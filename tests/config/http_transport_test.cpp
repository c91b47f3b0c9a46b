#include "config/http_transport.h"

#include "config/api_client.h"
#include "core/async.h"
#include "support/api_test_helpers.h"
#include "support/fake_server/fake_server.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace tarvik;
using tarvik::testing::failureOf;
using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;

namespace {

// A server that answers slowly on purpose: it may wait before reading the request, then writes
// `opening` at once and `drip` again at every tick, for as long as the connection stays.
class SlowServer : public QObject
{
public:
    SlowServer(QByteArray opening, QByteArray drip, int stallMs = 0)
        : m_opening(std::move(opening)), m_drip(std::move(drip)), m_stallMs(stallMs)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl baseUrl() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    int drips() const { return m_drips; }
    qint64 bodyBytesRead() const { return m_bodyRead; }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        // Small, so that a stalled upload stays on the client's side rather than in ours.
        socket->setReadBufferSize(64 * 1024);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        auto in = std::make_shared<QByteArray>();
        const auto readOn = [this, socket, in] {
            *in += socket->readAll();
            const qsizetype headEnd = in->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qint64 length = 0;
            for (const QByteArray &line : in->left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            m_bodyRead = in->size() - headEnd - 4;
            if (m_bodyRead < length)
                return;
            QObject::disconnect(socket, &QIODevice::readyRead, this, nullptr);
            answer(socket);
        };
        // Until it reads, the request waits in the system's buffers and then in the client's.
        QTimer::singleShot(m_stallMs, socket, [socket, this, readOn] {
            QObject::connect(socket, &QIODevice::readyRead, this, readOn);
            readOn();
        });
    }

    void answer(QTcpSocket *socket)
    {
        socket->write(m_opening);
        if (m_drip.isEmpty())
            return;
        auto *tick = new QTimer(socket);
        QObject::connect(tick, &QTimer::timeout, socket, [this, socket] {
            ++m_drips;
            socket->write(m_drip);
        });
        tick->start(40);
    }

    QTcpServer m_server;
    QByteArray m_opening;
    QByteArray m_drip;
    int m_stallMs;
    int m_drips = 0;
    qint64 m_bodyRead = 0;
};

TEST(RequestDeadline, ASlowAnswerEndsAtTheDeadlineAsATimeOut)
{
    struct Case
    {
        const char *name;
        QByteArray opening;
        QByteArray drip;
    };
    const Case cases[] = {
            {"a dripped head", "HTTP/1.1 200 OK\r\nX-Slow: ", "a"},
            {"a dripped body", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "x"},
            {"interim answers without end", "", "HTTP/1.1 102 Processing\r\n\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlowServer server(c.opening, c.drip);
        ApiClient client(server.baseUrl());
        // Silence alone would never end these: something comes at every tick.
        client.setTimeouts(5000, 5000);
        client.setRequestDeadline(600);
        const ApiError e = failureOf(client.get(QStringLiteral("/slow")));
        EXPECT_EQ(e.kind(), ApiErrorKind::Timeout) << e.what();
        EXPECT_TRUE(e.isSocketError());
        EXPECT_TRUE(e.payload().contains(QLatin1String("deadline"))) << e.what();
        EXPECT_GT(server.drips(), 2);
    }
}

TEST(RequestDeadline, ABodyThatKeepsComingEarnsItsTime)
{
    // Longer than the deadline, but at a pace no drip has: each tick brings more than enough.
    const QByteArray tick(HttpDeadline::kBodyBytesPerSecond, 'x');
    const int ticks = 25;
    SlowServer server("HTTP/1.1 200 OK\r\nContent-Length: "
                              + QByteArray::number(tick.size() * ticks) + "\r\n\r\n",
                      tick);
    ApiClient client(server.baseUrl());
    client.setTimeouts(5000, 5000);
    client.setRequestDeadline(600);
    RequestOptions bytes;
    bytes.responseType = ResponseType::Bytes;
    EXPECT_EQ(runSync(client.get(QStringLiteral("/file"), {}, bytes)).rawBody.size(),
              tick.size() * ticks);
}

TEST(RequestDeadline, TheTimeTheRequestBodyTakesToGoOutIsNotCounted)
{
    // The server reads nothing for longer than the deadline: the upload waits in the buffers.
    SlowServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", QByteArray(), 1500);
    ApiClient client(server.baseUrl());
    client.setTimeouts(5000, 5000);
    client.setRequestDeadline(600);
    const QString photo(12 * 1024 * 1024, u'p');
    const ApiResponse r = runSync(client.post(QStringLiteral("/upload"), Value(photo)));
    EXPECT_EQ(r.status, 200);
    EXPECT_GT(server.bodyBytesRead(), qint64(photo.size()));
}

TEST(RequestDeadline, TheDeadlineHoldsOverRedirects)
{
    // Each hop answers well within the deadline; together they do not.
    FakeServer server;
    ASSERT_TRUE(server.listen());
    FakeAnswer hop = FakeAnswer::redirect("/loop");
    hop.delayMs = 250;
    server.route("GET", "/loop", hop);
    ApiClient client(server.baseUrl());
    client.setRequestDeadline(600);
    const ApiError e = failureOf(client.get(QStringLiteral("/loop")));
    EXPECT_EQ(e.kind(), ApiErrorKind::Timeout) << e.what();
    EXPECT_LT(server.requests().size(), 5);
}

TEST(HttpTransportMemory, AChunkedAnswerIsHeldOnceWhileItGrows)
{
    constexpr qsizetype kSize = 20 * 1024 * 1024;
    QByteArray body;
    body.reserve(kSize);
    QByteArray wire;
    wire.reserve(kSize + kSize / 100);
    for (int i = 0; body.size() < kSize; ++i) {
        const QByteArray piece(16 * 1024, char('a' + i % 26));
        body += piece;
        wire += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    wire += "0\r\n\r\n";
    FakeServer server;
    ASSERT_TRUE(server.listen());
    FakeAnswer answer = FakeAnswer::text(wire);
    answer.headers = {{"Transfer-Encoding", "chunked"}};
    server.route("GET", "/large", answer);
    wire = QByteArray();

    HttpTransport transport;
    HttpWireRequest request;
    request.method = "GET";
    request.url = server.baseUrl().resolved(QUrl(QStringLiteral("/large")));
    HttpWireAnswer got = runSync(transport.exchange(request, HttpWireSettings(), nullptr));
    EXPECT_EQ(got.body.size(), body.size());
    EXPECT_TRUE(got.body == body);
    // Pieces kept to the end and joined there held it twice over.
    EXPECT_LT(transport.peakHeldBytes(), kSize * 8 / 5) << transport.peakHeldBytes();
    EXPECT_GE(transport.peakHeldBytes(), kSize);
}

} // namespace
