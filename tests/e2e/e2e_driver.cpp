/*
 * Runs the real host program inside a test process against a forked demo server, and gives
 * scenarios the means to drive it as a user would. runScenario prepares a throwaway home, starts
 * the server, publishes both through the shared Run object and enters the host, whose event loop
 * then runs the scenario and closes the window. The helpers find widgets by name or property, send
 * them mouse and key events, and wait by polling while events are processed. What the server did
 * is read from its log, what the screens did from the recorded routes. Most helpers need a run in
 * progress, and attachRoutes must come before any check on routes.
 */
#include "e2e_driver.h"

#include "host_run.h"
#include "host_window.h"
#include "pages/dialog_pages.h"
#include "pages/drawer_pages.h"
#include "pages/login_pages.h"
#include "pages/process_pages.h"
#include "platform/connectivity.h"
#include "platform/platform_registry.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik::e2e {

namespace {

// Bumped by every start of the demo server, which begins a new log.
int g_demoServerStarts = 0;

} // namespace

// Forks the server with both its outputs going to logFile, then polls that file for its first
// line, "listening on " and the address, and returns the address. On failure it returns nullopt
// with error set. restartServer passes the earlier port, so that addresses already handed to the
// host stay good.
std::optional<std::string> DemoServer::start(const std::string &logFile,
                                             const std::string &keepFile, std::string &error,
                                             int port)
{
    // Both strings are made before the fork, so that the child only has system calls to make: when
    // a running application restarts the server, other threads may hold locks that the child would
    // inherit locked.
    const QByteArray server = QFile::encodeName(tarvik::testing::builtFile(u"fake-server"));
    const std::string portText = std::to_string(port);
    // A file left by an earlier start must not answer for this one.
    unlink(logFile.c_str());
    // The log keeps its path over a restart and may outgrow the old one before anyone looks, so
    // size alone would not tell demoServerLines to begin again; this count does.
    ++g_demoServerStarts;
    m_pid = fork();
    if (m_pid < 0) {
        error = "fork failed";
        return std::nullopt;
    }
    if (m_pid == 0) {
        const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit, not exit: the child must not run the parent's exit handlers or flush its copied
        // output buffers.
        if (fd < 0)
            _exit(126);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
        // A change pushed every second, so that real time shows within the run.
        execl(server.constData(), server.constData(), "--demo", "--port", portText.c_str(),
              "--push-interval", "1000", "--keep", keepFile.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const std::string prefix = "listening on ";
    QFile log(QString::fromStdString(logFile));
    std::string first;
    // A plain poll of the file, which works with or without an application object.
    bool started = false;
    // At most 200 looks 100 ms apart, about 20 seconds. The open can fail at first, since the
    // child makes the file, and a line counts only once its newline is written, so that half an
    // address is never taken.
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
        // With WNOHANG this gives 0 while the child runs; anything else means it has ended, so a
        // server that fails at once does not cost the whole wait.
        if (waitpid(m_pid, nullptr, WNOHANG) != 0)
            break;
        usleep(100 * 1000);
    }
    // rfind from position 0 can only match at the start, so this asks whether the line begins with
    // the prefix.
    if (!started || first.rfind(prefix, 0) != 0) {
        error = "the demo server did not start: " + first;
        return std::nullopt;
    }
    std::string url = first.substr(prefix.size());
    // Paths are appended to this address later, so a trailing carriage return or space would end
    // up in the middle of them.
    while (!url.empty() && (url.back() == '\r' || url.back() == ' '))
        url.pop_back();
    return url;
}

// Waits for the child to end, so that a restart finds its port and log released. The pid is then
// reset, which makes a second call do nothing; the guard matters because kill with 0 or -1
// addresses a whole group of processes instead of one.
void DemoServer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

// True means only that the signal was sent. The server acts on it in its own time, so serverDown
// also waits for the line it logs.
bool DemoServer::unplug()
{
    return m_pid > 0 && kill(m_pid, SIGUSR1) == 0;
}

bool DemoServer::plugIn()
{
    return m_pid > 0 && kill(m_pid, SIGUSR2) == 0;
}

// The host's connectivity service in these runs: the system's own would say the machine is
// online whatever the demo server does.
class SwitchedConnectivity final : public ConnectivityMonitor
{
public:
    // Answers with the last reported state and never suspends.
    QCoro::Task<ConnectivityResult> check() override { co_return m_result; }
    Subscription onChanged(std::function<void(const ConnectivityResult &)> listener) override
    {
        return m_listeners.add(std::move(listener));
    }
    void report(const ConnectivityResult &result)
    {
        // Listeners hear changes only: going online twice in a row notifies them once.
        if (result == m_result)
            return;
        // Stored before the listeners are told, so that one calling check() from its callback gets
        // the new state.
        m_result = result;
        m_listeners.notify(result);
    }

private:
    // A run begins online, so a goOnline without an earlier goOffline notifies nobody.
    ConnectivityResult m_result{ConnectionKind::ethernet};
    Listeners<const ConnectivityResult &> m_listeners;
};

// The one record of the current run. Its pointers lead to locals of runScenario, so they hold only
// while that function runs and are null before and after.
Run &run()
{
    static Run current;
    return current;
}

namespace {

// Kept in a global because qAddPreRoutine takes a plain function, which can carry no captures.
std::function<void()> g_scenario;

// A failed ASSERT in the scenario merely returns from the function it stands in, so the closing
// below is still reached and runHost can return.
void driveThenClose()
{
    if (g_scenario)
        g_scenario();
    // Ends the host's event loop whatever the outcome.
    if (QWidget *window = hostWindow())
        window->close();
    else
        QCoreApplication::quit();
}

// Called while the application object is being made, before there is an event loop; the zero timer
// puts the scenario off until the loop turns. The window may not exist even then, which is why the
// sign-in helpers wait for it first.
void scheduleScenario()
{
    QTimer::singleShot(0, [] { driveThenClose(); });
}

} // namespace

// Returns the host's exit status, or -1 when the folder or the server could not be had. The
// environment must be complete before runHost, and preset runs after the connectivity service is
// registered, to add services of the test's own.
int runScenario(std::function<void()> scenario,
                std::function<void(tarvik::PlatformRegistry &)> preset)
{
    // A device of its own: store, settings, logs and key ring in a folder that goes.
    QTemporaryDir home;
    EXPECT_TRUE(home.isValid());
    if (!home.isValid())
        return -1;
    // HOME becomes the temporary folder itself and each other variable a subfolder named after it,
    // so everything written through them lies below run().home, where storedProcessesHoldOneOf
    // searches.
    for (const char *variable :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(dir);
        qputenv(variable, (std::string(variable) == "HOME" ? home.path() : dir).toUtf8());
    }
    // No session bus: the key ring stays in memory for the run.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    // These outlive the host run because runHost returns before they go; being declared after
    // home, they are also destroyed before the folder is removed.
    DemoServer server;
    RouteRecorder routes;
    SwitchedConnectivity connectivity;
    Run &current = run();
    current.home = home.path();
    current.demoLog = home.filePath(QStringLiteral("demo-server.log"));
    current.demoKept = home.filePath(QStringLiteral("demo-server-kept.json"));
    std::string error;
    const auto url
            = server.start(current.demoLog.toStdString(), current.demoKept.toStdString(), error);
    EXPECT_TRUE(url) << error;
    if (!url)
        return -1;
    current.server = &server;
    // Kept for restartServer, which must come back at the address given to the host below.
    current.serverPort = QUrl(QString::fromStdString(*url)).port();
    current.routes = &routes;
    current.connectivity = &connectivity;
    qputenv("TARVIK_API_HOST", QByteArray::fromStdString(*url));
    qputenv("TARVIK_MERCURE_HOST", QByteArray::fromStdString(*url + "/.well-known/mercure"));
    qputenv("TARVIK_SPEED_PROBE_URL", QByteArray::fromStdString(*url + "/speed-probe.png"));

    g_scenario = std::move(scenario);
    // The host makes the application object; the scenario starts from its event loop.
    qAddPreRoutine(scheduleScenario);
    std::string program = "tarvik_mobile";
    // Qt keeps referring to argc and argv for the application's life, so program, argv and argc
    // must all last until runHost returns. The closing null follows the convention for argv.
    std::vector<char *> argv{program.data(), nullptr};
    int argc = 1;
    const int status = tarvik::host::runHost(
            argc, argv.data(), {}, [&connectivity, &preset](PlatformRegistry &r) {
                r.add<ConnectivityMonitor>("connectivity", &connectivity);
                if (preset)
                    preset(r);
            });
    g_scenario = nullptr;
    // Drops the pointers before the locals they lead to are destroyed, and clears routesAttached
    // so that the next run connects its own recorder.
    current = Run{};
    return status;
}

QString language()
{
    const QString lang = qEnvironmentVariable("TARVIK_E2E_LANGUAGE");
    return lang.isEmpty() ? QStringLiteral("fr") : lang;
}

QWidget *hostWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<tarvik::host::HostWindow *>(top))
            return window;
    }
    return nullptr;
}

bool waitShown(const char *name, int timeoutMs)
{
    return QTest::qWaitFor([name] { return shown(name) != nullptr; }, timeoutMs);
}

// Gives the first visible match in the order of the widget tree. A widget without the property
// reads as an empty text, so an empty value would match nearly anything.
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

namespace {

// A long text shows a preview until it is tapped, as a person taps it to type: the editor takes
// its place.
void tapPreviewsIn(QWidget *in)
{
    for (QWidget *w : in->findChildren<QWidget *>()) {
        if (w->isVisible() && w->inherits("tarvik::FieldPreview"))
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
}

} // namespace

// Resolves a named widget to what takes the typing: itself if it is an editor, else a line edit
// inside it, else a plain text edit. Previews are tapped first because their editor may not exist
// before. Without any editor the widget itself is returned, so the result is not always an editor.
QWidget *editorOf(QWidget *named)
{
    if (qobject_cast<QLineEdit *>(named) || qobject_cast<QPlainTextEdit *>(named))
        return named;
    tapPreviewsIn(named);
    if (auto *line = named->findChild<QLineEdit *>())
        return line;
    if (auto *plain = named->findChild<QPlainTextEdit *>())
        return plain;
    return named;
}

QList<QWidget *> shownEditorsIn(QWidget *in)
{
    tapPreviewsIn(in);
    QList<QWidget *> out;
    for (QWidget *w : in->findChildren<QWidget *>()) {
        if (w->isVisible() && (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)))
            out.append(w);
    }
    return out;
}

QString editorText(const QWidget *editor)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->toPlainText();
    return {};
}

// Anything that is not one of the two editor kinds counts as read-only, since nothing can be typed
// into it.
bool isEditorReadOnly(const QWidget *editor)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(editor))
        return plain->isReadOnly();
    return true;
}

void selectAllIn(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        plain->selectAll();
}

void tapEditor(QWidget *editor)
{
    // A wrapping editor takes the mouse in its viewport.
    QWidget *target = editor;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        target = plain->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

void typeInto(const char *name, const QString &text)
{
    QWidget *named = shown(name);
    ASSERT_NE(named, nullptr) << name;
    QWidget *editor = editorOf(named);
    editor->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(editor, text);
}

// Characters below 0x80 go as ordinary keys. Others, such as "é" (0xE9) or an Arabic letter, go as
// an unknown key carrying the text, because toLatin1 has no value for letters outside Latin-1.
void typeText(QWidget *editor, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(editor, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void clearField(const char *name)
{
    QWidget *named = shown(name);
    ASSERT_NE(named, nullptr) << name;
    // As the user empties it, so that it counts as an edit: the whole text selected, then
    // deleted by a key.
    QWidget *editor = editorOf(named);
    editor->setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        plain->selectAll();
    else
        return;
    QTest::keyClick(editor, Qt::Key_Backspace);
}

// Waits up to ten seconds for the widget to be enabled. A failure here ends only this function, so
// a caller that must not go on has to check HasFatalFailure.
void clickWidget(QWidget *w)
{
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isEnabled(); }, 10000))
            << w->objectName().toStdString() << " disabled";
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

bool waitUntilStill(QWidget *w, int timeoutMs)
{
    // Still over three looks in a row: a slide moves it on every frame, and a loaded machine
    // draws fewer frames, so that no fixed time is long enough.
    const QPointer<QWidget> watched(w);
    // The first look normally differs from the empty rectangle and counts 0; three equal looks
    // after it bring the count to 3, so a widget at rest takes about 60 ms. One move sets the
    // count back to 0.
    const QDeadlineTimer deadline(timeoutMs);
    QRect last;
    int still = 0;
    while (watched && !deadline.hasExpired()) {
        // The position is taken within the window, so the sliding of a parent counts as movement
        // too. The guarded pointer ends the loop with false if the widget is destroyed during a
        // wait.
        const QRect now(watched->mapTo(watched->window(), QPoint(0, 0)), watched->size());
        still = now == last ? still + 1 : 0;
        if (still >= 3)
            return true;
        last = now;
        QTest::qWait(20);
    }
    return false;
}

void click(const char *name)
{
    QWidget *w = shown(name);
    ASSERT_NE(w, nullptr) << name;
    clickWidget(w);
}

void screenshot(const QString &name)
{
    QWidget *window = hostWindow();
    ASSERT_NE(window, nullptr);
    // Lets the layouts and the notices settle into the frame.
    QTest::qWait(300);
    const QDir dir(tarvik::testing::buildPath(u"e2e-shots"));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // The run's language leads the name, as in "fr-activity-list.png", so runs in several
    // languages do not overwrite each other's pictures.
    const QString file
            = dir.filePath(language() + QLatin1Char('-') + name + QStringLiteral(".png"));
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
}

bool noticeShows(const QString &text, int timeoutMs)
{
    return QTest::qWaitFor(
            [&text] {
                QWidget *window = hostWindow();
                if (!window)
                    return false;
                // Several notices may be up at once, so each is tried; the text must match whole,
                // not in part.
                for (QFrame *bar : window->findChildren<QFrame *>(NoticePage::bar.objectName())) {
                    const auto *label = bar->findChild<QLabel *>(NoticePage::text.objectName());
                    if (bar->isVisible() && label && label->text() == text)
                        return true;
                }
                return false;
            },
            timeoutMs);
}

QString wrongPasswordText()
{
    return inLanguage(QStringLiteral("Identifiant ou mot de passe incorrect."),
                      QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة."));
}

QString unreachableText()
{
    return inLanguage(QStringLiteral("Le serveur ne peut pas être joint. Vérifiez la connexion "
                                     "et réessayez."),
                      QStringLiteral("تعذّر الوصول إلى الخادم. تحقّق من الاتصال وأعد المحاولة."));
}

// Connects the recorder once: a second connection would record every route twice. Routes shown
// before the call are not recorded.
bool attachRoutes()
{
    Run &current = run();
    if (current.routesAttached)
        return true;
    QWidget *window = hostWindow();
    if (!window || !current.routes)
        return false;
    for (QStackedWidget *w : window->findChildren<QStackedWidget *>()) {
        // The navigator is known by its class name and connected by signal and slot text, so its
        // type is not needed here.
        if (qstrcmp(w->metaObject()->className(), "tarvik::StackedNavigator") == 0) {
            current.routesAttached = QObject::connect(w, SIGNAL(routeChanged(QString)),
                                                      current.routes, SLOT(record(QString)));
            return current.routesAttached;
        }
    }
    return false;
}

QString lastRoute()
{
    const RouteRecorder *routes = run().routes;
    return !routes || routes->routes.isEmpty() ? QString() : routes->routes.last();
}

std::string routesSoFar()
{
    return run().routes ? run().routes->routes.join(u", ").toStdString() : std::string();
}

// An empty route counts as signing in, so menuOpened does not succeed before a first route has
// been recorded.
bool isSignInRoute(const QString &route)
{
    return route.isEmpty() || route == u"/" || route == u"login" || route.startsWith(u"/twoFa")
            || route == u"/authLogin" || route == u"maintenance" || route == u"/accessDenied";
}

bool menuOpened()
{
    return QTest::qWaitFor([] { return !isSignInRoute(lastRoute()); }, kScreenTimeoutMs);
}

void signInWith(const QString &user, const QString &password)
{
    LoginPage::email.clear();
    LoginPage::email.type(user);
    LoginPage::password.clear();
    LoginPage::password.type(password);
    LoginPage::submit.click();
}

void signInInTheRunsLanguage(const QString &user)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen never showed";
    // Before the credentials are sent, or the route that follows the sign-in could be missed.
    ASSERT_TRUE(attachRoutes());
    signInWith(user, kPassword);
    ASSERT_TRUE(menuOpened()) << "no menu; routes: " << routesSoFar();
    openDrawer();
    if (language() != u"fr") {
        switchLanguageInTheDrawer(language());
        // The result is dropped on purpose: this only gives the board time to fill again after the
        // switch, and an empty one does not fail the sign-in.
        static_cast<void>(QTest::qWaitFor(
                [] { return processBoardList() && processBoardList()->model()->rowCount() > 0; },
                30000));
    }
}

// The code is typed only if the second factor is asked for, so accounts with and without one can
// both use this. The language is left as it is.
void signInToMenu(const QString &user, const QString &password, const QString &code)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return hostWindow() != nullptr; }, kScreenTimeoutMs));
    ASSERT_TRUE(LoginPage::email.waitShown()) << "the sign-in screen never showed";
    ASSERT_TRUE(attachRoutes());
    signInWith(user, password);
    // Either the menu opens, or the second factor is asked for first.
    ASSERT_TRUE(QTest::qWaitFor(
            [] { return !isSignInRoute(lastRoute()) || TwoFaPage::code.get() != nullptr; },
            kScreenTimeoutMs))
            << "no menu and no second factor; routes: " << routesSoFar();
    if (TwoFaPage::code.get()) {
        TwoFaPage::code.type(code);
        TwoFaPage::submit.click();
    }
    ASSERT_TRUE(menuOpened()) << "no menu entry was opened; routes: " << routesSoFar();
}

QAbstractItemView *processBoardList()
{
    for (const char *kind : {ProcessListPage::cards.name, ProcessListPage::table.name}) {
        if (auto *view
            = qobject_cast<QAbstractItemView *>(shownWith("kind", QString::fromLatin1(kind))))
            return view;
    }
    return nullptr;
}

// Searches every column and returns the first cell whose text is exactly the number, or an invalid
// index. The result belongs to the model of that view and should be used at once.
QModelIndex processRow(QAbstractItemView *view, const QString &number)
{
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex at = model->index(row, column);
            if (at.data().toString() == number)
                return at;
        }
    }
    return {};
}

void openBoardProcess(const char *board, const QString &number)
{
    openDrawer();
    ASSERT_TRUE(QTest::qWaitFor([board] { return shownWith("key", board) != nullptr; }, 10000))
            << "the drawer has no entry " << board;
    clickWidget(shownWith("key", board));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return processBoardList() && processRow(processBoardList(), number).isValid(); },
            kScreenTimeoutMs))
            << "the board never listed " << number.toStdString() << "; routes: " << routesSoFar();
    QAbstractItemView *list = processBoardList();
    const QModelIndex row = processRow(list, number);
    // A row outside the viewport has no place to click, so it is scrolled in before its rectangle
    // is asked for. Item views take the mouse in their viewport.
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return lastRoute() == u"/processForm"; }, 10000))
            << "the process did not open; routes: " << routesSoFar();
}

void openDrawer()
{
    if (DrawerPage::drawer.get())
        return;
    ASSERT_TRUE(DrawerPage::toggle.waitShown(10000)) << "no navigation drawer";
    DrawerPage::toggle.click();
    ASSERT_TRUE(DrawerPage::drawer.waitShown(10000)) << "the drawer did not open";
}

// With waitForSwitch false it returns right after the choice is validated, leaving the caller to
// watch what follows.
void switchLanguageInTheDrawer(const QString &code, bool waitForSwitch)
{
    QWidget *row = shownWith("rowKind", QStringLiteral("language"));
    ASSERT_NE(row, nullptr) << "the drawer has no language entry";
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    ASSERT_TRUE(LanguagePickerPage::picker.waitShown(10000)) << "the language picker did not open";
    ASSERT_TRUE(QTest::qWaitFor([&code] { return shownWith("code", code) != nullptr; }, 10000))
            << "the language picker does not offer " << code.toStdString();
    QWidget *tile = shownWith("code", code);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    LanguagePickerPage::validate.click();
    if (!waitForSwitch)
        return;
    // The switch is seen by the layout direction: "ar" must turn the interface right to left, any
    // other code left to right.
    const Qt::LayoutDirection direction = code == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
    ASSERT_TRUE(QTest::qWaitFor(
            [direction] { return QGuiApplication::layoutDirection() == direction; }, 10000))
            << "the interface did not switch to " << code.toStdString();
}

// Same port, log path and kept file as before. The log starts empty again, so line counts taken
// before a restart cannot be compared with later ones.
void restartServer()
{
    Run &current = run();
    ASSERT_NE(current.server, nullptr);
    current.server->stop();
    std::string error;
    ASSERT_TRUE(current.server->start(current.demoLog.toStdString(), current.demoKept.toStdString(),
                                      error, current.serverPort))
            << error;
}

QByteArray demoLogTail(int bytes)
{
    QFile log(run().demoLog);
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(bytes) : QByteArray();
}

// The returned list is the cache itself and changes with the next call, so callers use it at once
// and keep no reference.
const QList<QByteArray> &demoServerLines()
{
    // Read on from where the last call stopped: the waits ask a hundred times a second, and
    // reading and splitting the whole log each time was most of a program's own work.
    struct Seen
    {
        QString path;
        int starts = -1;
        qint64 read = 0;
        QList<QByteArray> lines{QByteArray()}; // the last one is still being written
    };
    static Seen seen;
    static const QList<QByteArray> none;
    const QString &path = run().demoLog;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return none;
    // Another run, another start or a shrunken file means a different log: reading begins again at
    // byte 0 with a single empty line.
    if (seen.path != path || seen.starts != g_demoServerStarts || log.size() < seen.read)
        seen = Seen{path, g_demoServerStarts};
    if (log.size() > seen.read && log.seek(seen.read)) {
        const QByteArray more = log.readAll();
        seen.read += more.size();
        // The unfinished line is joined to the new bytes before splitting. After "GET /a\nPU" the
        // list ends in "PU"; when "T /b\n" arrives, that becomes "PUT /b" and a new empty last
        // line.
        const QByteArray last = seen.lines.takeLast() + more;
        seen.lines.append(last.split('\n'));
    }
    return seen.lines;
}

// Searched from the end, so the latest save wins. The text after the id keeps process 100 from
// matching a line of 1004. No save, or a line whose JSON is not complete yet, gives an empty
// object.
QJsonObject lastSavedValues(qint64 processId)
{
    const QByteArray marker = "process " + QByteArray::number(processId) + " saved: ";
    const QList<QByteArray> &lines = demoServerLines();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(marker))
            return QJsonDocument::fromJson(line->mid(marker.size())).object();
    }
    return {};
}

// Counts over the whole log of the current start, so callers take the count before an action and
// compare afterwards. A prefix also matches longer requests that begin with it.
int demoLogLines(const QByteArray &prefix)
{
    int count = 0;
    for (const QByteArray &line : demoServerLines()) {
        if (line.startsWith(prefix))
            ++count;
    }
    return count;
}

void serverDown()
{
    Run &current = run();
    ASSERT_NE(current.server, nullptr);
    const QByteArray done = "fake-server: unplugged";
    // Counted before the signal, since the log may already hold this line from an earlier
    // unplugging, which must not pass for the new one.
    const int before = demoLogLines(done);
    ASSERT_TRUE(current.server->unplug());
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(done) > before; }, 20000))
            << "the demo server was not unplugged";
}

void serverUp()
{
    Run &current = run();
    ASSERT_NE(current.server, nullptr);
    const QByteArray done = "fake-server: plugged in on ";
    const int before = demoLogLines(done);
    ASSERT_TRUE(current.server->plugIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return demoLogLines(done) > before; }, 20000))
            << "the demo server was not plugged in again";
}

// The server goes first, so that once the program hears it is offline no request can still
// succeed.
void goOffline()
{
    serverDown();
    // The assertions in serverDown return only from there; without this check the program would be
    // told it is offline while the server still answers.
    if (::testing::Test::HasFatalFailure())
        return;
    run().connectivity->report({ConnectionKind::none});
}

// The server is back before the report, so that requests the program makes on hearing it find
// something to answer them.
void goOnline()
{
    serverUp();
    if (::testing::Test::HasFatalFailure())
        return;
    run().connectivity->report({ConnectionKind::ethernet});
}

// Collects, oldest first, what follows the marker on each push line: one ending in lastUpdatedAt
// 50 gives "50". Push lines without the marker are skipped.
QList<QByteArray> pushedStamps()
{
    QList<QByteArray> stamps;
    const QByteArray marker = "\", lastUpdatedAt ";
    for (const QByteArray &line : demoServerLines()) {
        const qsizetype at = line.indexOf(marker);
        if (line.startsWith("hub: pushed process ") && at > 0)
            stamps.append(line.mid(at + marker.size()).trimmed());
    }
    return stamps;
}

// Looks for the stamps as raw bytes in every process.box below the run's home, without decoding
// the store. One match is enough; an empty list gives false, and a file that cannot be opened is
// passed over.
bool storedProcessesHoldOneOf(const QList<QByteArray> &stamps)
{
    QDirIterator files(run().home, {QStringLiteral("process.box")}, QDir::Files,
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

} // namespace tarvik::e2e
