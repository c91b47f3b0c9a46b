/*
 * Shows a notice with a single cancel button, whose effect depends on who opened the page. The
 * route's arguments are read by isLoginOf(), and the resulting flag is fixed at construction. It
 * matters only in cancel(), which either closes the page or resets the sign-in state and opens the
 * login screen.
 */
#include "modules/two_fa/auth_login_view.h"

#include "modules/two_fa/two_fa_widgets.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/login/login_bloc.h"
#include "components/shared/buttons.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "core/value.h"
#include "modules/two_fa/two_fa_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

bool AuthLoginView::isLoginOf(const Value &arguments)
{
    // A null value counts like a missing one, so an opener that wants cancel to do no more than
    // close the page must pass false explicitly.
    const Value flag = arguments["isLogin"];
    return flag.isNull() ? true : flag.toBool();
}

AuthLoginView::AuthLoginView(const TwoFaServices &services, bool isLogin, QWidget *parent)
    : QWidget(parent), m_services(services), m_isLogin(isLogin)
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("authLogin"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &twoFaStyle);
    const TwoFaLook &look = twoFaLook();

    auto *notice = new QLabel(uiText(u"Veuilez créer votre code Authenticator depuis un "
                                     u"navigateur web sur un ordinateur"),
                              this);
    notice->setObjectName(QStringLiteral("twoFaPrompt"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);

    m_cancel = makeBtnCancel([this] { cancel(); }, this);
    m_cancel->setObjectName(QStringLiteral("authLoginCancel"));

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(m_cancel);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    column->setSpacing(look.gap);
    column->addStretch();
    column->addWidget(new DoubleAuthLogo(this), 0, Qt::AlignHCenter);
    column->addWidget(notice);
    column->addLayout(footer);
    column->addStretch();
}

void AuthLoginView::cancel()
{
    // Opened outside sign-in, the page just goes away and the sign-in state stays untouched.
    if (!m_isLogin) {
        m_services.navigator.pop();
        return;
    }
    // Both events are handed over before the login screen is opened: the first withdraws the
    // authentication status, the second asks the login bloc to refresh.
    m_services.authentication.add(AuthenticationStatusChangedEvent{AuthenticationStatus::unknown});
    m_services.login.add(LoginEventRefresh{});
    m_services.navigator.push(QStringLiteral("login"));
}

} // namespace tarvik
