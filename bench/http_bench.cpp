// The company-server client (ApiClient over its own HTTP/1.1 connections) against Qt's
// QNetworkAccessManager, on the same answers of a local server running in its own thread: many
// small answers on kept connections, and large answers. Times are wall time and the
// CPU time of the whole process (the server's thread included, the same for both): many small
// answers on kept connections, one large answer with its length and one in chunks. Prints the
// time ratios after the runs.

#include "ratio_reporter.h"

#include "config/api_client.h"
#include "core/async.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

using namespace tarvik;

namespace {

// Builds three complete HTTP answers in memory, serves them from a second thread, and fetches each
// through both clients in the main thread. main() starts the server thread, which reports its port
// once it listens; the address goes into g_base, which the benchmark functions read. They all run
// through getWithClient() or getWithQnam(), which check the body's size on each pass. The reporter
// handed to the benchmark run then supplies the ratios printed at the end.
constexpr qsizetype kSmallBytes = 4 * 1024;
constexpr qsizetype kLargeBytes = 16 * 1024 * 1024;
// Must divide kLargeBytes evenly, as largeAnswer() sends whole chunks only: 16 MB / 64 KB gives
// 256 chunks.
constexpr qsizetype kChunkBytes = 64 * 1024;

QByteArray smallAnswer()
{
    // The two quotes make the body a valid JSON string and count towards its size: 4094 + 2 = 4096
    // bytes, the length the benchmarks expect.
    const QByteArray body = '"' + QByteArray(kSmallBytes - 2, 'a') + '"';
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray largeWithLength()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(kLargeBytes) + "\r\n\r\n" + QByteArray(kLargeBytes, 'c');
}

QByteArray largeAnswer()
{
    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray chunk(kChunkBytes, 'b');
    // Each chunk starts with its size in hexadecimal, here "10000" for 65536, and ends with a line
    // break that the size does not count.
    for (qsizetype sent = 0; sent < kLargeBytes; sent += kChunkBytes)
        out += QByteArray::number(kChunkBytes, 16) + "\r\n" + chunk + "\r\n";
    // The chunk of size zero ends the body; without it a client would go on waiting on the kept
    // connection.
    out += "0\r\n\r\n";
    return out;
}

// Answers "GET /small" and "GET /large" with prepared bytes, keeping connections open.
class CannedServer : public QTcpServer
{
public:
    CannedServer() : m_small(smallAnswer()), m_large(largeAnswer()), m_sized(largeWithLength()) { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        // One buffer per connection, owned by the lambda below, so a request that arrives in
        // pieces is kept between reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Answers each complete request head in the buffer, in order, and leaves an incomplete
            // one for the next read. Requests are taken to have no body: what follows the blank
            // line counts as the next head.
            for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
                // The space after the path makes the match exact; any other request gets the small
                // answer. The choice has to come before the head is removed below.
                const QByteArray &answer = buffer->startsWith("GET /large ") ? m_large
                        : buffer->startsWith("GET /sized ")                  ? m_sized
                                                                             : m_small;
                buffer->remove(0, end + 4);
                socket->write(answer);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QByteArray m_small;
    QByteArray m_large;
    QByteArray m_sized;
};

class ServerThread : public QThread
{
public:
    quint16 start()
    {
        QThread::start();
        // Blocks until run() has stored the port, so the caller never reads m_port while it is
        // being written.
        m_ready.acquire();
        return m_port;
    }
    ~ServerThread() override
    {
        // Ends exec() and waits for run() to return, as the thread still uses this object's
        // members until then.
        quit();
        wait();
    }

protected:
    void run() override
    {
        // Created here rather than as a member, so that the server and its sockets belong to this
        // thread and its event loop serves them.
        CannedServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        exec();
    }

private:
    QSemaphore m_ready;
    quint16 m_port = 0;
};

QUrl g_base;

RequestOptions bytes()
{
    RequestOptions options;
    options.responseType = ResponseType::Bytes;
    return options;
}

void getWithClient(benchmark::State &state, const char *path, qsizetype expected)
{
    // Lives across all iterations, so connections can be reused and its construction stays out of
    // the timed loop.
    ApiClient client(g_base);
    for (auto _ : state) {
        const ApiResponse r = runSync(client.get(QString::fromLatin1(path), {}, bytes()));
        if (r.rawBody.size() != expected)
            state.SkipWithError("wrong answer");
    }
}

void getWithQnam(benchmark::State &state, const char *path, qsizetype expected)
{
    QNetworkAccessManager network;
    const QUrl url(g_base.toString() + QLatin1String(path));
    for (auto _ : state) {
        QNetworkReply *reply = network.get(QNetworkRequest(url));
        // A reply that has already finished will not signal again, so waiting for it would hang.
        if (!reply->isFinished())
            runSync(nextSignal(reply, &QNetworkReply::finished));
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        if (body.size() != expected)
            state.SkipWithError("wrong answer");
    }
}

void BM_SmallApiClient(benchmark::State &state)
{
    getWithClient(state, "/small", kSmallBytes);
}
void BM_SmallQnam(benchmark::State &state)
{
    getWithQnam(state, "/small", kSmallBytes);
}
void BM_LargeApiClient(benchmark::State &state)
{
    getWithClient(state, "/large", kLargeBytes);
}
void BM_LargeQnam(benchmark::State &state)
{
    getWithQnam(state, "/large", kLargeBytes);
}

void BM_SizedApiClient(benchmark::State &state)
{
    getWithClient(state, "/sized", kLargeBytes);
}
void BM_SizedQnam(benchmark::State &state)
{
    getWithQnam(state, "/sized", kLargeBytes);
}

// Wall time decides how many iterations run, since much of the work happens outside the
// benchmark's own thread.
BENCHMARK(BM_SmallApiClient)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallQnam)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SizedApiClient)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizedQnam)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeApiClient)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeQnam)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServerThread server;
    // start() returns only after the listen call, so the address is complete before any benchmark
    // reads it.
    g_base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.start()));

    benchmark::Initialize(&argc, argv);
    tarvik::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nApiClient over QNetworkAccessManager (below 1: ApiClient takes less)\n");
    std::printf("  (Small: 4 KB answers; Sized: 16 MB with its length; Large: 16 MB in chunks)\n");
    std::printf("                 wall   process CPU\n");
    for (const char *kind : {"Small", "Sized", "Large"}) {
        // These names have to follow the benchmark functions above: "Small" gives
        // BM_SmallApiClient and BM_SmallQnam.
        const std::string ours = std::string("BM_") + kind + "ApiClient";
        const std::string peer = std::string("BM_") + kind + "Qnam";
        std::printf("  %-5s answer  %5.2f  %5.2f\n", kind, reporter.ratio(ours, peer),
                    reporter.cpuRatio(ours, peer));
    }
    return 0;
}
