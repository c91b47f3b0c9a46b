#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace tarvik {

class Navigator;

// The screen of a signed-in user who has no menu entry at all. Its one button signs the user
// out and goes back to sign-in, leaving nothing else on the screen stack.
class AccessDenied : public QWidget
{
    Q_OBJECT
public:
    static QString imagePath();

    // `navigator` must outlive the screen. `signOut` may be empty while no sign-out is wired;
    // the press then still leads to sign-in, and says so in the log.
    AccessDenied(Navigator &navigator, std::function<void()> signOut, QWidget *parent = nullptr);

    QPushButton *loginButton() const { return m_button; }

private:
    void goToLogin();

    Navigator &m_navigator;
    std::function<void()> m_signOut;
    QPushButton *m_button;
};

} // namespace tarvik
