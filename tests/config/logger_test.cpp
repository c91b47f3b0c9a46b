/*
 * Checks where the day's log goes, how an event is laid out, which builds write it and who may
 * read it. Cases that depend on the build make a Logger of their own with an explicit flag and a
 * path in a temporary folder, so both kinds run in one binary. The start-up case goes through
 * initLogger instead, which sets the process's one logger and throws on a second call, so no other
 * case here calls it. Printed lines are captured from the tarvik.log category and can be compared
 * with the file's text.
 */
#include "config/logger.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvik;
using tarvik::testing::LogCapture;

namespace {

// The user's folders inside a temporary home.
class TemporaryHome
{
public:
    // The old values are saved in the initialisers, before the body replaces them. A flag is kept
    // for XDG_CONFIG_HOME because qgetenv gives an empty array both for an unset variable and for
    // an empty one.
    TemporaryHome()
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")),
          m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", dir.path().toUtf8());
        // The config folder moves too, since a user-dirs.dirs file in the real one could place
        // Documents somewhere else.
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
    }
    ~TemporaryHome()
    {
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString documents() const { return dir.path() + QStringLiteral("/Documents"); }
    QString logs() const { return documents() + QStringLiteral("/tarvik-logs"); }

    QTemporaryDir dir;

private:
    QByteArray m_home;
    QByteArray m_config;
    bool m_hadConfig;
};

// 1 May 2024 gives 20240501.log.
QString dailyName(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

// The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
// 0600. A path that can't be examined gives 0, which none of the cases expects.
mode_t modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A file that can't be opened reads as empty, so a missing log simply contains no event.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(Logger, StartUpPrintsTodaysFileInTheDocumentsFolderAndSetsTheLoggerOnce)
{
    TemporaryHome home;
    LogCapture log;
    // The date is read on both sides of the call, as midnight may pass in between; the file may
    // then bear either day's name.
    const QDate before = QDate::currentDate();
    initLogger();
    const QDate after = QDate::currentDate();

    const QStringList printed = log.messages("tarvik.log");
    ASSERT_EQ(printed.size(), 1);
    const QString path = printed.front();
    EXPECT_EQ(QFileInfo(path).absolutePath(), home.logs());
    EXPECT_TRUE(QFileInfo(path).fileName() == dailyName(before)
                || QFileInfo(path).fileName() == dailyName(after))
            << path.toStdString();
    EXPECT_EQ(logger().filePath(), path);
    // A second start-up the same day names the same file.
    EXPECT_EQ(getLoggingFile(), path);
    EXPECT_FALSE(QFile::exists(path)) << "the file is made by the first event, not here";

    EXPECT_THROW(initLogger(), std::logic_error);
    EXPECT_EQ(&logger(), &logger());

    // The sign-in flow's lines go to it, so a development build keeps them in the day's file.
    signInLog(LogLevel::Info, QStringLiteral("Validating user: ana"));
    // In a release build both sides are false: the line wasn't written, and the missing file reads
    // as empty.
    EXPECT_EQ(readAll(path).contains(QStringLiteral("| Validating user: ana\n")),
              isDevelopmentBuild());
}

TEST(Logger, TheFilterFollowsTheBuild)
{
    // Error is the level asked about, so a release build is shown to refuse even that one.
    EXPECT_EQ(Logger(isDevelopmentBuild(), QString()).accepts(LogLevel::Error),
              isDevelopmentBuild());
}

TEST(Logger, AReleaseBuildLeavesNoTraceOfAnEvent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/20240501.log"));
    LogCapture log;
    Logger release(false, path);
    release.error(QStringLiteral("Sign-in failed: status 401"));
    release.info(QStringLiteral("Signed in"));
    // The folder is checked, not just the file: a release logger doesn't even create logs.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    EXPECT_TRUE(log.messages("tarvik.log").isEmpty());
}

TEST(Logger, ADevelopmentBuildPrintsEachEventAndAppendsItToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/20240501.log"));
    LogCapture log;
    Logger development(true, path);
    development.error(QStringLiteral("Sign-in failed: status 401"));
    development.info(QStringLiteral("Signed in"));

    const QString written = readAll(path);
    EXPECT_TRUE(written.contains(QStringLiteral("| ERROR ")));
    EXPECT_TRUE(written.contains(QStringLiteral("| Sign-in failed: status 401\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("| INFO ")));
    EXPECT_LT(written.indexOf(QStringLiteral("Sign-in failed")), written.indexOf("Signed in"));
    // The file holds the printed lines exactly, each ended by a newline, so neither output has a
    // line the other lacks.
    EXPECT_EQ(log.messages("tarvik.log").join(u'\n') + u'\n', written);
}

TEST(Logger, EventsAreBlocksOfLinesNoWiderThan120)
{
    const QString longLine = QString(300, u'x');
    // The Windows line ending must count as one break: a carriage return left behind would show up
    // in the "| first" line below.
    const QStringList lines
            = Logger::format(LogLevel::Warning, QStringLiteral("first\r\n") + longLine,
                             QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5, 7)));
    for (const QString &line : lines)
        EXPECT_LE(line.size(), Logger::LineWidth) << line.toStdString();
    // Of 120 columns the "| " prefix takes two, so 300 characters need three lines: 118, 118 and
    // 64. With two rules, the heading and "first" that makes seven. Asserted, since the indexes
    // below rely on it.
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines.front(), QString(Logger::LineWidth, u'-'));
    EXPECT_EQ(lines.back(), lines.front());
    EXPECT_EQ(lines[1], QStringLiteral("| WARNING 2024-05-01 08:30:05.007"));
    EXPECT_EQ(lines[2], QStringLiteral("| first"));
    // The long line is cut, not lost.
    QString rejoined;
    // Starts after the rule, the heading and "first", stops before the closing rule, and drops
    // each line's two-character prefix.
    for (qsizetype i = 3; i < lines.size() - 1; ++i)
        rejoined += lines[i].mid(2);
    EXPECT_EQ(rejoined, longLine);
}

TEST(Logger, TheFileAndItsFolderAreTheUsersOnly)
{
    // A first run, and the file and folder an older version left readable by others.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older" : "first");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        const QString path = folder + QStringLiteral("/20240501.log");
        if (older) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // The modes are set with chmod because those given at creation depend on the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier\n");
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }
        Logger development(true, path);
        development.info(QStringLiteral("Signed in"));
        EXPECT_EQ(modeOf(folder), mode_t(0700));
        EXPECT_EQ(modeOf(path), mode_t(0600));
        EXPECT_TRUE(readAll(path).contains(QStringLiteral("| Signed in\n")));
        // The older file's text must stay in front of the new event: the logger tightens the mode
        // and appends, without starting the file over.
        EXPECT_EQ(readAll(path).startsWith(QStringLiteral("earlier\n")), older);
    }
}

TEST(Logger, AFolderOfAnotherUserIsNotWrittenTo)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Open to everybody, so the permission bits alone would let the logger write here; what stops
    // it is the folder's owner.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const uid_t other = ::geteuid() + 4242;
    if (::chown(QFile::encodeName(folder).constData(), other, other) != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString path = folder + QStringLiteral("/20240501.log");
    LogCapture log;
    Logger development(true, path);
    development.info(QStringLiteral("Signed in"));
    EXPECT_FALSE(QFile::exists(path));
    // The folder is left as it was found, with no attempt to tighten it.
    EXPECT_EQ(modeOf(folder), mode_t(0777));
    EXPECT_FALSE(
            log.messages("tarvik.log").filter(QStringLiteral("not this user's own")).isEmpty());
}

TEST(Logger, SignInNamesShowNoBadge)
{
    const QList<QPair<QString, QString>> names = {
            {QStringLiteral("ana@x.test"), QStringLiteral("ana@x.test")},
            {QStringLiteral("04A1B2C3"), QStringLiteral("\u2026C3")},
            {QStringLiteral("jdupont"), QStringLiteral("\u2026nt")},
            // Too short to show a part of it.
            {QStringLiteral("B-42"), QStringLiteral("\u2026")},
            {QStringLiteral("@04A1B2C3"), QStringLiteral("\u2026C3")},
            {QStringLiteral("04A1B2C3@"), QStringLiteral("\u20263@")},
            {QString(), QStringLiteral("\u2026")},
    };
    for (const auto &[name, shown] : names)
        EXPECT_EQ(loggedSignInName(name), shown) << name.toStdString();
    EXPECT_EQ(loggedBadge(QStringLiteral("04A1B2C3")), QStringLiteral("badge \u2026C3"));
    EXPECT_EQ(loggedBadge(QStringLiteral("B-42")), QStringLiteral("badge \u2026"));
}
