#pragma once

#include <QWidget>

namespace tarvik::host {

// The program's one top-level window. The application puts its root view into the window's
// layout, which keeps it filling the client area.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kX = 10;
    static constexpr int kY = 10;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    HostWindow();

Q_SIGNALS:
    // The user (or the system) closed the window; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace tarvik::host
