// What every end-to-end program needs: a device folder of its own, the demo server as a child
// process, the real host running the built data/app.so, and ways to find and drive the shown
// widgets by name. A program writes its scenario and hands it to runScenario(); the scenario
// runs inside the host's event loop, and the window closes after it whatever the outcome.

#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

namespace tarvik {
class PlatformRegistry;
}

class QAbstractItemView;
class QModelIndex;

namespace tarvik::e2e {

constexpr int kScreenTimeoutMs = 60000;

// The demo company's people (tools/fake-server/demo/users.json).
// A planner with a second factor by SMS.
inline const QString kUser = QStringLiteral("j.marchetti@forgerand.fr");
inline const QString kPassword = QStringLiteral("forgerand-demo");
inline const QString kCode = QStringLiteral("123456");
// A technician without a second factor.
inline const QString kFirstUser = QStringLiteral("k.benali@forgerand.fr");

// The demo server as a child process; it writes its lines to a file, whose first line gives
// its address.
class DemoServer
{
public:
    ~DemoServer() { stop(); }

    // The server's base address, or none with `error` saying why. `port` 0: any free one.
    // What users choose (their language) is kept in `keepFile`, across restarts, as a real
    // server keeps it.
    std::optional<std::string> start(const std::string &logFile, const std::string &keepFile,
                                     std::string &error, int port = 0);
    void stop();
    bool running() const { return m_pid > 0; }
    // Unplugged, it refuses every connection and keeps its sessions and data; each prints a
    // line of the log once done. False when the server is not running.
    bool unplug();
    bool plugIn();

private:
    pid_t m_pid = -1;
};

// The routes the root navigator opened, in order.
class RouteRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList routes;
public Q_SLOTS:
    void record(const QString &route) { routes.append(route); }
};

// The run under way: its device folder, the demo server and what the navigator opened.
class SwitchedConnectivity;

struct Run
{
    QString home;
    QString demoLog;
    // What the demo server keeps of its users' choices.
    QString demoKept;
    DemoServer *server = nullptr;
    int serverPort = 0;
    RouteRecorder *routes = nullptr;
    bool routesAttached = false;
    // What the host's connectivity service reports: a wired connection until switched.
    SwitchedConnectivity *connectivity = nullptr;
};
Run &run();

// Sets the device up, starts the demo server, runs the host with `scenario` in its event loop.
// The host's exit status; failures of the set-up are reported as test failures. `preset`
// registers stand-ins for native services (a camera, a recorder) before the host's plug-ins.
int runScenario(std::function<void()> scenario,
                std::function<void(tarvik::PlatformRegistry &)> preset = {});

// "fr" or "ar": the language of this run (TARVIK_E2E_LANGUAGE).
QString language();
// Which of the two texts is this run's.
inline QString inLanguage(const QString &fr, const QString &ar)
{
    return language() == u"ar" ? ar : fr;
}

// The host's window, or null before it shows.
QWidget *hostWindow();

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

bool waitShown(const char *name, int timeoutMs = kScreenTimeoutMs);
// A shown widget whose property `key` is `value`, or null.
QWidget *shownWith(const char *key, const QString &value);
// The widget that takes the typing: the named one when it edits text, else its first editor.
QWidget *editorOf(QWidget *named);
// The shown text fields inside `in`, one-line and wrapping alike, in creation order.
QList<QWidget *> shownEditorsIn(QWidget *in);
QString editorText(const QWidget *editor);
bool isEditorReadOnly(const QWidget *editor);
// Selects the field's whole text, so that the next keys replace it.
void selectAllIn(QWidget *editor);
// Taps the field as a finger would.
void tapEditor(QWidget *editor);
void typeInto(const char *name, const QString &text);
// Types into that widget key by key, letters outside ASCII included.
void typeText(QWidget *editor, const QString &text);
void clearField(const char *name);
void click(const char *name);
void clickWidget(QWidget *w);
// Whether `w` has come to rest in its window (a sheet's slide over) within the time.
bool waitUntilStill(QWidget *w, int timeoutMs = 10000);
// The window's picture, into the build's e2e-shots folder as "<language>-<name>.png".
void screenshot(const QString &name);

// A snack bar showing that text, now or within the time.
bool noticeShows(const QString &text, int timeoutMs = 10000);
QString wrongPasswordText();
QString unreachableText();

// Records the routes the navigator opens from now on; once is enough.
bool attachRoutes();
QString lastRoute();
// The routes so far, for a failure message.
std::string routesSoFar();
bool isSignInRoute(const QString &route);
// Waits until a route past sign-in is open.
bool menuOpened();

void signInWith(const QString &user, const QString &password);
// From the start of the host to the menu, signed in as `user` (no second factor), with the
// interface switched to the run's language and the board shown loaded again.
void signInInTheRunsLanguage(const QString &user);
// Signs in from the sign-in screen to the first menu entry, passing the second factor when
// asked; fatal failures say where it stopped.
void signInToMenu(const QString &user = kUser, const QString &password = kPassword,
                  const QString &code = kCode);
void openDrawer();
// The shown list of a board, as cards or as a table.
QAbstractItemView *processBoardList();
// The cell of that board list showing the process number, or an invalid index.
QModelIndex processRow(QAbstractItemView *view, const QString &number);
// Opens the process of that number from the board of that drawer entry, as a user taps it.
void openBoardProcess(const char *board, const QString &number);
// The company's language follows the sign-in; the drawer's language entry switches the
// interface to the run's own. `waitForSwitch` false: the code is the current one.
void switchLanguageInTheDrawer(const QString &code, bool waitForSwitch = true);
// The demo server stops and starts again on its address: every session it held is over; what
// its users chose (their language) stays.
void restartServer();

// The demo server refuses every connection (keeping its sessions) while the device's network
// stays up, as a company server that goes down; and listens again on the same address.
void serverDown();
void serverUp();
// The device loses its network: the demo server refuses every connection (keeping its sessions),
// then the system reports no connection. Requests fail to reach the server as they would.
void goOffline();
// And finds it again: the server listens again, then the system reports a wired connection,
// which starts the replay of the work queued meanwhile.
void goOnline();
// The demo server's log so far, split at each newline (the last piece may be a line in writing).
const QList<QByteArray> &demoServerLines();
// The lines of the demo server's log that start with `prefix`.
int demoLogLines(const QByteArray &prefix);
// The end of the demo server's log, for a failure message.
QByteArray demoLogTail(int bytes = 3000);
// The values of the last save of that process the demo server logged ("process N saved: "),
// empty before the first.
QJsonObject lastSavedValues(qint64 processId);

// The update times of the process changes the demo's hub has pushed so far.
QList<QByteArray> pushedStamps();
// Whether the stored copy of the processes (the store's "process" box file) holds one of them.
bool storedProcessesHoldOneOf(const QList<QByteArray> &stamps);

} // namespace tarvik::e2e
