// hub_soak_bench [--events N] [--drop-every K]
//
// A soak run of the hub client: a hub on 127.0.0.1 in the same process sends N events (100,000)
// over one subscription and resets the connection every K events (1,000), cutting an event in
// two each time; the client comes back with "Last-Event-ID" and the hub goes on after it. It
// prints what arrived (every id once, in order: none lost, none doubled), the resident memory at
// a tenth of the run and at its end, and the time against a floor in the same run: a plain
// reader of the same bytes over one network manager that only finds the block ends and the ids.

#include "core/timers.h"
#include "mercure/mercure_client.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <unistd.h>

using namespace tarvik;

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double wallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long residentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QByteArray eventText(qint64 id)
{
    return "id: " + QByteArray::number(id)
            + "\ndata: {\"type\": \"workflow\", \"content\": [{\"id\": "
            + QByteArray::number(id % 977) + ", \"status\": {\"desc\": \"Intervention\"}}]}\n\n";
}

// Sends events after the one the request names, in writes of 50 events, and resets the
// connection after `dropEvery` of them, half-way through the next one.
class SoakHub : public QObject
{
public:
    SoakHub(qint64 events, qint64 dropEvery) : m_events(events), m_dropEvery(dropEvery)
    {
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
    }
    bool listen() { return m_server.listen(QHostAddress(QHostAddress::LocalHost), 0); }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/.well-known/mercure").arg(m_server.serverPort());
    }
    int connections() const { return m_connections; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            ++m_connections;
            auto head = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                if (head->contains("\r\n\r\n"))
                    return;
                *head += socket->readAll();
                if (!head->contains("\r\n\r\n"))
                    return;
                qint64 after = 0;
                const qsizetype at = head->toLower().indexOf("last-event-id:");
                if (at >= 0)
                    after = head->mid(at + 14, head->indexOf("\r\n", at) - at - 14)
                                    .trimmed()
                                    .toLongLong();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                              "Connection: close\r\n\r\n");
                send(socket, after + 1, 0);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void send(QPointer<QTcpSocket> socket, qint64 next, qint64 sentHere)
    {
        if (!socket)
            return;
        QByteArray batch;
        for (int i = 0; i < 50 && next <= m_events; ++i) {
            if (sentHere == m_dropEvery) {
                const QByteArray half = eventText(next);
                socket->write(batch + half.left(half.size() / 2));
                socket->flush();
                socket->abort();
                return;
            }
            batch += eventText(next++);
            ++sentHere;
        }
        socket->write(batch);
        if (next > m_events)
            return; // everything sent: the line stays open
        // Lets the other side read before the next write.
        QTimer::singleShot(0, socket,
                           [this, socket, next, sentHere] { send(socket, next, sentHere); });
    }

    QTcpServer m_server;
    qint64 m_events;
    qint64 m_dropEvery;
    int m_connections = 0;
};

struct Outcome
{
    qint64 received = 0;
    qint64 outOfOrder = 0; // an id that is not the one after the last: lost or doubled
    int connections = 0;
    double cpu = 0;
    double wall = 0;
    long rssAtTenthKb = 0;
    long rssAtEndKb = 0;
};

void track(Outcome &out, qint64 id, qint64 &last, qint64 events, const std::function<void()> &done)
{
    ++out.received;
    if (id != last + 1)
        ++out.outOfOrder;
    last = id;
    if (out.received == events / 10)
        out.rssAtTenthKb = residentKb();
    if (id == events)
        done();
}

Outcome runClient(qint64 events, qint64 dropEvery)
{
    SoakHub hub(events, dropEvery);
    hub.listen();
    Outcome out;
    qint64 last = 0;
    MercureClientOptions options;
    options.backoff = ReconnectSettings{1, 1};
    QEventLoop loop;
    MercureClient client(hub.url(), {QStringLiteral("/soak")}, std::nullopt, options);
    const double cpu0 = cpuSeconds();
    const double wall0 = wallSeconds();
    Subscription s = client.listen([&](const MercureEvent &e) {
        track(out, e.id.toLongLong(), last, events, [&] { loop.quit(); });
    });
    loop.exec();
    out.cpu = cpuSeconds() - cpu0;
    out.wall = wallSeconds() - wall0;
    out.rssAtEndKb = residentKb();
    out.connections = hub.connections();
    return out;
}

// The floor: finds each "\n\n" and the "id: " at the block's start; nothing else.
Outcome runFloor(qint64 events, qint64 dropEvery)
{
    SoakHub hub(events, dropEvery);
    hub.listen();
    Outcome out;
    qint64 last = 0;
    QNetworkAccessManager network;
    QEventLoop loop;
    QByteArray buffer;
    bool finished = false;
    std::function<void()> connectOnce;
    const double cpu0 = cpuSeconds();
    const double wall0 = wallSeconds();
    connectOnce = [&] {
        buffer.clear();
        QNetworkRequest request{QUrl(hub.url())};
        request.setRawHeader("Accept", "text/event-stream");
        if (last > 0)
            request.setRawHeader("Last-Event-ID", QByteArray::number(last));
        QNetworkReply *reply = network.get(request);
        QObject::connect(reply, &QIODevice::readyRead, reply, [&, reply] {
            buffer += reply->readAll();
            qsizetype start = 0;
            for (qsizetype end; (end = buffer.indexOf("\n\n", start)) >= 0; start = end + 2) {
                const qint64 id
                        = QByteArrayView(buffer)
                                  .sliced(start + 4, buffer.indexOf('\n', start) - start - 4)
                                  .toLongLong();
                track(out, id, last, events, [&] {
                    finished = true;
                    loop.quit();
                });
            }
            buffer.remove(0, start);
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            reply->deleteLater();
            if (!finished)
                QTimer::singleShot(1, &network, connectOnce);
        });
    };
    connectOnce();
    loop.exec();
    out.cpu = cpuSeconds() - cpu0;
    out.wall = wallSeconds() - wall0;
    out.rssAtEndKb = residentKb();
    out.connections = hub.connections();
    return out;
}

void print(const char *name, const Outcome &o, qint64 events)
{
    std::printf("%-12s %9lld %11lld %8lld %6d %9.3f %9.3f %10ld %10ld\n", name,
                static_cast<long long>(o.received), static_cast<long long>(events - o.received),
                static_cast<long long>(o.outOfOrder), o.connections, o.cpu, o.wall, o.rssAtTenthKb,
                o.rssAtEndKb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 events = 100000;
    qint64 dropEvery = 1000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--events")
            events = args[i + 1].toLongLong();
        else if (args[i] == u"--drop-every")
            dropEvery = args[i + 1].toLongLong();
    }
    if (events <= 0 || dropEvery <= 0) {
        std::fprintf(stderr, "hub_soak_bench: --events and --drop-every must be positive\n");
        return 2;
    }
    // The client's own connection lines would flood the run.
    QLoggingCategory::setFilterRules(
            QStringLiteral("tarvik.hub.debug=false\ntarvik.hub.info=false"));
    // The floor first, so that the client does not start on a heap the floor warmed.
    const Outcome floor = runFloor(events, dropEvery);
    const Outcome client = runClient(events, dropEvery);
    std::printf("%lld events, the connection reset every %lld (one CPU time for both sides of "
                "the line)\n",
                static_cast<long long>(events), static_cast<long long>(dropEvery));
    std::printf("%-12s %9s %11s %8s %6s %9s %9s %10s %10s\n", "reader", "received", "missing",
                "unordered", "conns", "cpu s", "wall s", "rss@10% kB", "rss end kB");
    print("floor", floor, events);
    print("hub client", client, events);
    std::printf("client / floor: cpu %.2f, wall %.2f; client memory growth from 10%% to the end: "
                "%ld kB\n",
                client.cpu / floor.cpu, client.wall / floor.wall,
                client.rssAtEndKb - client.rssAtTenthKb);
    const bool exact = client.received == events && client.outOfOrder == 0;
    if (!exact)
        std::printf("FAULT: the client lost or doubled events\n");
    return exact ? 0 : 1;
}
