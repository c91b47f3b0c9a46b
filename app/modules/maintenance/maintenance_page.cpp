/*
 * Shows a page of the API host in an embedded web view, with a busy indicator floating above it
 * until loading ends. The constructor does the whole set-up: it asks the factory for a view,
 * subscribes to the end of loading and only then starts the load. When that end is reported,
 * finishLoading() hides the indicator and runs a script that fits the document to the window.
 * Without a view, a centred text label takes its place and nothing is loaded.
 */
#include "modules/maintenance/maintenance_page.h"

#include "components/core/busy_indicator.h"
#include "components/kit_look.h"
#include "config/maintenance_hook.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "platform/in_app_web_view.h"
#include "theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

MaintenancePage::MaintenancePage(InAppWebViewFactory *webViews, const QUrl &apiHost,
                                 const TranslationService *translations, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Over the web view, not in the layout; made first, as a load may finish at once.
    m_indicator = new BusyIndicator(kitLook().busyIndicatorSize, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (webViews) {
        try {
            // A throw and a null result end alike: m_webView stays null and the label below is
            // built.
            m_webView = webViews->create(this);
        } catch (const std::exception &e) {
            qCWarning(lcUi) << "The web view cannot be made:" << e.what();
        }
    }
    if (m_webView) {
        layout->addWidget(m_webView->widget());
        m_indicator->raise();
        // The flag reported with the end of loading is ignored, so the indicator goes away
        // whatever its value.
        m_loadFinished = m_webView->onLoadFinished([this](bool) { finishLoading(); });
        m_webView->load(pageAddress(apiHost));
    } else {
        // Nothing would ever end the indicator.
        qCWarning(lcUi) << "No web view: the server's maintenance notice cannot be shown";
        m_loading = false;
        m_indicator->hide();
        m_message = new QLabel(translations ? translations->tr(noWebViewText()) : noWebViewText(),
                               this);
        m_message->setObjectName(QStringLiteral("maintenanceMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        layout->addWidget(m_message);
    }
    placeIndicator();
}

QString MaintenancePage::noWebViewText()
{
    return uiKey(u"Le serveur est en maintenance. Sa page d'information ne peut pas être affichée "
                 u"sur ce poste.")
            .toString();
}

QUrl MaintenancePage::pageAddress(const QUrl &apiHost)
{
    QUrl address = apiHost;
    QString path = apiHost.path();
    // Strips every trailing slash: "/api//" becomes "/api" and a bare "/" becomes empty before the
    // page path is appended. Only the path is replaced, so scheme, host and port stay those of
    // apiHost.
    while (path.endsWith(u'/'))
        path.chop(1);
    address.setPath(path + Maintenance::kPagePath);
    return address;
}

QString MaintenancePage::fitScript()
{
    return QStringLiteral(R"((function () {
  var head = document.head || document.getElementsByTagName('head')[0];
  var meta = document.querySelector('meta[name="viewport"]');
  if (!meta) {
    meta = document.createElement('meta');
    meta.setAttribute('name', 'viewport');
    head.appendChild(meta);
  }
  meta.setAttribute('content',
    'width=device-width, initial-scale=0.9, minimum-scale=0.9, maximum-scale=0.9');
  if (!document.getElementById('tarvik-maintenance-fit')) {
    var style = document.createElement('style');
    style.id = 'tarvik-maintenance-fit';
    style.textContent =
      'html, body { margin: 0; padding: 0; width: 100%; min-height: 100vh; '
      + 'overflow-x: hidden; overflow-y: hidden; } '
      + 'body > * { margin-left: auto; margin-right: auto; max-width: 100%; text-align: center; }';
    head.appendChild(style);
  }
})();)");
}

void MaintenancePage::finishLoading()
{
    m_loading = false;
    m_indicator->hide();
    // Run after each finished load, since a newly loaded document has none of the earlier one's
    // changes.
    m_webView->runJavaScript(fitScript());
}

void MaintenancePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeIndicator();
}

void MaintenancePage::placeIndicator()
{
    // Centred by hand at construction and on every resize, as no layout moves the indicator.
    QRect box(QPoint(), m_indicator->size());
    box.moveCenter(rect().center());
    m_indicator->setGeometry(box);
}

} // namespace tarvik
