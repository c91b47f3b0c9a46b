/*
 * Runs one sign-in window as a coroutine and returns the token from the address the sign-in ends
 * at. The navigation handler and the close callback both report to a shared `Outcome`, and the
 * first to finish settles it; the coroutine sleeps until its timer fires.
 */
#include "services/saml_window_service.h"

#include "core/async.h"
#include "platform/web_view_window.h"

#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace tarvik {

namespace {

// Shared with the window's callbacks, which may run after the call has returned.
struct Outcome
{
    bool done = false;
    std::optional<QString> token;
    // Fired once on the event loop when done, so the waiter never resumes inside the window.
    QTimer wake;

    void finish()
    {
        // Closing the window after the token has arrived can lead here again; the first result
        // stands and the timer is not restarted.
        if (done)
            return;
        done = true;
        wake.setSingleShot(true);
        wake.start(0);
    }
};

} // namespace

SamlWindowService::SamlWindowService(WebViewWindowFactory &windows) : m_windows(windows) { }

QCoro::Task<std::optional<QString>> SamlWindowService::openSamlWebView(QUrl start,
                                                                       QString endPrefix)
{
    std::unique_ptr<WebViewWindow> window = m_windows.create(QStringLiteral("SAML"));
    auto outcome = std::make_shared<Outcome>();
    std::weak_ptr<Outcome> weak = outcome;
    WebViewWindow *raw = window.get();
    // The weak pointer keeps the window's callback from prolonging the outcome's life. The raw
    // pointer holds as long as the coroutine owns the window.
    window->setNavigationHandler([weak, raw, endPrefix](const QUrl &url) {
        const auto o = weak.lock();
        if (!o || o->done)
            return false;
        if (!url.toString().startsWith(endPrefix))
            return true;
        const QUrlQuery query(url);
        if (query.hasQueryItem(QStringLiteral("access_token")))
            o->token = query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
        o->finish();
        raw->close();
        return false;
    });
    Subscription closed = window->onClosed([weak] {
        if (const auto o = weak.lock())
            o->finish();
    });
    window->open(start);
    // If the timer has already fired while the window was opening, there is no timeout left to
    // come and waiting for it would never end.
    if (!outcome->done || outcome->wake.isActive())
        co_await nextSignal(&outcome->wake, &QTimer::timeout);
    closed.cancel();
    window->setNavigationHandler([](const QUrl &) { return false; });
    co_return outcome->token;
}

} // namespace tarvik
