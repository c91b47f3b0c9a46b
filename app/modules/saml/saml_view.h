#pragma once

#include "core/value.h"

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace tarvik {

class InAppWebView;
class InAppWebViewFactory;

// The identity provider's SAML sign-in page in a screen of its own. The sign-in itself runs in
// a window of its own (SamlWindowService); nothing opens this screen yet.
class SamlView : public QWidget
{
    Q_OBJECT
public:
    static QString title();

    struct Arguments
    {
        QString idpPath; // the identity provider's page, absolute or under the server
        QString spPath; // the server's own (service provider) page, likewise
        // From the route's map; a missing or non-text entry is empty.
        static Arguments from(const Value &arguments);
    };

    // The address the view opens: `path` as it is when absolute, else under `apiHost`; empty
    // when `path` is.
    static QUrl addressOf(const QUrl &apiHost, const QString &path);

    // `webViews` may be null (no web engine): the screen then says the page cannot be shown.
    SamlView(InAppWebViewFactory *webViews, const QUrl &apiHost, Arguments arguments,
             QWidget *parent = nullptr);

    const Arguments &arguments() const { return m_arguments; }
    InAppWebView *webView() const { return m_webView; }

private:
    Arguments m_arguments;
    InAppWebView *m_webView = nullptr;
};

} // namespace tarvik
