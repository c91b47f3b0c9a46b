// fake-server [--port N] [--routes FILE] [--demo] [--push-interval MS] [--keep FILE]
//
// Serves the routes of a JSON file on 127.0.0.1 and prints each request line as it arrives.
// With --demo it serves the demo company of demo/ (see demo_company.h) and its real-time hub at
// /.well-known/mercure, which pushes a change every --push-interval milliseconds (30000; 0:
// never) while the company's topic is followed, and prints a line for each; routes of a file
// given as well take precedence over the company's. With --keep the demo keeps its users'
// chosen languages in that file, so that a restart ends the sessions but not the choices.
// The file holds an array (or an object with a "routes" array) of routes:
//   {"method": "GET", "path": "/api/x", "status": 200,
//    "headers": {"X-Name": "value"}, "body": {"any": "JSON"} or "raw text"}
// A JSON body is sent as application/json, a text body as it is.
// SIGUSR1 unplugs the server: it stops listening and drops every connection, keeping its state
// (sessions, stored data), so that clients meet a server they cannot reach; SIGUSR2 plugs it in
// again on the same address. Each prints a line once done.

#include "demo_company.h"
#include "support/fake_server/fake_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <csignal>

#include <unistd.h>
#endif

using tarvik::testing::FakeAnswer;
using tarvik::testing::FakeServer;
using tarvik::testing::RecordedRequest;

namespace {

void printLine(FILE *to, const QByteArray &line)
{
    std::fputs(line.constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

struct FileRoute
{
    QByteArray method;
    QString path;
    FakeAnswer answer;
};

// Reads the routes file; returns nothing and sets `error` when it is not as described above.
std::optional<QList<FileRoute>> readRoutes(const QString &fileName, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("%1 is not JSON: %2 at offset %3")
                        .arg(fileName, parseError.errorString())
                        .arg(parseError.offset);
        return std::nullopt;
    }
    QJsonArray entries;
    if (doc.isArray())
        entries = doc.array();
    else if (doc.object().value(QLatin1String("routes")).isArray())
        entries = doc.object().value(QLatin1String("routes")).toArray();
    else {
        error = QStringLiteral("%1 must hold an array of routes").arg(fileName);
        return std::nullopt;
    }

    QList<FileRoute> routes;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto fail = [&](const QString &what) {
            error = QStringLiteral("%1: route %2: %3").arg(fileName).arg(i).arg(what);
            return std::nullopt;
        };
        if (!entries[i].isObject())
            return fail(QStringLiteral("not an object"));
        const QJsonObject o = entries[i].toObject();
        FileRoute r;
        const QJsonValue method = o.value(QLatin1String("method"));
        if (!method.isUndefined() && !method.isString())
            return fail(QStringLiteral("\"method\" must be a text"));
        r.method = method.toString(QStringLiteral("GET")).toUpper().toUtf8();
        if (!o.value(QLatin1String("path")).isString()
            || !o.value(QLatin1String("path")).toString().startsWith(QLatin1Char('/')))
            return fail(QStringLiteral("\"path\" must be a text starting with \"/\""));
        r.path = o.value(QLatin1String("path")).toString();

        const QJsonValue body = o.value(QLatin1String("body"));
        if (body.isUndefined())
            r.answer = FakeAnswer::empty(200);
        else if (body.isString())
            r.answer.body = body.toString().toUtf8();
        else
            r.answer = FakeAnswer::json(body);

        const QJsonValue status = o.value(QLatin1String("status"));
        if (!status.isUndefined()) {
            const double code = status.toDouble(-1);
            if (!status.isDouble() || code != static_cast<int>(code) || code < 100 || code > 599)
                return fail(QStringLiteral("\"status\" must be a whole number from 100 to 599"));
            r.answer.status = static_cast<int>(code);
        }
        const QJsonValue headers = o.value(QLatin1String("headers"));
        if (!headers.isUndefined() && !headers.isObject())
            return fail(QStringLiteral("\"headers\" must be an object of texts"));
        const QJsonObject headerObject = headers.toObject();
        for (auto it = headerObject.begin(); it != headerObject.end(); ++it) {
            if (!it.value().isString())
                return fail(QStringLiteral("header \"%1\" must be a text").arg(it.key()));
            r.answer.withHeader(it.key().toUtf8(), it.value().toString().toUtf8());
        }
        routes.append(std::move(r));
    }
    return routes;
}

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

void onPlugSignal(int signal)
{
    const char which = signal == SIGUSR1 ? 'u' : 'p';
    // Only a write is safe in a signal handler; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &which, 1);
}

// Unplugs and plugs in `server` on SIGUSR1 and SIGUSR2; false when the signals cannot be taken.
bool followPlugSignals(FakeServer &server, quint16 port)
{
    if (::pipe(g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &server);
    QObject::connect(notifier, &QSocketNotifier::activated, &server, [&server, port] {
        char which = 0;
        if (::read(g_signalPipe[0], &which, 1) != 1)
            return;
        if (which == 'u') {
            server.close();
            printLine(stdout, "fake-server: unplugged");
        } else if (server.port() != 0 || server.listen(port)) {
            printLine(stdout, "fake-server: plugged in on " + server.baseUrl().toString().toUtf8());
        } else {
            printLine(stderr,
                      "fake-server: cannot listen again on 127.0.0.1:" + QByteArray::number(port));
        }
    });
    struct sigaction action = {};
    action.sa_handler = onPlugSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGUSR1, &action, nullptr) == 0 && sigaction(SIGUSR2, &action, nullptr) == 0;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Serves routes from a JSON file on 127.0.0.1 and logs each request."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0 picks a free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption routesOption(QStringLiteral("routes"),
                                          QStringLiteral("JSON file of routes."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption demoOption(
            QStringLiteral("demo"),
            QStringLiteral(
                    "Serve the demo company (sign-in, rights, boards, processes, equipment)."));
    const QCommandLineOption pushOption(
            QStringLiteral("push-interval"),
            QStringLiteral("Demo: milliseconds between the changes the hub pushes (0: none)."),
            QStringLiteral("MS"), QStringLiteral("30000"));
    const QCommandLineOption keepOption(
            QStringLiteral("keep"),
            QStringLiteral("Demo: file that keeps the users' chosen languages across restarts."),
            QStringLiteral("FILE"));
    parser.addOption(portOption);
    parser.addOption(routesOption);
    parser.addOption(demoOption);
    parser.addOption(pushOption);
    parser.addOption(keepOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        printLine(stderr, "fake-server: --port must be a number from 0 to 65535");
        return 2;
    }
    bool pushOk = false;
    const int pushInterval = parser.value(pushOption).toInt(&pushOk);
    if (!pushOk || pushInterval < 0) {
        printLine(stderr,
                  "fake-server: --push-interval must be a number of milliseconds, 0 or more");
        return 2;
    }

    // Declared first: the server's routes refer to it.
    std::unique_ptr<tarvik::demo::DemoCompany> demo;
    FakeServer server;
    if (parser.isSet(demoOption)) {
        try {
            demo = std::make_unique<tarvik::demo::DemoCompany>(
                    tarvik::demo::DemoCompany::defaultFolder());
            if (parser.isSet(keepOption))
                demo->keepChoicesIn(parser.value(keepOption));
        } catch (const std::runtime_error &e) {
            printLine(stderr, QByteArray("fake-server: demo: ") + e.what());
            return 2;
        }
        demo->setPushIntervalMs(pushInterval);
        demo->setLog([](const QByteArray &line) { printLine(stdout, line); });
        demo->serve(server);
    }
    if (parser.isSet(routesOption)) {
        QString error;
        const auto routes = readRoutes(parser.value(routesOption), error);
        if (!routes) {
            printLine(stderr, "fake-server: " + error.toUtf8());
            return 2;
        }
        for (const FileRoute &r : *routes)
            server.route(r.method, r.path, r.answer);
    }

    QObject::connect(&server, &FakeServer::requestReceived, &server,
                     [](const RecordedRequest &request) {
                         printLine(stdout, request.method + ' ' + request.rawTarget);
                     });
    if (!server.listen(static_cast<quint16>(port))) {
        printLine(stderr, "fake-server: cannot listen on 127.0.0.1:" + QByteArray::number(port));
        return 1;
    }
#ifdef Q_OS_UNIX
    if (!followPlugSignals(server, server.port()))
        printLine(stderr, "fake-server: SIGUSR1 and SIGUSR2 cannot be followed");
#endif
    printLine(stdout, "listening on " + server.baseUrl().toString().toUtf8());
    return app.exec();
}
