#pragma once

// The SAML sign-in window: a web page in a window of its own that runs until the server sends
// it to an address under the end prefix, whose "access_token" is the sign-in's token.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace tarvik {

class WebViewWindowFactory;

class SamlWindowService
{
public:
    // `windows` must outlive the service.
    explicit SamlWindowService(WebViewWindowFactory &windows);

    // At most one window per call. None when the end address has no token or the user closes
    // the window first.
    QCoro::Task<std::optional<QString>> openSamlWebView(QUrl start, QString endPrefix);

private:
    WebViewWindowFactory &m_windows;
};

} // namespace tarvik
