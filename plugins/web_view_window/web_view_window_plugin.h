#pragma once

#include "platform/web_view_window.h"

#include <memory>

class QWebEngineProfile;

namespace tarvik::plugins {

// Pages in windows of their own over Qt WebEngine. The web engine starts with the first
// window, not at registration.
class WebViewWindowPlugin final : public WebViewWindowFactory
{
public:
    WebViewWindowPlugin();
    ~WebViewWindowPlugin() override;

    std::unique_ptr<WebViewWindow> create(const QString &title) override;

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
};

} // namespace tarvik::plugins
