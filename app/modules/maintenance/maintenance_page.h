#pragma once

#include "platform/subscription.h"

#include <QUrl>
#include <QWidget>

class QLabel;

namespace tarvik {

class BusyIndicator;
class InAppWebView;
class InAppWebViewFactory;
class TranslationService;

// The server's own maintenance notice, shown full screen while the server is in maintenance. It
// has no control: nothing on it leads elsewhere.
class MaintenancePage : public QWidget
{
    Q_OBJECT
public:
    // Shown in place of the server's page where no web view can be made (French; translated
    // when the page has the translations).
    static QString noWebViewText();

    // `webViews` may be null (no web engine): the page then shows noWebViewText(), as it does
    // when the factory makes no view.
    MaintenancePage(InAppWebViewFactory *webViews, const QUrl &apiHost,
                    const TranslationService *translations = nullptr, QWidget *parent = nullptr);

    // The indicator shows until the web page reports it has finished loading, and not at all
    // without a web view.
    bool isLoading() const { return m_loading; }

    static QUrl pageAddress(const QUrl &apiHost);
    // Fits the server's page to the window: a fixed viewport, no margins or scroll bars, the
    // body's children centred. Adds its style once, however often it runs.
    static QString fitScript();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void finishLoading();
    void placeIndicator();

    bool m_loading = true;
    InAppWebView *m_webView = nullptr;
    BusyIndicator *m_indicator;
    QLabel *m_message = nullptr;
    Subscription m_loadFinished;
};

} // namespace tarvik
