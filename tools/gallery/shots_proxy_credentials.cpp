// The dialog a proxy's demand for credentials is answered in: the first question, and the one
// after a refusal with the proxy's realm and a user typed.

#include "gallery.h"

#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "modules/app/proxy_credential_dialog.h"

#include <QLineEdit>
#include <QWidget>

namespace tarvik::gallery {

namespace shots_proxy_credentials {
namespace {

bool proxyCredentials(Shot &shot)
{
    bool ok = true;
    shot.setPage(new QWidget);
    {
        ProxyCredentialDialog dialog({QStringLiteral("proxy.usine.example:3128"), {}, false},
                                     &shot.window());
        dialog.open();
        ok &= shot.capture(QStringLiteral("proxy-credentials"));
    }
    {
        ProxyCredentialDialog dialog(
                {QStringLiteral("proxy.usine.example:3128"), QStringLiteral("Usine Nord"), true},
                &shot.window());
        dialog.user()->lineEditor()->setText(QStringLiteral("a.martin"));
        dialog.user()->controller()->setText(QStringLiteral("a.martin"));
        dialog.password()->lineEditor()->setText(QStringLiteral("secret"));
        dialog.open();
        ok &= shot.capture(QStringLiteral("proxy-credentials-refused"));
    }
    shot.setPage(nullptr);
    return ok;
}

const Registrar a("proxy-credentials", proxyCredentials);

} // namespace
} // namespace shots_proxy_credentials

} // namespace tarvik::gallery
