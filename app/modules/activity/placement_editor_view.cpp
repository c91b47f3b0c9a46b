/*
 * Shows the server's diagram editor in a web view below a bar with a back button. The constructor
 * builds the page and tries to make the web view; without one it shows a message and stops there.
 * Otherwise it subscribes to the load events, watches for a change of user and starts open(),
 * which copies the session cookies into the view, waits for them and then loads the address. The
 * load events drive the progress sign and the failure box.
 */
#include "modules/activity/placement_editor_view.h"

#include "blocs/activity/activity_user_reset.h"
#include "components/core/tarvik_icons.h"
#include "components/shared/progress.h"
#include "cookie/app_cookie_jar.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "modules/activity/activity_instance_look.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace tarvik {

// Keeps the scheme, host and port of apiHost and extends its path: "/api/" becomes
// "/api/mx-graph", and an empty path becomes "/mx-graph".
QUrl placementEditorUrl(const QUrl &apiHost, const PlacementEditorParams &params)
{
    QUrl address = apiHost;
    QString path = apiHost.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    address.setPath(path + QStringLiteral("/mx-graph"));
    // Written by hand: QUrlQuery drops the "=" of an empty value.
    const auto encoded = [](const QString &value) {
        // Encodes all reserved characters, so a type code cannot start another parameter: "A&B"
        // becomes "A%26B". The result is plain ASCII.
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    // An empty type code still gives its key, as in
    // "id=12&objectActiviteId=7&typeCode=&isPortrait=0". Strict mode takes the string as already
    // encoded, without trying to correct it.
    address.setQuery(QStringLiteral("id=") + QString::number(params.equipmentId)
                             + QStringLiteral("&objectActiviteId=")
                             + QString::number(params.objectActiviteId)
                             + QStringLiteral("&typeCode=") + encoded(params.typeCode)
                             + QStringLiteral("&isPortrait=")
                             + (params.portrait ? QStringLiteral("1") : QStringLiteral("0")),
                     QUrl::StrictMode);
    // The address starts as a copy of apiHost, so a fragment there would otherwise be carried
    // along.
    address.setFragment(QString());
    return address;
}

QList<WebCookie> placementEditorCookies(const QUrl &apiHost, const QList<QNetworkCookie> &cookies)
{
    // Assembled from three parts, so that the path and query of apiHost stay out of the cookie's
    // origin. An absent port stays absent.
    QUrl origin;
    origin.setScheme(apiHost.scheme());
    origin.setHost(apiHost.host());
    origin.setPort(apiHost.port());
    QList<WebCookie> out;
    for (const QNetworkCookie &cookie : cookies) {
        WebCookie web;
        web.origin = origin;
        web.name = QString::fromUtf8(cookie.name());
        web.value = QString::fromUtf8(cookie.value());
        web.domain = cookie.domain().isEmpty() ? apiHost.host() : cookie.domain();
        web.path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
        web.httpOnly = cookie.isHttpOnly();
        web.secure = cookie.isSecure();
        web.sameSite = QStringLiteral("Lax");
        out.append(web);
    }
    return out;
}

QString placementWheelScript()
{
    // The first look comes after 500 ms, so the last is at about 5.5 seconds. The listener must be
    // registered as not passive, or the browser ignores preventDefault and scrolls as well. A
    // wheel step of 100 moves the diagram by 15.
    return QStringLiteral(R"((function () {
  var attempts = 0;
  var timer = setInterval(function () {
    var container = document.getElementsByClassName('geDiagramContainer')[0];
    if (container) {
      clearInterval(timer);
      container.addEventListener('wheel', function (event) {
        event.preventDefault();
        container.scrollTop += event.deltaY * 0.15;
      }, { passive: false });
      return;
    }
    attempts += 1;
    if (attempts >= 11)
      clearInterval(timer);
  }, 500);
})();)");
}

ActivityPropertyVisualView::ActivityPropertyVisualView(PlacementEditorServices services,
                                                       PlacementEditorParams params,
                                                       QWidget *parent)
    : QWidget(parent), m_services(services), m_address(placementEditorUrl(services.apiHost, params))
{
    setObjectName(QStringLiteral("page"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &activityRunStyle);
    const ThemeData &t = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("placementEditorBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The rules are bound to the bar's object name, so its colours do not reach the labels and
    // buttons of the body.
    bar->setStyleSheet(QStringLiteral("QWidget#placementEditorBar { background: %1; }"
                                      "QWidget#placementEditorBar QLabel,"
                                      " QWidget#placementEditorBar QToolButton { color: %2;"
                                      " background: transparent; border: none; }")
                               .arg(cssColour(t.primary), cssColour(t.onPrimary)));
    bar->setFixedHeight(t.touchTarget + t.spaceM);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(t.spaceS, 0, t.spaceM, 0);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("placementEditorBack"));
    // Back points to the side where the line starts, which is the right in a right-to-left layout.
    back->setText(QString(TarvikIcons::getIconData(
            QGuiApplication::isRightToLeft() ? QStringLiteral("icon-fleche-droite")
                                             : QStringLiteral("icon-fleche-gauche"))));
    back->setFont(QFont(QStringLiteral("TarvikIcons"), t.fontL + 4));
    back->setToolTip(uiText(u"Retour"));
    back->setAccessibleName(back->toolTip());
    back->setFixedSize(t.touchTarget, t.touchTarget);
    connect(back, &QToolButton::clicked, this, [this] { m_services.navigator.pop(); });
    barRow->addWidget(back);
    auto *title = new QLabel(uiText(u"Editor"), bar);
    title->setObjectName(QStringLiteral("placementEditorTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(t.fontL);
    titleFont.setBold(true);
    title->setFont(titleFont);
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    m_body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    m_failureBox = new QWidget(m_body);
    auto *failureColumn = new QVBoxLayout(m_failureBox);
    m_failure = activityRunFailureText(QString(), m_failureBox);
    failureColumn->addWidget(m_failure);
    auto *retry = new QPushButton(uiText(u"Réessayer"), m_failureBox);
    retry->setObjectName(QStringLiteral("placementEditorRetry"));
    // Loads the same address again without setting the cookies anew. The failure box is hidden by
    // the load-started handler, not here.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_web)
            m_web->load(m_address);
    });
    failureColumn->addWidget(retry, 0, Qt::AlignCenter);
    m_failureBox->hide();
    bodyColumn->addWidget(m_failureBox);
    column->addWidget(m_body, 1);

    // There are two ways to end without a view: no factory was given, or the factory threw. Both
    // leave m_web null and lead to the message below.
    if (m_services.webViews) {
        try {
            m_web = m_services.webViews->createPrivate(m_body, m_services.apiHost);
        } catch (const std::exception &e) {
            qCWarning(lcUi) << "The placement editor's web view cannot be made:" << e.what();
        }
    }
    // Made before the check for a view, because setLoading uses it in both cases. It is in no
    // layout, so it lies over the body and has to be raised above its siblings.
    m_progress = new Progress(m_body);
    if (!m_web) {
        // Without a view there is nothing to load again.
        retry->hide();
        showFailure(uiText(u"L'éditeur ne peut pas être affiché sur ce poste."));
        setLoading(false);
        return;
    }
    bodyColumn->addWidget(m_web->widget(), 1);
    m_progress->raise();
    // The returned subscriptions are kept in members, so they last as long as this widget.
    m_started = m_web->onLoadStarted([this] {
        m_failureBox->hide();
        setLoading(true);
    });
    m_finished = m_web->onLoadFinished([this](bool ok) {
        // Run after every load, since a new page starts without the listener. On a page without
        // the diagram the script gives up by itself.
        m_web->runJavaScript(placementWheelScript());
        if (!ok)
            showFailure(uiText(u"La page de l'éditeur n'a pas pu être chargée."));
        setLoading(false);
    });
    // The session's cookies leave the view with the session.
    resetWhenUserChanges(m_services.authentication, *this, [this] { forgetSession(); });
    // Comes last, so that the handlers are in place before the first load can begin.
    startDetached(open(), "placement editor opening");
}

ActivityPropertyVisualView::~ActivityPropertyVisualView()
{
    *m_alive = false;
    // Null when no view could be made.
    if (m_web)
        m_web->deleteAllCookies();
}

QCoro::Task<void> ActivityPropertyVisualView::open()
{
    // The widget can be destroyed while this coroutine waits. Its own share of the flag stays
    // readable then, whereas members do not.
    const std::shared_ptr<bool> alive = m_alive;
    InAppWebView *web = m_web;
    // Held in the coroutine's frame until all tasks are awaited, so a task may refer to its cookie
    // while it runs.
    const QList<WebCookie> cookies = placementEditorCookies(
            m_services.apiHost, m_services.cookies.cookiesForUrl(m_services.apiHost));
    // Each cookie is in the store before the page asks for it; the stores take them together.
    std::vector<QCoro::Task<void>> setting;
    setting.reserve(std::size_t(cookies.size()));
    for (const WebCookie &cookie : cookies)
        setting.push_back(web->setCookie(cookie));
    // Each ends soon once the view is gone: all are awaited before the frame goes.
    for (QCoro::Task<void> &set : setting)
        co_await set;
    // From here on members are used again, which is allowed only while the widget exists. With no
    // cookies there was no wait and the load follows directly.
    if (!*alive)
        co_return;
    web->load(m_address);
}

void ActivityPropertyVisualView::setLoading(bool loading)
{
    m_loading = loading;
    m_progress->setVisible(loading);
    if (loading)
        m_progress->raise();
}

// Only shows the box; the start of the next load hides it.
void ActivityPropertyVisualView::showFailure(const QString &text)
{
    m_failure->setText(text);
    m_failureBox->show();
}

// Uses m_web without a check: the watch that calls this is set up only after the constructor has a
// view. The blank page takes the previous user's diagram off the screen, which deleting the
// cookies alone would not do.
void ActivityPropertyVisualView::forgetSession()
{
    m_web->deleteAllCookies();
    m_web->load(QUrl(QStringLiteral("about:blank")));
}

} // namespace tarvik
