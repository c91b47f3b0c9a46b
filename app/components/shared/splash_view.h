#pragma once

#include <QWidget>

class QLabel;

namespace tarvik {

// Shown while data loads and for every route name the route table does not know: the logo, a
// busy indicator and what is happening. It has no control.
class SplashView : public QWidget
{
    Q_OBJECT
public:
    explicit SplashView(QWidget *parent = nullptr);

    // The logo for a light or a dark page.
    static QString logoPath(bool darkPage);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showLogo();

    QLabel *m_logo;
};

} // namespace tarvik
