#pragma once

// The notice of a user who must first create an authenticator code from a computer. Opened by
// the sign-in flow it leads back to sign-in; opened from the second-factor screen it only closes.

#include "modules/two_fa/two_fa_flow.h"

#include <QWidget>

namespace tarvik {

class OutlineButton;
class Value;

class AuthLoginView final : public QWidget
{
    Q_OBJECT
public:
    // "isLogin" of the route's map: whether the sign-in flow opened the screen (absent: true).
    static bool isLoginOf(const Value &arguments);

    AuthLoginView(const TwoFaServices &services, bool isLogin, QWidget *parent = nullptr);

    OutlineButton *cancelButton() const { return m_cancel; }

private:
    void cancel();

    TwoFaServices m_services;
    bool m_isLogin;
    OutlineButton *m_cancel;
};

} // namespace tarvik
