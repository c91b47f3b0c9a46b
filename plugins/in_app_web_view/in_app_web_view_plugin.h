#pragma once

#include "platform/in_app_web_view.h"

#include <QNetworkCookie>

#include <memory>

class QWebEngineProfile;

namespace tarvik::plugins {

QNetworkCookie networkCookieFor(const WebCookie &cookie);

// Web pages inside screens over Qt WebEngine, sharing one off-the-record profile (their own
// cookie store). The web engine starts with the first view, not at registration.
class InAppWebViewPlugin final : public InAppWebViewFactory
{
public:
    InAppWebViewPlugin();
    ~InAppWebViewPlugin() override;

    InAppWebView *create(QWidget *parent) override;

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
};

} // namespace tarvik::plugins
