#pragma once

// The notice of a user who must first create an authenticator code from a computer. Opened by
// the sign-in flow it leads back to sign-in; opened from the second-factor screen it only closes.

#include <QWidget>

namespace tarvik {

class Navigator;
class OutlineButton;
class Registry;
class Value;

class AuthLoginView final : public QWidget
{
    Q_OBJECT
public:
    // "isLogin" of the route's map: whether the sign-in flow opened the screen (absent: true).
    static bool isLoginOf(const Value &arguments);

    // `navigator` null: the root navigator, looked up at the press.
    AuthLoginView(Registry &registry, bool isLogin, Navigator *navigator = nullptr,
                  QWidget *parent = nullptr);

    OutlineButton *cancelButton() const { return m_cancel; }

private:
    void cancel();

    Registry &m_registry;
    bool m_isLogin;
    Navigator *m_navigator;
    OutlineButton *m_cancel;
};

} // namespace tarvik
