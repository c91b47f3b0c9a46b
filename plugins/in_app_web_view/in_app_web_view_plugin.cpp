#include "in_app_web_view/in_app_web_view_plugin.h"

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tarvik::plugins {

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

namespace {

class InAppWebViewWidget final : public QWebEngineView, public InAppWebView
{
public:
    InAppWebViewWidget(QWebEngineProfile *profile, QWidget *parent) : QWebEngineView(parent)
    {
        setPage(new QWebEnginePage(profile, this));
        connect(this, &QWebEngineView::loadStarted, this, [this] { m_started.notify(); });
        connect(this, &QWebEngineView::loadFinished, this,
                [this](bool ok) { m_finished.notify(ok); });
    }
    // The listeners go before the view's own teardown, which may still report a load.
    ~InAppWebViewWidget() override { disconnect(this, nullptr, this, nullptr); }

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override { QWebEngineView::load(url); }
    void loadHtml(const QString &html, const QUrl &baseUrl) override { setHtml(html, baseUrl); }
    void runJavaScript(const QString &script) override { page()->runJavaScript(script); }
    QCoro::Task<void> setCookie(WebCookie cookie) override
    {
        page()->profile()->cookieStore()->setCookie(networkCookieFor(cookie), cookie.origin);
        co_return;
    }
    Subscription onLoadStarted(std::function<void()> listener) override
    {
        return m_started.add(std::move(listener));
    }
    Subscription onLoadFinished(std::function<void(bool)> listener) override
    {
        return m_finished.add(std::move(listener));
    }

private:
    Listeners<> m_started;
    Listeners<bool> m_finished;
};

} // namespace

InAppWebViewPlugin::InAppWebViewPlugin() = default;
InAppWebViewPlugin::~InAppWebViewPlugin() = default;

InAppWebView *InAppWebViewPlugin::create(QWidget *parent)
{
    if (!m_profile)
        m_profile = std::make_unique<QWebEngineProfile>();
    return new InAppWebViewWidget(m_profile.get(), parent);
}

} // namespace tarvik::plugins
