// scripts/run: when it starts the demo company, and that the program it runs is pointed at the
// demo server, which stops with the program. The script's functions are called from bash.

#include "fake_server/client_helpers.h"
#include "support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvik::testing;

namespace {

// Initialised before main runs, so sourcePath has to work without an application object.
const QString kScript = tarvik::testing::sourcePath(u"scripts/run");

// Runs `commands` in bash after sourcing the script; gives the exit status.
int runBash(const QString &commands, const QStringList &arguments,
            const QProcessEnvironment &environment, int timeoutMs = 30000)
{
    QProcess bash;
    bash.setProcessEnvironment(environment);
    bash.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With "bash -c" the first argument after the command text becomes $0 and the rest $1 onwards,
    // so the script path is $0 and `arguments` start at $1. "set +e" undoes an errexit that
    // sourcing may have switched on. If sourcing fails, `commands` are skipped.
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"),
                           QStringLiteral("source \"$0\" && set +e && ") + commands, kScript}
                       + arguments);
    // A timeout or a failed start gives -1, as does a crash below, which no expected status of 0
    // or 1 can match.
    if (!bash.waitForFinished(timeoutMs)) {
        bash.kill();
        bash.waitForFinished();
        return -1;
    }
    return bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
}

// A short write counts as failure too, not only a file that cannot be opened.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

TEST(RunScriptTest, StartsTheDemoOnlyWhenNoSettingNamesACompanyServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *what;
        const char *variable; // nullptr: unset
        const char *ini; // nullptr: no file
        bool namesServer;
    };
    // A blank variable and an empty key both count as not set. The key counts before any section
    // header or under [General], but not in another section. One source that names a server is
    // enough, as the last case shows.
    const Case cases[] = {
            {"nothing set", nullptr, nullptr, false},
            {"the variable", "https://api.forgerand.example", nullptr, true},
            {"a blank variable", "  ", nullptr, false},
            {"the key", nullptr, "apiHost=https://api.example\nenvironment=preprod\n", true},
            {"the key, quoted, under [General]", nullptr, "[General]\napiHost = \"https://a\"\n",
             true},
            {"an empty key", nullptr, "apiHost=\nenvironment=test\n", false},
            {"the key in another section", nullptr, "[other]\napiHost=https://a\n", false},
            {"the variable beside an empty key", "https://a", "apiHost=\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString ini = dir.filePath(QStringLiteral("tarvik.ini"));
        // Removes the previous case's file, so a null `ini` really means that the path passed on
        // does not exist.
        QFile::remove(ini);
        if (c.ini) {
            ASSERT_TRUE(writeFile(ini, c.ini));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value set in the developer's own environment would otherwise decide the cases that
        // leave it unset.
        env.remove(QStringLiteral("TARVIK_API_HOST"));
        if (c.variable)
            env.insert(QStringLiteral("TARVIK_API_HOST"), QString::fromLatin1(c.variable));
        // Shell functions report true as status 0, hence the inverted mapping.
        EXPECT_EQ(runBash(QStringLiteral("names_company_server \"$1\""), {ini}, env),
                  c.namesServer ? 0 : 1);
    }
}

TEST(RunScriptTest, PointsTheProgramAtTheDemoAndStopsItWithTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString urlFile = dir.filePath(QStringLiteral("url"));
    const QString doneFile = dir.filePath(QStringLiteral("done"));
    // The stand-in program tells where it was pointed, waits to be released, ends with 7.
    const QString program
            = QStringLiteral("echo \"$TARVIK_API_HOST $TARVIK_MERCURE_HOST\" > \"$0\"; "
                             "while [ ! -f \"$1\" ]; do sleep 0.05; done; exit 7");

    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that the addresses the program prints can only come from run_with_demo.
    env.remove(QStringLiteral("TARVIK_API_HOST"));
    env.remove(QStringLiteral("TARVIK_MERCURE_HOST"));
    bash.setProcessEnvironment(env);
    bash.setProcessChannelMode(QProcess::ForwardedChannels);
    // Two shells number their arguments separately. In bash, $0 is the script, $1 the server, $2
    // its log, $3 the program text, and $4 and $5 the two files. The inner sh gets those files as
    // its own $0 and $1, the names used in the program text.
    bash.start(
            QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("source \"$0\" && set +e && run_with_demo \"$1\" \"$2\" sh -c \"$3\" "
                            "\"$4\" \"$5\"; exit $?"),
             kScript, tarvik::testing::builtFile(u"fake-server"), dir.filePath("server.log"),
             program, urlFile, doneFile});
    ASSERT_TRUE(bash.waitForStarted());

    QByteArray pointed;
    ASSERT_TRUE(FakeServer::waitUntil(
            [&] {
                // The file is missing at first, and the shell creates it empty before echo writes,
                // so the wait is for content and not for existence.
                QFile f(urlFile);
                if (f.open(QIODevice::ReadOnly))
                    pointed = f.readAll().trimmed();
                return !pointed.isEmpty();
            },
            20000));
    const QList<QByteArray> urls = pointed.split(' ');
    ASSERT_EQ(urls.size(), 2) << pointed.constData();
    const QUrl api(QString::fromUtf8(urls[0]));
    EXPECT_EQ(api.host(), QStringLiteral("127.0.0.1"));
    EXPECT_GT(api.port(), 0);
    EXPECT_EQ(urls[1], urls[0] + "/.well-known/mercure");

    QNetworkAccessManager nam;
    // The program is still looping here, as the done file does not exist yet, so the demo server
    // has to be up.
    const ClientResult answer = get(nam, QUrl(api.toString() + QStringLiteral("/app")));
    EXPECT_EQ(answer.status, 200);

    ASSERT_TRUE(writeFile(doneFile, "done"));
    ASSERT_TRUE(bash.waitForFinished(20000));
    // 7 is the program's own status, which must come through run_with_demo unchanged and not be
    // replaced by that of stopping the server.
    EXPECT_EQ(bash.exitCode(), 7);
    QTcpSocket probe;
    probe.connectToHost(api.host(), quint16(api.port()));
    // Once bash has ended, nothing may accept connections on the port, or the demo server has
    // outlived the program.
    EXPECT_FALSE(probe.waitForConnected(2000));
}

} // namespace
