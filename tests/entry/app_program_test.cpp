// Runs the real tarvik_mobile with the real application library, laid out as installed in a
// temporary folder, with its own store folder.

#include "database/store_fixtures.h"
#include "support/fake_server/fake_server.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace tarvik;

namespace {

// Each test gets its own installed copy and its own data home. A run that ends by itself goes
// through runToEnd, one that must be stopped is held in m_running, and a copy started by the
// program itself is found through /proc.
class AppProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QDir dir(m_dir.path());
        m_program = dir.filePath(QStringLiteral("tarvik_mobile"));
        // A copy, not a link: the program finds "data" and tarvik.ini beside its resolved path.
        ASSERT_TRUE(QFile::copy(tarvik::testing::builtFile(u"tarvik_mobile"), m_program));
        // Adds the owner's execute right to whatever rights the copy already has.
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFile::ExeOwner);
        // Resolved only after the copy, because canonicalFilePath() is empty for a file that does
        // not exist. otherRunningCopy compares this path with the link in /proc, which holds no
        // symbolic links, so a linked temporary folder would otherwise never match.
        m_program = QFileInfo(m_program).canonicalFilePath();
        ASSERT_TRUE(dir.mkdir(QStringLiteral("data")));
        ASSERT_TRUE(QFile::copy(tarvik::testing::builtFile(u"app"),
                                dir.filePath(QStringLiteral("data/app.so"))));
        ASSERT_TRUE(QFile::link(tarvik::testing::buildPath(u"data/assets"),
                                dir.filePath(QStringLiteral("data/assets"))));
        // Only the path is set. The folder is not created here, so its existence later shows that
        // the program wrote something.
        m_dataHome = dir.filePath(QStringLiteral("home"));
    }

    void TearDown() override
    {
        if (m_running.state() != QProcess::NotRunning) {
            m_running.kill();
            m_running.waitForFinished();
        }
        // The restarted copy is no child of this test, so no QProcess can stop it. The check for a
        // positive pid is essential: kill() with 0 would signal the test's own process group.
        if (m_restarted > 0)
            ::kill(pid_t(m_restarted), SIGKILL);
    }

    // The variables taken out could otherwise come in from the shell that runs the tests and
    // change the outcome. An empty `apiHost` leaves TARVIK_API_HOST unset rather than set to
    // nothing.
    QProcessEnvironment environment(const QString &apiHost) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Sends the program's data into the temporary folder, where storeFolderWith looks for it.
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome);
        env.remove(QStringLiteral("TARVIK_STORE_RESTARTS"));
        env.remove(QStringLiteral("TARVIK_MERCURE_HOST"));
        env.remove(QStringLiteral("TARVIK_ENVIRONMENT"));
        if (apiHost.isEmpty())
            env.remove(QStringLiteral("TARVIK_API_HOST"));
        else
            env.insert(QStringLiteral("TARVIK_API_HOST"), apiHost);
        return env;
    }

    // Runs the program to its end; its exit code and the lines it wrote itself.
    std::pair<int, QStringList> runToEnd(const QProcessEnvironment &env,
                                         const QStringList &arguments = {})
    {
        QProcess process;
        process.setProcessEnvironment(env);
        // Files, not pipes: a process it starts writes on after this one has ended.
        const QString output = QDir(m_dir.path()).filePath(QStringLiteral("output.txt"));
        // The file is opened for appending, so that standard output and standard error do not
        // overwrite each other. It must therefore be removed first, or lines of an earlier run
        // would be counted again.
        QFile::remove(output);
        process.setStandardOutputFile(output, QIODevice::Append);
        process.setStandardErrorFile(output, QIODevice::Append);
        process.start(m_program, arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "tarvik_mobile did not end";
            // An exit code of -1 with no lines stands for a run that had to be killed after two
            // minutes.
            return {-1, {}};
        }
        QFile written(output);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        const QStringList lines
                = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Searched in the whole output, since a sanitizer's report does not carry the program's
        // prefix and the filter below would drop it.
        if (!lines.filter(QStringLiteral("Sanitizer")).isEmpty())
            ADD_FAILURE() << lines.join('\n').toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(),
                lines.filter(QRegularExpression(QStringLiteral("^tarvik_mobile: ")))};
    }

    // The folder of the program's store once it holds the given box file.
    QString storeFolderWith(const QString &boxFile) const
    {
        // Empty while no such file exists, which lets a caller poll it during the first start. The
        // first match is taken.
        QDirIterator it(m_dataHome, {boxFile}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()).absolutePath() : QString();
    }

    // The pid of another running copy of the program, or 0.
    qint64 otherRunningCopy(qint64 except) const
    {
        // On Linux each numeric folder in /proc is a process. Where the exe link cannot be read
        // its target is empty, which does not equal the program's path, so such a process is
        // passed over.
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &name : pids) {
            bool numeric = false;
            const qint64 pid = name.toLongLong(&numeric);
            if (!numeric || pid == except)
                continue;
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(name)).symLinkTarget();
            if (exe == m_program)
                return pid;
        }
        return 0;
    }

    // Declared first and so destroyed last, after m_running, which means the folder is removed
    // once that process object is gone.
    QTemporaryDir m_dir;
    QString m_program;
    QString m_dataHome;
    QProcess m_running;
    // Stays 0 until a restarted copy is found; TearDown kills it only when it is positive.
    qint64 m_restarted = 0;
};

} // namespace

TEST_F(AppProgram, AnUnusableServerSettingStopsTheStartWithAMessageNamingIt)
{
    // A null `variable` leaves the environment setting out and a null `ini` means no file, so each
    // case tests one source of the setting alone.
    struct Case
    {
        const char *name;
        const char *variable;
        const char *ini;
        QStringList mentions;
    };
    const Case cases[] = {
            {"plain http to another machine",
             "http://api.tarvik.example",
             nullptr,
             {"TARVIK_API_HOST", "https"}},
            {"another scheme in the file",
             nullptr,
             "apiHost=ftp://api.tarvik.example\n",
             {"apiHost in", "tarvik.ini", "must use https"}},
    };
    for (const Case &c : cases) {
        const QString ini = QDir(m_dir.path()).filePath(QStringLiteral("tarvik.ini"));
        // The cases share one folder, so the file of the previous case must not reach the next.
        QFile::remove(ini);
        if (c.ini) {
            // The file object ends with this block, which flushes and closes the file before the
            // program reads it.
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ini);
        }
        const auto [code, lines] = runToEnd(environment(QString::fromUtf8(c.variable)));
        EXPECT_EQ(code, 1) << c.name;
        // Fatal, because the loop below reads lines[0].
        ASSERT_EQ(lines.size(), 1) << c.name;
        for (const QString &word : c.mentions)
            EXPECT_TRUE(lines[0].contains(word)) << c.name << ": " << lines[0].toStdString();
        // Nothing was opened before the refusal.
        EXPECT_FALSE(QFileInfo::exists(m_dataHome)) << c.name;
    }
}

TEST_F(AppProgram, ADamagedBoxStartsTheProgramAgainWithFreshBoxesAndTheFirstEndsWithZero)
{
    tarvik::testing::FakeServer server;
    ASSERT_TRUE(server.listen());
    const QProcessEnvironment env = environment(server.baseUrl().toString());

    // A first run makes the store; it runs until stopped.
    m_running.setProcessEnvironment(env);
    m_running.start(m_program, {});
    QString store;
    // The presence of logging.box is taken as the sign that the store folder exists, and gives its
    // path.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                store = storeFolderWith(QStringLiteral("logging.box"));
                return !store.isEmpty();
            },
            120000));
    m_running.kill();
    // The first copy must be gone before its store is changed, and also so that the search for the
    // restarted copy cannot find it.
    m_running.waitForFinished();
    EXPECT_TRUE(server.requests().isEmpty()) << "no start-up step goes to the network";

    const QString damaged = QDir(store).filePath(QStringLiteral("process.box"));
    QFile::remove(damaged);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tarvik::testing::undecodableFrame(MapKey(qint64(1))));
    }
    // The space inside the second argument shows whether the restart passes arguments on one by
    // one; joined and split again, they would come out as three words.
    const QStringList words{QStringLiteral("--word"), QStringLiteral("two words")};
    const auto [code, lines] = runToEnd(env, words);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    // The damaged box is kept under another name, exactly once.
    EXPECT_EQ(QDir(store).entryList({QStringLiteral("process.box.broken-*")}, QDir::Files).size(),
              1);

    // The new process runs with a fresh store.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // No pid needs to be excluded, as runToEnd has already waited for the run that
                // found the damage. The result goes into the field so that TearDown stops the copy
                // even if a later check fails.
                m_restarted = otherRunningCopy(0);
                return m_restarted > 0 && QFileInfo::exists(damaged);
            },
            120000));
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(m_restarted));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    // The arguments are separated by zero bytes, with one after the last. The split thus gives the
    // program, "--word", "two words" and an empty string, and mid(1, 2) keeps the middle two.
    EXPECT_EQ(QString::fromUtf8(commandLine.readAll()).split(QChar(0)).mid(1, 2), words);
}
