/*
 * Shows an identity provider's page in an embedded web view below a title. The route's map becomes
 * two paths, and the constructor turns the first into an address under the server and loads it.
 * Without a web view a message takes its place; without a usable address the web view stays
 * unloaded and a warning is logged.
 */
#include "modules/saml/saml_view.h"

#include "core/log.h"
#include "core/translation_service.h"
#include "modules/saml/saml_look.h"
#include "platform/in_app_web_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

QString SamlView::title()
{
    return uiText(u"Microsoft SAML Login");
}

SamlView::Arguments SamlView::Arguments::from(const Value &arguments)
{
    const auto text = [&arguments](const char *key) {
        if (!arguments.isMap())
            return QString();
        return arguments[key].toText();
    };
    return Arguments{text("idpPath"), text("spPath")};
}

// Joins by path: a server path of /api and a given /saml/login make /api/saml/login. The base must
// end in one slash, or resolving would replace its last segment, and the given path must lose its
// leading slash, or it would start from the host's root.
QUrl SamlView::addressOf(const QUrl &apiHost, const QString &path)
{
    if (path.isEmpty())
        return QUrl();
    const QUrl given(path);
    if (!given.isRelative())
        return given;
    QUrl base = apiHost;
    QString basePath = base.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    base.setPath(basePath + QLatin1Char('/'));
    return base.resolved(QUrl(path.startsWith(u'/') ? path.mid(1) : path));
}

SamlView::SamlView(InAppWebViewFactory *webViews, const QUrl &apiHost, Arguments arguments,
                   QWidget *parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("saml"));
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &samlStyle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *heading = new QLabel(title(), this);
    // The selector in samlStyle() matches this name, so both must change together.
    heading->setObjectName(QStringLiteral("samlTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setMargin(samlLook().titleMargin);
    layout->addWidget(heading);

    if (webViews) {
        try {
            m_webView = webViews->create(this);
        } catch (const std::exception &e) {
            // A throwing factory leaves m_webView null, so the page falls through to the message
            // below.
            qCWarning(lcUi) << "The web view cannot be made:" << e.what();
        }
    }
    if (!m_webView) {
        qCWarning(lcUi) << "No web view: the SAML sign-in page cannot be shown";
        auto *message = new QLabel(uiText(u"La page de connexion ne peut pas être affichée sur "
                                          u"ce poste."),
                                   this);
        message->setObjectName(QStringLiteral("samlMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        layout->addWidget(message, 1);
        return;
    }
    layout->addWidget(m_webView->widget(), 1);
    const QUrl start = addressOf(apiHost, m_arguments.idpPath);
    if (start.isValid() && !start.isEmpty())
        m_webView->load(start);
    else
        qCWarning(lcUi) << "The SAML screen was opened without an identity provider page";
}

} // namespace tarvik
