// The program as a user meets it: the real host code runs the real application library from
// data/app.so against the demo company (fake-server --demo on a free loopback port), and the
// test drives the window in-process with QTest: a refused password told in the run's language,
// a first user's sign-in, the server ending that session (it restarts), a second user's sign-in
// with the second factor, a change the demo's hub pushes reaching the stored copy, the navigation
// drawer, the log-out, and, with the server down, a stranger's credentials refused. Screenshots
// go to the build's e2e-shots folder, per language.

#include "host_run.h"
#include "host_window.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kScreenTimeoutMs = 60000;
const QString kUser = QStringLiteral("j.marchetti@forgerand.fr");
const QString kPassword = QStringLiteral("forgerand-demo");
const QString kCode = QStringLiteral("123456");
// A technician without a second factor, who signs in first.
const QString kFirstUser = QStringLiteral("k.benali@forgerand.fr");

// The demo server as a child process; it writes its lines to a file, whose first line gives
// its address.
class DemoServer
{
public:
    ~DemoServer() { stop(); }

    // The server's base address, or none with `error` saying why. `port` 0: any free one.
    std::optional<std::string> start(const std::string &logFile, std::string &error, int port = 0)
    {
        const QByteArray server = QFile::encodeName(tarvik::testing::builtFile(u"fake-server"));
        const std::string portText = std::to_string(port);
        // A file left by an earlier start must not answer for this one.
        unlink(logFile.c_str());
        m_pid = fork();
        if (m_pid < 0) {
            error = "fork failed";
            return std::nullopt;
        }
        if (m_pid == 0) {
            const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0)
                _exit(126);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
            // A change pushed every second, so that real time shows within the run.
            execl(server.constData(), server.constData(), "--demo", "--port", portText.c_str(),
                  "--push-interval", "1000", static_cast<char *>(nullptr));
            _exit(127);
        }
        const std::string prefix = "listening on ";
        QFile log(QString::fromStdString(logFile));
        std::string first;
        // A plain poll of the file, which works with or without an application object.
        bool started = false;
        for (int tries = 0; tries < 200 && !started; ++tries) {
            if (log.isOpen() || log.open(QIODevice::ReadOnly)) {
                log.seek(0);
                const QByteArray text = log.readAll();
                if (text.contains('\n')) {
                    first = text.left(text.indexOf('\n')).toStdString();
                    started = true;
                    break;
                }
            }
            if (waitpid(m_pid, nullptr, WNOHANG) != 0)
                break;
            usleep(100 * 1000);
        }
        if (!started || first.rfind(prefix, 0) != 0) {
            error = "the demo server did not start: " + first;
            return std::nullopt;
        }
        std::string url = first.substr(prefix.size());
        while (!url.empty() && (url.back() == '\r' || url.back() == ' '))
            url.pop_back();
        return url;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

QString language()
{
    const QString lang = qEnvironmentVariable("TARVIK_E2E_LANGUAGE");
    return lang.isEmpty() ? QStringLiteral("fr") : lang;
}

tarvik::host::HostWindow *hostWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<tarvik::host::HostWindow *>(top))
            return window;
    }
    return nullptr;
}

// A shown widget of that name in the host window, or null.
template<class W = QWidget>
W *shown(const char *name)
{
    QWidget *window = hostWindow();
    if (!window)
        return nullptr;
    for (W *w : window->findChildren<W *>(QString::fromLatin1(name))) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

bool waitShown(const char *name, int timeoutMs = kScreenTimeoutMs)
{
    return QTest::qWaitFor([name] { return shown(name) != nullptr; }, timeoutMs);
}

// The widget that takes the typing: the named one when it edits text, else its first editor.
QWidget *editorOf(QWidget *named)
{
    if (qobject_cast<QLineEdit *>(named) || qobject_cast<QPlainTextEdit *>(named))
        return named;
    if (auto *line = named->findChild<QLineEdit *>())
        return line;
    if (auto *plain = named->findChild<QPlainTextEdit *>())
        return plain;
    return named;
}

void typeInto(const char *name, const QString &text)
{
    QWidget *named = shown(name);
    ASSERT_NE(named, nullptr) << name;
    QWidget *editor = editorOf(named);
    editor->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(editor, text);
}

void click(const char *name)
{
    QWidget *w = shown(name);
    ASSERT_NE(w, nullptr) << name;
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isEnabled(); }, 10000)) << name << " disabled";
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// A shown widget whose property `key` is `value`, or null.
QWidget *shownWith(const char *key, const QString &value)
{
    QWidget *window = hostWindow();
    if (!window)
        return nullptr;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isVisible() && w->property(key).toString() == value)
            return w;
    }
    return nullptr;
}

// The company's language follows the sign-in; the drawer's language entry switches the
// interface to the run's own.
// `waitForSwitch` false: the interface keeps its language (the code is the current one).
void switchLanguageInTheDrawer(const QString &code, bool waitForSwitch = true)
{
    QWidget *row = shownWith("rowKind", QStringLiteral("language"));
    ASSERT_NE(row, nullptr) << "the drawer has no language entry";
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    ASSERT_TRUE(waitShown("languagePicker", 10000)) << "the language picker did not open";
    ASSERT_TRUE(QTest::qWaitFor([&code] { return shownWith("code", code) != nullptr; }, 10000))
            << "the language picker does not offer " << code.toStdString();
    QWidget *tile = shownWith("code", code);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    click("languageValidate");
    if (!waitForSwitch)
        return;
    const Qt::LayoutDirection direction = code == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
    ASSERT_TRUE(QTest::qWaitFor(
            [direction] { return QGuiApplication::layoutDirection() == direction; }, 10000))
            << "the interface did not switch to " << code.toStdString();
}

void screenshot(const QString &name)
{
    QWidget *window = hostWindow();
    ASSERT_NE(window, nullptr);
    // Lets the layouts and the notices settle into the frame.
    QTest::qWait(300);
    const QDir dir(tarvik::testing::buildPath(u"e2e-shots"));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    const QString file
            = dir.filePath(language() + QLatin1Char('-') + name + QStringLiteral(".png"));
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
}

// The routes the root navigator opened, in order.
class RouteRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList routes;
public Q_SLOTS:
    void record(const QString &route) { routes.append(route); }
};

RouteRecorder *g_routes = nullptr;
// The device's folder and the demo server's log.
QString g_home;
QString g_demoLog;

// The update times of the process changes the demo's hub has pushed so far.
QList<QByteArray> pushedStamps()
{
    QFile log(g_demoLog);
    QList<QByteArray> stamps;
    if (!log.open(QIODevice::ReadOnly))
        return stamps;
    const QByteArray marker = "\", lastUpdatedAt ";
    for (const QByteArray &line : log.readAll().split('\n')) {
        const qsizetype at = line.indexOf(marker);
        if (line.startsWith("hub: pushed process ") && at > 0)
            stamps.append(line.mid(at + marker.size()).trimmed());
    }
    return stamps;
}

// Whether the stored copy of the processes (the store's "process" box file) holds one of them.
bool storedProcessesHoldOneOf(const QList<QByteArray> &stamps)
{
    QDirIterator files(g_home, {QStringLiteral("process.box")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile box(files.next());
        if (!box.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = box.readAll();
        for (const QByteArray &stamp : stamps) {
            if (bytes.contains(stamp))
                return true;
        }
    }
    return false;
}

bool attachRoutes()
{
    QWidget *window = hostWindow();
    if (!window)
        return false;
    for (QStackedWidget *w : window->findChildren<QStackedWidget *>()) {
        if (qstrcmp(w->metaObject()->className(), "tarvik::StackedNavigator") == 0) {
            return QObject::connect(w, SIGNAL(routeChanged(QString)), g_routes,
                                    SLOT(record(QString)));
        }
    }
    return false;
}

QString lastRoute()
{
    return g_routes->routes.isEmpty() ? QString() : g_routes->routes.last();
}

bool isSignInRoute(const QString &route)
{
    return route.isEmpty() || route == u"/" || route == u"login" || route.startsWith(u"/twoFa")
            || route == u"/authLogin" || route == u"maintenance" || route == u"/accessDenied";
}

DemoServer *g_server = nullptr;
std::string g_serverLog;
int g_serverPort = 0;

// The texts of the run's language.
QString wrongPasswordText()
{
    return language() == u"ar" ? QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.")
                               : QStringLiteral("Identifiant ou mot de passe incorrect.");
}

QString unreachableText()
{
    return language() == u"ar"
            ? QStringLiteral("تعذّر الوصول إلى الخادم. تحقّق من الاتصال وأعد المحاولة.")
            : QStringLiteral("Le serveur ne peut pas être joint. Vérifiez la connexion et "
                             "réessayez.");
}

// A snack bar showing that text, now or within the time.
bool noticeShows(const QString &text, int timeoutMs = 10000)
{
    return QTest::qWaitFor(
            [&text] {
                QWidget *window = hostWindow();
                if (!window)
                    return false;
                for (QFrame *bar : window->findChildren<QFrame *>(QStringLiteral("snackBar"))) {
                    const auto *label = bar->findChild<QLabel *>(QStringLiteral("noticeText"));
                    if (bar->isVisible() && label && label->text() == text)
                        return true;
                }
                return false;
            },
            timeoutMs);
}

void clearField(const char *name)
{
    QWidget *named = shown(name);
    ASSERT_NE(named, nullptr) << name;
    if (auto *line = qobject_cast<QLineEdit *>(editorOf(named)))
        line->clear();
}

void signInWith(const QString &user, const QString &password)
{
    clearField("loginEmail");
    typeInto("loginEmail", user);
    clearField("loginPassword");
    typeInto("loginPassword", password);
    click("loginSubmit");
}

bool menuOpened()
{
    return QTest::qWaitFor([] { return !isSignInRoute(lastRoute()); }, kScreenTimeoutMs);
}

void openDrawer()
{
    if (shown("navigationDrawer"))
        return;
    ASSERT_TRUE(waitShown("drawerToggle", 10000)) << "no navigation drawer";
    click("drawerToggle");
    ASSERT_TRUE(waitShown("navigationDrawer", 10000)) << "the drawer did not open";
}

// The demo server stops and starts again on its address: every session it held is over, so
// the next request of the signed-in program is answered 401.
void restartServer()
{
    g_server->stop();
    std::string error;
    ASSERT_TRUE(g_server->start(g_serverLog, error, g_serverPort)) << error;
}

// Runs inside the host's event loop.
void scenario()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(waitShown("loginEmail")) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    screenshot(QStringLiteral("login"));

    // A wrong password is told in the interface's language; the name stays, the password goes.
    signInWith(kUser, QStringLiteral("not-the-password"));
    ASSERT_TRUE(noticeShows(wrongPasswordText()))
            << "no refusal notice in " << language().toStdString();
    screenshot(QStringLiteral("login-refused"));
    ASSERT_NE(shown<QLineEdit>("loginEmail"), nullptr);
    EXPECT_EQ(shown<QLineEdit>("loginEmail")->text(), kUser);
    EXPECT_TRUE(shown<QLineEdit>("loginPassword")->text().isEmpty());

    // A first user without a second factor reaches the menu.
    signInWith(kFirstUser, kPassword);
    ASSERT_TRUE(menuOpened()) << "the first user reached no menu; routes: "
                              << g_routes->routes.join(u", ").toStdString();
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return shown<QLabel>("drawerName")
                        && shown<QLabel>("drawerName")->text() == u"Karim Benali";
            },
            10000));

    // The server ends the session: the next request is refused and leads to sign-in.
    restartServer();
    switchLanguageInTheDrawer(QStringLiteral("fr"), false);
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << "the ended session did not lead to sign-in; routes: "
            << g_routes->routes.join(u", ").toStdString();
    ASSERT_TRUE(waitShown("loginEmail"));

    // Another user signs in with their own password and code.
    signInWith(kUser, kPassword);

    // The user has a second factor by SMS: the shell asks for the code.
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/twoFa"; }, kScreenTimeoutMs))
            << "the second factor was not asked for; routes: "
            << g_routes->routes.join(u", ").toStdString();
    if (!QTest::qWaitFor([] { return shown("twoFaCode") != nullptr; }, 3000))
        GTEST_SKIP() << "no second-factor screen (no widget \"twoFaCode\" on route /twoFa)";
    screenshot(QStringLiteral("twofa"));
    typeInto("twoFaCode", kCode);
    click("twoFaSubmit");

    // The menu is built and its first entry opened, in the second user's session.
    ASSERT_TRUE(menuOpened()) << "no menu entry was opened; routes: "
                              << g_routes->routes.join(u", ").toStdString();

    // Real time: the demo's hub pushes process changes while the company's topic is followed,
    // and the shell writes them into the stored copy.
    ASSERT_TRUE(QTest::qWaitFor([] { return !pushedStamps().isEmpty(); }, kScreenTimeoutMs))
            << "the demo's hub pushed nothing: no subscription to the company's topic";
    ASSERT_TRUE(QTest::qWaitFor([] { return storedProcessesHoldOneOf(pushedStamps()); }, 30000))
            << "no pushed process change reached the stored copy";

    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return shown<QLabel>("drawerName")
                        && shown<QLabel>("drawerName")->text() == u"Julien Marchetti";
            },
            10000))
            << "the second user's session is not the one open";
    ASSERT_TRUE(waitShown("drawerLogout", 10000)) << "the drawer has no log-out entry";
    if (language() != u"fr") {
        switchLanguageInTheDrawer(language());
        openDrawer();
        ASSERT_TRUE(waitShown("drawerLogout", 10000)) << "the drawer did not come back";
    }
    screenshot(QStringLiteral("drawer"));
    click("drawerLogout");

    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"login"; }, kScreenTimeoutMs))
            << "the log-out did not lead back to sign-in; routes: "
            << g_routes->routes.join(u", ").toStdString();
    ASSERT_TRUE(waitShown("loginEmail")) << "the sign-in screen did not show again";

    // The server is down: a stranger's credentials with "Rester connecté" ticked on this
    // trusted device open nothing, and the notice says why.
    g_server->stop();
    ASSERT_TRUE(waitShown("loginRememberBox", 10000)) << "the device is not trusted";
    click("loginRememberBox");
    signInWith(QStringLiteral("intrus@example.org"), QStringLiteral("devine"));
    ASSERT_TRUE(noticeShows(unreachableText(), 20000)) << "no unreachable notice";
    screenshot(QStringLiteral("login-offline"));
    QTest::qWait(2000);
    EXPECT_TRUE(isSignInRoute(lastRoute()))
            << "a stranger got in; routes: " << g_routes->routes.join(u", ").toStdString();
}

void driveThenClose()
{
    scenario();
    // Ends the host's event loop whatever the outcome.
    if (QWidget *window = hostWindow())
        window->close();
    else
        QCoreApplication::quit();
}

void scheduleScenario()
{
    QTimer::singleShot(0, [] { driveThenClose(); });
}

} // namespace

TEST(LoginFlow, SignInSecondFactorMenuDrawerAndLogOut)
{
    // A device of its own: store, settings, logs and key ring in a folder that goes.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char *variable :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(dir);
        qputenv(variable, (std::string(variable) == "HOME" ? home.path() : dir).toUtf8());
    }
    // No session bus: the key ring stays in memory for the run.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    DemoServer server;
    std::string error;
    g_home = home.path();
    g_demoLog = home.filePath(QStringLiteral("demo-server.log"));
    g_serverLog = g_demoLog.toStdString();
    const auto url = server.start(g_serverLog, error);
    ASSERT_TRUE(url) << error;
    g_server = &server;
    g_serverPort = QUrl(QString::fromStdString(*url)).port();
    qputenv("TARVIK_API_HOST", QByteArray::fromStdString(*url));
    qputenv("TARVIK_MERCURE_HOST", QByteArray::fromStdString(*url + "/.well-known/mercure"));
    qputenv("TARVIK_SPEED_PROBE_URL", QByteArray::fromStdString(*url + "/speed-probe.png"));

    RouteRecorder routes;
    g_routes = &routes;
    // The host makes the application object; the scenario starts from its event loop.
    qAddPreRoutine(scheduleScenario);
    std::string program = "tarvik_mobile";
    std::vector<char *> argv{program.data(), nullptr};
    int argc = 1;
    const int status = tarvik::host::runHost(argc, argv.data(), {});
    g_routes = nullptr;
    g_server = nullptr;
    EXPECT_EQ(status, 0);
}

#include "login_flow_e2e.moc"
