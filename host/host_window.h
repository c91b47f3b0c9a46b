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

    // Puts the window's outer rectangle, frame included, at (kX, kY) with kWidth by kHeight.
    // Call once the native window exists: the frame is known from then on where the system
    // tells it before the window shows.
    void place();

Q_SIGNALS:
    // The user (or the system) closed the window; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace tarvik::host
