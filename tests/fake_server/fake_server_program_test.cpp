/*
 * Starts the built fake-server executable as a child process and checks it from outside, through
 * its printed lines, exit codes and HTTP answers. Routes are written to a temporary JSON file and
 * passed with --routes, and the first line of output gives the address that later requests use.
 * Output is appended to one buffer by repeated reads, since a pipe may deliver it in pieces. On
 * Unix, signals make the running server stop and resume listening.
 */
#include "fake_server/client_helpers.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace tarvik::testing;

namespace {

// Gives an empty path when the file cannot be opened. The text is flushed when `f` is destroyed on
// return, so a process started afterwards reads all of it. A second call with the same directory
// replaces the earlier text.
QString writeFile(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath("routes.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text);
    return path;
}

TEST(FakeServerProgramTest, ServesRoutesFromAFileAndLogsRequestLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString routes = writeFile(dir, R"({"routes": [
        {"method": "GET", "path": "/api/x", "body": {"a": [1, 2]}},
        {"method": "post", "path": "/api/y", "status": 201, "headers": {"X-Id": "9"}, "body": "made"}
    ]})");

    QProcess program;
    program.start(tarvik::testing::builtFile(u"fake-server"), {"--routes", routes});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(FakeServer::waitUntil([&] {
        // Each read drains the pipe, so the pieces have to be appended or an earlier part of the
        // line would be lost.
        out += program.readAllStandardOutput();
        return out.contains('\n');
    }));
    ASSERT_TRUE(out.startsWith("listening on http://127.0.0.1:")) << out.constData();
    const QString base = QString::fromUtf8(out.mid(13, out.indexOf('\n') - 13));

    QNetworkAccessManager nam;
    const ClientResult x = get(nam, QUrl(base + "/api/x?q=a%20b&q=c"));
    EXPECT_EQ(x.status, 200);
    EXPECT_EQ(x.body, R"({"a":[1,2]})");
    EXPECT_EQ(x.header("content-type"), "application/json");
    // The routes file spells this method "post" in lower case, and the route must still answer a
    // POST.
    const ClientResult y = send(nam, QNetworkRequest(QUrl(base + "/api/y")), "POST", "{}");
    EXPECT_EQ(y.status, 201);
    EXPECT_EQ(y.body, "made");
    EXPECT_EQ(y.header("x-id"), "9");
    EXPECT_EQ(get(nam, QUrl(base + "/api/none")).status, 404);

    // The log line travels through a pipe and may come later than the HTTP answer, so it is waited
    // for separately.
    EXPECT_TRUE(FakeServer::waitUntil([&] {
        out += program.readAllStandardOutput();
        return out.contains("GET /api/none\n");
    }));
    // The leading line end belongs to the "listening" line, so the match also proves that nothing
    // was printed between it and the first request. The query is logged with its escapes intact.
    EXPECT_TRUE(out.contains("\nGET /api/x?q=a%20b&q=c\nPOST /api/y\nGET /api/none\n"))
            << out.constData();
    program.kill();
    program.waitForFinished();
}

TEST(FakeServerProgramTest, RefusesABadRoutesFileWithAReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        QByteArray text;
        QByteArray reason;
    };
    // Routes are counted from 0 in the messages: in the last case the first route is valid and the
    // second is at fault, hence "route 1".
    const Case cases[] = {
            {"[{", "is not JSON"},
            {"{\"x\": 1}", "must hold an array of routes"},
            {"[{\"path\": \"api\"}]", "route 0: \"path\" must be a text starting with \"/\""},
            {"[{\"path\": \"/a\", \"status\": 99}]", "route 0: \"status\" must be"},
            {"[{\"path\": \"/a\"}, {\"path\": \"/b\", \"headers\": {\"A\": 1}}]",
             "route 1: header \"A\" must be a text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.constData());
        QProcess program;
        // Each case overwrites the same routes.json, which works because the previous process has
        // already ended.
        program.start(tarvik::testing::builtFile(u"fake-server"),
                      {"--routes", writeFile(dir, c.text)});
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitCode(), 2);
        const QByteArray err = program.readAllStandardError();
        EXPECT_TRUE(err.contains(c.reason)) << err.constData();
    }
    QProcess missing;
    missing.start(tarvik::testing::builtFile(u"fake-server"),
                  {"--routes", dir.filePath("absent.json")});
    ASSERT_TRUE(missing.waitForFinished(10000));
    EXPECT_EQ(missing.exitCode(), 2);
    EXPECT_TRUE(missing.readAllStandardError().contains("cannot read"));
}

#ifdef Q_OS_UNIX
// Unplugged, the server refuses connections, kept ones included, and plugged in again it answers
// on the same address.
TEST(FakeServerProgramTest, UnplugsAndPlugsInAgainOnItsAddress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString routes
            = writeFile(dir, R"([{"method": "GET", "path": "/api/x", "body": {"a": 1}}])");
    QProcess program;
    program.start(tarvik::testing::builtFile(u"fake-server"), {"--routes", routes});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    // Searches everything printed so far, so a line that came before the call is found as well.
    const auto printed = [&](const QByteArray &line) {
        return FakeServer::waitUntil(
                [&] {
                    out += program.readAllStandardOutput();
                    return out.contains(line);
                },
                10000);
    };
    ASSERT_TRUE(printed("\n"));
    const QString base = QString::fromUtf8(out.mid(13, out.indexOf('\n') - 13));
    QNetworkAccessManager nam;
    // A kept-alive connection is open when the server is unplugged.
    ASSERT_EQ(get(nam, QUrl(base + "/api/x")).status, 200);

    ::kill(static_cast<pid_t>(program.processId()), SIGUSR1);
    // A signal is handled some time after kill() returns. Without this wait the next request could
    // still be answered.
    ASSERT_TRUE(printed("fake-server: unplugged\n")) << out.constData();
    const ClientResult refused = get(nam, QUrl(base + "/api/x"));
    EXPECT_TRUE(refused.finished);
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.error, QNetworkReply::NoError);

    ::kill(static_cast<pid_t>(program.processId()), SIGUSR2);
    // `base` includes the port, so the line matches only if the server came back on the port it
    // had before.
    ASSERT_TRUE(printed("fake-server: plugged in on " + base.toUtf8() + "\n")) << out.constData();
    const ClientResult back = get(nam, QUrl(base + "/api/x"));
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body, R"({"a":1})");
    program.kill();
    program.waitForFinished();
}
#endif

} // namespace
