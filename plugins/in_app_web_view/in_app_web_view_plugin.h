#pragma once

#include "platform/in_app_web_view.h"

#include <QNetworkCookie>

#include <memory>

class QWebEngineProfile;

namespace tarvik::plugins {

QNetworkCookie networkCookieFor(const WebCookie &cookie);
// Whether the address is on the origin's scheme, host and port.
bool sameWebOrigin(const QUrl &url, const QUrl &origin);

// Web pages inside screens over Qt WebEngine, sharing one off-the-record profile (their own
// cookie store). The web engine starts with the first view, not at registration.
class InAppWebViewPlugin final : public InAppWebViewFactory
{
public:
    InAppWebViewPlugin();
    ~InAppWebViewPlugin() override;

    InAppWebView *create(QWidget *parent) override;
    InAppWebView *createPrivate(QWidget *parent, const QUrl &origin) override;

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
};

} // namespace tarvik::plugins
