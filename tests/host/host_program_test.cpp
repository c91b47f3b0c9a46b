// Starts the real tarvik_mobile, laid out as installed (the program beside data/app.so) in a
// temporary folder, with a stand-in application library that reports what it was handed.

#include "native_plugins.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct ProgramRun
{
    int exitCode = -1;
    bool crashed = false;
    QStringList stderrLines;
    QMap<QString, QStringList> report; // key -> values in order

    QString one(const QString &key) const { return report.value(key).value(0); }
    // The lines the program itself wrote on standard error.
    QStringList ownLines() const
    {
        return stderrLines.filter(QRegularExpression(QStringLiteral("^tarvik_mobile: ")));
    }
};

class HostProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("tarvik_mobile"));
        // A copy, not a link: the program finds "data" beside its own resolved path.
        ASSERT_TRUE(QFile::copy(tarvik::testing::builtFile(u"tarvik_mobile"), m_program));
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFile::ExeOwner);
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("data")));
    }

    void installLibrary(const QString &path)
    {
        ASSERT_TRUE(QFile::copy(path, m_dir.filePath(QStringLiteral("data/app.so"))));
    }

    ProgramRun run(const QStringList &arguments, const QString &mode = {},
                   const QString &platform = QStringLiteral("offscreen"),
                   const QString &workingDir = {})
    {
        const QString reportPath = m_dir.filePath(QStringLiteral("report.txt"));
        QFile::remove(reportPath);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("TARVIK_STUB_REPORT"), reportPath);
        env.insert(QStringLiteral("TARVIK_STUB_MODE"), mode);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingDir.isEmpty() ? m_dir.path() : workingDir);
        process.start(m_program, arguments);
        ProgramRun result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "tarvik_mobile did not end";
            return result;
        }
        result.crashed = process.exitStatus() != QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.stderrLines = QString::fromUtf8(process.readAllStandardError())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A sanitizer's report (a leak on an error path among them) fails the run even where
        // the exit status is the one expected.
        if (!result.stderrLines.filter(QRegularExpression(QStringLiteral("Sanitizer"))).isEmpty())
            ADD_FAILURE() << result.stderrLines.join('\n').toStdString();
        QFile report(reportPath);
        if (report.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : report.readAll().split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    result.report[QString::fromUtf8(line.left(eq))].append(
                            QString::fromUtf8(line.mid(eq + 1)));
            }
        }
        return result;
    }

    QTemporaryDir m_dir;
    QString m_program;
};

QByteArray hexOf(const QString &text)
{
    return text.toUtf8().toHex();
}

} // namespace

TEST_F(HostProgram, OpensTheWindowRunsTheApplicationAndEndsWithZeroOnClose)
{
    installLibrary(tarvik::testing::builtFile(u"tarvik_stub_app"));
    const ProgramRun r = run({});
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << r.stderrLines.join('\n').toStdString();
    EXPECT_TRUE(r.ownLines().isEmpty());
    EXPECT_EQ(r.one("size"), "1");
    EXPECT_EQ(r.one("title"), "tarvik_mobile");
    // The outer rectangle, frame included; the root view fills the client area inside it.
    EXPECT_EQ(r.one("frame"), "10,10,1280,720");
    EXPECT_EQ(r.one("visible"), "1");
    EXPECT_FALSE(r.one("client").isEmpty());
    EXPECT_EQ(r.one("root"), r.one("client"));
    EXPECT_EQ(r.one("data"), QDir(m_dir.path()).filePath("data"));
    EXPECT_EQ(r.one("assets"), QDir(m_dir.path()).filePath("data/assets"));
    // The application takes its view away while the window still exists.
    EXPECT_EQ(r.one("stop-window-alive"), "1");
    EXPECT_EQ(r.one("stop-layout-empty"), "1");
    EXPECT_EQ(r.one("argc"), "0");
    EXPECT_EQ(r.one("argv-terminated"), "1");
}

TEST_F(HostProgram, HandsEveryWordAfterTheProgramNameToTheEntryByteForByte)
{
    installLibrary(tarvik::testing::builtFile(u"tarvik_stub_app"));
    // Qt's own options included: they are taken before Qt removes them.
    const QStringList words = {QStringLiteral("first"),
                               QStringLiteral("with a blank"),
                               QStringLiteral("\u00e9t\u00e9 \u65e5\u672c \U0001F642"),
                               QString(),
                               QStringLiteral("-platform"),
                               QStringLiteral("offscreen")};
    const ProgramRun r = run(words);
    ASSERT_EQ(r.exitCode, 0) << r.stderrLines.join('\n').toStdString();
    ASSERT_EQ(r.one("argc"), QString::number(words.size()));
    const QStringList got = r.report.value("arg");
    ASSERT_EQ(got.size(), words.size());
    for (qsizetype i = 0; i < words.size(); ++i)
        EXPECT_EQ(got[i].toLatin1(), hexOf(words[i])) << i;
}

TEST_F(HostProgram, RegistersThePlugInsInTheirFixedOrderBeforeTheApplicationStarts)
{
    installLibrary(tarvik::testing::builtFile(u"tarvik_stub_app"));
    const ProgramRun r = run({});
    ASSERT_EQ(r.exitCode, 0) << r.stderrLines.join('\n').toStdString();
    const QStringList order
            = {"deep_links",   "audio_player",    "camera",       "connectivity", "web_view_window",
               "file_dialogs", "in_app_web_view", "secure_store", "geolocation",  "audio_recorder",
               "pdf",          "url_launcher"};
    QStringList built;
    for (const QByteArray &name : tarvik::host::nativePlugInNames())
        built << QString::fromLatin1(name);
#ifdef TARVIK_EXPECT_ALL_PLUGINS
    const QStringList expected = order;
    EXPECT_EQ(built, expected) << "every plug-in must be built here, in the fixed order";
#else
    QStringList expected;
    for (const QString &name : order) {
        if (built.contains(name))
            expected << name;
    }
    EXPECT_EQ(built, expected) << "a built plug-in outside the fixed order";
#endif
    EXPECT_EQ(r.one("plugins"), expected.join(','));
    // Each registered plug-in serves its interface from the first moment.
    EXPECT_EQ(r.one("services"), QString::number(expected.size()));
    EXPECT_EQ(r.one("visible-at-start"), "0");
}

TEST_F(HostProgram, EndsWithOneWhenTheApplicationCannotStart)
{
    struct Case
    {
        const char *name;
        QString library; // empty: none installed
        QString mode;
        QString expected;
    };
    const std::vector<Case> cases = {
            {"missing library", {}, {}, "the application library .* is missing$"},
            {"missing entry",
             tarvik::testing::builtFile(u"tarvik_stub_app_no_entry"),
             {},
             "has no entry tarvik_app_entry_v1$"},
            {"failing entry", tarvik::testing::builtFile(u"tarvik_stub_app"), "fail",
             "the application view could not be made: stub refused to start$"},
    };
    for (const Case &c : cases) {
        QFile::remove(m_dir.filePath("data/app.so"));
        if (!c.library.isEmpty())
            installLibrary(c.library);
        const ProgramRun r = run({}, c.mode);
        EXPECT_FALSE(r.crashed) << c.name;
        EXPECT_EQ(r.exitCode, 1) << c.name;
        ASSERT_EQ(r.ownLines().size(), 1)
                << c.name << ": " << r.stderrLines.join('\n').toStdString();
        EXPECT_TRUE(r.ownLines()[0].contains(QRegularExpression(c.expected)))
                << c.name << ": " << r.ownLines()[0].toStdString();
    }
}

TEST_F(HostProgram, LoadsTheLibraryBesideTheProgramNeverFromTheWorkingFolder)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("data"));
    ASSERT_TRUE(QFile::copy(tarvik::testing::builtFile(u"tarvik_stub_app"),
                            elsewhere.filePath("data/app.so")));
    const ProgramRun r = run({}, {}, QStringLiteral("offscreen"), elsewhere.path());
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.ownLines().size(), 1);
    EXPECT_TRUE(r.ownLines()[0].contains(QDir(m_dir.path()).filePath("data/app.so")));
}

TEST_F(HostProgram, EndsWithOneWhenNoWindowCanBeMade)
{
    installLibrary(tarvik::testing::builtFile(u"tarvik_stub_app"));
    const ProgramRun r = run({}, {}, QStringLiteral("no-such-windowing-system"));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.ownLines().size(), 1) << r.stderrLines.join('\n').toStdString();
    EXPECT_TRUE(r.ownLines()[0].startsWith("tarvik_mobile: the window cannot be made"));
    EXPECT_TRUE(r.report.isEmpty()); // the application never started
}
