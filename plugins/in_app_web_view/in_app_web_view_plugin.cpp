/*
 * Provides web views on Qt WebEngine, in two kinds. create() gives views that share one profile
 * and thus their cookies, while createPrivate() gives a view with its own in-memory profile whose
 * frames stay on one origin. Both are an InAppWebViewWidget, which is the widget and the
 * InAppWebView interface in one object and passes load signals on to its listeners. A caller
 * awaits setCookie() before loading a page that needs the cookie.
 */
#include "in_app_web_view/in_app_web_view_plugin.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <chrono>
#include <memory>

namespace tarvik::plugins {

// Fills what the cookie leaves open: the origin's host as domain, / as path, and Lax for a
// sameSite value other than strict or none, in whatever case. Without an expiry date the result is
// a session cookie.
QNetworkCookie networkCookieFor(const WebCookie &cookie)
{
    QNetworkCookie result(cookie.name.toUtf8(), cookie.value.toUtf8());
    result.setDomain(cookie.domain.isEmpty() ? cookie.origin.host() : cookie.domain);
    result.setPath(cookie.path.isEmpty() ? QStringLiteral("/") : cookie.path);
    result.setHttpOnly(cookie.httpOnly);
    result.setSecure(cookie.secure);
    const QString sameSite = cookie.sameSite.toLower();
    if (sameSite == QLatin1String("strict"))
        result.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
    else if (sameSite == QLatin1String("none"))
        result.setSameSitePolicy(QNetworkCookie::SameSite::None);
    else
        result.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
    if (cookie.expires)
        result.setExpirationDate(*cookie.expires);
    return result;
}

bool sameWebOrigin(const QUrl &url, const QUrl &origin)
{
    if (!url.isValid() || !origin.isValid())
        return false;
    // Makes an address without a port equal to one that names the default: for https, no port and
    // 443 match, but 8443 does not. The origin's default serves both sides, since different
    // schemes fail anyway.
    const int defaultPort = origin.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.scheme().compare(origin.scheme(), Qt::CaseInsensitive) == 0
            && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0
            && url.port(defaultPort) == origin.port(defaultPort);
}

namespace {

// Keeps every frame on one server's pages and opens no window.
class OriginPage final : public QWebEnginePage
{
public:
    OriginPage(QWebEngineProfile *profile, QUrl origin, QObject *parent)
        : QWebEnginePage(profile, parent), m_origin(std::move(origin))
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        // The main-frame flag is ignored, so embedded frames are held to the origin as well.
        // about:blank has no host and needs its own exception.
        return url == QUrl(QStringLiteral("about:blank")) || sameWebOrigin(url, m_origin);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl m_origin;
};

class InAppWebViewWidget final : public QWebEngineView, public InAppWebView
{
public:
    // A view over the shared profile.
    InAppWebViewWidget(QWebEngineProfile *profile, QWidget *parent) : QWebEngineView(parent)
    {
        setPage(new QWebEnginePage(profile, this));
        listen();
    }
    // A view over a profile of its own, in memory only (no storage name).
    InAppWebViewWidget(const QUrl &origin, QWidget *parent)
        : QWebEngineView(parent), m_ownProfile(std::make_unique<QWebEngineProfile>())
    {
        m_ownProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_ownProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        setPage(new OriginPage(m_ownProfile.get(), origin, this));
        listen();
    }
    // The listeners go before the view's own teardown, which may still report a load. A profile
    // of the view's own goes after its page, with every cookie set in it.
    ~InAppWebViewWidget() override
    {
        disconnect(this, nullptr, this, nullptr);
        if (m_ownProfile) {
            m_ownProfile->cookieStore()->deleteAllCookies();
            // The page is a child of the view and would otherwise be deleted in the base
            // destructor, after the members, when its profile is already gone.
            delete page();
        }
    }

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override { QWebEngineView::load(url); }
    void loadHtml(const QString &html, const QUrl &baseUrl) override { setHtml(html, baseUrl); }
    void runJavaScript(const QString &script) override { page()->runJavaScript(script); }
    QCoro::Task<void> setCookie(WebCookie cookie) override
    {
        const QNetworkCookie wanted = networkCookieFor(cookie);
        // The store may vanish during the wait, and so may the view: the loop touches only locals
        // and this guarded pointer, not the view.
        QPointer<QWebEngineCookieStore> store = page()->profile()->cookieStore();
        // The store reports each cookie it takes; the page must not open before.
        auto added = std::make_shared<bool>(false);
        const QMetaObject::Connection heard = QObject::connect(
                store, &QWebEngineCookieStore::cookieAdded, store,
                [added, wanted](const QNetworkCookie &cookie) {
                    if (cookie.name() == wanted.name() && cookie.value() == wanted.value())
                        *added = true;
                });
        store->setCookie(wanted, cookie.origin);
        QElapsedTimer waited;
        waited.start();
        using namespace std::chrono_literals;
        // Polls every 10 ms and gives up after 3 seconds without an error, so returning does not
        // prove that the cookie was taken.
        while (store && !*added && waited.elapsed() < kCookieWaitMs)
            co_await QCoro::sleepFor(10ms);
        QObject::disconnect(heard);
    }
    // For a view from create() this also empties the cookies of the other views on the shared
    // profile.
    void deleteAllCookies() override { page()->profile()->cookieStore()->deleteAllCookies(); }
    Subscription onLoadStarted(std::function<void()> listener) override
    {
        return m_started.add(std::move(listener));
    }
    Subscription onLoadFinished(std::function<void(bool)> listener) override
    {
        return m_finished.add(std::move(listener));
    }

private:
    static constexpr qint64 kCookieWaitMs = 3000;

    void listen()
    {
        connect(this, &QWebEngineView::loadStarted, this, [this] { m_started.notify(); });
        connect(this, &QWebEngineView::loadFinished, this,
                [this](bool ok) { m_finished.notify(ok); });
    }

    // Declared first, so that it is destroyed last.
    std::unique_ptr<QWebEngineProfile> m_ownProfile;
    Listeners<> m_started;
    Listeners<bool> m_finished;
};

} // namespace

InAppWebViewPlugin::InAppWebViewPlugin() = default;
InAppWebViewPlugin::~InAppWebViewPlugin() = default;

InAppWebView *InAppWebViewPlugin::create(QWidget *parent)
{
    // Made for the first view and owned by the plugin; the views' pages use it, so they must be
    // gone before the plugin is.
    if (!m_profile)
        m_profile = std::make_unique<QWebEngineProfile>();
    return new InAppWebViewWidget(m_profile.get(), parent);
}

InAppWebView *InAppWebViewPlugin::createPrivate(QWidget *parent, const QUrl &origin)
{
    return new InAppWebViewWidget(origin, parent);
}

} // namespace tarvik::plugins
