/*
 * Runs a helper program that logs its process id and words, then restarts itself, and checks that
 * a second process logs the same words. The restarted process isn't a child of the test, so its
 * log file is the only sign of it.
 */
#include "config/program_restart.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

QList<QByteArray> logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    // The newline at the end of the file leaves an empty piece after the split, which would count
    // as a line.
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

TEST(ProgramRestart, StartsTheProgramAgainWithItsWordsAndEndsWithStatusZero)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("starts.log"));
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited from outside, this variable would make the first process believe it was the
    // restarted one and stop after one line.
    env.remove(QStringLiteral("TARVIK_RESTART_HELPER_RESTARTED"));
    first.setProcessEnvironment(env);
    const QStringList words{log, QStringLiteral("two words"), QStringLiteral("éàü"),
                            QStringLiteral("-platform"), QStringLiteral("offscreen")};
    first.start(tarvik::testing::builtFile(u"program_restart_helper"), words);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();

    // The first process may end before the second has written, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLines(log).size() >= 2; }, 30000));
    const QList<QByteArray> lines = logLines(log);
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> was = lines[0].split('\t');
    const QList<QByteArray> again = lines[1].split('\t');
    ASSERT_EQ(was.size(), 2);
    ASSERT_EQ(again.size(), 2);
    EXPECT_NE(was[0], again[0]) << "a new process";
    EXPECT_EQ(QString::fromUtf8(again[1]).split(QChar(0x1f)), words);
}

TEST(ProgramRestart, AProgramThatCannotStartIsReported)
{
    QTemporaryDir dir;
    EXPECT_THROW(startProgram(dir.filePath(QStringLiteral("missing")), {}), ProgramRestartError);
}
