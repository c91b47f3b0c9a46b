#pragma once

#include <QWidget>

namespace tarvik {

// Shown while the application starts.
class SplashView : public QWidget
{
    Q_OBJECT
public:
    explicit SplashView(QWidget *parent = nullptr);
};

} // namespace tarvik
