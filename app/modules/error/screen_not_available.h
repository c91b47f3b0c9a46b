#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace tarvik {

class Navigator;
class ReturnButton;

// The screen of a route this version cannot show yet: it says so and leads back. "Retour" closes
// it when there is a screen below; otherwise `home` runs (the caller's way back, such as the
// first menu entry), or, without one, the sign-in screen opens.
class ScreenNotAvailable : public QWidget
{
    Q_OBJECT
public:
    // `navigator` must outlive the screen.
    explicit ScreenNotAvailable(Navigator &navigator, std::function<void(Navigator &)> home = {},
                                QWidget *parent = nullptr);

    ReturnButton *backButton() const { return m_back; }

private:
    void goBack();

    Navigator &m_navigator;
    std::function<void(Navigator &)> m_home;
    ReturnButton *m_back;
};

} // namespace tarvik
